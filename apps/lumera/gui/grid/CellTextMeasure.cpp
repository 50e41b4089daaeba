#include "grid/CellTextMeasure.h"

#include "model/CellTextFit.h"
#include "model/SheetGeometry.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace CellTextMeasure {

namespace {

// Fonts are measured at this size and scaled: large enough that rounding an
// advance to the device's pixels changes nothing a cell can see.
constexpr int kReferencePixels = 1024;

// The font texts are measured in, at the reference size.
QFont referenceFont(const QString& family, bool bold, bool italic) {
    QFont font = QGuiApplication::font();
    font.setFamily(family);
    font.setPixelSize(kReferencePixels);
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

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
    if (it == kept.constEnd())
        it = kept.insert(key, std::make_shared<QFontMetricsF>(referenceFont(family, bold, italic)));
    last = Last{family, bold, italic, it->get()};
    return *last.metrics;
}

} // namespace

QString drawnFamily(const std::optional<QString>& fontName) {
    if (!fontName || fontName->isEmpty())
        return QFontInfo(QGuiApplication::font()).family();
    // Names are few and asked for per cell: each is resolved once. The
    // system's font configuration picks the family in place of one it lacks.
    static std::mutex mutex;
    static QHash<QString, QString> resolved;
    const std::lock_guard lock(mutex);
    auto it = resolved.constFind(*fontName);
    if (it == resolved.constEnd()) {
        QString family = *fontName;
        if (!QFontDatabase::hasFamily(family)) {
            QFont font = QGuiApplication::font();
            font.setFamily(family);
            family = QFontInfo(font).family();
        }
        it = resolved.insert(*fontName, family);
    }
    return *it;
}

double width(const QString& text, const QString& family, double pixels, bool bold, bool italic) {
    if (text.isEmpty() || !(pixels > 0) || !std::isfinite(pixels))
        return 0;
    return metricsFor(family, bold, italic).horizontalAdvance(text) * pixels / kReferencePixels;
}

double digitWidth(const std::optional<QString>& fontName, double points) {
    if (!(points > 0) || !std::isfinite(points))
        return 0;
    // Metrics of its own: readers may ask from their threads.
    const QFontMetricsF metrics(referenceFont(drawnFamily(fontName), false, false));
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest * SheetGeometry::pixelsOfPoints(points) / kReferencePixels;
}

void useDrawnDigit() {
    SheetGeometry::setDigitMeasure(&digitWidth);
}

namespace {

double pixelsOf(const QFont& font) {
    return std::max(1, QFontInfo(font).pixelSize());
}

} // namespace

QString lineStart(const QString& text, const QFont& font, double width) {
    return CellTextFit::lineStart(text, width, pixelsOf(font));
}

QString boxStart(const QString& text, const QFont& font, double width, double height) {
    return CellTextFit::boxStart(text, width, height, pixelsOf(font));
}

} // namespace CellTextMeasure
