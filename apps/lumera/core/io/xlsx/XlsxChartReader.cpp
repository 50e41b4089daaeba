#include "io/xlsx/XlsxChartReader.h"

#include "formatkit/HexColor.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"
#include "formula/FormulaTokenizer.h"
#include "io/NotKept.h"
#include "io/xlsx/XlsxCharts.h"
#include "io/xlsx/XlsxXml.h"
#include "model/LumeraDocument.h"
#include "model/SheetGeometry.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace XlsxChartReader {

namespace {

using XlsxXml::localName;

// More charts than a sheet can show: the rest of a hostile drawing is skipped.
constexpr int kMaxChartsPerSheet = 1000;

// Tracks the local names of the open elements, so a handler can ask where it is.
class PathHandler : public XmlEventReader::Handler {
protected:
    std::vector<std::string> m_path;

    bool at(size_t depth, std::string_view name) const {
        return m_path.size() > depth && m_path[depth] == name;
    }
    std::string_view parent(size_t up = 1) const {
        return m_path.size() > up ? std::string_view(m_path[m_path.size() - 1 - up]) : std::string_view();
    }
    void push(std::string_view qname) { m_path.emplace_back(localName(qname)); }
    void endElement(std::string_view) override {
        if (!m_path.empty())
            m_path.pop_back();
    }
};

// A corner of an anchor: a cell and an offset into it, in EMU.
struct Corner {
    int col = 0;
    int row = 0;
    qint64 colOff = 0;
    qint64 rowOff = 0;
};

// An anchor as written: its first corner and either its second corner or its
// size in EMU.
struct Anchor {
    Corner from;
    std::optional<Corner> to;
    qint64 cx = 0;
    qint64 cy = 0;
    QString relationshipId;
};

// xdr:wsDr: two-cell, one-cell and absolute anchors around a chart frame,
// at most `capacity` of them, and a count of what the other anchors hold.
class DrawingHandler : public PathHandler {
public:
    explicit DrawingHandler(qsizetype capacity) : m_capacity(capacity) {}

    QList<Anchor> anchors;
    qsizetype chartsPast = 0; // chart anchors beyond the capacity
    qsizetype pictures = 0;
    qsizetype shapes = 0;     // shapes, connectors, groups of them, text boxes
    qsizetype otherFrames = 0; // frames holding no chart (diagrams, tables)

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        push(qname);
        const std::string_view name = m_path.back();
        // What an anchor shows is its first object, wrapped or not in
        // alternate content; a group's members are the group's.
        if (m_path.size() > 2 && m_object.empty() &&
            (name == "pic" || name == "sp" || name == "cxnSp" || name == "grpSp" || name == "graphicFrame"))
            m_object = name;
        if (m_path.size() == 2 &&
            (name == "twoCellAnchor" || name == "oneCellAnchor" || name == "absoluteAnchor")) {
            m_anchor = Anchor();
            m_object.clear();
        } else if (name == "to" && m_path.size() == 3) {
            m_anchor.to = Corner();
        } else if (name == "ext" && m_path.size() == 3) { // one-cell and absolute anchors: the size
            m_anchor.cx = emu(a.valueOr("cx", ""));
            m_anchor.cy = emu(a.valueOr("cy", ""));
        } else if (name == "pos" && m_path.size() == 3) {
            // An absolute place: offsets from the first cell.
            m_anchor.from.colOff = emu(a.valueOr("x", ""));
            m_anchor.from.rowOff = emu(a.valueOr("y", ""));
        } else if (name == "chart" && m_path.size() > 3) {
            for (int i = 0; i < a.count(); ++i)
                if (localName(a.nameAt(i)) == "id" && a.nameAt(i).find(':') != std::string_view::npos)
                    m_anchor.relationshipId = XlsxXml::text(a.valueAt(i));
        }
    }

    void endElement(std::string_view qname) override {
        if (m_path.size() == 2) {
            if (!m_anchor.relationshipId.isEmpty()) {
                if (anchors.size() < m_capacity)
                    anchors.append(std::exchange(m_anchor, Anchor()));
                else
                    ++chartsPast;
            } else if (m_object == "pic") {
                ++pictures;
            } else if (m_object == "graphicFrame") {
                ++otherFrames;
            } else if (!m_object.empty()) {
                ++shapes;
            }
            m_object.clear();
        }
        PathHandler::endElement(qname);
    }

