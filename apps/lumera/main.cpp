#include "platform/AllocatorTuning.h"
#include "app/DocumentController.h"
#include "app/LumeraApplication.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>

namespace {

// A Qt GUI cannot start without a display: say so plainly instead of letting
// the platform plugin abort.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    // Only a large workbook named at start is worth starting twice for.
    if (std::any_of(argv + 1, argv + argc, AllocatorTuning::isLargeInput))
        AllocatorTuning::applyAtStart(argv);
    if (!hasDisplay()) {
        std::fputs("lumera: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    LumeraApplication::configure(app);
    DocumentController controller;
    controller.start(QApplication::arguments().mid(1));
    return app.exec();
}
