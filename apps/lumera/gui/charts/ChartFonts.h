#pragma once

#include "charts/ChartLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <array>

// The fonts of a chart's texts, by role, and the text metrics the layout
// measures with. Sizes are pixel sizes, so text scales with the painter's
// transform as the rest of the chart does (screen, image or page).
class ChartFonts final : public ChartTextMeasure {
public:
    ChartFonts();
    // One shared set for the application's system font.
    static const ChartFonts& standard();

    const QFont& font(ChartFont role) const { return m_fonts[size_t(role)]; }

    double width(ChartFont role, const QString& text) const override;
    double lineHeight(ChartFont role) const override;
    QString elided(ChartFont role, const QString& text, double width) const override;

private:
    std::array<QFont, 6> m_fonts;
    std::array<QFontMetricsF, 6> m_metrics;
};
