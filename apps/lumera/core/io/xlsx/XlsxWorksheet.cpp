#include "io/xlsx/XlsxWorksheet.h"

#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "formula/ParsedFormula.h"
#include "formula/functions/SerialDate.h"
#include "io/SavedValue.h"
#include "io/xlsx/XlsxCellMetadata.h"
#include "io/xlsx/XlsxConditionalFormats.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "io/xlsx/XlsxProtection.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxValidations.h"
#include "io/xlsx/XlsxXml.h"
#include "io/xlsx/XlsxXmlText.h"
#include "model/ExternalBook.h"
#include "model/LumeraDocument.h"
#include "model/MergedRegions.h"
#include "model/RowFilter.h"
#include "model/SheetGeometry.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <utility>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace XlsxWorksheet {

namespace {

constexpr double kMaxColumnWidth = 255;
constexpr double kMaxRowHeight = 409.5;

// Spilled results are written as the cached values of their formula's array.
bool hasContent(const Cell& cell) {
    if (cell.isSpillResult())
        return cell.hasComputedValue() && !cell.result().isEmpty();
    return cell.hasFormula() || !cell.content().isEmpty();
}

// The sheet's view: its frozen panes, and whether the workbook opens on it
// (some programs read the active sheet from this mark, not the workbook's).
void appendPanes(XlsxXmlText& x, const Sheet& sheet, bool selected) {
    const int rows = qBound(0, sheet.frozenRows, kMaxRows - 1);
    const int cols = qBound(0, sheet.frozenColumns, kMaxColumns - 1);
    if (rows == 0 && cols == 0 && !selected)
        return;
    // Only the sheet the workbook opens on is marked selected: several
    // selected sheets would open grouped, and edits would reach them all.
    x.raw("<sheetViews><sheetView");
    if (selected)
        x.attr("tabSelected", "1");
    x.attr("workbookViewId", "0");
    if (rows == 0 && cols == 0) {
        x.raw("/></sheetViews>");
        return;
    }
    x.raw("><pane");
    if (cols > 0)
        x.attr("xSplit", cols);
    if (rows > 0)
        x.attr("ySplit", rows);
    x.attr("topLeftCell", XlsxRange::cell(cols, rows))
        .attr("activePane", rows > 0 && cols > 0 ? "bottomRight"
                            : rows > 0           ? "bottomLeft"
                                                 : "topRight")
        .attr("state", "frozen")
        .raw("/></sheetView></sheetViews>");
}

// Every column at the width the grid shows it: those of a width of their own
// or hidden one by one (alike neighbours as one run), and each run between
// them at the default width, not marked custom (other programs differ in how
// they read a sheet's default width, but all read a column's). A hidden column
// keeps its width for when it is shown again; a column of no width is hidden
// too. A column's own look (its cells that hold none of their own) is its style.
// A sheet whose default came from the base width (a file that gave none)
// writes no default runs but styled ones: each program then shows those
// columns at its own default, as it showed them in the file.
void appendColumns(XlsxXmlText& x, const Sheet& sheet, const XlsxStyleTable& styles, double digit) {
    const double defaultWidth = SheetGeometry::defaultColumnCharacters(sheet, digit);
    const bool baseDefault = SheetGeometry::isBaseDefault(defaultWidth, digit);
    bool open = false; // "<cols>" written; the element may not be empty
    const auto openColumns = [&] {
        if (!std::exchange(open, true))
            x.raw("<cols>");
    };
    QList<int> own;
    for (const auto& run : sheet.columnWidths)
        if (std::isfinite(run.value) && run.value >= 0)
            for (int c = run.first; c <= run.last; ++c)
                own.append(c);
    for (const auto& run : sheet.hiddenColumns)
        for (int c = run.first; c <= run.last; ++c)
            if (!sheet.columnWidths.contains(c))
                own.append(c);
    std::sort(own.begin(), own.end());
    const auto styleOf = [&](int c) {
        const CellFormat* const* format = sheet.columnFormats.find(c);
        return format ? styles.xfIndex(*format) : 0;
    };
    int next = 0; // the first column not yet written
    auto defaults = [&](int end) {
        while (end > next) {
            // Runs of one style; a sheet without column styles is one run.
            const int style = styleOf(next);
            int stop = sheet.columnFormats.isEmpty() ? end : next + 1;
            while (stop < end && styleOf(stop) == style)
                ++stop;
            if (baseDefault && style == 0) {
                next = stop;
                continue;
            }
            openColumns();
            x.raw("<col").attr("min", next + 1).attr("max", stop).attrNumber("width", defaultWidth);
            if (style > 0)
                x.attr("style", style);
            x.raw("/>");
            next = stop;
        }
    };
    // A column's width (none: the default), whether it is hidden, and its style.
    const auto look = [&](int c) {
        const double* width = sheet.columnWidths.find(c);
        const std::optional<double> own = width ? std::optional(qMin(*width, kMaxColumnWidth)) : std::nullopt;
        return std::tuple(own, sheet.hiddenColumns.contains(c) || own == 0.0, styleOf(c));
    };
    for (qsizetype i = 0; i < own.size();) {
        const int c = own[i];
        const auto [width, hidden, style] = look(c);
        qsizetype end = i + 1; // alike neighbours are one run, as hidden columns to the sheet's end are
        while (end < own.size() && own[end] == own[end - 1] + 1 && look(own[end]) == look(c))
            ++end;
        defaults(c);
        openColumns();
        x.raw("<col").attr("min", c + 1).attr("max", own[end - 1] + 1);
        x.attrNumber("width", width.value_or(defaultWidth));
        if (width)
            x.attr("customWidth", "1");
        if (style > 0)
            x.attr("style", style);
        if (hidden)
            x.attr("hidden", "1");
        x.raw("/>");
        next = own[end - 1] + 1;
        i = end;
    }
    defaults(kMaxColumns);
    if (open)
        x.raw("</cols>");
}

// What a row element carries besides its cells: a height of its own, and its
// place in the outline (its level, hidden under a collapsed group, or the
// summary row of one).
struct RowLook {
    double height = NAN;  // none of its own
    double laidOut = NAN; // of no height of its own, grown for its text
    quint8 level = 0;
    bool hidden = false;
    bool collapsed = false;
    bool hasHeight() const { return !std::isnan(height); }
    bool any() const { return hasHeight() || !std::isnan(laidOut) || level > 0 || hidden || collapsed; }
};

// The format nests at most seven outline levels.
constexpr int kMaxOutlineLevel = 7;

// The looks of the rows up to the last that has one, by row: compact, and
// read in order as the rows are written.
std::vector<RowLook> rowLooks(const Sheet& sheet, const QMap<int, double>& grown) {
    // Rows the auto filter hides are written hidden, as the format keeps them.
    QSet<int> hiddenRows = RowFilter::hiddenRows(sheet);
    hiddenRows.unite(sheet.hiddenRows);
    int end = 0;
    for (auto it = sheet.rowHeights.constBegin(); it != sheet.rowHeights.constEnd(); ++it)
        if (it.key() >= 0 && it.key() < kMaxRows)
            end = std::max(end, it.key() + 1);
    for (const int r : std::as_const(hiddenRows))
        if (r >= 0 && r < kMaxRows)
            end = std::max(end, r + 1);
    if (!grown.isEmpty() && grown.lastKey() >= 0 && grown.lastKey() < kMaxRows)
        end = std::max(end, grown.lastKey() + 1);
    for (const OutlineGroup& g : sheet.outlineGroups) {
        if (std::max(g.startRow, 0) <= std::min(g.endRow, kMaxRows - 1))
            end = std::max(end, std::min(g.endRow, kMaxRows - 1) + 1);
        if (g.isCollapsed && g.summaryRow >= 0 && g.summaryRow < kMaxRows)
            end = std::max(end, g.summaryRow + 1);
    }
    std::vector<RowLook> looks(static_cast<size_t>(end));
    for (auto it = sheet.rowHeights.constBegin(); it != sheet.rowHeights.constEnd(); ++it)
        if (it.key() >= 0 && it.key() < kMaxRows && std::isfinite(it.value()) && it.value() >= 0)
            looks[size_t(it.key())].height = qMin(it.value(), kMaxRowHeight);
    for (auto it = grown.constBegin(); it != grown.constEnd(); ++it)
        if (it.key() >= 0 && it.key() < kMaxRows && std::isfinite(it.value()) && it.value() > 0)
            looks[size_t(it.key())].laidOut = qMin(it.value(), kMaxRowHeight);
    for (const int r : std::as_const(hiddenRows))
        if (r >= 0 && r < kMaxRows)
            looks[size_t(r)].hidden = true;
    for (const OutlineGroup& g : sheet.outlineGroups) {
        const int start = std::max(g.startRow, 0);
        const int last = std::min(g.endRow, kMaxRows - 1);
        if (start > last)
            continue;
        const auto level = quint8(std::clamp(g.level, 1, kMaxOutlineLevel));
        for (int r = start; r <= last; ++r) {
            RowLook& look = looks[size_t(r)];
            look.level = std::max(look.level, level);
            look.hidden = look.hidden || g.isCollapsed;
        }
        if (g.isCollapsed && g.summaryRow >= 0 && g.summaryRow < kMaxRows)
            looks[size_t(g.summaryRow)].collapsed = true;
    }
    return looks;
}

int outlineDepth(const Sheet& sheet) {
    int depth = 0;
    for (const OutlineGroup& g : sheet.outlineGroups)
        if (g.startRow <= g.endRow)
            depth = std::max(depth, std::clamp(g.level, 1, kMaxOutlineLevel));
    return depth;
}

// The sparklines in the worksheet's extension list, as other programs write
// them: one group per sparkline, since each carries its own kind and colour.
void appendSparklines(XlsxXmlText& x, const Sheet& sheet, const XlsxSheetNames& names) {
    if (sheet.sparklines.isEmpty())
        return;
    x.raw("<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" "
          "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
          "<x14:sparklineGroups xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">");
    const QString sheetRef = XlsxSheetNames::quoted(names.renamed(sheet.name).value_or(sheet.name));
    for (const Sparkline& s : sheet.sparklines) {
        if (s.locationCol < 0 || s.locationCol >= kMaxColumns || s.locationRow < 0 ||
            s.locationRow >= kMaxRows)
            continue;
        x.raw("<x14:sparklineGroup displayEmptyCellsAs=\"gap\"");
        if (s.type == SparklineType::Bar)
            x.attr("type", "column");
        else if (s.type == SparklineType::WinLoss)
            x.attr("type", "stacked");
        if (std::isfinite(s.lineWidth) && s.lineWidth > 0)
            x.attrNumber("lineWeight", qMin(s.lineWidth, 100.0));
        if (s.showHighPoint)
            x.attr("high", "1");
        if (s.showLowPoint)
            x.attr("low", "1");
        if (s.showFirstPoint)
            x.attr("first", "1");
        if (s.showLastPoint)
            x.attr("last", "1");
        const QString color =
            HexColor::normalized(s.colorHex, HexColor::Accept::SixDigits).value_or(QStringLiteral("4285F4"));
        x.raw("><x14:colorSeries rgb=\"FF").raw(color.toLatin1()).raw("\"/>");
        x.raw("<x14:colorNegative rgb=\"FFEA4335\"/><x14:colorMarkers rgb=\"FF")
            .raw(color.toLatin1())
            .raw("\"/>");
        // The range is written with its corners in order, as the format wants.
        const XlsxRange range = XlsxRange::of(s.dataStartCol, s.dataStartRow, s.dataEndCol, s.dataEndRow);
        x.raw("<x14:sparklines><x14:sparkline><xm:f>")
            .text(sheetRef + u'!' + range.text())
            .raw("</xm:f><xm:sqref>")
            .text(XlsxRange::cell(s.locationCol, s.locationRow))
            .raw("</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>");
    }
    x.raw("</x14:sparklineGroups></ext></extLst>");
}

class RowWriter {
public:
    RowWriter(XlsxXmlText& x, const XlsxSharedStrings& strings, const XlsxStyleTable& styles,
              const XlsxSheetNames& names, OdsSaveBudget* budget, bool formulaResults)
        : m_x(x), m_strings(strings), m_styles(styles), m_names(names), m_budget(budget),
          m_formulaResults(formulaResults) {}

    void write(const Sheet& sheet, const SpillAreas& spills, const QMap<int, double>& grownRows) {
        m_spills = &spills;
        m_sheet = &sheet;
        m_rowsHidden = SheetGeometry::defaultRowPoints(sheet) == 0;
        const qsizetype rowsHeld = qMin<qsizetype>(sheet.storedRowEnd(), kMaxRows);
        if (!findSharedGroups(rowsHeld))
            return;
        const std::vector<RowLook> looks = rowLooks(sheet, grownRows);
        const qsizetype end = std::max(rowsHeld, qsizetype(looks.size()));
        for (qsizetype r = 0; r < end; ++r) {
            const RowLook look = size_t(r) < looks.size() ? looks[size_t(r)] : RowLook();
            if (r >= rowsHeld && !look.any())
                continue; // only row attributes remain
            writeRow(r < rowsHeld ? sheet.storedRow(int(r)) : Sheet::RowView(), int(r), look);
            m_x.flushIfFull();
        }
    }

private:
    // Cells of one parsed shape that a file may store as one shared formula:
    // its first cell (in reading order) holds the text, the others below and
    // right of it name the group, and every reader moves the text to them.
    struct SharedGroup {
        int row = 0, col = 0;         // the first cell, which writes the text
        int lastRow = 0, lastCol = 0; // the group's range ends here
        int members = 0;
        int index = -1; // its "si", given when its first cell is written
        bool alone = false; // a shape other programs misread as shared: each cell writes its text
    };

    // Shapes other programs read wrongly from a shared formula: a reference
    // to another workbook ("[1]Input!C2" moved down a column reads as an
    // error in some), so each such cell is written with its own text.
    static bool writtenAlone(const ParsedFormula& form) {
        return ExternalBook::isRead(form.textAt(form.anchorRow(), form.anchorCol()));
    }

    // The shape of a formula cell that can be written as part of a shared
    // formula: a parsed form read at the cell's own place (its text is the
    // form's moved there), not an array.
    const ParsedFormula* shareableForm(const Cell& cell, int r, int c) const {
        if (!cell.hasFormula() || cell.isArrayFormula() || cell.isSpillResult() || cell.formulaRow() != r ||
            cell.formulaColumn() != c)
            return nullptr;
        const auto* form = dynamic_cast<const ParsedFormula*>(cell.sharedFormula());
        if (!form || !form->ok())
            return nullptr;
        const SpillAreas::Area area = m_spills->at(r, c);
        return area.spills() || !area.formula.isEmpty() ? nullptr : form;
    }

    // Whether the cell at (r, c) of `form` joins `group` (begun already):
    // below and right of its first cell, with every reference on the sheet
    // there, so that the first cell's text moved to it is its own.
    static bool joins(const SharedGroup& group, const ParsedFormula& form, int r, int c) {
        return (r == group.row && c == group.col) || (c >= group.col && form.referencesStayOnSheetAt(r, c));
    }

    // Finds the shared groups and, with a budget, charges it with the
    // formulas written whole, each in its cell, before any is built: those
    // outside any group (arrays, spills, shapes whose references leave the
    // sheet in some of their cells, shapes met once) and each group's first
    // cell. Each is measured in its own cell, as it is written there: a
    // shape's text grows with the rows and columns its references reach.
    // False once the budget is passed: nothing more is written and the save
    // is refused.
    bool findSharedGroups(qsizetype rows) {
        m_groups.clear();
        m_nextGroup = 0;
        const auto chargeWhole = [&](const Cell& cell) {
            return !m_budget || m_budget->chargeCell(0, nullptr, cell.formula().size(), cell.sharedFormula());
        };
        for (qsizetype r = 0; r < rows; ++r) {
            const Sheet::RowView row = m_sheet->storedRow(int(r));
            const qsizetype cols = qMin<qsizetype>(qsizetype(row.size()), kMaxColumns);
            for (qsizetype c = 0; c < cols; ++c) {
                const Cell& cell = row[size_t(c)];
                if (!cell.hasFormula())
                    continue;
                const ParsedFormula* form = shareableForm(cell, int(r), int(c));
                if (!form) {
                    if (!chargeWhole(cell))
                        return false;
                    continue;
                }
                const auto found = m_groups.find(form);
                if (found == m_groups.end()) {
                    if (writtenAlone(*form))
                        m_groups.insert(form, SharedGroup{int(r), int(c), int(r), int(c), 1, -1, true});
                    else if (form->referencesStayOnSheetAt(int(r), int(c)))
                        m_groups.insert(form, SharedGroup{int(r), int(c), int(r), int(c), 1});
                    if (!chargeWhole(cell))
                        return false;
                    continue;
                }
                SharedGroup& group = *found;
                if (group.alone || !joins(group, *form, int(r), int(c))) {
                    if (!chargeWhole(cell))
                        return false;
                    continue;
                }
                group.lastRow = std::max(group.lastRow, int(r));
                group.lastCol = std::max(group.lastCol, int(c));
                ++group.members;
            }
        }
        return true;
    }

    // The shared group the formula cell at (r, c) is written in; none for
    // a formula written on its own.
    SharedGroup* sharedGroupOf(const Cell& cell, int r, int c) {
        const ParsedFormula* form = shareableForm(cell, r, c);
        if (!form)
            return nullptr;
        const auto found = m_groups.find(form);
        if (found == m_groups.end() || found->alone || found->members < 2 || !joins(*found, *form, r, c))
            return nullptr;
        return &*found;
    }

    const QByteArray& letters(int col) {
        while (m_letters.size() <= size_t(col))
            m_letters.push_back(LumeraDocument::columnLetter(int(m_letters.size())).toLatin1());
        return m_letters[size_t(col)];
    }

    // A cell is written in the style of the format it shows: one without a
    // format of its own in a formatted column in the column's, as it shows
    // here (other programs give a written cell without one the default).
    int xfIndex(const CellFormat* f) {
        if (f != m_lastFormat) {
            m_lastFormat = f;
            m_lastXf = m_styles.xfIndex(f);
        }
        return m_lastXf;
    }

    void writeRow(const Sheet::RowView& row, int r, const RowLook& look) {
        const qsizetype cols = qMin<qsizetype>(qsizetype(row.size()), kMaxColumns);
        qsizetype first = 0;
        const auto written = [&](qsizetype c) {
            const Cell& cell = row[size_t(c)];
            return isWritten(cell, xfIndex(cell.formatPointer())) || namesPlainStyle(cell, int(c));
        };
        while (first < cols && !written(first))
            ++first;
        if (first == cols && !look.any())
            return;
        char rowNumber[16];
        const auto [end, ec] = std::to_chars(rowNumber, rowNumber + sizeof rowNumber, r + 1);
        const std::string_view rowText(rowNumber, size_t(end - rowNumber));
        m_x.raw("<row r=\"").raw(rowText).raw("\"");
        if (look.hasHeight())
            m_x.attrNumber("ht", look.height).attr("customHeight", "1");
        else if (!std::isnan(look.laidOut))
            // Grown for its text: the height it shows at, not one of its own
            // (other programs keep fitting it to its content).
            m_x.attrNumber("ht", look.laidOut);
        // Where rows are hidden unless listed, a listed row of no height of its own stays hidden.
        if (look.hidden || (m_rowsHidden && !look.hasHeight()))
            m_x.attr("hidden", "1");
        if (look.level > 0)
            m_x.attr("outlineLevel", int(look.level));
        if (look.collapsed)
            m_x.attr("collapsed", "1");
        if (first == cols) {
            m_x.raw("/>");
            return;
        }
        m_x.raw(">");
        for (qsizetype c = first; c < cols; ++c) {
            const Cell& cell = row[size_t(c)];
            if (written(c))
                writeCell(cell, r, int(c), rowText, xfIndex(m_sheet->shownFormat(cell, int(c))),
                          namesPlainStyle(cell, int(c)));
        }
        m_x.raw("</row>");
    }

    // A plain look of the cell's own in a column of a look of its own: the
    // cell names style 0, as one naming none would show its column's.
    bool namesPlainStyle(const Cell& cell, int c) {
        if (cell.hasDefaultFormat() || m_sheet->columnFormats.isEmpty() || xfIndex(cell.formatPointer()) != 0)
            return false;
        const CellFormat* const* column = m_sheet->columnFormats.find(c);
        return column && m_styles.xfIndex(*column) != 0;
    }

    // Each cell by its type: a number as a number, a text as a shared (or
    // formula) string even when it looks like a number, a boolean and an
    // error as such; a formula with its cached result typed the same way.
    void writeCell(const Cell& cell, int r, int c, std::string_view rowText, int xf, bool namesPlain) {
        m_x.raw("<c r=\"").raw(letters(c)).raw(rowText).raw("\"");
        if (namesPlain)
            m_x.raw(" s=\"0\"");
        if (!hasContent(cell)) {
            appendStyle(xf);
            m_x.raw("/>");
            return;
        }
        // A spilling formula is the array formula of its whole result, so
        // other programs show every value of it; one no formula makes them
        // compute alike is saved as its values.
        const SpillAreas::Area area = cell.hasFormula() ? m_spills->at(r, c) : SpillAreas::Area{};
        const bool formula = cell.hasFormula() && !area.valuesOnly;
        // A spill is a dynamic array: an array formula its metadata marks,
        // which other programs size by its result again.
        const bool dynamic = formula && area.spills() && !cell.isArrayFormula();
        const CellValue value = formula && !m_formulaResults ? CellValue() : SavedValue::of(cell);
        int sharedIndex = -1;
        switch (value.kind()) {
        case CellKind::Boolean:
            m_x.raw(" t=\"b\"");
            break;
        case CellKind::Error:
            m_x.raw(" t=\"e\"");
            break;
        case CellKind::Text:
            if (formula) {
                // The empty text too: a reader that does not calculate sees "", not a blank.
                m_x.raw(" t=\"str\"");
            } else {
                sharedIndex = m_strings.indexOf(value.textValue());
                m_x.raw(sharedIndex >= 0 ? " t=\"s\"" : " t=\"inlineStr\"");
            }
            break;
        case CellKind::Empty:
        case CellKind::Number:
            break;
        }
        appendStyle(xf);
        if (dynamic)
            m_x.raw(" cm=\"").integer(XlsxCellMetadata::kDynamicArray).raw("\"");
        m_x.raw(">");
        if (formula) {
            if (area.spills() || cell.isArrayFormula())
                m_x.raw("<f t=\"array\"")
                    .attr("ref", area.spills()
                                     ? XlsxRange::of(c, r, c + area.columns - 1, r + area.rows - 1).text()
                                     : LumeraDocument::cellLabel(c, r))
                    .raw(">");
            else if (SharedGroup* group = sharedGroupOf(cell, r, c)) {
                // A shape many cells share is written once, at its first cell.
                if (group->row != r || group->col != c) {
                    m_x.raw("<f t=\"shared\"").attr("si", group->index).raw("/>");
                    return writeValue(value, formula, sharedIndex);
                }
                group->index = m_nextGroup++;
                m_x.raw("<f t=\"shared\"")
                    .attr("ref", XlsxRange::of(c, r, group->lastCol, group->lastRow).text())
                    .attr("si", group->index)
                    .raw(">");
            } else
                m_x.raw("<f>");
            m_x.text(formulaText(cell, area)).raw("</f>");
        }
        writeValue(value, formula, sharedIndex);
    }

    // The formula as the file holds it; a text the engine cannot parse is
    // written exactly, for other programs to show as an error.
    QString formulaText(const Cell& cell, const SpillAreas::Area& area) const {
        if (!area.formula.isEmpty())
            return XlsxFormulaText::toFile(area.formula, m_names);
        if (SavedValue::keepsUnparsedText(cell)) {
            const QString text = cell.formula();
            return text.startsWith(u'=') ? text.mid(1) : text;
        }
        return XlsxFormulaText::toFile(cell.formula(), m_names);
    }

    // The cell's value and its end tag.
    void writeValue(const CellValue& value, bool formula, int sharedIndex) {
        switch (value.kind()) {
        case CellKind::Number:
            m_x.raw("<v>").ascii(value.text()).raw("</v>");
            break;
        case CellKind::Boolean:
            m_x.raw(value.booleanValue() ? "<v>1</v>" : "<v>0</v>");
            break;
        case CellKind::Error:
            m_x.raw("<v>").ascii(SavedValue::xlsxErrorCode(value.textValue())).raw("</v>");
            break;
        case CellKind::Text:
            if (sharedIndex >= 0)
                m_x.raw("<v>").integer(sharedIndex).raw("</v>");
            else if (!formula)
                m_x.raw("<is>").textElement("t", value.textValue()).raw("</is>");
            else if (value.hasEmptyText())
                m_x.raw("<v></v>");
            else
                m_x.textElement("v", value.textValue());
            break;
        case CellKind::Empty:
            break;
        }
        m_x.raw("</c>");
    }

    void appendStyle(int xf) {
        if (xf != 0)
            m_x.raw(" s=\"").integer(xf).raw("\"");
    }

    XlsxXmlText& m_x;
    const XlsxSharedStrings& m_strings;
    const XlsxStyleTable& m_styles;
    const XlsxSheetNames& m_names;
    OdsSaveBudget* m_budget = nullptr;
    bool m_formulaResults = true;
    bool m_rowsHidden = false; // rows of no height by default
    const SpillAreas* m_spills = nullptr;
    QHash<const ParsedFormula*, SharedGroup> m_groups;
    int m_nextGroup = 0;
    std::vector<QByteArray> m_letters;
    const Sheet* m_sheet = nullptr;
    const CellFormat* m_lastFormat = nullptr;
    int m_lastXf = 0;
};

// A scenario's cells are written by their plain labels ("$B$2" as B2), each
// cell once; a scenario without a cell the format can name is left out, as
// the format needs at least one.
void appendScenarios(XlsxXmlText& x, const QList<Scenario>& scenarios) {
    bool started = false;
    for (const Scenario& scenario : scenarios) {
        QList<std::pair<QString, QString>> cells;
        QSet<CellPosition> seen;
        for (auto it = scenario.changingCells.cbegin(); it != scenario.changingCells.cend(); ++it) {
            const std::optional<CellPosition> at = LumeraDocument::parseCellRef(it.key());
            if (!at || seen.contains(*at))
                continue;
            seen.insert(*at);
            cells.append({LumeraDocument::cellLabel(at->col, at->row), it.value()});
        }
        if (cells.isEmpty())
            continue;
        if (!std::exchange(started, true))
            x.raw("<scenarios>");
        x.raw("<scenario").attr("name", scenario.name).attr("count", qint64(cells.size()));
        if (!scenario.comment.isEmpty())
            x.attr("comment", scenario.comment);
        x.raw(">");
        for (const auto& [ref, value] : cells) {
            x.raw("<inputCells").attr("r", ref).attr("val", value).raw("/>");
            x.flushIfFull();
        }
        x.raw("</scenario>");
    }
    if (started)
        x.raw("</scenarios>");
}

// Overlapping merges, which the format does not allow, are written as the
// first of them.
void appendMerges(XlsxXmlText& x, const Sheet& sheet) {
    if (sheet.mergedRegions.isEmpty())
        return;
    const QList<MergedRegion> merges = MergedRegions::withoutOverlaps(sheet.mergedRegions);
    if (merges.isEmpty())
        return;
    x.raw("<mergeCells").attr("count", qint64(merges.size())).raw(">");
    for (const MergedRegion& m : merges)
        x.raw("<mergeCell")
            .attr("ref", XlsxRange::of(m.startCol, m.startRow, m.endCol, m.endRow).text())
            .raw("/>");
    x.raw("</mergeCells>");
}

// The auto filter's block and each of its columns' lists of values (the
// empty text as blank cells).
void appendAutoFilter(XlsxXmlText& x, const Sheet& sheet) {
    if (!sheet.autoFilter)
        return;
    const AutoFilter& f = *sheet.autoFilter;
    const XlsxRange range = XlsxRange::of(f.range.left, f.range.headerRow, f.range.right, f.range.lastRow);
    x.raw("<autoFilter").attr("ref", range.text());
    bool open = false;
    for (auto it = f.choices.cbegin(); it != f.choices.cend(); ++it) {
        if (it.key() < range.startCol || it.key() > range.endCol)
            continue;
        if (!open)
            x.raw(">");
        open = true;
        x.raw("<filterColumn").attr("colId", it.key() - range.startCol).raw("><filters");
        if (it->contains(QString()))
            x.attr("blank", "1");
        x.raw(">");
        const QStringList values = RowFilter::choiceTexts(sheet, f, it.key());
        for (const QString& value : values)
            if (!value.isEmpty())
                x.raw("<filter").attr("val", value).raw("/>");
        x.raw("</filters></filterColumn>");
    }
    x.raw(open ? "</autoFilter>" : "/>");
}

} // namespace

bool isWritten(const Cell& cell, int xfIndex) {
    return xfIndex != 0 || hasContent(cell);
}

void write(const Sheet& sheet, const XlsxSharedStrings& strings, const XlsxStyleTable& styles,
           const XlsxSheetNames& names, const Options& options,
           const std::function<void(QByteArray&)>& flush) {
    constexpr qsizetype kPieceSize = qsizetype(1) << 20;
    XlsxXmlText x(4096);
    x.streamTo(&flush, kPieceSize);
    x.raw("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
    if (sheet.tabColorHex) {
        if (auto color = HexColor::normalized(*sheet.tabColorHex, HexColor::Accept::SixDigits))
            x.raw("<sheetPr><tabColor rgb=\"FF").raw(color->toLatin1()).raw("\"/></sheetPr>");
    }
    appendPanes(x, sheet, options.selected);
    // The sheet's default sizes, so other programs show the columns and rows
    // that carry none at the size shown here.
    // Rows of no height by default are rows hidden unless listed, each shown
    // one listed with its height.
    const bool rowsHidden = SheetGeometry::defaultRowPoints(sheet) == 0;
    x.raw("<sheetFormatPr");
    if (const double width = SheetGeometry::defaultColumnCharacters(sheet, options.digit);
        !SheetGeometry::isBaseDefault(width, options.digit))
        x.attrNumber("defaultColWidth", width);
    x.attrNumber("defaultRowHeight", rowsHidden ? XlsxXml::kShownRowHeight : SheetGeometry::defaultRowPoints(sheet))
        .attr("customHeight", "1");
    if (rowsHidden)
        x.attr("zeroHeight", "1");
    if (const int depth = outlineDepth(sheet))
        x.attr("outlineLevelRow", depth);
    x.raw("/>");
    appendColumns(x, sheet, styles, options.digit);
    x.raw("<sheetData>");
    const QList<Sheet> alone{sheet};
    const SpillAreas own(alone, 0);
    RowWriter(x, strings, styles, names, options.budget, options.formulaResults)
        .write(sheet, options.spills ? *options.spills : own, options.grownRows);
    x.raw("</sheetData>");
    XlsxProtection::appendSheet(x, sheet);
    appendScenarios(x, options.scenarios);
    appendAutoFilter(x, sheet);
    appendMerges(x, sheet);
    XlsxConditionalFormats::append(x, sheet, styles, names);
    XlsxValidations::append(x, sheet, names);
    if (!options.drawingRelationId.isEmpty())
        x.raw("<drawing").attr("r:id", options.drawingRelationId).raw("/>");
    if (!options.legacyDrawingRelationId.isEmpty())
        x.raw("<legacyDrawing").attr("r:id", options.legacyDrawingRelationId).raw("/>");
    appendSparklines(x, sheet, names);
    x.raw("</worksheet>");
    x.finish();
}

} // namespace XlsxWorksheet
