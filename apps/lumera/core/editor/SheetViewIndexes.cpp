/*
 * Copies the view's row and column records into a value, moves that value along a structural edit,
 * and writes it back to the view or the sheet. Both forms of moving start from a full copy and
 * rebuild just the records the edit touches, so the original stays usable for undo. The sheet id
 * taken with the copy decides later whether it may go back to the view, and the filter flags
 * decide whether the filter's records move and are stored.
 */
#include "editor/SheetViewIndexes.h"

#include "editor/CellAccess.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/RowColumnShift.h"
#include "tools/RowMoves.h"

#include <algorithm>
#include <tuple>

SheetViewIndexes SheetViewIndexes::of(const EditorContext& context) {
    const ViewState& v = context.state.view;
    // The values fill the members in declaration order. The two filter flags are neighbouring
    // bools, so swapping them would still compile and move the wrong sheet's filter.
    return {v.columnWidths(),
            v.rowHeights(),
            v.hiddenColumns(),
            v.hiddenRows(),
            v.autoFilterValues(),
            v.autoFilterRange(),
            v.autoFilterEnabled() && !CellAccess(context).autoFilterOnActiveSheet(),
            CellAccess(context).autoFilterOnActiveSheet(),
            v.cellComments(),
            v.autoFilterShownRows(),
            CellAccess(context).hasActiveSheet() ? CellAccess(context).activeSheet().id : QUuid()};
}

void SheetViewIndexes::applyTo(EditorContext& context) const {
    const CellAccess access(context);
    if (!access.hasActiveSheet() || access.activeSheet().id != sheetId)
        return;
    ViewState& v = context.state.view;
    // Whether the filter is on, and over which sheet, is not among the records, so those two view
    // fields keep their values here.
    v.columnWidths = columnWidths;
    v.rowHeights = rowHeights;
    v.hiddenColumns = hiddenColumns;
    v.hiddenRows = hiddenRows;
    v.autoFilterValues = autoFilterValues;
    v.autoFilterRange = autoFilterRange;
    v.cellComments = cellComments;
    v.autoFilterShownRows = autoFilterShownRows;
}

void SheetViewIndexes::keepFilterIn(Sheet& sheet) const {
    if (!filterHere)
        return;
    // A recorded block wins; otherwise the range is worked out from the sheet as passed in, so the
    // edit must already be made. With neither, the choices are dropped too.
    const std::optional<RowFilter::Range> range = autoFilterRange ? autoFilterRange : RowFilter::range(sheet);
    sheet.autoFilter =
        range ? std::optional(AutoFilter{*range, autoFilterValues, autoFilterShownRows}) : std::nullopt;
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
        // The copy holds a block whenever this one does, so the dereference is valid; the
        // reference is not used after the block is reset.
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
    // Read from the untouched original and written to an emptied map: with a row inserted above
    // rows 4 and 5, moving in place could put row 4's comment over row 5's before that one had
    // moved. Comments whose row or column has no new index are dropped.
    for (auto it = cellComments.cbegin(); it != cellComments.cend(); ++it) {
        CellAddress a = it.key();
        if (const auto i = shift.index(rows ? a.row : a.col)) {
            (rows ? a.row : a.col) = *i;
            out.cellComments.insert(a, it.value());
        }
    }
    return out;
}

SheetViewIndexes SheetViewIndexes::moved(const RowMoves& moves) const {
    SheetViewIndexes out = *this;
    const RowMoves::Map map(moves);
    // Row sizes and hidden rows belong to the entire row, so they stay put when just some columns'
    // cells move.
    if (moves.wholeRows()) {
        out.rowHeights.clear();
        for (auto it = rowHeights.cbegin(); it != rowHeights.cend(); ++it)
            if (const auto row = map.rowOf(it.key()))
                out.rowHeights.insert(*row, it.value());
        out.hiddenRows.clear();
        for (const int r : hiddenRows)
            if (const auto row = map.rowOf(r))
                out.hiddenRows.insert(*row);
        if (!filterElsewhere) {
            out.autoFilterShownRows.clear();
            for (const int r : autoFilterShownRows)
                if (const auto row = map.rowOf(r))
                    out.autoFilterShownRows.insert(*row);
        }
    }
    if (autoFilterRange && !filterElsewhere && map.positional() &&
        moves.covers(autoFilterRange->left, autoFilterRange->right)) {
        RowFilter::Range& range = *out.autoFilterRange;
        const int blockEnd = moves.first + moves.oldCount - 1;
        // With the header in row 4, the last row 9, and rows 5 to 7 replaced by five, the last row
        // becomes 9 + 5 - 3 = 11. With an old count of 0, blockEnd is the row before the
        // insertion, so rows inserted right after the last row join the block. The sum is made in
        // 64 bits and capped at the grid's last row.
        if (range.headerRow < moves.first && range.lastRow >= blockEnd) {
            // The whole block under its header: every row the block gains or
            // loses (summary rows after its last line too) is the filter's.
            range.lastRow = int(std::clamp<qint64>(qint64(range.lastRow) + qint64(moves.layout.size()) - moves.oldCount,
                                                   range.headerRow, kMaxRows - 1));
        } else if (const auto span = map.span(RowMoves::Map::Phase::Both, range.headerRow, range.lastRow)) {
            // Otherwise the block's two ends are mapped through the moves, and the block is
            // dropped when they give no span.
            std::tie(range.headerRow, range.lastRow) = *span;
        } else {
            out.autoFilterRange = std::nullopt;
        }
    }
    out.cellComments.clear();
    for (auto it = cellComments.cbegin(); it != cellComments.cend(); ++it) {
        CellAddress a = it.key();
        // Comments in columns outside the move keep their row, even when cells beside them move.
        if (moves.covers(a.col, a.col)) {
            const auto row = map.rowOf(a.row);
            if (!row)
                continue;
            a.row = *row;
        }
        out.cellComments.insert(a, it.value());
    }
    return out;
}
