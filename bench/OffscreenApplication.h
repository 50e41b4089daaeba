#pragma once

#include <QApplication>
#include <memory>

// The one QApplication of a benchmark program that times widgets, made on first
// use on the offscreen platform (unless another is asked for).
inline QApplication& offscreenApplication() {
    static std::unique_ptr<QApplication> app;
    if (!app) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "lumera-bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    return *app;
}
