/*
 * Answers questions about the active sheet by combining the document, the selection and the view
 * state, and keeps no copy of them. Most answers rest on hasActiveSheet, which checks the selected
 * index against the document's sheets. On top of that sit the cell lookups, the pass over the
 * selection, the mapping from a pixel to a cell, and the auto filter queries, which build on one
 * another from the sheet test to the range to the full record.
 */
#include "editor/CellAccess.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "model/RowFilter.h"

namespace {

// Walks sizes from 0 and returns the index whose far edge first lies beyond
// `offset`, or the last index.
template <typename SizeOf> int indexAt(double offset, int count, SizeOf sizeOf) {
    if (count <= 0)
        return 0;
    double edge = 0;
    for (int i = 0;; ++i) {
        edge += sizeOf(i);
        if (edge > offset || i == count - 1)
            return i;
    }
}

} // namespace

bool CellAccess::hasActiveSheet() const {
    const int index = activeSheetIndex();
    return index >= 0 && index < m_context.binding.document().sheets.size();
}

int CellAccess::activeSheetIndex() const {
    return m_context.state.selection.activeSheetIndex();
}

// The fallback takes the first sheet, so the document must hold at least one.
const Sheet& CellAccess::activeSheet() const {
    const LumeraDocument& doc = m_context.binding.document();
    return hasActiveSheet() ? doc.sheets[activeSheetIndex()] : doc.sheets.front();
}

QString CellAccess::editTextAt(const CellAddress& address) const {
    const Cell cell = cellAt(address);
    return cell.hasFormula() ? u'=' + cell.formula() : cell.value();
}

bool CellAccess::cellExists(int row, int col) const {
    if (!hasActiveSheet() || row < 0 || col < 0)
        return false;
    const Sheet& sheet = activeSheet();
    return row < sheet.rowCount() && col < sheet.columnCount();
}

// Tests the index itself, because activeSheet would otherwise answer with a cell of the first
// sheet.
Cell CellAccess::cellAt(const CellAddress& address) const {
    if (!hasActiveSheet())
        return Sheet::defaultCell();
    return activeSheet().shownCellAt(address.row, address.col);
}

bool CellAccess::forEachSelectedCell(const std::function<void(int, int)>& body) const {
    if (!hasActiveSheet())
        return false;
    if (const std::optional<SelectionRange> range = selectionRange()) {
        // The document is read afresh for each cell: the body may change it.
        const LumeraDocument& doc = m_context.binding.document();
        // The index and the range are taken once, so a body that moves the selection does not
        // redirect the pass.
        const int index = activeSheetIndex();
        for (int r = range->minRow; r <= range->maxRow; ++r) {
            for (int c = range->minCol; c <= range->maxCol; ++c) {
                // Sheets may have been removed by the body; the pass had already begun, so it
                // still counts as a change.
                if (index >= doc.sheets.size())
                    return true;
                // Sizes are checked before each visit, as the body may shrink the grid and the
                // selection may reach past it.
                if (r >= doc.sheets[index].rowCount() || c >= doc.sheets[index].columnCount())
                    break; // the rest of the row lies past the grid
                body(r, c);
            }
        }
        return true;
    }
    if (const OptionalAddress cell = m_context.state.selection.selectedCell()) {
        if (!cellExists(cell->row, cell->col))
            return false;
        body(cell->row, cell->col);
    }
    // Also reached with no active cell at all: nothing is visited, yet the result is true.
    return true;
}

int CellAccess::visibleCols() const {
    return hasActiveSheet() ? activeSheet().columnCount() : 26;
}

int CellAccess::visibleRows() const {
    return hasActiveSheet() ? activeSheet().rowCount() : 0;
}

// The anchor may lie on either side of the end: anchor column 3, row 5 and end column 1, row 2
// give columns 1 to 3 and rows 2 to 5. Both must be set, otherwise there is no range.
std::optional<SelectionRange> CellAccess::selectionRange() const {
    const OptionalAddress a = m_context.state.selection.anchor();
    const OptionalAddress b = m_context.state.selection.selectionEnd();
    if (!a || !b)
        return std::nullopt;
    return SelectionRange{qMin(a->col, b->col), qMax(a->col, b->col), qMin(a->row, b->row),
                          qMax(a->row, b->row)};
}

std::optional<DataBlock> CellAccess::dataBlock() const {
    if (!hasActiveSheet())
        return std::nullopt;
    return DataBlock::of(activeSheet(), selectionRange(), m_context.state.selection.selectedCell());
}

