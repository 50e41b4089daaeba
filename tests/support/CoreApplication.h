#pragma once

#include <QCoreApplication>

// Makes the process's application object once, for headless tests of code
// that needs one (the script engine).
inline void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "lumera-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}
