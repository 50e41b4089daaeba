#include "grid/CellTextMeasure.h"

#include "model/SheetGeometry.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <cmath>
#include <memory>

namespace CellTextMeasure {

namespace {

// Fonts are measured at this size and scaled: large enough that rounding an
// advance to the device's pixels changes nothing a cell can see.
constexpr int kReferencePixels = 1024;

// Metrics made once per family and style, on the thread that paints; the
// last asked for is found without a look-up (cells of a sheet share a few).
const QFontMetricsF& metricsFor(const QString& family, bool bold, bool italic) {
    struct Last {
        QString family;
        bool bold = false;
        bool italic = false;
        const QFontMetricsF* metrics = nullptr;
    };
    static QHash<QString, std::shared_ptr<QFontMetricsF>> kept;
    static Last last;
    if (last.metrics && last.bold == bold && last.italic == italic && last.family == family)
        return *last.metrics;
    const QString key = family + (bold ? u'b' : u'-') + (italic ? u'i' : u'-');
    auto it = kept.constFind(key);
    if (it == kept.constEnd()) {
        QFont font = QGuiApplication::font();
        font.setFamily(family);
        font.setPixelSize(kReferencePixels);
        font.setBold(bold);
        font.setItalic(italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        it = kept.insert(key, std::make_shared<QFontMetricsF>(font));
    }
    last = Last{family, bold, italic, it->get()};
    return *last.metrics;
}

} // namespace

QString drawnFamily(const std::optional<QString>& fontName) {
    if (fontName && !fontName->isEmpty() && QFontDatabase::hasFamily(*fontName))
        return *fontName;
    return QFontInfo(QGuiApplication::font()).family();
}

double width(const QString& text, const QString& family, double pixels, bool bold, bool italic) {
    if (text.isEmpty() || !(pixels > 0) || !std::isfinite(pixels))
        return 0;
    return metricsFor(family, bold, italic).horizontalAdvance(text) * pixels / kReferencePixels;
}

double digitWidth(double points) {
    const QString family = drawnFamily(std::nullopt);
    const double pixels = SheetGeometry::pixelsOfPoints(points);
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, width(QString(QChar(digit)), family, pixels, false, false));
    return widest;
}

void useDrawnDigit() {
    SheetGeometry::setPixelsPerCharacter(digitWidth(kFileFontPoints));
}

} // namespace CellTextMeasure