    void text(std::string_view t) override {
        if (m_path.size() != 4 || (m_path[2] != "from" && m_path[2] != "to"))
            return;
        const std::string_view field = m_path.back();
        Corner& corner = m_path[2] == "from" || !m_anchor.to ? m_anchor.from : *m_anchor.to;
        const auto v = XlsxXml::wholeNumber(t);
        if (!v)
            return;
        if (field == "col")
            corner.col = int(std::clamp<qint64>(*v, 0, kMaxColumns - 1));
        else if (field == "row")
            corner.row = int(std::clamp<qint64>(*v, 0, kMaxRows - 1));
        else if (field == "colOff")
            corner.colOff = std::max<qint64>(0, *v);
        else if (field == "rowOff")
            corner.rowOff = std::max<qint64>(0, *v);
    }

private:
    static qint64 emu(std::string_view text) {
        const auto v = XlsxXml::wholeNumber(text);
        return v && *v > 0 ? *v : 0;
    }

    qsizetype m_capacity;
    Anchor m_anchor;
    std::string m_object; // the first object of the anchor being read
};

// Places anchors in whole cells of `sheet`: a corner's offset counts as the
// part of its cell it covers (at most the whole cell, whatever size the
// program that wrote it gave the cell), so a chart of nine columns that
// another program anchored at the far end of the eighth comes back nine wide.
class AnchorCells {
public:
    AnchorCells(const Sheet& sheet, double digit) : m_sheet(sheet), m_digit(digit) {}

    void place(const Anchor& anchor, EmbeddedChart& chart) const {
        const double col = corner(anchor.from.col, anchor.from.colOff, true);
        const double row = corner(anchor.from.row, anchor.from.rowOff, false);
        double toCol, toRow;
        if (anchor.to) {
            toCol = corner(anchor.to->col, anchor.to->colOff, true);
            toRow = corner(anchor.to->row, anchor.to->rowOff, false);
        } else {
            toCol = beyond(col, anchor.cx, kMaxColumns, true);
            toRow = beyond(row, anchor.cy, kMaxRows, false);
        }
        chart.anchorCol = std::clamp(int(std::lround(col)), 0, kMaxColumns - 1);
        chart.anchorRow = std::clamp(int(std::lround(row)), 0, kMaxRows - 1);
        chart.widthCols = std::clamp(int(std::lround(toCol - col)), 1, kMaxColumns);
        chart.heightRows = std::clamp(int(std::lround(toRow - row)), 1, kMaxRows);
    }

private:
    // Past this many cells an extent is counted in default cells: a sheet
    // has few sizes of its own, and a hostile extent costs no more.
    static constexpr int kMostSteps = 4096;

    double size(int index, bool column) const {
        return column ? XlsxCharts::columnEmu(m_sheet, index, m_digit) : XlsxCharts::rowEmu(m_sheet, index);
    }

    double corner(int cell, qint64 offset, bool column) const {
        const double s = size(cell, column);
        return cell + (s > 0 ? std::min(1.0, double(offset) / s) : 0.0);
    }

    // The place `extent` EMU after fractional cell `at`, within `limit`.
    double beyond(double at, qint64 extent, int limit, bool column) const {
        int cell = int(at);
        double left = double(extent) + (at - cell) * size(cell, column);
        for (int steps = 0; left > 0 && cell < limit && steps < kMostSteps; ++steps, ++cell) {
            const double s = size(cell, column);
            if (left < s)
                return cell + left / s;
            left -= s;
        }
        const double fallback = column ? SheetGeometry::kDefaultColumnPixels * XlsxCharts::kEmuPerPixel
                                       : SheetGeometry::kDefaultRowPoints * XlsxCharts::kEmuPerPoint;
        return std::min(cell + std::max(0.0, left) / fallback, double(limit));
    }

    const Sheet& m_sheet;
    double m_digit;
};

// Points past this many keep no colour of their own (a pie's slices).
constexpr int kMostPointColors = 4096;

