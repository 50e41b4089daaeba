#pragma once

#include "charts/ChartLayout.h"

#include <QRectF>

// The part of a laid-out chart that falls in a window of it: what a printed
// page draws of a chart that reaches over many pages. A chart is laid out once
// and each page paints only its part, so a page costs what it shows, not the
// whole chart. Marks and texts wholly outside the window are dropped, lines
// are cut to their runs inside it, filled areas and the card's outline to it;
// what stays draws the same picture inside the window (the painter clips to
// it).
namespace ChartClip {

// `visible` is in the layout's own coordinates.
ChartCardLayout visiblePart(const ChartCardLayout& card, const QRectF& visible);
ChartPlotLayout visiblePart(const ChartPlotLayout& plot, const QRectF& visible);

} // namespace ChartClip
