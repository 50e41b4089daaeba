#pragma once

#include "model/Sheet.h"

#include <optional>
#include <utility>

// Whole rows or columns inserted into or deleted from one sheet, as positions
// see it: a row (column) past the edit moves with its cells, one among deleted
// cells is gone, and a span grows when rows are inserted inside it and shrinks
// at its edges when some of its rows are deleted. The engine moves its indexes
// by it; the editor moves the sheet's cells and records (RowColumnShift).
struct GridShift {
    enum class Axis { Rows, Columns };

    Axis axis = Axis::Rows;
    int at = 0;    // the first row or column inserted or deleted
    int count = 1; // how many
    bool insert = true;

    // The new index of a row (or column) on the edited axis; none when it was
    // deleted or pushed past the grid limit.
    std::optional<int> index(int i) const {
        if (i < at)
            return i;
        if (insert) {
            const qint64 moved = qint64(i) + count;
            return moved < limit() ? std::optional<int>(int(moved)) : std::nullopt;
        }
        if (i < at + count)
            return std::nullopt;
        return i - count;
    }
    // The new span first..last on the axis; none when all of it was deleted.
    std::optional<std::pair<int, int>> span(int first, int last) const;
    // Whether the edit happens inside first..last: rows inserted between two
    // of its rows, or some of its rows deleted. Such a span reads other cells
    // after the edit than before, even when its ends stay.
    bool cuts(int first, int last) const;
    // The edit that takes this one back.
    GridShift inverse() const { return GridShift{axis, at, count, !insert}; }

protected:
    int limit() const { return axis == Axis::Rows ? kMaxRows : kMaxColumns; }
};
