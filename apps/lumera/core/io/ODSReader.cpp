/*
 * Streams "content.xml" through an event handler that builds sheets without holding the document.
 * Start, text and end events drive flags for the open table, row, cell, paragraph and comment; a
 * finished cell goes into the current row, a finished row into a list of runs, and the end of the
 * table turns the runs into a sheet. Empty cells and rows wait in pending lists until content
 * follows, so that long trailing repeats do not enlarge the grid. Cells and columns find a style
 * only if it ended earlier in the stream. Size totals run across the whole file, and a breach
 * stores a message and aborts the parser.
 */
#include "ODSReader.h"

#include "HexColor.h"
#include "NumberText.h"
#include "OOXMLArchive.h"
#include "OpenFormula.h"
#include "XmlEventReader.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using Attributes = XmlEventReader::Attributes;

// Raised only when content starts past the last row or column. Empty repeats that run beyond the
// limits are accepted and cut.
const QString kTooLarge = QStringLiteral("The sheet is larger than 1,048,576 rows by 16,384 columns.");
const QString kTooManyCells = QStringLiteral("The file holds more cells than a workbook can open.");
const QString kTooMuchText = QStringLiteral("The file holds more text than a workbook can open.");

// Characters that text:s may add to all cell texts of one file together.
constexpr qint64 kMaxExpandedSpaces = 64 * 1024 * 1024;

// Centimetres per unit of column width (one character width of 7.5 points).
constexpr double kCentimetresPerWidthUnit = 0.264583;

