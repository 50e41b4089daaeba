/*
 * Turns a widget's palette, its darkness and a stored hex text into the grid's colours. forWidget
 * gathers the inputs and make derives the set, reading the line colour through gridColorFromHex;
 * nothing is kept between calls, so a theme change needs a new palette.
 */
#include "grid/GridPalette.h"

#include "formatkit/HexColor.h"
#include "themes/SuiteTheme.h"

#include <QPalette>
#include <QWidget>

std::optional<QColor> gridColorFromHex(const QString& text) {
    const std::optional<quint32> argb = HexColor::parse(text, HexColor::Accept::SixDigits);
    if (!argb)
        return std::nullopt;
    return QColor::fromRgb(*argb | 0xFF000000u);
}

GridPalette GridPalette::make(const QPalette& palette, bool dark, const QString& gridLineHex) {
    const auto withAlpha = [](QColor c, double alpha) {
        c.setAlphaF(float(alpha));
        return c;
    };
    GridPalette p;
    p.dark = dark;
    p.separator = palette.color(QPalette::Mid);
    // The default text would parse as one fixed light grey in dark mode too, so it is caught
    // first, in any letter case, and falls back to the separator set above.
    const std::optional<QColor> line =
        gridLineHex.compare(u"D2D2D7", Qt::CaseInsensitive) == 0 ? std::nullopt : gridColorFromHex(gridLineHex);
    p.gridLine = line.value_or(p.separator);
    p.accent = palette.color(QPalette::Highlight);
    // Tints are made from colours already stored in p, so accent, highlightLine and headerText
    // must be assigned before the tints that use them.
    p.selectionTint = withAlpha(p.accent, dark ? 0.2 : 0.1);
    p.headerBackground = dark ? QColor::fromRgbF(0.18f, 0.18f, 0.19f) : QColor::fromRgbF(0.96f, 0.96f, 0.97f);
    p.sheetBackground = dark ? QColor::fromRgbF(0.13f, 0.13f, 0.14f) : palette.color(QPalette::Base);
    p.textBackground = palette.color(QPalette::Base);
    p.activeRangeCell = dark ? QColor::fromRgbF(0.14f, 0.14f, 0.15f) : palette.color(QPalette::Base);
    p.text = palette.color(QPalette::Text);
    p.headerText = palette.color(QPalette::PlaceholderText);
    p.highlightLine = palette.color(QPalette::Link);
    p.highlightFill = withAlpha(p.highlightLine, dark ? 0.25 : 0.15);
    p.controlBackground = withAlpha(palette.color(QPalette::Base), 0.8);
    p.zeroLine = withAlpha(p.headerText, 0.5);
    return p;
}

// The widget is dereferenced at once, so it must not be null.
GridPalette GridPalette::forWidget(const QWidget* widget, const QString& gridLineHex) {
    return make(widget->palette(), SuiteTheme::isDark(widget), gridLineHex);
}
