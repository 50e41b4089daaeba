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
// columns outside it are never part of the command. Whole columns (a header
// clicked) are their cells in the block of data they hold, never the rows
// laid out below it; whole rows are taken as they are.
struct DataBlock {
    using Range = RowFilter::Range;

    // Rows headerRow..lastRow (the first row is where a header would stand),
    // columns left..right.
    Range range;
    // The block of data the cells lie in: `range` grown to the first empty
    // row and column on every side (`range` itself for whole rows). Its
    // columns decide the header, and a selection narrower than it has data
    // beside it.
    Range block;
    // The user selected these cells; otherwise they were found around the cell.
    bool selected = false;

    // None without a current cell, on an empty cell with nothing beside it,
    // or for whole columns that hold nothing.
    static std::optional<DataBlock> of(const Sheet& sheet, const std::optional<SelectionRange>& selection,
                                       const std::optional<CellAddress>& current);

    // The block of cells around (row, col): the rectangle grown from the cell
    // while a cell just outside it (corners included) holds something, less
    // a title row merged across it above (or below) the data. None
    // when the cell and its neighbours are empty.
    static std::optional<Range> around(const Sheet& sheet, int row, int col);
    // The same grown from a rectangle of cells; it holds at least `start`,
    // but for a title row merged across it.
    static Range around(const Sheet& sheet, const Range& start);

    // The block a selection belongs to when the block holds data beside the
    // selected columns: what a command that would otherwise move part of a
    // record offers to extend to. None for cells found around a cell, whole
    // rows, and a selection as wide as its block.
    std::optional<DataBlock> extension() const;

    // Whether the first row is a header: it holds text and no number in the
    // block's columns, over a row that holds a number in any of them (both
    // rows read as they show, so a formula counts by its result).
    bool hasHeader(const Sheet& sheet) const;

    // Columns as x, rows as y.
    QRect rect() const;
};