std::string_view localName(std::string_view qualified) {
    const size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The value of the attribute `name`, looked up as written and then with each
// prefix the format uses, in a fixed order.
std::optional<std::string_view> attr(const Attributes& attributes, std::string_view name) {
    // The order is the priority: if an element carries both "style:name" and "table:name", the
    // "table" one is returned, whatever their order in the file.
    static constexpr std::string_view prefixes[] = {"table", "office", "text", "style", "fo", "of", "number"};
    // One more than the largest rank a prefix can get (7), so any real match beats it.
    constexpr int kNone = int(std::size(prefixes)) + 1;
    int best = kNone;
    std::optional<std::string_view> value;
    for (int i = 0, n = attributes.count(); i < n; ++i) {
        const std::string_view qualified = attributes.nameAt(i);
        int rank = kNone;
        if (qualified == name) {
            rank = 0;
        } else if (qualified.size() > name.size() + 1 && qualified.ends_with(name) &&
                   qualified[qualified.size() - name.size() - 1] == ':') {
            const std::string_view prefix = qualified.substr(0, qualified.size() - name.size() - 1);
            for (int p = 0; p < int(std::size(prefixes)); ++p)
                if (prefix == prefixes[p])
                    rank = p + 1;
        }
        // Strictly less, so of two matches with the same rank the first stays.
        if (rank < best) {
            best = rank;
            value = attributes.valueAt(i);
        }
    }
    return value;
}

// An absent attribute gives a null string, so callers that must tell absent from empty test attr()
// first.
QString attrText(const Attributes& attributes, std::string_view name) {
    const auto v = attr(attributes, name);
    return v ? QString::fromUtf8(v->data(), qsizetype(v->size())) : QString();
}

// A repeat or span count: a decimal integer with optional sign. Absent, not an
// integer, or negative: 1. Past the row limit: the row limit.
qint64 countAttr(const Attributes& attributes, std::string_view name) {
    const auto v = attr(attributes, name);
    if (!v || v->empty())
        return 1;
    std::string_view s = *v;
    // from_chars reads a minus sign but not a plus sign, so the plus is dropped here. A lone "+"
    // leaves nothing and counts as 1.
    if (s.front() == '+')
        s.remove_prefix(1);
    qint64 n = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole text must be a number: "3x" gives 1. This also works for a number too big for 64
    // bits, because from_chars still moves ptr past all its digits; the range error is handled
    // next, with the sign choosing between 1 and the row limit.
    if (ptr != s.data() + s.size() || s.empty())
        return 1;
    if (ec == std::errc::result_out_of_range)
        return s.front() == '-' ? 1 : kMaxRows;
    if (ec != std::errc() || n < 0)
        return 1;
    // Zero is passed on as zero; a content cell or content row repeated zero times is then dropped
    // by endCell() or endRow().
    return std::min<qint64>(n, kMaxRows);
}

std::optional<QString> colourAttr(const Attributes& attributes, std::string_view name) {
    const auto v = attr(attributes, name);
    if (!v)
        return std::nullopt;
    QString text = QString::fromUtf8(v->data(), qsizetype(v->size()));
    text.remove(u'#');
    return HexColor::normalized(text);
}

// A length such as "2.230cm" or "0.889in" in column-width units, rounded to
// hundredths (the precision widths are written with comes back exactly).
std::optional<double> columnWidth(std::string_view length) {
    // Each factor converts to centimetres. For example "0.889in" is 2.25806 cm, and divided by
    // 0.264583 that is 8.534, so the result is 8.53.
    struct Unit {
        std::string_view name;
        double centimetres;
    };
    static constexpr Unit units[] = {{"cm", 1.0},         {"mm", 0.1},        {"in", 2.54},
                                     {"pt", 2.54 / 72.0}, {"pc", 2.54 / 6.0}, {"px", 2.54 / 96.0}};
    for (const Unit& unit : units) {
        // A bare unit without a number matches nothing here, and so ends in "no width", as does a
        // length with an unlisted unit.
        if (length.size() <= unit.name.size() || !length.ends_with(unit.name))
            continue;
        const auto number = NumberText::parse(length.substr(0, length.size() - unit.name.size()));
        if (!number || *number <= 0)
            return std::nullopt;
        const double width =
            std::round(*number * unit.centimetres / kCentimetresPerWidthUnit * 100.0) / 100.0;
        // Tested again after rounding, because a tiny length can become zero: "0.001cm" is about
        // 0.004 units and rounds to 0.00.
        if (!std::isfinite(width) || width <= 0)
            return std::nullopt;
        return width;
    }
    return std::nullopt;
}

// Properties gathered from the child elements of one cell style. An optional left unset means that
// the style did not state that property.
struct CellStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<QString> fontColor;
    std::optional<QString> fillColor;
    std::optional<QString> alignment;

    CellFormat format() const {
        CellFormat f;
        f.isBold = bold;
        f.isItalic = italic;
        f.isUnderline = underline;
        f.isStrikethrough = strike;
        f.fontName = fontName;
        f.fontSize = fontSize;
        f.fontColor = fontColor;
        f.fillColor = fillColor;
        // A word outside these leaves the alignment that CellFormat starts with.
        if (alignment) {
            const QString& a = *alignment;
            if (a == u"start" || a == u"left")
                f.alignment = CellAlignment::Left;
            else if (a == u"center")
                f.alignment = CellAlignment::Center;
            else if (a == u"end" || a == u"right")
                f.alignment = CellAlignment::Right;
            else if (a == u"justify")
                f.alignment = CellAlignment::Justify;
        }
        return f;
    }
};

using CellRow = QList<Cell>;

// Consecutive identical rows, stored once. An empty cell list stands for a row of default cells,
// not for a row of width zero.
struct RowRun {
    CellRow cells;
    qint64 count = 0;
};

// Covers the columns from start up to, but not including, start + count; the width is in
// column-width units, not centimetres.
struct ColumnRun {
    qint64 start = 0;
    qint64 count = 0;
    double width = 0;
};

struct CellRun {
    Cell cell;
    qint64 count = 0;
};

// A merge or comment of the row being read, placed on every copy of the row.
struct RowMerge {
    qint64 col = 0;
    qint64 colSpan = 1;
    qint64 rowSpan = 1;
};

