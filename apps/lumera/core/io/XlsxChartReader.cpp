/*
 * Turns the drawings attached to a sheet into EmbeddedChart records. read() goes from the sheet's
 * relationships to a drawing, where DrawingHandler collects the anchors, and from an anchor's
 * relationship id to a chart part, which ChartHandler parses. A part carrying our own record is
 * restored from it; otherwise inferred() derives a record from the series references, or gives
 * none when they do not fit our layout. Both handlers rest on the stack of open elements in
 * PathHandler, so they push a name before looking at the path and pop it last. A part that cannot
 * be read or mapped is skipped and the rest still load.
 */
#include "io/XlsxChartReader.h"

#include "formatkit/HexColor.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"
#include "formula/FormulaTokenizer.h"
#include "io/XlsxCharts.h"
#include "io/XlsxXml.h"
#include "model/LumeraDocument.h"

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
// Nominal cell size in EMU, 914400 to the inch: a column counts as two thirds of an inch and a row
// as 15 points, whatever sizes the sheet itself uses.
constexpr double kColumnEmu = 609600;
constexpr double kRowEmu = 190500;

// Tracks the local names of the open elements, so a handler can ask where it is.
class PathHandler : public XmlEventReader::Handler {
protected:
    // The root is at index 0 and the innermost open element is last, so an index is a nesting
    // depth.
    std::vector<std::string> m_path;

    // False when the path is too short, so callers may ask about a depth that is not open.
    bool at(size_t depth, std::string_view name) const { return m_path.size() > depth && m_path[depth] == name; }
    std::string_view parent(size_t up = 1) const {
        return m_path.size() > up ? std::string_view(m_path[m_path.size() - 1 - up]) : std::string_view();
    }
    void push(std::string_view qname) { m_path.emplace_back(localName(qname)); }
    // An override must do its own work first and call this last: until then the path still ends
    // with the element being closed.
    void endElement(std::string_view) override {
        if (!m_path.empty())
            m_path.pop_back();
    }
};

// The defaults describe a chart of one cell at the top left. An empty relationshipId means no
// chart was found in the anchor, and such an anchor is not kept.
struct Anchor {
    int col = 0;
    int row = 0;
    int widthCols = 1;
    int heightRows = 1;
    QString relationshipId;
};

// Converts a length to a count of cells, rounded and at least 1: 1828800 at 609600 per column
// gives 3, and 285750 at 190500 per row is 1.5, which gives 2. Missing, unreadable, zero or
// negative lengths give 1. The bounds are applied while the value is still a double, so a huge
// length cannot overflow the int.
int emuCells(std::string_view text, double cell) {
    const auto emu = XlsxXml::wholeNumber(text);
    if (!emu || *emu <= 0)
        return 1;
    return int(qBound(1.0, std::round(double(*emu) / cell), double(kMaxColumns)));
}

