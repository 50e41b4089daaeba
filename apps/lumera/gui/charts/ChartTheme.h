#pragma once

#include "charts/ChartLayout.h"

#include <QColor>

class QWidget;

// The colours a chart is painted in, by role. Series colours come from the
// chart's palette (in the layout); the theme gives everything around them.
struct ChartTheme {
    bool dark = false;
    QColor background;    // the card
    QColor primaryText;   // title, tooltip heading
    QColor secondaryText; // axis labels, legend, swatches
    QColor grid;          // grid lines, the divider
    QColor border;        // an unselected card's outline
    QColor accent;        // a selected card's outline
    QColor trend;         // trendlines
    QColor positive;      // waterfall rises
    QColor negative;      // waterfall falls
    bool shadow = true;   // the card's soft shadow

    static ChartTheme light();
    static ChartTheme darkTheme();
    // Light, on white, without a shadow: charts on printed pages.
    static ChartTheme print();
    // The widget's appearance, with its palette's accent colour.
    static ChartTheme forWidget(const QWidget* widget);

    // The colour of a mark or text of role `ink` (`series` for ChartInk::Series).
    QColor ink(ChartInk ink, quint32 series = 0) const;
};
