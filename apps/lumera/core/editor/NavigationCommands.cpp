#include "editor/NavigationCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EdgeJump.h"
#include "editor/EditorContext.h"
#include "editor/EditorSheetRead.h"
#include "editor/EditorState.h"
#include "editor/SheetSwitch.h"
#include "editor/SheetViewCommands.h"
#include "editor/ShownCells.h"
#include "editor/ValueCommands.h"
#include "formula/FormulaTokenizer.h"
#include "model/TextUnits.h"
#include "tools/ToolInput.h"

#include <QCoreApplication>

#include <algorithm>
#include <span>

NavigationCommands::NavigationCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

CellAddress NavigationCommands::stepTarget(const CellAddress& from, int dx, int dy) {
    const int col = qBound(0, from.col + dx, kMaxColumns - 1);
    const int row = qBound(0, from.row + dy, kMaxRows - 1);
    if (m_access.hasActiveSheet() && (col >= m_access.visibleCols() || row >= m_access.visibleRows())) {
        const int index = m_access.activeSheetIndex();
        const int rows = qMax(m_access.visibleRows(), row + 1);
        const int cols = qMax(m_access.visibleCols(), col + 1);
        // Growing by navigation is no edit: no change counted, no undo step.
        const DocumentChange grown = DocumentChange::grown(m_access.activeSheet().id, m_access.visibleRows(),
                                                           m_access.visibleCols(), rows, cols);
        m_context->binding.modify([&](LumeraDocument& doc) { doc.ensureGridSize(index, rows, cols); }, grown);
    }
    CellAddress to{qBound(0, col, qMax(0, m_access.visibleCols() - 1)),
                   qBound(0, row, qMax(0, m_access.visibleRows() - 1))};
    if (m_access.hasActiveSheet())
        to = ShownCells(*m_context).pastHidden(from, to, dx, dy);
    return to;
}

namespace {

// A data-edge jump along shown cells only: `next(i)` is the shown index after
// i in the jump's direction (none at the edge), `filled(i)` tests a cell.
// Within a run of filled cells to its last; else on to the next filled cell,
// or the last shown cell toward the edge.
template <typename Next, typename Filled> int jumpOverShown(int start, Next next, Filled filled) {
    std::optional<int> i = next(start);
    if (!i)
        return start;
    if (filled(start) && filled(*i)) {
        int at = *i;
        for (std::optional<int> n = next(at); n && filled(*n); n = next(at))
            at = *n;
        return at;
    }
    int last = *i;
    for (; i; i = next(*i)) {
        if (filled(*i))
            return *i;
        last = *i;
    }
    return last;
}

} // namespace

void NavigationCommands::keepCurrentCellShown() {
    EditorState& state = m_context->state;
    const OptionalAddress cell = state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet() || state.editing.editingCell())
        return;
    const ShownCells shown(*m_context);
    if (shown.allShown() || (shown.row(cell->row) && shown.column(cell->col)) || cell->row >= shown.rows() ||
        cell->col >= shown.columns())
        return;
    const auto action = state.action();
    // A range keeps its shown cells, with the current cell on its first one.
    if (const std::optional<SelectionRange> range = m_access.selectionRange();
        range && (range->minRow < range->maxRow || range->minCol < range->maxCol)) {
        const std::optional<int> row = shown.rowFrom(range->minRow, 1);
        const std::optional<int> col =
            shown.column(cell->col) ? std::optional(cell->col) : shown.columnFrom(range->minCol, 1);
        if (row && *row <= range->maxRow && col && *col <= range->maxCol) {
            const CellAddress anchor{*col, *row};
            const CellAddress end{*col == range->minCol ? range->maxCol : range->minCol, range->maxRow};
            state.selection.selectedCell = anchor;
            state.selection.selectionEnd = end == anchor ? std::nullopt : std::optional(end);
            state.selection.reveals = state.selection.reveals() + 1;
            return;
        }
    }
    // One cell: the first shown row of the filter's block it lies in, else
    // the nearest shown row below, else above; likewise for its column.
    std::optional<int> row = cell->row;
    if (!shown.row(cell->row)) {
        row.reset();
        if (const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
            filter && cell->row > filter->range.headerRow && cell->row <= filter->range.lastRow) {
            row = shown.rowFrom(filter->range.headerRow + 1, 1);
            if (row && *row > filter->range.lastRow)
                row.reset();
        }
        if (!row)
            row = shown.rowFrom(cell->row, 1);
        if (!row)
            row = shown.rowFrom(cell->row, -1);
    }
    std::optional<int> col = cell->col;
    if (!shown.column(cell->col)) {
        col = shown.columnFrom(cell->col, 1);
        if (!col)
            col = shown.columnFrom(cell->col, -1);
    }
    if (!row || !col)
        return;
    state.selection.selectedCell = CellAddress{*col, *row};
    state.selection.selectionEnd = std::nullopt;
    state.selection.reveals = state.selection.reveals() + 1;
}