struct SeriesRefs {
    QString tx, cat, val, xVal, yVal;
    QString fillColor, lineColor, markerColor;
    bool noLine = false;
    QMap<int, QString> pointColors; // by point index
    int point = -1;                 // the index of the c:dPt being read
    QString trendline;
};

struct PlotGroup {
    std::string kind;
    QList<SeriesRefs> series;
    QList<qint64> axisIds;
    std::optional<ChartGrouping> grouping;
    std::optional<int> overlap, gapWidth;
    QString barDir;    // "bar" for bars drawn across
    QString ofPieType; // a pie with a second pie or bar
};

// c:chartSpace: the plot groups and their series references, the title, the
// legend, grid lines, and our own record when the chart was saved here.
class ChartHandler : public PathHandler {
public:
    QList<PlotGroup> groups;
    QString title;
    bool legend = false;
    bool gridLines = false;
    bool hasOwn = false;
    EmbeddedChart own;

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        push(qname);
        const std::string_view name = m_path.back();
        const size_t depth = m_path.size() - 1;
        if (depth == 2 && at(1, "chart") && name == "legend") {
            legend = true;
        } else if (depth == 3 && at(2, "plotArea")) {
            if (name.size() > 5 && name.substr(name.size() - 5) == "Chart")
                groups.append(PlotGroup{std::string(name), {}, {}, {}, {}, {}, {}, {}});
        } else if (depth == 4 && at(2, "plotArea") && !groups.isEmpty() && isGroup(m_path[3])) {
            if (name == "ser")
                groups.last().series.append(SeriesRefs());
            else if (name == "axId")
                if (const auto id = XlsxXml::wholeNumber(a.valueOr("val", "")))
                    groups.last().axisIds.append(*id);
            readGroupSetting(name, a);
        } else if (inSeries() && depth == 7 && name == "srgbClr" && m_path[5] == "spPr" &&
                   m_path[6] == "solidFill") {
            currentSeries().fillColor = a.text("val");
        } else if (inSeries() && depth == 8 && name == "srgbClr" && m_path[5] == "spPr" &&
                   m_path[6] == "ln" && m_path[7] == "solidFill") {
            currentSeries().lineColor = a.text("val");
        } else if (inSeries() && depth == 7 && name == "noFill" && m_path[5] == "spPr" && m_path[6] == "ln") {
            currentSeries().noLine = true;
        } else if (inSeries() && depth == 8 && name == "srgbClr" && m_path[5] == "marker" &&
                   m_path[6] == "spPr" && m_path[7] == "solidFill") {
            currentSeries().markerColor = a.text("val");
        } else if (inSeries() && depth == 6 && name == "idx" && m_path[5] == "dPt") {
            const auto i = XlsxXml::wholeNumber(a.valueOr("val", ""));
            currentSeries().point = i && *i >= 0 && *i < kMostPointColors ? int(*i) : -1;
        } else if (inSeries() && depth == 8 && name == "srgbClr" && m_path[5] == "dPt" &&
                   m_path[6] == "spPr" && m_path[7] == "solidFill") {
            if (currentSeries().point >= 0)
                currentSeries().pointColors.insert(currentSeries().point, a.text("val"));
        } else if (inSeries() && depth == 6 && name == "trendlineType" && m_path[5] == "trendline") {
            currentSeries().trendline = a.text("val");
        } else if (depth == 4 && at(2, "plotArea") && name == "majorGridlines" && at(3, "valAx")) {
            gridLines = true;
        } else if (name == "chart" && depth == 3 && at(1, "extLst") && at(2, "ext")) {
            readOwn(a);
        }
    }

    void text(std::string_view t) override {
        const size_t depth = m_path.size() - 1;
        if (m_path.size() > 3 && at(1, "chart") && at(2, "title") && m_path.back() == "t") {
            title += XlsxXml::text(t);
        } else if (inSeries() && depth == 7 && m_path.back() == "f") {
            const std::string_view slot = m_path[5];
            SeriesRefs& s = currentSeries();
            QString* target = slot == "tx"     ? &s.tx
                              : slot == "cat"  ? &s.cat
                              : slot == "val"  ? &s.val
                              : slot == "xVal" ? &s.xVal
                              : slot == "yVal" ? &s.yVal
                                               : nullptr;
            if (target)
                *target += XlsxXml::text(t);
        }
    }

