/*
 * Computes the status bar figures in a single pass over the selected cells. The range comes from
 * the selection or else the one selected cell, is clamped to what the sheet stores, and is walked
 * in runs of cells. Rows hidden by the filter are dropped, then cells that show nothing, and
 * heldNumber decides which of the rest feed the sum, minimum, maximum and count.
 */
#include "editor/SelectionStats.h"

#include "editor/CellAccess.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/EditorSheetRead.h"
#include "formula/functions/CompensatedSum.h"

#include <QString>
#include <cmath>
#include <span>

namespace {

// The number a cell holds (its value, or a formula's result), as SUM and
// COUNT read it: a text is no number, whatever it shows ("12,50", "5%").
std::optional<double> heldNumber(const CellValue& value) {
    if (value.kind() != CellKind::Number || !std::isfinite(value.numberValue()))
        return std::nullopt;
    // Negative zero equals 0, so it comes back as plain 0.0 and its sign cannot reach the figures.
    return value.numberValue() == 0 ? 0.0 : value.numberValue();
}

} // namespace

SelectionStats SelectionStats::compute(const EditorContext& context) {
    SelectionStats stats;
    const CellAccess access(context);
    if (!access.hasActiveSheet())
        return stats;
    SelectionRange range;
    if (const auto r = access.selectionRange()) {
        range = *r;
    } else if (const OptionalAddress cell = context.state.selection.selectedCell()) {
        range = {cell->col, cell->col, cell->row, cell->row};
    } else {
        return stats;
    }
    // Cells past the stored ones are empty defaults: skip them unread.
    const Sheet& sheet = access.activeSheet();
    const int lastRow = qMin(range.maxRow, EditorSheetRead::storedRows(sheet) - 1);
    // Selecting columns 0 to 99 of a sheet with 10 columns gives lastCol 9.
    const int lastCol = qMin(range.maxCol, EditorSheetRead::columnCount(sheet) - 1);
    // Rows the auto filter hides are not counted.
    const std::optional<RowFilter::Active> filter = access.activeRowFilter();
    CompensatedSum sum;
    double low = 0, high = 0;
    sheet.forEachStoredRunIn(range.minRow, range.minCol, lastRow, lastCol,
                             [&](int row, int, std::span<const Cell> cells) {
                                 if (filter && filter->hides(row))
                                     return;
                                 for (const Cell& cell : cells) {
                                     const CellValue shown = cell.shownValue();
                                     if (shown.kind() == CellKind::Empty)
                                         continue;
                                     // Counted before the number test: cells 4, "abc", empty and 6
                                     // give countA 3, count 2, sum 10 and average 5.
                                     ++stats.countA;
                                     const auto value = heldNumber(shown);
                                     if (!value)
                                         continue;
                                     // The first number seeds both bounds; starting from 0, the
                                     // numbers 5 and 8 would report a minimum of 0.
                                     if (stats.count == 0)
                                         low = high = *value;
                                     sum.add(*value);
                                     low = qMin(low, *value);
                                     high = qMax(high, *value);
                                     ++stats.count;
                                 }
                             });
    // Also keeps the average from dividing by zero.
    if (stats.count > 0) {
        const double total = sum.result();
        stats.sum = total;
        stats.average = total / stats.count;
        stats.min = low;
        stats.max = high;
    }
    return stats;
}