// The state machine behind ODSReader::parse(). Its flags decide which elements count, so a known
// element in an unexpected place is passed over rather than reported.
class ContentHandler : public XmlEventReader::Handler {
public:
    // Must be set before the first event, since fail() calls it without a null test.
    XmlEventReader* reader = nullptr;
    QList<Sheet> sheets;
    QString failure;

    void startElement(std::string_view name, const Attributes& a) override {
        if (!failure.isEmpty())
            return;
        // Inside a nested table, starts and ends are merely counted. The nested table's own end
        // brings the depth back to zero, after which reading goes on in the outer cell.
        if (m_ignoreDepth > 0) {
            ++m_ignoreDepth;
            return;
        }
        const std::string_view local = localName(name);
        if (local == "style") {
            startStyle(a);
        } else if (local == "text-properties") {
            // The same property elements also occur under styles of other families and under
            // default styles. The style kind is None there, so they cannot leak into a cell
            // format.
            if (m_styleKind == StyleKind::Cell)
                readTextProperties(a);
        } else if (local == "table-cell-properties") {
            if (m_styleKind == StyleKind::Cell) {
                const auto bg = attr(a, "background-color");
                // "transparent" is no colour, so the fill stays unset, as if the attribute were
                // absent.
                if (bg && *bg != "transparent")
                    m_style.fillColor = colourAttr(a, "background-color");
            }
        } else if (local == "paragraph-properties") {
            if (m_styleKind == StyleKind::Cell) {
                if (attr(a, "text-align"))
                    m_style.alignment = attrText(a, "text-align");
            }
        } else if (local == "table-properties") {
            // Only the name is remembered here; startTable() looks it up when a table refers to
            // the style.
            if (m_styleKind == StyleKind::Table && attr(a, "display") == std::optional<std::string_view>("false"))
                m_hiddenTableStyles.insert(m_styleName);
        } else if (local == "table-column-properties") {
            if (m_styleKind == StyleKind::Column) {
                if (const auto w = attr(a, "column-width"))
                    m_columnWidth = columnWidth(*w);
            }
        } else if (local == "table") {
            if (m_inTable)
                m_ignoreDepth = 1; // a table inside a sheet is not a sheet
            else
                startTable(a);
        } else if (local == "table-column") {
            // Column declarations count only between rows, where they describe the sheet and not a
            // cell's contents.
            if (m_inTable && !m_inRow)
                readColumn(a);
        } else if (local == "table-row") {
            if (m_inTable)
                startRow(a);
        } else if (local == "table-cell" || local == "covered-table-cell") {
            if (m_inRow && !m_inCell)
                startCell(a, local == "covered-table-cell");
        } else if (local == "annotation") {
            if (m_inCell && !m_inAnnotation) {
                // From here until the annotation ends, paragraphs go to the comment text instead
                // of the cell text.
                m_inAnnotation = true;
                // Kept apart from m_inAnnotation because it must last until endCell(), and because
                // a comment with no text still makes the cell count as content.
                m_hasAnnotation = true;
            }
        } else if (local == "p") {
            if (m_inCell && !m_inP)
                startParagraph();
        } else if (m_inP) {
            // XML text does not keep runs of blanks reliably, so the format writes them as
            // elements. A "text:s" without a count is one space, and c="3" is three.
            if (local == "s")
                appendSpaces(countAttr(a, "c"));
            else if (local == "tab")
                appendText(QStringLiteral("\t"));
            else if (local == "line-break")
                appendText(QStringLiteral("\n"));
        }
    }

    void endElement(std::string_view name) override {
        if (!failure.isEmpty())
            return;
        // Comes before any name is looked at; otherwise the end of a nested table would close the
        // sheet around it.
        if (m_ignoreDepth > 0) {
            --m_ignoreDepth;
            return;
        }
        const std::string_view local = localName(name);
        if (local == "style") {
            endStyle();
        } else if (local == "p") {
            m_inP = false;
        } else if (local == "annotation") {
            m_inAnnotation = false;
        } else if (local == "table-cell" || local == "covered-table-cell") {
            if (m_inCell)
                endCell();
        } else if (local == "table-row") {
            if (m_inRow)
                endRow();
        } else if (local == "table") {
            if (m_inTable)
                endTable();
        }
    }