private:
    static bool isGroup(std::string_view name) {
        return name.size() > 5 && name.substr(name.size() - 5) == "Chart";
    }
    bool inSeries() const {
        return m_path.size() > 5 && at(2, "plotArea") && at(4, "ser") && !groups.isEmpty() &&
               !groups.last().series.isEmpty();
    }
    SeriesRefs& currentSeries() { return groups.last().series.last(); }

    // A group's grouping, bar overlap and gap, within the ranges the format allows.
    void readGroupSetting(std::string_view name, const XmlEventReader::Attributes& a) {
        PlotGroup& g = groups.last();
        if (name == "grouping") {
            g.grouping = chartGroupingRaw.fromRaw(a.text("val"));
        } else if (name == "barDir") {
            g.barDir = a.text("val");
        } else if (name == "ofPieType") {
            g.ofPieType = a.text("val");
        } else if (name == "overlap" || name == "gapWidth") {
            std::string_view text = a.valueOr("val", "");
            if (text.ends_with('%')) // the strict form
                text.remove_suffix(1);
            const auto v = XlsxXml::wholeNumber(text);
            if (!v)
                return;
            if (name == "overlap")
                g.overlap = int(std::clamp<qint64>(*v, -100, 100));
            else
                g.gapWidth = int(std::clamp<qint64>(*v, 0, 500));
        }
    }

    void readOwn(const XmlEventReader::Attributes& a) {
        const auto type = chartTypeRaw.fromRaw(a.text("type"));
        const auto c1 = XlsxXml::wholeNumber(a.valueOr("c1", "")),
                   r1 = XlsxXml::wholeNumber(a.valueOr("r1", ""));
        const auto c2 = XlsxXml::wholeNumber(a.valueOr("c2", "")),
                   r2 = XlsxXml::wholeNumber(a.valueOr("r2", ""));
        if (!type || !c1 || !r1 || !c2 || !r2)
            return;
        auto inGrid = [](qint64 v, int limit) { return int(std::clamp<qint64>(v, 0, limit - 1)); };
        own.chartType = *type;
        const QUuid id = QUuid::fromString(a.text("id"));
        if (!id.isNull())
            own.id = id;
        own.dataStartCol = inGrid(*c1, kMaxColumns);
        own.dataStartRow = inGrid(*r1, kMaxRows);
        own.dataEndCol = inGrid(*c2, kMaxColumns);
        own.dataEndRow = inGrid(*r2, kMaxRows);
        own.hasHeaderRow = XlsxXml::isTrue(a.valueOr("header", "1"));
        own.hasCategoryColumn = XlsxXml::isTrue(a.valueOr("category", "1"));
        own.showGridLines = XlsxXml::isTrue(a.valueOr("gridLines", "1"));
        own.showTrendline = XlsxXml::isTrue(a.valueOr("trendline", "0"));
        own.trendlineType = trendlineTypeRaw.fromRaw(a.text("trendlineType")).value_or(TrendlineType::Linear);
        own.useSecondaryYAxis = XlsxXml::isTrue(a.valueOr("secondaryAxis", "0"));
        if (const auto v = XlsxXml::wholeNumber(a.valueOr("bars", "")))
            own.comboBarSeries = int(std::clamp<qint64>(*v, 1, 4096));
        own.grouping = chartGroupingRaw.fromRaw(a.text("grouping"));
        if (const auto v = XlsxXml::wholeNumber(a.valueOr("overlap", "")))
            own.barOverlap = int(std::clamp<qint64>(*v, -100, 100));
        if (const auto v = XlsxXml::wholeNumber(a.valueOr("gapWidth", "")))
            own.barGapWidth = int(std::clamp<qint64>(*v, 0, 500));
        if (const auto palette = a.value("palette")) {
            own.colorPalette.clear();
            const QString text = XlsxXml::text(*palette);
            for (const QString& c : text.split(u' ', Qt::SkipEmptyParts).mid(0, 64))
                own.colorPalette.append(c);
        }
        hasOwn = true;
    }
};

// One area a series reads: a column or row span of the chart's own sheet.
struct Area {
    int startCol = 0, startRow = 0, endCol = 0, endRow = 0;
};