// xdr:wsDr: two-cell, one-cell and absolute anchors around a chart frame.
class DrawingHandler : public PathHandler {
public:
    QList<Anchor> anchors;

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        push(qname);
        const std::string_view name = m_path.back();
        if (m_path.size() == 2 &&
            (name == "twoCellAnchor" || name == "oneCellAnchor" || name == "absoluteAnchor")) {
            // Starts afresh so that nothing carries over from the anchor before. The -1 marks a
            // "to" corner not met yet; without it a one-cell anchor would take its size from an
            // earlier two-cell one.
            m_anchor = Anchor();
            m_toCol = m_toRow = -1;
        } else if (name == "ext" && m_path.size() == 3) { // one-cell and absolute anchors: the size
            // The path must hold three names, root, anchor and ext, since an ext nested deeper in
            // the chart frame is not the anchor's size.
            m_anchor.widthCols = emuCells(a.valueOr("cx", ""), kColumnEmu);
            m_anchor.heightRows = emuCells(a.valueOr("cy", ""), kRowEmu);
        } else if (name == "pos" && m_path.size() == 3) {
            m_anchor.col = cellOf(a.valueOr("x", ""), kColumnEmu);
            m_anchor.row = cellOf(a.valueOr("y", ""), kRowEmu);
        } else if (name == "chart" && m_path.size() > 3) {
            // The prefix bound to the relationships namespace is the file's choice, so any
            // prefixed "id" counts, while a plain "id" attribute does not.
            for (int i = 0; i < a.count(); ++i)
                if (localName(a.nameAt(i)) == "id" && a.nameAt(i).find(':') != std::string_view::npos)
                    m_anchor.relationshipId = XlsxXml::text(a.valueAt(i));
        }
    }

    void endElement(std::string_view qname) override {
        // The path is popped at the end of this method, so a size of 2 means the anchor itself is
        // closing and its position, size and relationship id have all been met.
        if (m_path.size() == 2 && !m_anchor.relationshipId.isEmpty() && anchors.size() < kMaxChartsPerSheet) {
            if (m_toCol >= 0 && m_toRow >= 0) {
                // With both corners known the size is their distance: from column 2 to column 8 is
                // 6 columns. Corners that coincide or are reversed still give 1.
                m_anchor.widthCols = qMax(1, m_toCol - m_anchor.col);
                m_anchor.heightRows = qMax(1, m_toRow - m_anchor.row);
            }
            anchors.append(m_anchor);
            m_anchor = Anchor();
        }
        PathHandler::endElement(qname);
    }

    void text(std::string_view t) override {
        // The path is root, anchor, "from" or "to", then "col" or "row". Offsets inside a cell
        // have other names and are passed over.
        if (m_path.size() != 4 || (m_path.back() != "col" && m_path.back() != "row"))
            return;
        const auto v = XlsxXml::wholeNumber(t);
        if (!v)
            return;
        const bool col = m_path.back() == "col";
        // Clamped as a 64-bit value before the cast, so a number too large for an int ends at the
        // last column or row instead of wrapping.
        const int value = int(std::clamp<qint64>(*v, 0, col ? kMaxColumns - 1 : kMaxRows - 1));
        if (m_path[2] == "from")
            (col ? m_anchor.col : m_anchor.row) = value;
        else if (m_path[2] == "to")
            (col ? m_toCol : m_toRow) = value;
    }

private:
    // Cuts down rather than rounding, since a point belongs to the cell it falls in: 914400 at
    // 609600 per column is 1.5, which is column 1, counted from 0. Missing, unreadable or negative
    // positions give 0.
    static int cellOf(std::string_view text, double cell) {
        const auto emu = XlsxXml::wholeNumber(text);
        return emu && *emu > 0 ? int(qMin(double(*emu) / cell, double(kMaxColumns - 1))) : 0;
    }

    Anchor m_anchor;
    int m_toCol = -1;
    int m_toRow = -1;
};

// References as the file writes them, resolved later by areaOf(). An empty string means the
// element was absent; for `trendline` it means the series has none.
struct SeriesRefs {
    QString tx, cat, val, xVal, yVal;
    QString color;
    QString trendline;
};

// `kind` is the element's local name, such as "barChart". The axis ids keep file order, because
// inferred() compares whole lists to see whether two groups share their axes.
struct PlotGroup {
    std::string kind;
    QList<SeriesRefs> series;
    QList<qint64> axisIds;
};

