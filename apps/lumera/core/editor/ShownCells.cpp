#include "editor/ShownCells.h"

#include "editor/CellAccess.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "model/CollapsedRows.h"

#include <algorithm>

ShownCells::ShownCells(const EditorContext& context) {
    const CellAccess access(context);
    const ViewState& view = context.state.view;
    m_rows = access.visibleRows();
    m_columns = access.visibleCols();
    if (!access.hasActiveSheet())
        return;
    m_hiddenRows = view.hiddenRows();
    if (!access.activeSheet().outlineGroups.isEmpty())
        m_collapsed = collapsedRows(access.activeSheet(), m_rows);
    m_filter = access.activeRowFilter();
    m_heights = view.rowHeights();
    m_rowsOfNoHeight = view.sheetRowHeight() && *view.sheetRowHeight() <= 0;
    if (m_rowsOfNoHeight && !m_heights.isEmpty())
        m_pastListed = m_heights.lastKey() + 1;
    m_hiddenColumns = view.hiddenColumns();
    m_widths = view.columnWidths();
    m_columnsOfNoWidth = view.sheetColumnWidth() && *view.sheetColumnWidth() <= 0;
    const auto none = [](const QMap<int, double>& sizes) {
        for (const double size : sizes)
            if (size <= 0)
                return false;
        return true;
    };
    m_allShown = m_hiddenRows.isEmpty() && m_collapsed.isEmpty() && !m_filter && !m_rowsOfNoHeight &&
                 none(m_heights) && m_hiddenColumns.isEmpty() && !m_columnsOfNoWidth && none(m_widths);
}

bool ShownCells::row(int r) const {
    if (r < 0 || r >= m_rows)
        return false;
    if (m_allShown)
        return true;
    if (m_rowsOfNoHeight && r >= m_pastListed)
        return false;
    const auto height = m_heights.constFind(r);
    if (height != m_heights.cend() ? *height <= 0 : m_rowsOfNoHeight)
        return false;
    return !m_hiddenRows.contains(r) && !m_collapsed.contains(r) && !(m_filter && m_filter->hides(r));
}

bool ShownCells::column(int c) const {
    if (c < 0 || c >= m_columns)
        return false;
    if (m_allShown)
        return true;
    const auto width = m_widths.constFind(c);
    if (width != m_widths.cend() ? *width <= 0 : m_columnsOfNoWidth)
        return false;
    return !m_hiddenColumns.contains(c);
}

std::optional<int> ShownCells::rowFrom(int from, int step) const {
    // Past the listed rows of a sheet whose rows have no height by default
    // nothing shows: a walk down stops there.
    const int end = m_rowsOfNoHeight ? std::min(m_rows, m_pastListed) : m_rows;
    if (step > 0 && from < 0)
        from = 0;
    if (step < 0 && from >= end)
        from = end - 1;
    for (int r = from; r >= 0 && r < end; r += step > 0 ? 1 : -1)
        if (row(r))
            return r;
    return std::nullopt;
}

std::optional<int> ShownCells::columnFrom(int from, int step) const {
    for (int c = from; c >= 0 && c < m_columns; c += step > 0 ? 1 : -1)
        if (column(c))
            return c;
    return std::nullopt;
}