std::optional<Area> areaOf(const QString& reference, const QString& sheetName) {
    QString text = reference.trimmed();
    if (text.startsWith(u'('))
        return std::nullopt; // several areas
    const QList<Token> tokens = FormulaTokenizer(text).tokenize();
    const bool single = tokens.size() == 1 && tokens[0].isReference();
    const bool range = tokens.size() == 3 && tokens[0].isReference() &&
                       tokens[1].kind == Token::Kind::Colon && tokens[2].isReference();
    if (!single && !range)
        return std::nullopt;
    for (const Token& t : tokens)
        if (t.kind == Token::Kind::SheetCellRef && t.text.compare(sheetName, Qt::CaseInsensitive) != 0)
            return std::nullopt;
    if (tokens[0].wholeColumn || tokens[0].wholeRow)
        return std::nullopt;
    const Token& last = tokens.last();
    return Area{qMin(tokens[0].col, last.col), qMin(tokens[0].row, last.row), qMax(tokens[0].col, last.col),
                qMax(tokens[0].row, last.row)};
}

// Another program's chart as our record: its series must be columns of the
// chart's own sheet over the same rows.
std::optional<EmbeddedChart> inferred(const ChartHandler& h, const QString& sheetName) {
    if (h.groups.isEmpty())
        return std::nullopt;
    EmbeddedChart chart;
    const std::string& first = h.groups.front().kind;
    const bool hasBar = std::any_of(h.groups.begin(), h.groups.end(), [](const PlotGroup& g) {
        return g.kind == "barChart" || g.kind == "bar3DChart";
    });
    const bool hasLine = std::any_of(h.groups.begin(), h.groups.end(), [](const PlotGroup& g) {
        return g.kind == "lineChart" || g.kind == "line3DChart";
    });
    // Bars of every grouping (clustered, stacked, percent) open as the bar
    // chart and areas as the area chart; the grouping is kept for the save.
    if (hasBar && hasLine)
        chart.chartType = ChartType::Combo;
    else if (first == "barChart" || first == "bar3DChart")
        chart.chartType = ChartType::Bar;
    else if (first == "lineChart" || first == "line3DChart")
        chart.chartType = ChartType::Line;
    else if (first == "areaChart" || first == "area3DChart")
        chart.chartType = ChartType::Area;
    else if (first == "pieChart" || first == "pie3DChart" || first == "doughnutChart" ||
             first == "ofPieChart")
        chart.chartType = ChartType::Pie;
    else if (first == "scatterChart")
        chart.chartType = ChartType::Scatter;
    else
        return std::nullopt;

    const bool scatter = chart.chartType == ChartType::Scatter;
    QList<const SeriesRefs*> series;
    QList<bool> barSeries; // by series: whether it draws as a bar
    QList<QString> colors; // each series' own: a line's stroke, else its fill
    for (const PlotGroup& g : h.groups) {
        const bool lines = g.kind == "lineChart" || g.kind == "line3DChart" || g.kind == "scatterChart";
        for (const SeriesRefs& s : g.series) {
            series.append(&s);
            barSeries.append(g.kind == "barChart" || g.kind == "bar3DChart");
            // Dots without a line show their marker's colour.
            if (!s.markerColor.isEmpty() && (g.kind == "scatterChart" || s.lineColor.isEmpty())) {
                colors.append(s.markerColor);
                continue;
            }
            const QString& preferred = lines ? s.lineColor : s.fillColor;
            colors.append(preferred.isEmpty() ? (lines ? s.fillColor : s.lineColor) : preferred);
        }
    }
    if (series.isEmpty())
        return std::nullopt;
    // The grouping of the chart's bars (or its first group), as the file says
    // it; absent, the format's own default.
    const auto firstBar = std::find_if(h.groups.begin(), h.groups.end(), [](const PlotGroup& g) {
        return g.kind == "barChart" || g.kind == "bar3DChart";
    });
    const bool barLead = firstBar != h.groups.end();
    const PlotGroup& lead = barLead ? *firstBar : h.groups.front();
    if (chart.chartType != ChartType::Pie && chart.chartType != ChartType::Scatter) {
        chart.grouping = lead.grouping.value_or(barLead ? ChartGrouping::Clustered : ChartGrouping::Standard);
        chart.barOverlap = lead.overlap;
        chart.barGapWidth = lead.gapWidth;
    }

    std::optional<Area> values;   // the rows and columns of the plotted values
    std::optional<Area> category; // the category (or x) column
    bool header = false;
    int bars = 0; // a combo's bar series
    chart.colorPalette.clear();
    for (qsizetype i = 0; i < series.size(); ++i) {
        const SeriesRefs* s = series[i];
        const auto v = areaOf(scatter ? s->yVal : s->val, sheetName);
        if (!v || v->startCol != v->endCol)
            return std::nullopt; // only column series are charts of ours
        bars += barSeries[i] ? 1 : 0;
        if (values && (v->startRow != values->startRow || v->endRow != values->endRow))
            return std::nullopt;
        values = values ? Area{qMin(values->startCol, v->startCol), v->startRow,
                               qMax(values->endCol, v->endCol), v->endRow}
                        : *v;
        if (const QString& c = scatter ? s->xVal : s->cat; !c.isEmpty())
            if (const auto a = areaOf(c, sheetName); a && a->startCol == a->endCol)
                category = a;
        if (const auto t = areaOf(s->tx, sheetName); t && t->startRow == v->startRow - 1)
            header = true;
        const auto color = HexColor::normalized(colors[i], HexColor::Accept::SixDigits);
        chart.colorPalette.append(
            color.value_or(defaultChartPalette()[chart.colorPalette.size() % defaultChartPalette().size()]));
        if (!s->trendline.isEmpty()) {
            chart.showTrendline = true;
            chart.trendlineType = s->trendline == u"exp"         ? TrendlineType::Exponential
                                  : s->trendline == u"movingAvg" ? TrendlineType::MovingAverage
                                                                 : TrendlineType::Linear;
        }
    }
    if (std::all_of(colors.begin(), colors.end(), [](const QString& c) { return c.isEmpty(); }))
        chart.colorPalette = defaultChartPalette();
    // A pie's slices take the palette by point: its slice colours are the palette.
    if (chart.chartType == ChartType::Pie && !series.front()->pointColors.isEmpty()) {
        const QMap<int, QString>& slices = series.front()->pointColors;
        const QStringList automatic = defaultChartPalette();
        chart.colorPalette.clear();
        for (int i = 0; i <= slices.lastKey(); ++i) {
            const auto color = HexColor::normalized(slices.value(i), HexColor::Accept::SixDigits);
            chart.colorPalette.append(color.value_or(automatic[i % automatic.size()]));
        }
    }
    chart.hasHeaderRow = header;
    chart.dataStartRow = values->startRow - (header ? 1 : 0);
    chart.dataEndRow = values->endRow;
    chart.dataEndCol = values->endCol;
    if (scatter) {
        // The x column leads the block of y columns.
        chart.hasCategoryColumn = false;
        chart.dataStartCol =
            category && category->startCol < values->startCol ? category->startCol : values->startCol;
    } else {
        chart.hasCategoryColumn = category && category->startCol < values->startCol;
        chart.dataStartCol = chart.hasCategoryColumn ? category->startCol : values->startCol;
    }
    chart.title = h.title;
    chart.showLegend = h.legend;
    chart.showGridLines = h.gridLines;
    if (chart.chartType == ChartType::Combo && h.groups.size() > 1) {
        const PlotGroup& line = *std::find_if(h.groups.begin(), h.groups.end(), [](const PlotGroup& g) {
            return g.kind == "lineChart" || g.kind == "line3DChart";
        });
        chart.useSecondaryYAxis = line.axisIds != h.groups.front().axisIds;
        // The series draw in column order, the bars first (as the file has
        // them when its bar series lead the block).
        chart.comboBarSeries = qMax(bars, 1);
    }
    return chart;
}

