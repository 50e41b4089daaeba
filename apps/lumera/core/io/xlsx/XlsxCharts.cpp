#include "io/xlsx/XlsxCharts.h"

#include "charts/ChartTrendlines.h"
#include "formatkit/HexColor.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxSheetNames.h"
#include "io/xlsx/XlsxXmlText.h"
#include "model/LumeraDocument.h"
#include "model/SheetGeometry.h"

#include <cmath>

namespace XlsxCharts {

namespace {

// The rows and columns one chart draws from, cut to the sheet.
struct ChartData {
    QString prefix; // quoted sheet name and "!"
    int firstSeriesCol = 0;
    int firstDataRow = 0;
    int lastDataRow = 0;
    int lastCol = 0;
    int seriesCount = 0;
    int headerRow = 0;
    int columnCount = 0;
    int rowCount = 0;
    QStringList palette;

    bool columnInSheet(int c) const { return c >= 0 && c < columnCount; }
    bool rowsValid() const { return firstDataRow >= 0 && firstDataRow <= lastDataRow; }
    bool headerInSheet() const { return headerRow >= 0 && headerRow < rowCount; }
    QString cell(int col, int row) const { return prefix + XlsxRange::absoluteCell(col, row); }
    QString column(int col) const {
        return prefix + XlsxRange::absoluteCell(col, firstDataRow) + u':' +
               XlsxRange::absoluteCell(col, lastDataRow);
    }
};

ChartData chartData(const EmbeddedChart& chart, const Sheet& sheet, const QString& sheetName) {
    ChartData d;
    d.prefix = XlsxSheetNames::quoted(sheetName) + u'!';
    d.columnCount = qMin(sheet.columnCount(), kMaxColumns);
    d.rowCount = qMin(sheet.rowCount(), kMaxRows);
    d.firstSeriesCol = chart.dataStartCol + (chart.hasCategoryColumn ? 1 : 0);
    d.firstDataRow = chart.dataStartRow + (chart.hasHeaderRow ? 1 : 0);
    d.lastDataRow = qMin(chart.dataEndRow, d.rowCount - 1);
    d.lastCol = qMin(chart.dataEndCol, d.columnCount - 1);
    d.seriesCount = qMax(0, d.lastCol - d.firstSeriesCol + 1);
    d.headerRow = chart.dataStartRow;
    // An empty palette falls back to the default one, so every series has a colour.
    d.palette = chart.colorPalette.isEmpty() ? defaultChartPalette() : chart.colorPalette;
    return d;
}

void appendRef(XlsxXmlText& x, const char* outer, const char* ref, const QString& text) {
    x.raw("<c:")
        .raw(outer)
        .raw("><c:")
        .raw(ref)
        .raw("><c:f>")
        .text(text)
        .raw("</c:f></c:")
        .raw(ref)
        .raw("></c:")
        .raw(outer)
        .raw(">");
}

// How a series is drawn here, and so what its shape properties say.
enum class SeriesLook { Fill, Line, Area, Dots, Slices };

// Lines are 2 units wide here: 1.5 points, in EMU.
constexpr int kLineEmu = 19050;
// The symbols line marks carry, by series position, as drawn here.
const char* const kSymbols[] = {"circle", "square", "triangle", "diamond", "plus", "x"};

std::optional<QString> seriesColor(const ChartData& d, int index) {
    // Only valid colours are written; a series without one takes the
    // receiving program's automatic colour.
    return HexColor::normalized(d.palette[index % d.palette.size()], HexColor::Accept::SixDigits);
}

void appendSolidFill(XlsxXmlText& x, const QString& color, const char* alpha = nullptr) {
    x.raw("<a:solidFill><a:srgbClr val=\"").raw(color.toLatin1());
    if (alpha)
        x.raw("\"><a:alpha val=\"").raw(alpha).raw("\"/></a:srgbClr></a:solidFill>");
    else
        x.raw("\"/></a:solidFill>");
}

void appendLine(XlsxXmlText& x, const QString& color) {
    x.raw("<a:ln").attr("w", kLineEmu).raw(" cap=\"rnd\">");
    appendSolidFill(x, color);
    x.raw("<a:round/></a:ln>");
}

void appendMarker(XlsxXmlText& x, const char* symbol, const QString& color) {
    x.raw("<c:marker><c:symbol").attr("val", symbol).raw("/><c:size val=\"5\"/><c:spPr>");
    appendSolidFill(x, color);
    appendLine(x, color);
    x.raw("</c:spPr></c:marker>");
}

// The series' shape: bars are filled; lines carry the stroke and the symbol
// drawn here, so other programs draw the line in its colour rather than
// markers of their own; areas are filled at the opacity drawn here under
// their full-colour line; scatter points are dots in the colour with no line
// between them.
void appendLook(XlsxXmlText& x, const ChartData& d, int index, SeriesLook look) {
    const auto color = seriesColor(d, index);
    if (!color)
        return;
    x.raw("<c:spPr>");
    if (look == SeriesLook::Line) {
        appendLine(x, *color);
        x.raw("</c:spPr>");
        appendMarker(x, kSymbols[index % std::size(kSymbols)], *color);
        return;
    }
    if (look == SeriesLook::Dots) {
        x.raw("<a:ln><a:noFill/></a:ln></c:spPr>");
        appendMarker(x, "circle", *color);
        return;
    }
    appendSolidFill(x, *color, look == SeriesLook::Area ? "30000" : nullptr);
    if (look == SeriesLook::Area)
        appendLine(x, *color);
    x.raw("</c:spPr>");
}

// A pie's slices take the palette by point, each in a fill of its own.
// Slices past the cap take the receiving program's automatic colours: a
// pie of that many slices shows no colour apart.
constexpr int kMostSliceFills = 4096;

void appendSliceFills(XlsxXmlText& x, const ChartData& d) {
    const int slices = qMin(d.lastDataRow - d.firstDataRow + 1, kMostSliceFills);
    for (int i = 0; i < slices; ++i) {
        const auto color = seriesColor(d, i);
        if (!color)
            continue;
        x.raw("<c:dPt><c:idx").attr("val", i).raw("/><c:bubble3D val=\"0\"/><c:spPr>");
        appendSolidFill(x, *color);
        x.raw("</c:spPr></c:dPt>");
    }
}

// The chart's trendline on each series it is drawn for; a moving average
// spans the window the chart view draws.
void appendTrendline(XlsxXmlText& x, const EmbeddedChart& chart) {
    if (!chart.showTrendline)
        return;
    // Grey and dashed, as drawn here.
    x.raw("<c:trendline><c:spPr><a:ln w=\"12700\">");
    appendSolidFill(x, QStringLiteral("808080"));
    x.raw("<a:prstDash val=\"dash\"/></a:ln></c:spPr><c:trendlineType val=\"");
    switch (chart.trendlineType) {
    case TrendlineType::Linear:
        x.raw("linear\"/>");
        break;
    case TrendlineType::Exponential:
        x.raw("exp\"/>");
        break;
    case TrendlineType::MovingAverage:
        x.raw("movingAvg\"/><c:period").attr("val", kMovingAverageWindow).raw("/>");
        break;
    }
    x.raw("<c:dispRSqr val=\"0\"/><c:dispEq val=\"0\"/></c:trendline>");
}

// A series of the category chart types; false when its column or rows lie
// outside the sheet or run backwards.
bool appendCategorySeries(XlsxXmlText& x, const EmbeddedChart& chart, const ChartData& d, int i,
                          SeriesLook look) {
    const int col = d.firstSeriesCol + i;
    if (!d.columnInSheet(col) || !d.rowsValid())
        return false;
    x.raw("<c:ser><c:idx val=\"").integer(i).raw("\"/><c:order val=\"").integer(i).raw("\"/>");
    if (d.headerInSheet())
        appendRef(x, "tx", "strRef", d.cell(col, d.headerRow));
    if (look == SeriesLook::Slices)
        appendSliceFills(x, d);
    else
        appendLook(x, d, i, look);
    if (chart.chartType == ChartType::Line)
        appendTrendline(x, chart);
    if (chart.hasCategoryColumn && d.columnInSheet(chart.dataStartCol))
        appendRef(x, "cat", "strRef", d.column(chart.dataStartCol));
    appendRef(x, "val", "numRef", d.column(col));
    if (look == SeriesLook::Line)
        x.raw("<c:smooth val=\"0\"/>"); // straight segments, as drawn here
    x.raw("</c:ser>");
    return true;
}

void appendScatterSeries(XlsxXmlText& x, const EmbeddedChart& chart, const ChartData& d) {
    const int xCol = d.firstSeriesCol;
    if (d.seriesCount <= 0 || !d.columnInSheet(xCol) || !d.rowsValid())
        return;
    if (d.seriesCount == 1) {
        x.raw("<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>");
        if (d.headerInSheet())
            appendRef(x, "tx", "strRef", d.cell(xCol, d.headerRow));
        appendLook(x, d, 0, SeriesLook::Dots);
        appendTrendline(x, chart);
        appendRef(x, "yVal", "numRef", d.column(xCol));
        x.raw("</c:ser>");
        return;
    }
    for (int j = 0; j < d.seriesCount - 1; ++j) {
        const int yCol = xCol + j + 1;
        if (!d.columnInSheet(yCol))
            continue;
        x.raw("<c:ser><c:idx val=\"").integer(j).raw("\"/><c:order val=\"").integer(j).raw("\"/>");
        if (chart.hasHeaderRow && d.headerInSheet())
            appendRef(x, "tx", "strRef", d.cell(yCol, d.headerRow));
        appendLook(x, d, j, SeriesLook::Dots);
        appendTrendline(x, chart);
        appendRef(x, "xVal", "numRef", d.column(xCol));
        appendRef(x, "yVal", "numRef", d.column(yCol));
        x.raw("</c:ser>");
    }
}

const char* kAxisIds = "<c:axId val=\"1\"/><c:axId val=\"2\"/>";
// The line half of a combo chart on its own value axis, on the right.
const char* kSecondaryAxisIds = "<c:axId val=\"3\"/><c:axId val=\"4\"/>";

void appendAxis(XlsxXmlText& x, const char* kind, int id, int crossId, const char* position, bool gridLines,
                bool deleted = false, bool crossesAtMax = false) {
    x.raw("<c:")
        .raw(kind)
        .raw("><c:axId")
        .attr("val", id)
        .raw("/><c:scaling><c:orientation val=\"minMax\"/>"
             "</c:scaling><c:delete val=\"")
        .raw(deleted ? "1" : "0")
        .raw("\"/><c:axPos val=\"")
        .raw(position)
        .raw("\"/>");
    if (gridLines)
        x.raw("<c:majorGridlines/>");
    x.raw("<c:crossAx").attr("val", crossId).raw("/>");
    if (crossesAtMax)
        x.raw("<c:crosses val=\"max\"/>");
    x.raw("</c:").raw(kind).raw(">");
}

// What the chart format has no place for (the kind where it is ours alone,
// the data block with its header and category flags, the whole palette) in
// an extension of our own, so a chart saved here opens as it was; other
// programs skip it and draw from the standard parts.
void appendOwnRecord(XlsxXmlText& x, const EmbeddedChart& chart) {
    x.raw("<c:extLst><c:ext uri=\"")
        .raw(XlsxCharts::kOwnExtensionUri)
        .raw("\" xmlns:lm=\"")
        .raw(XlsxCharts::kOwnNamespace)
        .raw("\"><lm:chart")
        .attr("id", chart.id.toString(QUuid::WithoutBraces))
        .attr("type", chartTypeRaw.rawValue(chart.chartType))
        .attr("c1", chart.dataStartCol)
        .attr("r1", chart.dataStartRow)
        .attr("c2", chart.dataEndCol)
        .attr("r2", chart.dataEndRow)
        .attr("header", chart.hasHeaderRow ? "1" : "0")
        .attr("category", chart.hasCategoryColumn ? "1" : "0")
        .attr("gridLines", chart.showGridLines ? "1" : "0")
        .attr("trendline", chart.showTrendline ? "1" : "0")
        .attr("trendlineType", trendlineTypeRaw.rawValue(chart.trendlineType))
        .attr("secondaryAxis", chart.useSecondaryYAxis ? "1" : "0")
        .attr("bars", qMax(chart.comboBarSeries, 1))
        .attr("palette", chart.colorPalette.join(u' '));
    if (chart.grouping)
        x.attr("grouping", chartGroupingRaw.rawValue(*chart.grouping));
    if (chart.barOverlap)
        x.attr("overlap", *chart.barOverlap);
    if (chart.barGapWidth)
        x.attr("gapWidth", *chart.barGapWidth);
    x.raw("/></c:ext></c:extLst>");
}

} // namespace

double columnEmu(const Sheet& sheet, int col, double digit) {
    return SheetGeometry::pixelsOfCharacters(SheetGeometry::columnCharacters(sheet, col, digit), digit) * kEmuPerPixel;
}

double rowEmu(const Sheet& sheet, int row) {
    return SheetGeometry::rowPoints(sheet, row) * kEmuPerPoint;
}

QByteArray drawingXml(const QList<EmbeddedChart>& charts, const Sheet& sheet, double digit) {
    XlsxXmlText x = XlsxXmlText::part(1024);
    x.raw("<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">");
    for (int k = 1; k <= charts.size(); ++k) {
        const EmbeddedChart& chart = charts[k - 1];
        const int col = qBound(0, chart.anchorCol, kMaxColumns - 1);
        const int row = qBound(0, chart.anchorRow, kMaxRows - 1);
        const int toCol = qBound(col, col + qMax(1, chart.widthCols), kMaxColumns - 1);
        const int toRow = qBound(row, row + qMax(1, chart.heightRows), kMaxRows - 1);
        x.raw("<xdr:twoCellAnchor><xdr:from><xdr:col>")
            .integer(col)
            .raw("</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>")
            .integer(row)
            .raw("</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>")
            .integer(toCol)
            .raw("</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>")
            .integer(toRow)
            .raw("</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>");
        x.raw("<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr")
            .attr("id", k + 1)
            .attr("name", QStringLiteral("Chart %1").arg(k))
            .raw("/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext")
            .attr("cx", std::llround(SheetGeometry::pixelsOfCharacters(
                                         SheetGeometry::columnsCharacters(sheet, col, toCol, digit), digit) *
                                     kEmuPerPixel))
            .attr("cy", std::llround(SheetGeometry::rowsPoints(sheet, row, toRow) * kEmuPerPoint))
            .raw("/></xdr:xfrm><a:graphic><a:graphicData "
                 "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
                 "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"")
            .attr("r:id", QStringLiteral("rId%1").arg(k))
            .raw("/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>");
    }
    x.raw("</xdr:wsDr>");
    return x.take();
}

QByteArray drawingRelsXml(const QList<int>& chartNumbers) {
    XlsxXmlText x = XlsxXmlText::part(256);
    x.raw("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (int i = 0; i < chartNumbers.size(); ++i)
        x.raw("<Relationship")
            .attr("Id", QStringLiteral("rId%1").arg(i + 1))
            .attr("Type", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart")
            .attr("Target", QStringLiteral("../charts/chart%1.xml").arg(chartNumbers[i]))
            .raw("/>");
    x.raw("</Relationships>");
    return x.take();
}

QByteArray chartXml(const EmbeddedChart& chart, const Sheet& sheet, const QString& sheetName) {
    const ChartData d = chartData(chart, sheet, sheetName);
    XlsxXmlText x = XlsxXmlText::part(2048);
    x.raw("<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><c:chart>");
    if (!chart.title.isEmpty()) {
        x.raw("<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:r>")
            .textElement("a:t", chart.title)
            .raw("</a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>");
    }
    x.raw("<c:autoTitleDeleted val=\"").raw(chart.title.isEmpty() ? "1" : "0").raw("\"/>");
    x.raw("<c:plotArea><c:layout/>");
    auto categorySeries = [&](int from, int to, SeriesLook look) {
        for (int i = from; i < to; ++i)
            appendCategorySeries(x, chart, d, i, look);
    };
    // A file's own grouping, overlap and gap are written back as read. Bars
    // made here stand on one another at their category, 70% of its width.
    // (Lines and areas have no clustered grouping: a bar chart's, kept
    // through a change of kind, gives way to ours.)
    const auto keeps = [&](bool bars) {
        return chart.grouping && (bars || *chart.grouping != ChartGrouping::Clustered);
    };
    const auto grouping = [&](const char* ours, bool bars) -> QString {
        return keeps(bars) ? chartGroupingRaw.rawValue(*chart.grouping) : QString::fromLatin1(ours);
    };
    auto barGroup = [&](int from, int to, const char* ours) {
        x.raw("<c:barChart><c:barDir val=\"col\"/><c:grouping").attr("val", grouping(ours, true)).raw("/>");
        categorySeries(from, to, SeriesLook::Fill);
        if (keeps(true)) {
            if (chart.barGapWidth)
                x.raw("<c:gapWidth").attr("val", *chart.barGapWidth).raw("/>");
            if (chart.barOverlap)
                x.raw("<c:overlap").attr("val", *chart.barOverlap).raw("/>");
        } else {
            x.raw("<c:gapWidth val=\"43\"/>");
            if (QLatin1String(ours) == QLatin1String("stacked"))
                x.raw("<c:overlap val=\"100\"/>");
        }
        x.raw(kAxisIds).raw("</c:barChart>");
    };
    auto lineGroup = [&](int from, int to, const char* axisIds, const QString& lineGrouping) {
        x.raw("<c:lineChart><c:grouping").attr("val", lineGrouping).raw("/>");
        categorySeries(from, to, SeriesLook::Line);
        x.raw("<c:marker val=\"1\"/>").raw(axisIds).raw("</c:lineChart>");
    };
    switch (chart.chartType) {
    case ChartType::Bar:
    case ChartType::Waterfall:
        barGroup(0, d.seriesCount, "stacked");
        break;
    case ChartType::Line:
        lineGroup(0, d.seriesCount, kAxisIds, grouping("standard", false));
        break;
    case ChartType::Area:
        // Areas made here stack by running sum, as drawn here.
        x.raw("<c:areaChart><c:grouping").attr("val", grouping("stacked", false)).raw("/>");
        categorySeries(0, d.seriesCount, SeriesLook::Area);
        x.raw(kAxisIds).raw("</c:areaChart>");
        break;
    case ChartType::Pie:
        x.raw("<c:pieChart><c:varyColors val=\"1\"/>");
        categorySeries(0, qMin(d.seriesCount, 1), SeriesLook::Slices);
        x.raw("<c:firstSliceAng val=\"0\"/></c:pieChart>");
        break;
    case ChartType::Combo: {
        // The bar series, then the lines; bars made here stand side by side
        // in a combo: a stacked group would make some programs stack the lines too.
        const int bars = qBound(qMin(d.seriesCount, 1), chart.comboBarSeries, d.seriesCount);
        barGroup(0, bars, "clustered");
        if (d.seriesCount > bars)
            lineGroup(bars, d.seriesCount, chart.useSecondaryYAxis ? kSecondaryAxisIds : kAxisIds,
                      QStringLiteral("standard"));
        break;
    }
    case ChartType::Scatter:
        x.raw("<c:scatterChart><c:scatterStyle val=\"lineMarker\"/><c:varyColors val=\"0\"/>");
        appendScatterSeries(x, chart, d);
        x.raw(kAxisIds).raw("</c:scatterChart>");
        break;
    }
    if (chart.chartType == ChartType::Scatter) {
        // Scatter charts plot numbers on both axes; a category axis there
        // makes other programs drop the chart.
        appendAxis(x, "valAx", 1, 2, "b", false);
        appendAxis(x, "valAx", 2, 1, "l", chart.showGridLines);
    } else if (chart.chartType != ChartType::Pie) {
        appendAxis(x, "catAx", 1, 2, "b", false);
        appendAxis(x, "valAx", 2, 1, "l", chart.showGridLines);
        if (chart.chartType == ChartType::Combo && chart.useSecondaryYAxis &&
            d.seriesCount > qMax(chart.comboBarSeries, 1)) {
            appendAxis(x, "catAx", 3, 4, "b", false, true);
            appendAxis(x, "valAx", 4, 3, "r", false, false, true);
        }
    }
    x.raw("</c:plotArea>");
    if (chart.showLegend)
        x.raw("<c:legend><c:legendPos val=\"b\"/><c:overlay val=\"0\"/></c:legend>");
    x.raw("<c:plotVisOnly val=\"1\"/></c:chart>");
    appendOwnRecord(x, chart);
    x.raw("</c:chartSpace>");
    return x.take();
}

} // namespace XlsxCharts