namespace {

// A cell as a reference token writes it: "B12", "$B$12", either case.
std::optional<CellAddress> strictCell(QStringView text) {
    const std::optional<Token> token = FormulaTokenizer::parseCellRef(text);
    if (!token)
        return std::nullopt;
    return CellAddress{token->col, token->row};
}

// One end of a whole-column or whole-row range ("B", "$B", "12", "$12"): the
// column or the row, or none. `letters` asks for a column, else a row.
std::optional<int> lineEnd(QStringView text, bool letters) {
    if (text.startsWith(u'$'))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    if (letters) {
        const int col = LumeraDocument::columnIndex(text);
        return col >= 0 ? std::optional<int>(col) : std::nullopt;
    }
    if (text.size() > 7 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int row = text.toInt();
    return row >= 1 ? std::optional<int>(row - 1) : std::nullopt;
}

} // namespace

QString NavigationCommands::goTo(const QString& typed) {
    EditorState& state = m_context->state;
    const LumeraDocument& doc = m_context->binding.document();
    const QString text = TextUnits::trimBlanks(typed).toString();
    if (text.isEmpty() || !m_access.hasActiveSheet())
        return {};
    std::optional<CellAddress> first, last;
    int sheetIndex = m_access.activeSheetIndex();
    // "Two!A2", "'My sheet'!B3:C4": the cells of that sheet.
    const ToolInput::SheetPrefixed prefixed = ToolInput::splitSheet(text);
    if (prefixed.sheet) {
        const auto it = std::find_if(doc.sheets.begin(), doc.sheets.end(), [&](const Sheet& s) {
            return TextUnits::canonicalEqualsIgnoreCase(s.name, *prefixed.sheet);
        });
        if (it == doc.sheets.end())
            return QCoreApplication::translate("NavigationCommands", "The workbook has no sheet named “%1”.")
                .arg(*prefixed.sheet);
        if (it->isHidden)
            return QCoreApplication::translate("NavigationCommands", "The sheet “%1” is hidden.").arg(it->name);
        sheetIndex = int(it - doc.sheets.begin());
    }
    const QStringView cells = TextUnits::trimBlanks(prefixed.rest);
    const qsizetype colon = cells.indexOf(u':');
    if (colon < 0) {
        first = last = strictCell(cells);
    } else if (cells.indexOf(u':', colon + 1) < 0) {
        const QStringView left = TextUnits::trimBlanks(cells.left(colon));
        const QStringView right = TextUnits::trimBlanks(cells.mid(colon + 1));
        first = strictCell(left);
        last = strictCell(right);
        if (!first || !last)
            first = last = std::nullopt;
        // Whole columns ("B:D") and whole rows ("3:5") of the sheet, as their
        // headers select them.
        const Sheet& sheet = doc.sheets[sheetIndex];
        if (const auto a = lineEnd(left, true), b = lineEnd(right, true); a && b) {
            first = CellAddress{*a, 0};
            last = CellAddress{*b, std::max(sheet.rowCount(), 1) - 1};
        } else if (const auto c = lineEnd(left, false), d = lineEnd(right, false); c && d) {
            first = CellAddress{0, *c};
            last = CellAddress{std::max(sheet.columnCount(), 1) - 1, *d};
        }
    }
    if (!first && prefixed.sheet)
        return QCoreApplication::translate("NavigationCommands", "“%1” is not a cell or a range of the sheet “%2”.")
            .arg(cells.toString(), doc.sheets[sheetIndex].name);
    if (!first) {
        const QString sheetName = doc.sheets[sheetIndex].name;
        const NamedRange* found = nullptr;
        for (const NamedRange& name : doc.namedRanges) {
            if (!TextUnits::canonicalEqualsIgnoreCase(name.name, text))
                continue;
            // A name of the active sheet wins over a workbook name.
            if (name.scope() && !TextUnits::canonicalEqualsIgnoreCase(*name.scope(), sheetName))
                continue;
            if (!found || name.scope())
                found = &name;
        }
        if (!found)
            return QCoreApplication::translate("NavigationCommands",
                                               "“%1” is not a cell, a range or a defined name.")
                .arg(text);
        if (found->formula && !found->formula->isEmpty())
            return QCoreApplication::translate("NavigationCommands", "The name “%1” does not refer to cells.")
                .arg(found->name);
        if (found->sheetName) {
            const auto it = std::find_if(doc.sheets.begin(), doc.sheets.end(), [&](const Sheet& s) {
                return TextUnits::canonicalEqualsIgnoreCase(s.name, *found->sheetName);
            });
            if (it == doc.sheets.end() || it->isHidden)
                return QCoreApplication::translate("NavigationCommands",
                                                   "The sheet of the name “%1” is not there to show.")
                    .arg(found->name);
            sheetIndex = int(it - doc.sheets.begin());
        }
        first = CellAddress{std::max(found->startCol, 0), std::max(found->startRow, 0)};
        last = CellAddress{std::clamp(found->endCol, 0, kMaxColumns - 1), std::clamp(found->endRow, 0, kMaxRows - 1)};
    }
    const CellAddress topLeft{std::min(first->col, last->col), std::min(first->row, last->row)};
    const CellAddress bottomRight{std::max(first->col, last->col), std::max(first->row, last->row)};
    if (bottomRight.col >= kMaxColumns || bottomRight.row >= kMaxRows)
        return QCoreApplication::translate("NavigationCommands",
                                           "“%1” lies past the last row or column a sheet can have (%2).")
            .arg(text, LumeraDocument::cellLabel(kMaxColumns - 1, kMaxRows - 1));
    // The entry being typed ends where it was typed before the jump; refused,
    // it stays open and nothing moves.
    const QUuid target = doc.sheets[sheetIndex].id;
    if (const OptionalAddress edited = state.editing.editingCell(); edited && !ValueCommands(m_context).endEntry())
        return QCoreApplication::translate("NavigationCommands",
                                           "The entry in %1 was not accepted: correct it or press Escape first.")
            .arg(edited->label());
    const auto action = state.action();
    const auto targetAt = std::find_if(doc.sheets.begin(), doc.sheets.end(), [&](const Sheet& s) { return s.id == target; });
    if (targetAt == doc.sheets.end())
        return {};
    sheetIndex = int(targetAt - doc.sheets.begin());
    // The grid grows to reach the cells, as stepping past its edge grows it;
    // growing is no edit.
    const Sheet& sheet = doc.sheets[sheetIndex];
    if (bottomRight.row >= sheet.rowCount() || bottomRight.col >= sheet.columnCount()) {
        const int rows = std::max(sheet.rowCount(), bottomRight.row + 1);
        const int cols = std::max(sheet.columnCount(), bottomRight.col + 1);
        const DocumentChange grown =
            DocumentChange::grown(sheet.id, sheet.rowCount(), sheet.columnCount(), rows, cols);
        m_context->binding.modify([&](LumeraDocument& d) { d.ensureGridSize(sheetIndex, rows, cols); }, grown);
    }
    // The current cell is one the user sees: cells all hidden (a row the
    // filter hides, a hidden column), on this sheet or another, are not gone
    // to, and the user is told.
    if (const ShownCells shown(*m_context, sheetIndex); !shown.allShown()) {
        const std::optional<int> row = shown.rowFrom(std::min(topLeft.row, shown.rows() - 1), 1);
        const std::optional<int> col = shown.columnFrom(std::min(topLeft.col, shown.columns() - 1), 1);
        if (!row || *row > bottomRight.row || !col || *col > bottomRight.col)
            return QCoreApplication::translate("NavigationCommands",
                                               "“%1” lies in hidden rows or columns: show them (or clear the "
                                               "filter) to go there.")
                .arg(text);
    }
    const bool otherSheet = sheetIndex != m_access.activeSheetIndex();
    SheetSwitch::show(*m_context, sheetIndex);
    // The current cell is kept shown by the rows and columns that sheet hides,
    // not by those of the sheet left.
    if (otherSheet)
        SheetViewCommands(m_context).loadSheetDimensions();
    state.selection.selectedCell = topLeft;
    state.selection.selectionEnd = topLeft == bottomRight ? std::nullopt : std::optional<CellAddress>(bottomRight);
    keepCurrentCellShown();
    return {};
}

void NavigationCommands::moveSelection(int dx, int dy) {
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    const OptionalAddress anchor = selection.selectedCell();
    if (!anchor) {
        selection.selectedCell = CellAddress{0, 0};
        return;
    }
    selection.selectionEnd = std::nullopt;
    selection.selectedCell = stepTarget(*anchor, dx, dy);
}

void NavigationCommands::extendSelection(int dx, int dy) {
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    const OptionalAddress anchor = selection.selectedCell();
    if (!anchor)
        return;
    selection.currentToAnchor();
    selection.selectionEnd = stepTarget(selection.selectionEnd().value_or(*anchor), dx, dy);
}

CellAddress NavigationCommands::edgeTarget(const CellAddress& from, int dx, int dy) const {
    if (!m_access.hasActiveSheet())
        return from;
    const Sheet& sheet = m_access.activeSheet();
    const ShownCells shown(*m_context);
    if (shown.allShown())
        return EdgeJump::target(sheet, from, dx, dy);
    // Hidden rows and columns are passed over: the jump stops on shown cells.
    CellAddress at = from;
    if (dy != 0) {
        const int step = dy > 0 ? 1 : -1;
        at.row = jumpOverShown(
            at.row, [&](int r) { return shown.rowFrom(r + step, step); },
            [&](int r) { return EdgeJump::isFilled(sheet, r, at.col); });
    }
    if (dx != 0) {
        const int step = dx > 0 ? 1 : -1;
        at.col = jumpOverShown(
            at.col, [&](int c) { return shown.columnFrom(c + step, step); },
            [&](int c) { return EdgeJump::isFilled(sheet, at.row, c); });
    }
    return at;
}

void NavigationCommands::jumpToEdge(int dx, int dy) {
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    const OptionalAddress anchor = selection.selectedCell();
    if (!anchor)
        return;
    selection.selectionEnd = std::nullopt;
    selection.selectedCell = edgeTarget(*anchor, dx, dy);
}

void NavigationCommands::extendSelectionToEdge(int dx, int dy) {
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    const OptionalAddress anchor = selection.selectedCell();
    if (!anchor)
        return;
    selection.currentToAnchor();
    selection.selectionEnd = edgeTarget(selection.selectionEnd().value_or(*anchor), dx, dy);
}

namespace {

// A cell holding a value or a formula; a format alone, or an empty text, is no use.
bool holdsValueOrFormula(const Cell& cell) {
    if (cell.hasFormula())
        return true;
    switch (cell.kind()) {
    case Cell::Kind::Empty:
        return false;
    case Cell::Kind::Text:
        return !EditorSheetRead::rawValue(cell).isEmpty();
    default:
        return true;
    }
}

// The last row and the last column holding a value or a formula (0 for none),
// found without reading every cell: rows from the bottom up until one holds
// something; then, in each row, only the cells right of the column found so
// far, until that column is the sheet's last. Pages and blocks of rows that
// store nothing right of that column are passed over unread.
CellAddress lastUsedCorner(const Sheet& sheet) {
    const int lastSheetCol = sheet.columnCount() - 1;
    int lastRow = -1;
    constexpr int kRowsPerPass = 64;
    for (int bottom = std::min(sheet.storedRowEnd(), sheet.rowCount()) - 1; bottom >= 0 && lastRow < 0;
         bottom -= kRowsPerPass) {
        sheet.forEachStoredRunIn(std::max(0, bottom - kRowsPerPass + 1), 0, bottom, lastSheetCol,
                                 [&](int row, int, std::span<const Cell> cells) {
                                     if (row > lastRow && std::any_of(cells.begin(), cells.end(), holdsValueOrFormula))
                                         lastRow = row;
                                 });
    }
    int lastCol = 0;
    const auto widen = [&](int top, int bottom) {
        sheet.forEachStoredRunIn(top, lastCol + 1, bottom, lastSheetCol, [&](int, int first, std::span<const Cell> cells) {
            for (int i = int(cells.size()) - 1; i >= 0 && first + i > lastCol; --i)
                if (holdsValueOrFormula(cells[size_t(i)])) {
                    lastCol = first + i;
                    break;
                }
        });
    };
    constexpr int kRowsPerPage = 4096;
    constexpr int kRows = Sheet::kRowsPerBlock;
    for (int page = 0; page <= lastRow && lastCol < lastSheetCol; page += kRowsPerPage) {
        const int pageBottom = std::min(lastRow, page + kRowsPerPage - 1);
        if (sheet.storedColumnBound(page, pageBottom) <= lastCol + 1)
            continue;
        for (int top = page; top <= pageBottom && lastCol < lastSheetCol; top += kRows) {
            const int bottom = std::min(pageBottom, top + kRows - 1);
            if (sheet.storedColumnBound(top, bottom) > lastCol + 1)
                widen(top, bottom);
        }
    }
    return CellAddress{lastCol, std::max(lastRow, 0)};
}

} // namespace

void NavigationCommands::goToLastUsedCell(bool extend) {
    const CellAddress corner = m_access.hasActiveSheet() ? lastUsedCorner(m_access.activeSheet()) : CellAddress{0, 0};
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    if (extend && selection.selectedCell()) {
        selection.currentToAnchor();
        selection.selectionEnd = corner;
        return;
    }
    selection.selectedCell = corner;
    selection.selectionEnd = std::nullopt;
}

void NavigationCommands::selectAll() {
    const int cols = m_access.visibleCols();
    const int rows = m_access.visibleRows();
    // A sheet without rows or columns has nothing to select.
    if (cols <= 0 || rows <= 0)
        return;
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    selection.selectedCell = CellAddress{0, 0};
    selection.selectionEnd = CellAddress{cols - 1, rows - 1};
}

namespace {

bool isUpperReference(QStringView ref) {
    for (const QChar c : ref) {
        if (c.isLower())
            return false;
    }
    return true;
}

} // namespace

QString NavigationCommands::cycledReference(const QString& formulaText) {
    // The tokenizer tells references from function names (LOG10), strings and
    // sheet names; only the cell part of a token is rewritten.
    const QList<Token> tokens = FormulaTokenizer(formulaText).tokenize();
    for (auto it = tokens.crbegin(); it != tokens.crend(); ++it) {
        const Token& token = *it;
        if (!token.isReference() || token.wholeColumn || token.wholeRow)
            continue;
        const QStringView span = QStringView(formulaText).mid(token.begin, token.end - token.begin);
        const qsizetype bang = span.lastIndexOf(u'!');
        const qsizetype refBegin = token.begin + bang + 1;
        const QStringView ref = QStringView(formulaText).mid(refBegin, token.end - refBegin);
        if (!isUpperReference(ref))
            continue;
        const auto parsed = FormulaTokenizer::parseCellRef(ref);
        if (!parsed)
            continue;
        // A1 -> $A$1 -> A$1 -> $A1 -> A1
        bool absCol = false, absRow = false;
        if (!parsed->absCol && !parsed->absRow)
            absCol = absRow = true;
        else if (parsed->absCol && parsed->absRow)
            absRow = true;
        else if (parsed->absRow)
            absCol = true;
        QString letters, digits;
        for (const QChar c : ref) {
            if (c.isLetter())
                letters += c;
            else if (c.isDigit())
                digits += c;
        }
        const QString cycled = (absCol ? QStringLiteral("$") : QString()) + letters +
                               (absRow ? QStringLiteral("$") : QString()) + digits;
        return formulaText.left(refBegin) + cycled + formulaText.mid(token.end);
    }
    return formulaText;
}

void NavigationCommands::cycleReferenceMode() {
    const auto action = m_context->state.action();
    EditingState& editing = m_context->state.editing;
    const QString cycled = cycledReference(editing.formulaBarText());
    if (cycled != editing.formulaBarText())
        editing.formulaBarText = cycled;
}