CellFormatSnapshot CellAccess::currentCellFormatSnapshot() const {
    const OptionalAddress cell = m_context.state.selection.selectedCell();
    if (!cell)
        return {};
    const CellFormat& f = cellAt(*cell).format();
    // The values are matched to the snapshot's fields by position, so their order matters. The
    // last one comes from the view's comments, not from the cell's format.
    return {f.isBold,
            f.isItalic,
            f.isUnderline,
            f.isStrikethrough,
            f.alignment,
            f.fontSize,
            m_context.state.view.cellComments().contains(*cell)};
}

CellAddress CellAccess::cellAddressAtPixel(double x, double y) const {
    const ViewState& view = m_context.state.view;
    const double zoom = view.zoomLevel();
    const bool headers = view.showRowColHeaders();
    // Over the header band the result is negative, which indexAt turns into the first column or
    // row.
    const double gx = x - (headers ? EditorState::baseRowHeaderWidth * zoom : 0);
    const double gy = y - (headers ? EditorState::baseCellHeight * zoom : 0);

    const QSet<int>& hiddenColumns = view.hiddenColumns();
    const QMap<int, double>& widths = view.columnWidths();
    // A column's own width wins, then the sheet's width, then the view's default. Sizes are stored
    // unzoomed, so each is multiplied by the zoom to match the point.
    const double defaultWidth = view.sheetColumnWidth().value_or(view.defaultColumnWidth());
    const int col = indexAt(gx, visibleCols(), [&](int c) {
        return hiddenColumns.contains(c) ? 0.0 : widths.value(c, defaultWidth) * zoom;
    });

    // Held in a local so that the rows stay alive while the lambda below reads them.
    const std::shared_ptr<const ShownRows> shown = shownRows();
    const QMap<int, double>& heights = view.rowHeights();
    const int row = indexAt(gy, shown->rows(), [&](int r) {
        if (shown->hidden(r))
            return 0.0;
        return heights.value(r, view.sheetRowHeight().value_or(EditorState::baseCellHeight)) * zoom;
    });
    return {col, row};
}

std::shared_ptr<const ShownRows> CellAccess::shownRows() const {
    return m_context.shownRows.of(m_context);
}

// The filter belongs to one sheet, matched by id, so it stays with that sheet when the order
// changes. Testing hasActiveSheet first keeps the fallback sheet from matching.
bool CellAccess::autoFilterOnActiveSheet() const {
    const ViewState& view = m_context.state.view;
    return hasActiveSheet() && view.autoFilterEnabled() && view.autoFilterSheetId() == activeSheet().id;
}

// Needs at least one choice in the filter; autoFilterRecord also answers for a filter that is on
// without choices.
std::optional<RowFilter::Active> CellAccess::activeRowFilter() const {
    if (!autoFilterOnActiveSheet() || m_context.state.view.autoFilterValues().isEmpty())
        return std::nullopt;
    const std::optional<RowFilter::Range> range = autoFilterRange();
    if (!range)
        return std::nullopt;
    return RowFilter::Active{&activeSheet(), *range, m_context.state.view.autoFilterValues(),
                             m_context.state.view.autoFilterShownRows()};
}

std::optional<AutoFilter> CellAccess::autoFilterRecord() const {
    const std::optional<RowFilter::Range> range = autoFilterOnActiveSheet() ? autoFilterRange() : std::nullopt;
    if (!range)
        return std::nullopt;
    const ViewState& view = m_context.state.view;
    return AutoFilter{*range, view.autoFilterValues(), view.autoFilterShownRows()};
}

std::optional<RowFilter::Range> CellAccess::autoFilterRange() const {
    if (!hasActiveSheet())
        return std::nullopt;
    // A stored range counts only on the sheet the filter was turned on over; elsewhere the block
    // is worked out from the active sheet.
    if (const std::optional<RowFilter::Range>& stored = m_context.state.view.autoFilterRange();
        stored && autoFilterOnActiveSheet())
        return stored;
    return RowFilter::range(activeSheet());
}

std::optional<ChartRange> CellAccess::chartSelectionRange() const {
    const std::optional<SelectionRange> r = selectionRange();
    // Strict comparisons ask for two rows and two columns: a single column of five cells gives no
    // range.
    if (!r || r->minCol >= r->maxCol || r->minRow >= r->maxRow)
        return std::nullopt;
    // The field order differs from SelectionRange: here column and row alternate, start before
    // end.
    return ChartRange{r->minCol, r->minRow, r->maxCol, r->maxRow};
}
