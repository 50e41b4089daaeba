#pragma once

#include "charts/ChartScale.h"
#include "charts/ChartSeriesData.h"
#include "model/SheetRecords.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>
#include <optional>
#include <vector>

// The chart renderer's first half: where everything of a chart goes, as plain
// data (QtCore only), computed from the record, its extracted series, a
// rectangle and text metrics. The painter (gui/charts/ChartPainter) is a thin
// pass over this layout, the same for a widget, an image or a printed page;
// tests check the layout. Lengths are in the target's logical units (pixels on
// screen, points on a page). Marks keep their series colour as 0xAARRGGBB;
// everything else names a theme role (ChartInk) the painter resolves.

// Text roles: the painter gives each its font, the layout measures with them.
enum class ChartFont : quint8 { Title, Axis, Legend, TooltipTitle, TooltipRow, Message };

// Text metrics the layout asks for, answered by the painter's fonts (or by a
// fixed stand-in in tests).
class ChartTextMeasure {
public:
    virtual ~ChartTextMeasure() = default;
    virtual double width(ChartFont font, const QString& text) const = 0;
    virtual double lineHeight(ChartFont font) const = 0;
    // `text` cut to fit `width` with an ellipsis (empty when nothing fits).
    virtual QString elided(ChartFont font, const QString& text, double width) const = 0;
};

// Colours by role, resolved by the painter's theme; Series means the mark's own colour.
enum class ChartInk : quint8 { Series, Primary, Secondary, Grid, Trend, Positive, Negative };

enum class ChartSymbol : quint8 { Circle, Square, Triangle, Diamond, Plus, Cross };

struct ChartText {
    QRectF rect;
    QString text;
    ChartFont font = ChartFont::Axis;
    Qt::Alignment align = Qt::AlignCenter;
    ChartInk ink = ChartInk::Secondary;
};

struct ChartBar {
    QRectF rect;
    quint32 color = 0;
    ChartInk ink = ChartInk::Series;
    float opacity = 1;
    int series = 0;
    int slot = 0; // the category position along the x axis
};

// A polyline (lines, trendlines) or a filled polygon (areas).
struct ChartPath {
    std::vector<QPointF> points;
    quint32 color = 0;
    ChartInk ink = ChartInk::Series;
    float opacity = 1;
    double width = 2;
    bool dashed = false;
    bool filled = false;
};

struct ChartSymbolMark {
    QPointF center;
    quint32 color = 0;
    ChartSymbol symbol = ChartSymbol::Circle;
};

// Angles in degrees counter-clockwise from three o'clock; a negative span runs clockwise.
struct ChartSector {
    double startAngle = 90;
    double spanAngle = 0;
    quint32 color = 0;
};

// A coloured dot with its text: legend items, pie swatches, tooltip rows.
struct ChartSwatch {
    QPointF center;
    double diameter = 8;
    quint32 color = 0;
    ChartText label;
};

struct ChartTooltip {
    QRectF rect;
    ChartText title;
    std::vector<ChartSwatch> rows;
};

// The pointer over a chart: the category under it and where it is, in the
// chart frame's own coordinates (its top-left corner is 0, 0).
struct ChartHover {
    std::optional<QString> category;
    QPointF position;
    bool operator==(const ChartHover&) const = default;
};

// One chart kind laid out in its frame.
struct ChartPlotLayout {
    ChartType kind = ChartType::Bar;
    QRectF frame; // the chart area
    QRectF plot;  // inside the axes
    bool hasAxes = false;
    ChartScale yScale;
    std::optional<ChartScale> xScale; // scatter charts: positions within a series

    std::vector<QLineF> gridLines;
    std::vector<ChartText> texts; // axis labels, or the empty-chart message
    std::vector<ChartPath> areas; // painted first
    std::vector<ChartBar> bars;
    std::vector<ChartPath> lines; // series lines, then trendlines
    std::vector<ChartSymbolMark> symbols;
    double symbolSize = 0;

    // Pie charts.
    QPointF pieCenter;
    double pieRadius = 0;
    double sectorGap = 0; // between neighbouring sectors
    std::vector<ChartSector> sectors;
    std::vector<ChartSwatch> pieSwatches;

    // The categories along the x axis, one slot each, left to right.
    QStringList slotNames;
    double slotLeft = 0;
    double slotWidth = 0;
    bool tracksHover = false; // bar and line charts
    bool dimsOnHover = false; // bar charts

    // The category whose slot holds x (frame coordinates of the card), or none.
    std::optional<QString> categoryAt(double x) const;
};

// The whole card: header, divider, chart and legend, and the hover tooltip.
struct ChartCardLayout {
    QRectF card;
    double cornerRadius = 8;
    bool selected = false; // accent border of 2 and the two buttons
    ChartText title;
    QRectF editButton; // empty unless selected
    QRectF deleteButton;
    QLineF divider;
    ChartPlotLayout chart;
    QRectF legendClip;
    std::vector<ChartSwatch> legend;
    ChartHover hover;
    std::optional<ChartTooltip> tooltip;
};

namespace ChartLayout {

// The chart of `chart`'s kind alone in `frame` (the card's chart area, or a
// printed chart's plot area).
ChartPlotLayout layoutPlot(const EmbeddedChart& chart, const ChartData& data, const QRectF& frame,
                           const ChartTextMeasure& measure);

// The card filling `bounds`, with no hover.
ChartCardLayout layoutCard(const EmbeddedChart& chart, const ChartData& data, const QRectF& bounds, bool selected,
                           const ChartTextMeasure& measure);

// The hover the pointer at `pos` (card coordinates) gives in `layout`: no
// category once it is outside the chart area; unchanged over no category;
// charts other than bar and line keep none.
ChartHover hoverAt(const ChartCardLayout& layout, const QPointF& pos, const ChartHover& current);

// Sets the hover of a card laid out by layoutCard: bar opacities and the tooltip.
void applyHover(ChartCardLayout& layout, const ChartData& data, const ChartHover& hover,
                const ChartTextMeasure& measure);

// The tooltip's row text for a value: "Sales: 234.50".
QString tooltipRowText(const QString& seriesName, double value);

inline constexpr double kDimmedOpacity = 0.4;

} // namespace ChartLayout