// The family of a plot group's kind ("bar" for bar and 3-D bar groups),
// empty for a kind not read here.
std::string_view familyOf(std::string_view kind) {
    for (const std::string_view family : {"bar", "line", "area", "pie", "scatter"})
        if (kind == std::string(family) + "Chart" || kind == std::string(family) + "3DChart")
            return family;
    if (kind == "doughnutChart" || kind == "ofPieChart")
        return "pie";
    return {};
}

// What the open's note says of one chart: a kind not read, or one kept as
// another kind.
struct KindNote {
    QString one;
    QString many;
};

// The note for another program's chart read as `chart` (none: not read);
// none when it is kept as it is.
std::optional<KindNote> kindNote(const ChartHandler& h, const std::optional<EmbeddedChart>& chart) {
    const auto note = [](const QString& one, const QString& many) { return KindNote{one, many}; };
    if (!chart) {
        if (!h.groups.isEmpty() && familyOf(h.groups.front().kind).empty()) {
            // "radarChart", "surface3DChart": a radar chart, a surface chart.
            QString kind = QString::fromStdString(h.groups.front().kind);
            kind.chop(5);
            kind.remove(QStringLiteral("3D"));
            return note(kind + QStringLiteral(" chart"), kind + QStringLiteral(" charts"));
        }
        return note(QStringLiteral("chart Lumera cannot read"), QStringLiteral("charts Lumera cannot read"));
    }
    QSet<QString> families;
    for (const PlotGroup& g : h.groups) {
        families.insert(QString::fromLatin1(familyOf(g.kind)));
        if (g.kind == "doughnutChart")
            return note(QStringLiteral("doughnut chart (kept as a pie chart)"),
                        QStringLiteral("doughnut charts (kept as pie charts)"));
        if (g.kind == "ofPieChart")
            return g.ofPieType == u"bar" ? note(QStringLiteral("bar-of-pie chart (kept as one pie)"),
                                                QStringLiteral("bar-of-pie charts (kept as one pie)"))
                                         : note(QStringLiteral("pie-of-pie chart (kept as one pie)"),
                                                QStringLiteral("pie-of-pie charts (kept as one pie)"));
        if (familyOf(g.kind) == "bar" && g.barDir == u"bar")
            return note(QStringLiteral("horizontal bar chart (kept with upright bars)"),
                        QStringLiteral("horizontal bar charts (kept with upright bars)"));
    }
    // Bars with lines are a combined chart of ours; other mixtures are drawn as one kind.
    if (families.size() > 1 && families != QSet<QString>{QStringLiteral("bar"), QStringLiteral("line")})
        return note(QStringLiteral("chart of several kinds (kept as one kind)"),
                    QStringLiteral("charts of several kinds (kept as one kind)"));
    // Charts are drawn and saved flat: depth is not kept.
    if (std::any_of(h.groups.begin(), h.groups.end(),
                    [](const PlotGroup& g) { return g.kind.ends_with("3DChart"); }))
        return note(QStringLiteral("3-D chart (kept flat)"), QStringLiteral("3-D charts (kept flat)"));
    return std::nullopt;
}