// c:chartSpace: the plot groups and their series references, the title, the
// legend, grid lines, and our own record when the chart was saved here.
class ChartHandler : public PathHandler {
public:
    QList<PlotGroup> groups;
    QString title;
    bool legend = false;
    bool gridLines = false;
    // Set once readOwn() has accepted a record; while it is false, `own` holds nothing to use.
    bool hasOwn = false;
    EmbeddedChart own;

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        push(qname);
        const std::string_view name = m_path.back();
        // The index of the element just pushed: chartSpace is 0, chart 1, plotArea 2, a group such
        // as barChart 3 and its ser 4.
        const size_t depth = m_path.size() - 1;
        if (depth == 2 && at(1, "chart") && name == "legend") {
            legend = true;
        } else if (depth == 3 && at(2, "plotArea")) {
            // Groups are taken by the ending of their name, so kinds we cannot show are recorded
            // too; inferred() turns them down if they come first.
            if (name.size() > 5 && name.substr(name.size() - 5) == "Chart")
                groups.append(PlotGroup{std::string(name), {}, {}});
        } else if (depth == 4 && at(2, "plotArea") && !groups.isEmpty() && isGroup(m_path[3])) {
            // Series and axis ids go to the group opened last, which is the one enclosing them,
            // since a group is appended when its element starts.
            if (name == "ser")
                groups.last().series.append(SeriesRefs());
            else if (name == "axId")
                if (const auto id = XlsxXml::wholeNumber(a.valueOr("val", "")))
                    groups.last().axisIds.append(*id);
        } else if (inSeries() && depth == 7 && name == "srgbClr" && m_path[5] == "spPr" &&
                   m_path[6] == "solidFill") {
            // The first solid fill set directly on the series wins; later ones do not replace it.
            if (currentSeries().color.isEmpty())
                currentSeries().color = a.text("val");
        } else if (inSeries() && depth == 6 && name == "trendlineType" && m_path[5] == "trendline") {
            currentSeries().trendline = a.text("val");
        } else if (depth == 4 && at(2, "plotArea") && name == "majorGridlines" && at(3, "valAx")) {
            gridLines = true;
        } else if (name == "chart" && depth == 3 && at(1, "extLst") && at(2, "ext")) {
            // Our record sits in the extension list of chartSpace, at chartSpace, extLst, ext,
            // chart. The checks on levels 1 and 2 keep it apart from the chart element proper.
            readOwn(a);
        }
    }

    void text(std::string_view t) override {
        const size_t depth = m_path.size() - 1;
        if (m_path.size() > 3 && at(1, "chart") && at(2, "title") && m_path.back() == "t") {
            // A title may be split into several runs, so the text of all its t elements is joined
            // in file order.
            title += XlsxXml::text(t);
        } else if (inSeries() && depth == 7 && m_path.back() == "f") {
            // Level 5 is the part of the series the formula feeds, as in ser, val, numRef, f.
            // Formulas under other parts find no target and are dropped.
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
    static bool isGroup(std::string_view name) { return name.size() > 5 && name.substr(name.size() - 5) == "Chart"; }
    // True strictly inside a ser element, not on it. The checks for empty lists are what allow
    // currentSeries() to call last(), so ask this first.
    bool inSeries() const {
        return m_path.size() > 5 && at(2, "plotArea") && at(4, "ser") && !groups.isEmpty() &&
               !groups.last().series.isEmpty();
    }
    SeriesRefs& currentSeries() { return groups.last().series.last(); }

    // The type and the four corners are needed together: if one is missing or unreadable nothing
    // is stored, hasOwn stays false and read() falls back to inferred().
    void readOwn(const XmlEventReader::Attributes& a) {
        const auto type = chartTypeRaw.fromRaw(a.text("type"));
        const auto c1 = XlsxXml::wholeNumber(a.valueOr("c1", "")), r1 = XlsxXml::wholeNumber(a.valueOr("r1", ""));
        const auto c2 = XlsxXml::wholeNumber(a.valueOr("c2", "")), r2 = XlsxXml::wholeNumber(a.valueOr("r2", ""));
        if (!type || !c1 || !r1 || !c2 || !r2)
            return;
        // Keeps a corner inside the grid: with a limit of 100, 250 becomes 99 and -3 becomes 0.
        auto inGrid = [](qint64 v, int limit) { return int(std::clamp<qint64>(v, 0, limit - 1)); };
        own.chartType = *type;
        const QUuid id = QUuid::fromString(a.text("id"));
        // A missing or malformed id leaves the one the record was constructed with.
        if (!id.isNull())
            own.id = id;
        own.dataStartCol = inGrid(*c1, kMaxColumns);
        own.dataStartRow = inGrid(*r1, kMaxRows);
        own.dataEndCol = inGrid(*c2, kMaxColumns);
        own.dataEndRow = inGrid(*r2, kMaxRows);
        // The fallbacks decide what an absent attribute means: header, category column and grid
        // lines are on, trend line and secondary axis off.
        own.hasHeaderRow = XlsxXml::isTrue(a.valueOr("header", "1"));
        own.hasCategoryColumn = XlsxXml::isTrue(a.valueOr("category", "1"));
        own.showGridLines = XlsxXml::isTrue(a.valueOr("gridLines", "1"));
        own.showTrendline = XlsxXml::isTrue(a.valueOr("trendline", "0"));
        own.trendlineType = trendlineTypeRaw.fromRaw(a.text("trendlineType")).value_or(TrendlineType::Linear);
        own.useSecondaryYAxis = XlsxXml::isTrue(a.valueOr("secondaryAxis", "0"));
        if (const auto palette = a.value("palette")) {
            // Colours are separated by spaces and cut at 64, so a file cannot grow the list
            // without limit. Without the attribute the palette stays as constructed.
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
    // Both ends are inclusive, and areaOf() orders them so that start is never past end.
    int startCol = 0, startRow = 0, endCol = 0, endRow = 0;
};

// Accepts one cell or one range and gives nothing for the rest, an empty reference included. B5:B2
// yields the same area as B2:B5.
std::optional<Area> areaOf(const QString& reference, const QString& sheetName) {
    QString text = reference.trimmed();
    if (text.startsWith(u'('))
        return std::nullopt; // several areas
    const QList<Token> tokens = FormulaTokenizer(text).tokenize();
    const bool single = tokens.size() == 1 && tokens[0].isReference();
    const bool range = tokens.size() == 3 && tokens[0].isReference() && tokens[1].kind == Token::Kind::Colon &&
                       tokens[2].isReference();
    if (!single && !range)
        return std::nullopt;
    // A reference that names another sheet is refused, without regard to case; one that names no
    // sheet is taken as the chart's own.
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
    // The first group decides the type, except that bars and lines together make a Combo in
    // whichever order they stand.
    const std::string& first = h.groups.front().kind;
    const bool hasBar = std::any_of(h.groups.begin(), h.groups.end(), [](const PlotGroup& g) {
        return g.kind == "barChart" || g.kind == "bar3DChart";
    });
    const bool hasLine = std::any_of(h.groups.begin(), h.groups.end(), [](const PlotGroup& g) {
        return g.kind == "lineChart" || g.kind == "line3DChart";
    });
    if (hasBar && hasLine)
        chart.chartType = ChartType::Combo;
    else if (first == "barChart" || first == "bar3DChart")
        chart.chartType = ChartType::Bar;
    else if (first == "lineChart" || first == "line3DChart")
        chart.chartType = ChartType::Line;
    else if (first == "areaChart" || first == "area3DChart")
        chart.chartType = ChartType::Area;
    else if (first == "pieChart" || first == "pie3DChart" || first == "doughnutChart" || first == "ofPieChart")
        chart.chartType = ChartType::Pie;
    else if (first == "scatterChart")
        chart.chartType = ChartType::Scatter;
    else
        return std::nullopt;

    const bool scatter = chart.chartType == ChartType::Scatter;
    // The series of all groups in one list, in file order. The pointers reach into `h`, which
    // outlives them and is not changed here.
    QList<const SeriesRefs*> series;
    for (const PlotGroup& g : h.groups)
        for (const SeriesRefs& s : g.series)
            series.append(&s);
    if (series.isEmpty())
        return std::nullopt;

    std::optional<Area> values;   // the rows and columns of the plotted values
    std::optional<Area> category; // the category (or x) column
    bool header = false;
    // Emptied so that the colours appended below line up with the series by position.
    chart.colorPalette.clear();
    for (const SeriesRefs* s : series) {
        const auto v = areaOf(scatter ? s->yVal : s->val, sheetName);
        if (!v || v->startCol != v->endCol)
            return std::nullopt; // only column series are charts of ours
        // One record has a single row span, so a series over other rows rejects the whole chart.
        if (values && (v->startRow != values->startRow || v->endRow != values->endRow))
            return std::nullopt;
        // Widens the block to take in the new column: B2:B9 followed by C2:C9 gives B2:C9.
        values = values ? Area{qMin(values->startCol, v->startCol), v->startRow, qMax(values->endCol, v->endCol),
                               v->endRow}
                        : *v;
        // Unlike the values, a category that is on another sheet or is not one column does not
        // reject the chart; it is just not used.
        if (const QString& c = scatter ? s->xVal : s->cat; !c.isEmpty())
            if (const auto a = areaOf(c, sheetName); a && a->startCol == a->endCol)
                category = a;
        // A series name directly above its values marks a header row: values from row 2 with the
        // name in row 1. One such series is enough.
        if (const auto t = areaOf(s->tx, sheetName); t && t->startRow == v->startRow - 1)
            header = true;
        const auto color = HexColor::normalized(s->color, HexColor::Accept::SixDigits);
        // A series without a usable colour takes the default for its position, starting over past
        // the end: with 8 defaults, the series at index 9 takes the one at index 1.
        chart.colorPalette.append(color.value_or(defaultChartPalette()[chart.colorPalette.size() %
                                                                       defaultChartPalette().size()]));
        // The record has one trend line setting for the whole chart, so the last series that has
        // one decides the kind, and kinds other than these two are shown as linear.
        if (!s->trendline.isEmpty()) {
            chart.showTrendline = true;
            chart.trendlineType = s->trendline == u"exp"         ? TrendlineType::Exponential
                                  : s->trendline == u"movingAvg" ? TrendlineType::MovingAverage
                                                                 : TrendlineType::Linear;
        }
    }
    // When no series names a colour the full default palette is kept, not just as many entries as
    // there are series.
    if (std::all_of(series.begin(), series.end(), [](const SeriesRefs* s) { return s->color.isEmpty(); }))
        chart.colorPalette = defaultChartPalette();
    chart.hasHeaderRow = header;
    // The data block includes its header: values in rows 2 to 9 with names in row 1 give rows 1 to
    // 9. `values` is set by now, since the list was not empty and a series without values has
    // already returned.
    chart.dataStartRow = values->startRow - (header ? 1 : 0);
    chart.dataEndRow = values->endRow;
    chart.dataEndCol = values->endCol;
    if (scatter) {
        // The x column leads the block of y columns.
        chart.hasCategoryColumn = false;
        chart.dataStartCol = category && category->startCol < values->startCol ? category->startCol
                                                                                : values->startCol;
    } else {
        // The category must lie left of the values, because the block is one span whose first
        // column is the category. Otherwise the block starts at the values.
        chart.hasCategoryColumn = category && category->startCol < values->startCol;
        chart.dataStartCol = chart.hasCategoryColumn ? category->startCol : values->startCol;
    }
    chart.title = h.title;
    chart.showLegend = h.legend;
    chart.showGridLines = h.gridLines;
    if (chart.chartType == ChartType::Combo && h.groups.size() > 1) {
        // A Combo needs a line group, so the search cannot come back empty. Bars on axes 1 and 2
        // with lines on 3 and 4 put the lines on the secondary axis.
        const PlotGroup& line = *std::find_if(h.groups.begin(), h.groups.end(), [](const PlotGroup& g) {
            return g.kind == "lineChart" || g.kind == "line3DChart";
        });
        chart.useSecondaryYAxis = line.axisIds != h.groups.front().axisIds;
    }
    return chart;
}

// On false the handler may already hold part of the content, so callers must drop it.
template <typename Handler> bool parse(const OOXMLArchive& archive, const QString& path, Handler& handler) {
    const auto bytes = archive.readPart(path);
    if (!bytes)
        return false;
    XmlEventReader reader(handler);
    return reader.parse(bytes.value());
}

} // namespace

QList<EmbeddedChart> read(const OOXMLArchive& archive, const QString& sheetPath, const QString& sheetName) {
    QList<EmbeddedChart> charts;
    for (const auto& rel : archive.relationshipsOf(sheetPath)) {
        // Matched by ending because the transitional and strict forms of the format use different
        // addresses before the same last word.
        if (rel.isExternal || !rel.type.endsWith(QLatin1String("/drawing")))
            continue;
        const auto drawingPath = OOXMLArchive::resolveTarget(sheetPath, rel);
        DrawingHandler drawing;
        if (!drawingPath || !parse(archive, *drawingPath, drawing))
            continue;
        const auto drawingRels = archive.relationshipsOf(*drawingPath);
        QSet<QUuid> ids;
        for (const Anchor& anchor : drawing.anchors) {
            // The anchor's id means something only among the drawing's own relationships; the
            // sheet's may use the same id for another part.
            const auto chartRel = drawingRels.constFind(anchor.relationshipId);
            if (chartRel == drawingRels.cend() || chartRel->isExternal ||
                !chartRel->type.endsWith(QLatin1String("/chart")))
                continue;
            const auto chartPath = OOXMLArchive::resolveTarget(*drawingPath, *chartRel);
            ChartHandler handler;
            if (!chartPath || !parse(archive, *chartPath, handler))
                continue;
            std::optional<EmbeddedChart> chart;
            if (handler.hasOwn) {
                // readOwn() does not fill the title or the legend; they come from the ordinary
                // chart markup.
                chart = handler.own;
                chart->title = handler.title;
                chart->showLegend = handler.legend;
            } else {
                chart = inferred(handler, sheetName);
            }
            if (!chart)
                continue;
            // Two charts never share an id, whatever the file says.
            if (ids.contains(chart->id))
                chart->id = freshRecordId();
            ids.insert(chart->id);
            // Position and size come from the drawing for both kinds of chart, so a chart moved in
            // another program appears where it was put.
            chart->anchorCol = anchor.col;
            chart->anchorRow = anchor.row;
            chart->widthCols = anchor.widthCols;
            chart->heightRows = anchor.heightRows;
            charts.append(*chart);
            // DrawingHandler limits a single drawing; this limits the sheet, which may have
            // several.
            if (charts.size() >= kMaxChartsPerSheet)
                return charts;
        }
    }
    return charts;
}

} // namespace XlsxChartReader
