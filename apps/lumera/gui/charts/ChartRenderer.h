#pragma once

#include "charts/ChartFonts.h"
#include "charts/ChartLayout.h"
#include "charts/ChartTheme.h"

#include <QImage>
#include <QRectF>

class QPainter;

// The one chart renderer: a chart is laid out as plain data (ChartLayout, in
// core) and painted by the thin passes below, into whatever QPainter is given:
// the chart widget (LumeraChartView), a QImage, or a QPdfWriter page. Lengths
// are the painter's logical units (pixels on screen; on a page, set the
// painter's transform so that one unit is one point), fonts are pixel-sized
// and follow the transform, so a chart looks the same everywhere.
//
// Entry points:
// - drawCard(painter, rect, chart, data, theme): the whole card (title,
//   divider, chart, legend) filling `rect`, unselected and without hover;
//   what a printed page or a preview draws. ChartTheme::print() gives a
//   white, shadowless look for pages.
// - drawPlot(painter, rect, chart, data, theme): the chart kind alone (axes,
//   marks, pie swatches) in `rect`, without the card around it.
// - renderImage(chart, data, size, theme): the card into a new image.
// - layoutCard + paintCard: the two halves, for callers that keep the layout
//   (the widget keeps it between hover moves and applies ChartLayout::applyHover).
// The data comes from extractChartData (or a ChartDataCache).
namespace ChartRenderer {

ChartCardLayout layoutCard(const EmbeddedChart& chart, const ChartData& data, const QRectF& rect, bool selected,
                           const ChartFonts& fonts = ChartFonts::standard());

// Whether the card covers `window` (in the layout's coordinates) as a plain
// rectangle: no rounded corner and nothing beside the card shows there (a
// window in the middle of a chart many rows tall). Painted there, the card
// is opaque, and paintCard fills and outlines it as a rectangle.
bool coversPlainly(const ChartCardLayout& layout, const QRectF& window);

// Fills `rect` with `ink` as the painter clips it. A tall thin strip (a side
// of a card's outline or of its shadow) is filled on screen in bands of a few
// dozen rows: the raster engine hands a translucent fill of more rows to its thread
// pool, whose wake-ups cost far more than the strip's pixels at every frame.
void fillStrip(QPainter& painter, const QRectF& rect, const QColor& ink);

// The card of a layout: background, shadow, title, divider, chart, legend,
// tooltip and border. The edit and delete buttons are the widget's own.
void paintCard(QPainter& painter, const ChartCardLayout& layout, const ChartTheme& theme,
               const ChartFonts& fonts = ChartFonts::standard());
// The chart kind of a layout alone.
void paintPlot(QPainter& painter, const ChartPlotLayout& layout, const ChartTheme& theme,
               const ChartFonts& fonts = ChartFonts::standard());

void drawCard(QPainter& painter, const QRectF& rect, const EmbeddedChart& chart, const ChartData& data,
              const ChartTheme& theme);
void drawPlot(QPainter& painter, const QRectF& rect, const EmbeddedChart& chart, const ChartData& data,
              const ChartTheme& theme);
QImage renderImage(const EmbeddedChart& chart, const ChartData& data, const QSize& size, const ChartTheme& theme,
                   qreal devicePixelRatio = 1.0);

} // namespace ChartRenderer