    void text(std::string_view text) override {
        // Only the open paragraph matters, so text inside spans or links within it is kept too,
        // and several pieces join in order.
        if (m_inP)
            appendText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }

private:
    enum class StyleKind { None, Cell, Column, Table };

    // The first message wins. Start and end events test it and do nothing once it is set, so a
    // half-read sheet is not finished after a failure.
    void fail(const QString& message) {
        if (failure.isEmpty())
            failure = message;
        reader->abort(message);
    }

    // ---- Automatic styles ----

    void startStyle(const Attributes& a) {
        const auto family = attr(a, "family");
        m_styleName = attrText(a, "name");
        // Cleared for each style, or properties of the previous one would carry over.
        m_style = CellStyle();
        m_columnWidth.reset();
        if (family == "table-cell")
            m_styleKind = StyleKind::Cell;
        else if (family == "table-column")
            m_styleKind = StyleKind::Column;
        else if (family == "table")
            m_styleKind = StyleKind::Table;
        else
            m_styleKind = StyleKind::None;
    }

    void endStyle() {
        // Nameless styles are skipped because no cell could refer to them. Interning lets all
        // cells of a style hold one pointer, which endRow() relies on when it compares formats by
        // pointer.
        if (m_styleKind == StyleKind::Cell && !m_styleName.isEmpty())
            m_cellFormats.insert(m_styleName, CellFormat::intern(m_style.format()));
        else if (m_styleKind == StyleKind::Column && !m_styleName.isEmpty() && m_columnWidth)
            m_columnWidths.insert(m_styleName, *m_columnWidth);
        // Back to None, so property elements that follow outside a style are ignored.
        m_styleKind = StyleKind::None;
    }

    void readTextProperties(const Attributes& a) {
        if (attr(a, "font-weight") == "bold")
            m_style.bold = true;
        if (attr(a, "font-style") == "italic")
            m_style.italic = true;
        // Any line style other than "none" (solid, dotted, wave) counts as underlined; the kind of
        // line is not kept. The line-through test below works alike.
        if (const auto u = attr(a, "text-underline-style"); u && *u != "none")
            m_style.underline = true;
        if (const auto s = attr(a, "text-line-through-style"); s && *s != "none")
            m_style.strike = true;
        if (attr(a, "font-family"))
            m_style.fontName = attrText(a, "font-family");
        if (attr(a, "font-size")) {
            QString size = attrText(a, "font-size");
            // Leaves the bare number, so "10pt" is parsed as 10.
            size.remove(QStringLiteral("pt"));
            m_style.fontSize = NumberText::parse(size);
        }
        if (attr(a, "color"))
            m_style.fontColor = colourAttr(a, "color");
    }

    // ---- Tables, columns, rows ----

    void startTable(const Attributes& a) {
        // Everything that belongs to one sheet is reset here. The style tables and the whole-file
        // totals are not, since later sheets use the same styles and share the same limits.
        m_inTable = true;
        // Sheets already finished are counted, so a nameless second table becomes "Sheet 2".
        m_sheetName =
            attr(a, "name") ? attrText(a, "name") : QStringLiteral("Sheet %1").arg(sheets.size() + 1);
        // A table whose style says it is not displayed is a hidden sheet.
        m_tableHidden = attr(a, "style-name") && m_hiddenTableStyles.contains(attrText(a, "style-name"));
        m_rows.clear();
        m_pendingRows.clear();
        m_rowPosition = 0;
        m_columnRuns.clear();
        m_columnPosition = 0;
        m_columnCount = 0;
        m_merges.clear();
        m_comments.clear();
    }

