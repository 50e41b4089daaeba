#include "editor/SheetViewIndexes.h"

#include "editor/CellAccess.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/RowColumnShift.h"

#include <tuple>

SheetViewIndexes SheetViewIndexes::of(const EditorContext& context) {
    const ViewState& v = context.state.view;
    return {v.columnWidths(),
            v.rowHeights(),
            v.hiddenColumns(),
            v.hiddenRows(),
            v.autoFilterValues(),
            v.autoFilterRange(),
            v.autoFilterEnabled() && !CellAccess(context).autoFilterOnActiveSheet(),
            v.cellComments(),
            v.autoFilterShownRows()};
}

void SheetViewIndexes::applyTo(EditorContext& context) const {
    ViewState& v = context.state.view;
    v.columnWidths = columnWidths;
    v.rowHeights = rowHeights;
    v.hiddenColumns = hiddenColumns;
    v.hiddenRows = hiddenRows;
    v.autoFilterValues = autoFilterValues;
    v.autoFilterRange = autoFilterRange;
    v.cellComments = cellComments;
    v.autoFilterShownRows = autoFilterShownRows;
}

SheetViewIndexes SheetViewIndexes::moved(const RowColumnShift& shift) const {
    SheetViewIndexes out = *this;
    const bool rows = shift.axis == RowColumnShift::Axis::Rows;
    if (rows) {
        out.rowHeights = shift.movedKeys(rowHeights);
        out.hiddenRows = shift.movedIndexes(hiddenRows);
        if (!filterElsewhere)
            out.autoFilterShownRows = shift.movedIndexes(autoFilterShownRows);
    } else {
        out.columnWidths = shift.movedKeys(columnWidths);
        out.hiddenColumns = shift.movedIndexes(hiddenColumns);
        if (!filterElsewhere)
            out.autoFilterValues = shift.movedKeys(autoFilterValues);
    }
    // The filter's block follows its cells, so rows that come into it or
    // leave it (a Total below the data) are not hidden or shown by mistake.
    if (autoFilterRange && !filterElsewhere) {
        RowFilter::Range& range = *out.autoFilterRange;
        const auto span =
            rows ? shift.span(range.headerRow, range.lastRow) : shift.span(range.left, range.right);
        if (!span)
            out.autoFilterRange = std::nullopt;
        else if (rows)
            std::tie(range.headerRow, range.lastRow) = *span;
        else
            std::tie(range.left, range.right) = *span;
    }
    out.cellComments.clear();
    for (auto it = cellComments.cbegin(); it != cellComments.cend(); ++it) {
        CellAddress a = it.key();
        if (const auto i = shift.index(rows ? a.row : a.col)) {
            (rows ? a.row : a.col) = *i;
            out.cellComments.insert(a, it.value());
        }
    }
    return out;
}

SheetViewIndexes SheetViewIndexes::reordered(int first, const std::vector<int>& order) const {
    SheetViewIndexes out = *this;
    const int end = first + int(order.size());
    // Where each row of the block went.
    std::vector<int> placeOf(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        placeOf[size_t(order[i])] = first + int(i);
    out.cellComments.clear();
    for (auto it = cellComments.cbegin(); it != cellComments.cend(); ++it) {
        CellAddress a = it.key();
        if (a.row >= first && a.row < end)
            a.row = placeOf[size_t(a.row - first)];
        out.cellComments.insert(a, it.value());
    }
    return out;
}
