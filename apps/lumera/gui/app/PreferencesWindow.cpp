#include "PreferencesWindow.h"

PreferencesWindow::PreferencesWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("preferencesWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Preferences"));
    resize(520, 380);
}