    void readColumn(const Attributes& a) {
        // Cut to the columns that are left: at position 3, a repeat of 20,000 becomes 16,381. Past
        // the last column the result is zero and the declaration is ignored.
        const qint64 count =
            std::min(countAttr(a, "number-columns-repeated"), kMaxColumns - m_columnPosition);
        if (count <= 0)
            return;
        const auto style = attr(a, "style-name");
        if (style) {
            const auto it =
                m_columnWidths.constFind(QString::fromUtf8(style->data(), qsizetype(style->size())));
            if (it != m_columnWidths.constEnd())
                m_columnRuns.append({m_columnPosition, count, *it});
        }
        // Moves on even when the style gave no width, or later widths would land on the wrong
        // columns.
        m_columnPosition += count;
    }

    void startRow(const Attributes& a) {
        m_inRow = true;
        m_rowRepeat = countAttr(a, "number-rows-repeated");
        // Room for the usual width, so that padding at the end rarely moves the row.
        m_row = CellRow();
        m_row.reserve(std::clamp<qint64>(m_columnCount, 26, 256));
        m_pendingCells.clear();
        m_cellPosition = 0;
        m_rowContentCells = 0;
        m_rowMerges.clear();
        m_rowComments.clear();
    }

    // Closes the row and decides whether it is placed now or held back. A value followed by 1,023
    // empty cells becomes a row of two cells: the trailing run keeps its format in one copy
    // without widening the sheet to its full length.
    void endRow() {
        m_inRow = false;
        // Trailing empty cells: at most one copy of each run.
        for (const CellRun& run : std::as_const(m_pendingCells))
            if (run.count > 0 && m_row.size() < kMaxColumns)
                m_row.append(run.cell);
        m_pendingCells.clear();
        m_columnCount = std::max<qint64>(m_columnCount, m_row.size());

        if (m_rowContentCells == 0) {
            // Rows of default cells are kept as empty lists and share one row
            // of the sheet's width in the end.
            const bool plain = std::all_of(m_row.cbegin(), m_row.cend(), [](const Cell& c) {
                // Empty cells with a format of their own make the row worth keeping, so only
                // default cells without a computed text count as plain.
                return c.formatPointer() == CellFormat::defaultFormat() && !c.hasComputedValue();
            });
            if (plain)
                m_row.clear();
            // Neighbouring plain rows fuse into one run, however many row elements they came from;
            // at the end of the table such a run adds at most one row.
            if (plain && !m_pendingRows.isEmpty() && m_pendingRows.last().cells.isEmpty())
                m_pendingRows.last().count += m_rowRepeat;
            else
                m_pendingRows.append({m_row, m_rowRepeat});
            // Held rows still take up their place, so the next content row gets its true index.
            // The position may pass the row limit here; that fails only if content follows.
            m_rowPosition += m_rowRepeat;
            return;
        }
        if (m_rowRepeat == 0)
            return;
        const qint64 start = m_rowPosition;
        if (start >= kMaxRows)
            return fail(kTooLarge);
        const qint64 count = std::min(m_rowRepeat, kMaxRows - start);
        // A row has at most 16,384 content cells and 1,048,576 copies, about 1.7e10, so the
        // product fits in 64 bits. The test must stay ahead of the loop below, which writes merges
        // and comments once per copy.
        m_contentCells += m_rowContentCells * count;
        if (m_contentCells > ODSReader::kMaxCells)
            return fail(kTooManyCells);
        // Empty rows before content keep their height.
        m_rows.append(m_pendingRows);
        m_pendingRows.clear();
        m_rows.append({m_row, count});
        for (qint64 r = start; r < start + count; ++r) {
            for (const RowMerge& m : std::as_const(m_rowMerges)) {
                // Ends are inclusive: a span of 3 rows starting at row 4 ends at row 6. Spans that
                // reach past the sheet are cut at its last row or column.
                const qint64 endRow = std::min<qint64>(r + m.rowSpan - 1, kMaxRows - 1);
                const qint64 endCol = std::min<qint64>(m.col + m.colSpan - 1, kMaxColumns - 1);
                m_merges.append({int(m.col), int(r), int(endCol), int(endRow)});
            }
            for (const auto& [col, text] : std::as_const(m_rowComments))
                m_comments.insert(Sheet::commentKey(int(col), int(r)), text);
        }
        m_rowPosition = start + count;
    }

