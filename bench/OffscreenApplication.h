#pragma once

#include <QApplication>

// The one QApplication of a benchmark program that times widgets, made on first
// use on the offscreen platform (unless another is asked for).
// It is never destroyed: torn down among the exit handlers, after the statics
// that hold fonts and the painting engines, it would crash the program's exit.
inline QApplication& offscreenApplication() {
    static QApplication* app = nullptr;
    if (!app) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "lumera-bench";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    return *app;
}
