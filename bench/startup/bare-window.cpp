#include "QuitOnFirstPaint.h"

#include <QApplication>
#include <QJSEngine>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>

// The floor for the application's start-up: a bare Qt Widgets program that
// shows a main window with a menu bar, a table and a status bar, and quits
// when the window is first painted. It links the Qt modules the application
// links (QtQml for macros).

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QtQml is linked and loaded, as in the application, but not started.
    static const void* volatile linked = &QJSEngine::staticMetaObject;
    (void)linked;
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.setCentralWidget(new QTableWidget(100, 26));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    QuitOnFirstPaint quit;
    app.installEventFilter(&quit);
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