    // Turns the collected runs into a Sheet. The sizes are settled and checked first, then rows
    // are placed, then widths, merges and comments are handed over.
    void endTable() {
        m_inTable = false;
        // Trailing empty rows: at most one copy of each run.
        qint64 rowTotal = 0;
        // Rows up to the last content row. This cannot pass the row limit, because endRow() cuts
        // the copies and refuses content that starts beyond it.
        for (const RowRun& run : std::as_const(m_rows))
            rowTotal += run.count;
        for (const RowRun& run : std::as_const(m_pendingRows)) {
            if (run.count > 0 && rowTotal < kMaxRows) {
                m_rows.append({run.cells, 1});
                ++rowTotal;
            }
        }
        m_pendingRows.clear();

        // A sheet has at least 26 columns and 500 rows, even when the table is empty.
        qint64 columns = std::max<qint64>(m_columnCount, 26);
        qint64 rows = std::max<qint64>(rowTotal, 500);
        // A merge may reach beyond the last cell that was read, and the grid must contain its far
        // corner.
        for (const MergedRegion& m : std::as_const(m_merges)) {
            columns = std::max<qint64>(columns, m.endCol + 1);
            rows = std::max<qint64>(rows, m.endRow + 1);
        }
        // Each distinct row is stored once; its copies share it.
        qint64 distinctRows = 1;
        for (const RowRun& run : std::as_const(m_rows))
            distinctRows += run.cells.isEmpty() ? 0 : 1;
        // The starting 1 is the shared row of default cells. Three runs with cells in a sheet of
        // 30 columns cost 4 × 30 = 120, no matter how often the rows repeat. The total is tested
        // before the grid is built.
        m_gridCells += distinctRows * columns;
        if (m_gridCells > ODSReader::kMaxCells)
            return fail(kTooManyCells);

        Sheet sheet(m_sheetName, int(rows), int(columns));
        qint64 r = 0;
        for (const RowRun& run : std::as_const(m_rows)) {
            if (!run.cells.isEmpty()) {
                for (qint64 i = 0; i < run.count; ++i)
                    sheet.setRow(int(r + i), run.cells);
            }
            // Runs without cells leave the grid's own rows in place but still move the position.
            r += run.count;
        }
        for (const ColumnRun& run : std::as_const(m_columnRuns))
            for (qint64 c = run.start; c < std::min(run.start + run.count, columns); ++c)
                sheet.columnWidths.insert(int(c), run.width);
        sheet.mergedRegions = m_merges;
        sheet.cellComments = m_comments;
        sheet.isHidden = m_tableHidden;
        sheets.append(std::move(sheet));
        m_rows.clear();
    }

    // ---- Cells ----

