#include "LumeraApplication.h"

#include <QApplication>
#include <QIcon>

static void initAppResources() {
    Q_INIT_RESOURCE(lumera_app);
}

namespace LumeraApplication {

void configure(QApplication& app) {
    initAppResources();
    QApplication::setApplicationName(QStringLiteral("Lumera"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumera"));
    QApplication::setDesktopFileName(QStringLiteral("lumera"));
    const QIcon icon =
        QIcon::fromTheme(QStringLiteral("lumera"), QIcon(QStringLiteral(":/lumera/lumera.svg")));
    if (!icon.isNull())
        app.setWindowIcon(icon);
}

} // namespace LumeraApplication