// Reads a part through `handler`: none when it parsed, else what is wrong
// with it (missing, damaged, not well-formed).
template <typename Handler>
std::optional<FormatKitError::Kind> parse(const OOXMLArchive& archive, const QString& path, Handler& handler) {
    const auto bytes = archive.readPart(path);
    if (!bytes)
        return bytes.error().kind;
    XmlEventReader reader(handler);
    return reader.parse(bytes.value()) ? std::nullopt : std::optional(FormatKitError::Kind::XmlParsingFailed);
}

// Names a part that could not be read, as missing or damaged.
void partNotRead(NotKept& notKept, const QString& path, FormatKitError::Kind failure, const QString& held) {
    if (failure == FormatKitError::Kind::FileNotFoundInArchive)
        notKept.addMissing(path, held);
    else
        notKept.addDamaged(path, held);
}

// One chart part: the chart, when it is one of ours; what the note says of
// it; and whether the part could not be read.
struct ChartPart {
    std::optional<EmbeddedChart> chart;
    std::optional<KindNote> note;
    std::optional<FormatKitError::Kind> failure;
};

ChartPart readChart(const OOXMLArchive& archive, const QString& path, const QString& sheetName) {
    ChartHandler handler;
    ChartPart part;
    if ((part.failure = parse(archive, path, handler)))
        return part;
    if (!handler.hasOwn) {
        part.chart = inferred(handler, sheetName);
        part.note = kindNote(handler, part.chart);
        return part;
    }
    EmbeddedChart chart = handler.own;
    chart.title = handler.title;
    chart.showLegend = handler.legend;
    part.chart = chart;
    return part;
}

} // namespace