    void startCell(const Attributes& a, bool covered) {
        m_inCell = true;
        m_cell = Cell();
        m_text.clear();
        m_paragraphs = 0;
        m_annotation.clear();
        m_annotationParagraphs = 0;
        m_hasAnnotation = false;
        m_inAnnotation = false;
        m_cellRepeat = countAttr(a, "number-columns-repeated");
        // A covered cell lies under another cell's merge, so its own spans are ignored. Its text
        // is still read and kept.
        m_colSpan = covered ? 1 : countAttr(a, "number-columns-spanned");
        m_rowSpan = covered ? 1 : countAttr(a, "number-rows-spanned");

        // Stays unset for types not handled below, such as strings and booleans; endCell() then
        // uses the displayed text.
        m_typedValue.reset();
        const auto type = attr(a, "value-type");
        if (type == "float" || type == "currency" || type == "percentage") {
            if (attr(a, "value"))
                m_typedValue = attrText(a, "value");
        } else if (type == "date") {
            if (attr(a, "date-value"))
                m_typedValue = attrText(a, "date-value");
        }
        if (const auto f = attr(a, "formula")) {
            std::string_view formula = *f;
            // The longest prefix comes first: trying "of:" before "of:=" would leave the equals
            // sign in the formula. "of:=SUM([.A1:.A3])" loses its prefix here and becomes
            // "SUM(A1:A3)" in toEngine().
            for (std::string_view prefix : {"of:=", "of:", "="}) {
                if (formula.starts_with(prefix)) {
                    formula.remove_prefix(prefix.size());
                    break;
                }
            }
            m_cell.setFormula(
                OpenFormula::toEngine(QString::fromUtf8(formula.data(), qsizetype(formula.size()))));
        }
        if (const auto style = attr(a, "style-name")) {
            const auto it =
                m_cellFormats.constFind(QString::fromUtf8(style->data(), qsizetype(style->size())));
            if (it != m_cellFormats.constEnd())
                m_cell.setFormatPointer(*it);
        }
    }

    void startParagraph() {
        m_inP = true;
        if (m_inAnnotation) {
            // Counts paragraphs instead of testing for text, so an empty first paragraph still
            // gives its line break: "" and "x" become "\nx".
            if (m_annotationParagraphs++ > 0)
                m_annotation += u'\n';
        } else if (m_paragraphs++ > 0) {
            m_text += u'\n';
        }
    }

    void appendText(const QString& text) { (m_inAnnotation ? m_annotation : m_text) += text; }

    void appendSpaces(qint64 count) {
        // Charged before the string is built. One element can ask for at most 1,048,576 spaces, so
        // 64 such elements just fit and the next space fails.
        m_expandedSpaces += count;
        if (m_expandedSpaces > kMaxExpandedSpaces)
            return fail(kTooMuchText);
        appendText(QString(qsizetype(count), u' '));
    }

    // Settles the cell's value, then either parks an empty cell or places the cell with its
    // copies. Clearing the paragraph and comment flags keeps them from reaching the next cell.
    void endCell() {
        m_inCell = false;
        m_inP = false;
        m_inAnnotation = false;
        // A formula's cached result is its computed text; the typed value wins
        // over the displayed text, which may be formatted.
        if (m_cell.hasFormula()) {
            if (m_typedValue)
                m_cell.setComputedValue(*m_typedValue);
            else if (!m_text.isEmpty())
                m_cell.setComputedValue(m_text);
        } else {
            m_cell.setValue(m_typedValue ? *m_typedValue : m_text);
        }
        const bool merges = m_colSpan > 1 || m_rowSpan > 1;
        // A formula without a result, a comment or a merge makes an otherwise empty cell content,
        // since dropping it would lose that information.
        const bool content = !m_cell.content().isEmpty() || m_cell.hasFormula() || m_hasAnnotation || merges;
        if (!content) {
            // The format goes along in the parked copy. endCell() places the full run when content
            // follows, endRow() a single copy when none does.
            m_pendingCells.append({m_cell, m_cellRepeat});
            m_cellPosition += m_cellRepeat;
            return;
        }
        if (m_cellRepeat == 0)
            return;
        const qint64 start = m_cellPosition;
        // Must come before the pending cells are written out: a start below the limit also bounds
        // how many of them there can be.
        if (start >= kMaxColumns)
            return fail(kTooLarge);
        const qint64 count = std::min(m_cellRepeat, kMaxColumns - start);
        // Empty cells before content keep their width.
        for (const CellRun& run : std::as_const(m_pendingCells))
            for (qint64 i = 0; i < run.count; ++i)
                m_row.append(run.cell);
        m_pendingCells.clear();
        for (qint64 i = 0; i < count; ++i) {
            m_row.append(m_cell);
            // Each copy gets its own entry: a comment on a cell at column 2 repeated 3 times is
            // recorded for columns 2, 3 and 4.
            if (merges)
                m_rowMerges.append({start + i, m_colSpan, m_rowSpan});
            if (m_hasAnnotation)
                m_rowComments.append({start + i, m_annotation});
        }
        m_rowContentCells += count;
        m_cellPosition = start + count;
    }

