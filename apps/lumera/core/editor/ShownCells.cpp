/*
 * Works out which rows and columns can be seen, and moves steps past the rest. Rows come from a
 * shared, immutable result that the cache rebuilds when its key changes; columns are read from the
 * view, or from the stored sheet when another sheet is asked for. A flag records that no column is
 * hidden, which lets the tests and steps return early.
 */
#include "editor/ShownCells.h"

#include "editor/CellAccess.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"

#include <algorithm>

std::shared_ptr<const ShownRows> ShownCells::Cache::of(const EditorContext& context) {
    const CellAccess access(context);
    const ViewState& view = context.state.view;
    Key key;
    key.rows = access.visibleRows();
    if (access.hasActiveSheet()) {
        key.sheet = access.activeSheetIndex();
        key.groups = access.activeSheet().outlineGroups;
        key.hidden = view.hiddenRows();
        key.heights = view.rowHeights();
        key.sheetRowHeight = view.sheetRowHeight();
        key.filterOn = view.autoFilterEnabled();
        key.filterSheet = view.autoFilterSheetId();
        key.choices = view.autoFilterValues();
        key.filterRange = view.autoFilterRange();
        key.kept = view.autoFilterShownRows();
        // Cell contents matter only while a filter has choices to test them against. Otherwise the
        // revision stays 0, and typing in a cell does not discard the rows.
        if (key.filterOn && !key.choices.isEmpty())
            key.revision = context.binding.revision();
    }
    // The pointer test covers the first call, when a default key could match before any rows
    // exist. Callers holding an older result keep it, as a rebuild makes a new object.
    if (m_rows && key == m_key)
        return m_rows;
    m_key = key;
    m_rows = access.hasActiveSheet()
                 ? std::make_shared<const ShownRows>(access.activeSheet(), key.rows, key.hidden,
                                                     access.activeRowFilter(),
                                                     ShownRows::Heights{key.heights, key.sheetRowHeight})
                 : std::make_shared<const ShownRows>();
    return m_rows;
}

ShownCells::ShownCells(const EditorContext& context) {
    const CellAccess access(context);
    m_rows = access.shownRows();
    const ViewState& view = context.state.view;
    m_columns = access.visibleCols();
    // Without a sheet the flag for all columns keeps its initial true, so the column test checks
    // the range alone.
    if (!access.hasActiveSheet())
        return;
    m_hiddenColumns = view.hiddenColumns();
    m_widths = view.columnWidths();
    m_columnsOfNoWidth = view.sheetColumnWidth() && *view.sheetColumnWidth() <= 0;
    m_allColumns = m_hiddenColumns.isEmpty() && !m_columnsOfNoWidth &&
                   std::all_of(m_widths.cbegin(), m_widths.cend(), [](double w) { return w > 0; });
}

ShownCells::ShownCells(const EditorContext& context, int index) : ShownCells(context) {
    const CellAccess access(context);
    const QList<Sheet>& sheets = context.binding.document().sheets;
    // The delegated constructor has already filled in the active sheet, which also remains the
    // result for an index out of range.
    if (index < 0 || index >= sheets.size() || (access.hasActiveSheet() && index == access.activeSheetIndex()))
        return;
    const Sheet& sheet = sheets[index];
    m_rows = std::make_shared<const ShownRows>(ShownRows::ofSheet(sheet, sheet.rowCount()));
    m_columns = sheet.columnCount();
    m_hiddenColumns = sheet.hiddenColumns.toSet();
    m_widths.clear();
    // These widths are in characters, not pixels as in the view; that makes no difference, since
    // they are only compared with 0.
    for (const auto& run : sheet.columnWidths)
        for (int c = run.first; c <= run.last; ++c)
            m_widths.insert(c, run.value);
    m_columnsOfNoWidth = sheet.defaultColumnWidth && *sheet.defaultColumnWidth <= 0;
    m_allColumns = m_hiddenColumns.isEmpty() && !m_columnsOfNoWidth &&
                   std::all_of(m_widths.cbegin(), m_widths.cend(), [](double w) { return w > 0; });
}

bool ShownCells::column(int c) const {
    if (c < 0 || c >= m_columns)
        return false;
    if (m_allColumns)
        return true;
    const auto width = m_widths.constFind(c);
    // A column's own width overrides the default: with a default of 0, a column set to 5 is shown,
    // and one set to 0 is hidden under any default.
    if (width != m_widths.cend() ? *width <= 0 : m_columnsOfNoWidth)
        return false;
    return !m_hiddenColumns.contains(c);
}

std::optional<int> ShownCells::columnFrom(int from, int step) const {
    // Only the sign of the step counts, so a step of 5 still tries each column in turn. A start
    // outside the grid finds none.
    for (int c = from; c >= 0 && c < m_columns; c += step > 0 ? 1 : -1)
        if (column(c))
            return c;
    return std::nullopt;
}

CellAddress ShownCells::pastHidden(const CellAddress& from, CellAddress to, int dx, int dy) const {
    if (allShown())
        return to;
    // Each axis is settled by itself: with columns 3 and 4 hidden, a step right from 2 to 3 lands
    // on 5, or stays on 2 if no later column is shown.
    if (dy != 0 && to.row != from.row)
        to.row = rowFrom(to.row, dy).value_or(from.row);
    if (dx != 0 && to.col != from.col)
        to.col = columnFrom(to.col, dx).value_or(from.col);
    return to;
}
