#pragma once

#include "editor/CellAddress.h"
#include "model/RowFilter.h"

#include <QRect>
#include <optional>

class Sheet;
struct SelectionRange;

// The cells a data command works on: sort (quick and dialog), the auto
// filter, remove duplicates, subtotals and the pivot's proposed source all
// ask here, so they agree on the rows a user means. It is the selection when
// that is more than one cell, otherwise the block of data around the current
// cell, grown to the first empty row and column on every side; rows and
// columns outside it are never part of the command.
struct DataBlock {
    // Rows headerRow..lastRow (the first row is where a header would stand),
    // columns left..right.
    RowFilter::Range range;
    // The user selected these cells; otherwise they were found around the cell.
    bool selected = false;

    // None without a current cell, or on an empty cell with nothing beside it.
    static std::optional<DataBlock> of(const Sheet& sheet, const std::optional<SelectionRange>& selection,
                                       const std::optional<CellAddress>& current);

    // Whether the block's first row is a header: it holds text and no number,
    // over a row that holds a number in any of the block's columns (both rows
    // read as they show, so a formula counts by its result).
    bool hasHeader(const Sheet& sheet) const;

    // Columns as x, rows as y.
    QRect rect() const;
};
