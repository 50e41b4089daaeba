#include "QuitOnFirstPaint.h"
#include "platform/AllocatorTuning.h"
#include "app/DocumentController.h"
#include "app/LumeraApplication.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

// The application's own start-up as one process, for timing against
// bare-window: main() of the application, quitting when a window is first
// painted.

int main(int argc, char** argv) {
    if (std::any_of(argv + 1, argv + argc, AllocatorTuning::isLargeInput))
        AllocatorTuning::applyAtStart(argv);
    QApplication app(argc, argv);
    LumeraApplication::configure(app);
    QuitOnFirstPaint quit;
    app.installEventFilter(&quit);
    DocumentController controller;
    controller.start(QApplication::arguments().mid(1));
    return app.exec();
}
