#include "app/LumeraApplication.h"

#include "editor/Preferences.h"
#include "grid/CellTextMeasure.h"
#include "pdf/PdfExport.h"

#include <QApplication>
#include <QFontInfo>
#include <QIcon>

static void initAppResources() {
    Q_INIT_RESOURCE(lumera_app);
}

namespace LumeraApplication {

void configure(QApplication& app) {
    initAppResources();
    // Settings are kept under the application's own name (~/.config/Lumera/).
    QApplication::setOrganizationName(QStringLiteral("Lumera"));
    QApplication::setApplicationName(QStringLiteral("Lumera"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumera"));
    QApplication::setDesktopFileName(QStringLiteral("lumera"));
    const QIcon icon =
        QIcon::fromTheme(QStringLiteral("lumera"), QIcon(QStringLiteral(":/lumera/lumera.svg")));
    if (!icon.isNull())
        app.setWindowIcon(icon);
    // The family plain cells are drawn in (the application's font), as a user would name it.
    Preferences::shared().setFallbackFontFamily(QFontInfo(QApplication::font()).family());
    // Other programs' column widths count digits of the font drawn here.
    CellTextMeasure::useDrawnDigit();
    // Saves write the heights rows grow to for their text, as other programs do not grow them.
    PdfExport::useForSavedRows();
}

} // namespace LumeraApplication
