/*
 * Gives each chart text role a font derived from the system's general font, and answers the
 * layout's questions about text width, line height and elision from metrics built on those fonts.
 * Long texts are cut to a prefix before they are measured, so the cost follows what could show and
 * not the length of the text.
 */
#include "charts/ChartFonts.h"

#include "model/TextUnits.h"

#include <QFontDatabase>
#include <cmath>

namespace {

QFont fontFor(ChartFont role) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    struct Style {
        int size;
        QFont::Weight weight;
    };
    // Indexed by the role's numeric value, so the rows must stay in the order of the roles.
    static constexpr Style styles[] = {
        {13, QFont::DemiBold}, // Title
        {10, QFont::Normal},   // Axis
        {10, QFont::Normal},   // Legend
        {10, QFont::DemiBold}, // TooltipTitle
        {9, QFont::Normal},    // TooltipRow
        {13, QFont::Normal},   // Message
    };
    const Style& style = styles[size_t(role)];
    font.setPixelSize(style.size);
    font.setWeight(style.weight);
    return font;
}

} // namespace

// The metrics are built from m_fonts, which works because m_fonts is declared before m_metrics;
// both lists follow the order of the roles.
ChartFonts::ChartFonts()
    : m_fonts{fontFor(ChartFont::Title),        fontFor(ChartFont::Axis),       fontFor(ChartFont::Legend),
              fontFor(ChartFont::TooltipTitle), fontFor(ChartFont::TooltipRow), fontFor(ChartFont::Message)},
      m_metrics{QFontMetricsF(m_fonts[0]), QFontMetricsF(m_fonts[1]), QFontMetricsF(m_fonts[2]),
                QFontMetricsF(m_fonts[3]), QFontMetricsF(m_fonts[4]), QFontMetricsF(m_fonts[5])} {}

// The system font is read at the first call and kept, so a later change of that font does not show
// here.
const ChartFonts& ChartFonts::standard() {
    static const ChartFonts fonts;
    return fonts;
}

namespace {
// No chart is wider than this: a longer text is measured only as far as it could show.
constexpr double kWidestMeasured = 16384;
} // namespace

double ChartFonts::width(ChartFont role, const QString& text) const {
    const QStringView shown = TextUnits::prefixThatCanShow(text, kWidestMeasured, m_fonts[size_t(role)].pixelSize());
    // Equal sizes mean nothing was cut, and the original string is measured without a copy. The
    // result is rounded up, 41.2 to 42.
    return std::ceil(m_metrics[size_t(role)].horizontalAdvance(shown.size() == text.size() ? text : shown.toString()));
}

double ChartFonts::lineHeight(ChartFont role) const {
    return std::ceil(m_metrics[size_t(role)].height());
}

QString ChartFonts::elided(ChartFont role, const QString& text, double width) const {
    if (width <= 0)
        return {};
    const QStringView shown = TextUnits::prefixThatCanShow(text, width, m_fonts[size_t(role)].pixelSize());
    const QString cut = m_metrics[size_t(role)].elidedText(shown.size() == text.size() ? text : shown.toString(),
                                                           Qt::ElideRight, width);
    // A lone ellipsis tells the reader nothing, so nothing is drawn instead.
    return cut == QStringLiteral("…") ? QString() : cut;
}
