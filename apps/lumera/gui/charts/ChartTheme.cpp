/*
 * Builds the colour set a chart is painted in. One builder makes the light or dark set, the public
 * factories adjust its result for paper or for a widget, and ink() turns the role stored in a
 * layout into a colour at paint time, so a change of theme needs no new layout.
 */
#include "charts/ChartTheme.h"

#include "themes/SuiteTheme.h"

#include <QPalette>
#include <QWidget>

namespace {

// Replaces the alpha instead of scaling it: a colour already at half opacity given 0.3 ends at
// 0.3, not 0.15.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// Leaves `shadow` at its default of true; a look without one must clear it afterwards, as print()
// does.
ChartTheme make(bool dark) {
    ChartTheme t;
    t.dark = dark;
    t.background = dark ? QColor(0x1E1E1E) : QColor(Qt::white);
    t.primaryText = SuiteTheme::textPrimary().resolve(dark);
    // A shade darker than the suite's secondary grey on white, so small axis
    // labels stay readable.
    t.secondaryText = dark ? SuiteTheme::textSecondary().dark() : QColor(0x6E6E73);
    t.grid = withAlpha(dark ? QColor(0x8E8E93) : QColor(0x8E8E93), dark ? 0.35 : 0.25);
    t.border = withAlpha(QColor(0x8E8E93), 0.3);
    t.accent = SuiteTheme::accentBlue().resolve(dark);
    t.trend = QColor(0x8E8E93);
    t.positive = dark ? QColor(0x30D158) : QColor(0x34C759);
    t.negative = dark ? QColor(0xFF453A) : QColor(0xFF3B30);
    return t;
}

} // namespace

ChartTheme ChartTheme::light() {
    return make(false);
}

ChartTheme ChartTheme::darkTheme() {
    return make(true);
}

ChartTheme ChartTheme::print() {
    ChartTheme t = make(false);
    t.primaryText = Qt::black;
    t.shadow = false;
    return t;
}

// Without a widget the suite's own accent stays in place.
ChartTheme ChartTheme::forWidget(const QWidget* widget) {
    ChartTheme t = make(SuiteTheme::isDark(widget));
    if (widget)
        t.accent = widget->palette().color(QPalette::Highlight);
    return t;
}

// A series value carries its own alpha in the top byte, so ChartInk::Series with the default 0
// gives a fully transparent colour.
QColor ChartTheme::ink(ChartInk ink, quint32 series) const {
    switch (ink) {
    case ChartInk::Series:
        return QColor::fromRgba(series);
    case ChartInk::Primary:
        return primaryText;
    case ChartInk::Secondary:
        return secondaryText;
    case ChartInk::Grid:
        return grid;
    case ChartInk::Trend:
        return trend;
    case ChartInk::Positive:
        return positive;
    case ChartInk::Negative:
        return negative;
    }
    return primaryText;
}