QList<EmbeddedChart> read(const OOXMLArchive& archive, const QString& sheetPath, const Sheet& sheet, double digit,
                          const QString& sheetName, NotKept& notKept) {
    QList<EmbeddedChart> charts;
    QSet<QUuid> ids;
    QSet<QString> drawingsRead;
    // Each chart part is read once, however many anchors show it.
    QHash<QString, ChartPart> chartParts;
    qsizetype anchorsLeft = kMaxChartsPerSheet;
    const AnchorCells cells(sheet, digit);
    const QString ofSheet = QStringLiteral("of sheet “%1”").arg(sheetName);
    const QString unreadable = QStringLiteral("chart Lumera cannot read");
    const QString unreadables = QStringLiteral("charts Lumera cannot read");
    const auto sheetRels = archive.readRelationships(sheetPath);
    if (!sheetRels)
        notKept.addDamaged(OOXMLArchive::relationshipsPath(sheetPath),
                           QStringLiteral("the links to the comments and drawings ") + ofSheet);
    for (const auto& rel : sheetRels ? sheetRels.value() : QHash<QString, OOXMLArchive::Relationship>()) {
        if (rel.isExternal || !rel.type.endsWith(QLatin1String("/drawing")))
            continue;
        // A drawing named again shows the same anchors again: read it once.
        const auto drawingPath = OOXMLArchive::resolveTarget(sheetPath, rel);
        if (!drawingPath || drawingsRead.contains(*drawingPath))
            continue;
        drawingsRead.insert(*drawingPath);
        DrawingHandler drawing(std::max<qsizetype>(anchorsLeft, 0));
        if (const auto failure = parse(archive, *drawingPath, drawing)) {
            partNotRead(notKept, *drawingPath, *failure, QStringLiteral("the charts and pictures ") + ofSheet);
            continue;
        }
        anchorsLeft -= drawing.anchors.size();
        notKept.add(QStringLiteral("picture"), QStringLiteral("pictures"), drawing.pictures);
        notKept.add(QStringLiteral("shape"), QStringLiteral("shapes"), drawing.shapes);
        notKept.add(QStringLiteral("drawn object"), QStringLiteral("drawn objects"), drawing.otherFrames);
        notKept.add(QStringLiteral("chart past the first %L1 of a sheet").arg(kMaxChartsPerSheet),
                    QStringLiteral("charts past the first %L1 of a sheet").arg(kMaxChartsPerSheet),
                    drawing.chartsPast);
        const auto drawingRels = archive.readRelationships(*drawingPath);
        if (!drawingRels) {
            notKept.addDamaged(OOXMLArchive::relationshipsPath(*drawingPath),
                               QStringLiteral("the links to the charts and pictures ") + ofSheet);
            continue;
        }
        for (const Anchor& anchor : drawing.anchors) {
            const auto chartRel = drawingRels.value().constFind(anchor.relationshipId);
            const auto chartPath =
                chartRel == drawingRels.value().cend() || !chartRel->type.endsWith(QLatin1String("/chart"))
                    ? std::nullopt
                    : OOXMLArchive::resolveTarget(*drawingPath, *chartRel);
            if (!chartPath) {
                notKept.add(unreadable, unreadables);
                continue;
            }
            auto part = chartParts.constFind(*chartPath);
            if (part == chartParts.cend())
                part = chartParts.insert(*chartPath, readChart(archive, *chartPath, sheetName));
            if (part->failure)
                partNotRead(notKept, *chartPath, *part->failure, QStringLiteral("a chart ") + ofSheet);
            if (part->note)
                notKept.add(part->note->one, part->note->many);
            if (!part->chart)
                continue;
            EmbeddedChart chart = *part->chart;
            // Two charts never share an id, whatever the file says.
            if (ids.contains(chart.id))
                chart.id = freshRecordId();
            ids.insert(chart.id);
            cells.place(anchor, chart);
            charts.append(chart);
        }
    }
    return charts;
}

} // namespace XlsxChartReader