    int m_ignoreDepth = 0;

    // Styles
    StyleKind m_styleKind = StyleKind::None;
    QString m_styleName;
    CellStyle m_style;
    std::optional<double> m_columnWidth;
    QHash<QString, const CellFormat*> m_cellFormats;
    QHash<QString, double> m_columnWidths;

    // Sheet
    bool m_inTable = false;
    QString m_sheetName;
    bool m_tableHidden = false;
    QSet<QString> m_hiddenTableStyles;
    QList<RowRun> m_rows;
    QList<RowRun> m_pendingRows; // empty rows whose place depends on what follows
    // Index at which the next row starts: the rows in m_rows plus those still pending.
    qint64 m_rowPosition = 0;
    QList<ColumnRun> m_columnRuns;
    qint64 m_columnPosition = 0;
    // Width in cells of the widest row so far; merges are added only in endTable().
    qint64 m_columnCount = 0;
    QList<MergedRegion> m_merges;
    QMap<QString, QString> m_comments;

    // Row
    bool m_inRow = false;
    qint64 m_rowRepeat = 1;
    CellRow m_row;
    QList<CellRun> m_pendingCells; // empty cells whose place depends on what follows
    // Index at which the next cell starts, counting the pending cells that m_row does not hold
    // yet.
    qint64 m_cellPosition = 0;
    qint64 m_rowContentCells = 0;
    QList<RowMerge> m_rowMerges;
    QList<std::pair<qint64, QString>> m_rowComments;

    // Cell
    bool m_inCell = false;
    bool m_inP = false;
    bool m_inAnnotation = false;
    bool m_hasAnnotation = false;
    Cell m_cell;
    qint64 m_cellRepeat = 1;
    qint64 m_colSpan = 1;
    qint64 m_rowSpan = 1;
    std::optional<QString> m_typedValue;
    QString m_text;
    int m_paragraphs = 0;
    QString m_annotation;
    int m_annotationParagraphs = 0;

    // Whole file
    qint64 m_contentCells = 0;
    // Counts stored cells, with shared rows counted once, whereas m_contentCells counts every
    // repeat; each is held to kMaxCells on its own.
    qint64 m_gridCells = 0;
    qint64 m_expandedSpaces = 0;
};

} // namespace

Result<QList<Sheet>> ODSReader::parse() const {
    auto archive = OOXMLArchive::fromData(m_data);
    if (!archive)
        return FileError::reader(archive.error().description());
    // The part streams through the parser: no copy of it is held.
    ContentHandler handler;
    XmlEventReader xml(handler);
    // The parser takes the handler when it is built, so the link back can be made only afterwards,
    // and must be before any data is fed.
    handler.reader = &xml;
    const auto readFailure =
        archive.value()->readPart(QStringLiteral("content.xml"),
                                  [&](const char* data, qsizetype size) { return xml.feed(data, size); });
    // Asked first so that a passed limit is named as the cause, even if aborting also made reading
    // the part fail.
    if (!handler.failure.isEmpty())
        return FileError::reader(handler.failure);
    if (readFailure)
        return FileError::reader(readFailure->description());
    if (xml.failed() || !xml.finish()) {
        // Asked again after finish(), so a limit message still goes ahead of the general
        // corrupt-file error.
        if (!handler.failure.isEmpty())
            return FileError::reader(handler.failure);
        return FileError::corrupt();
    }
    return handler.sheets;
}
