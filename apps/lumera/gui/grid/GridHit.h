#pragma once

#include "model/LumeraDocument.h"

#include <optional>

// What lies under a viewport point of the grid, as drawn: the header strips
// pinned at the top and left, frozen panes unscrolled, hidden and collapsed
// rows and columns never hit. Every mouse handler and the context menu read it.
struct GridHit {
    enum class Area { None, Corner, ColumnHeader, RowHeader, Cell };
    Area area = Area::None;
    // The column (column header or cell) and row (row header or cell) under the
    // point, or -1.
    int col = -1;
    int row = -1;
    // In the column-header band: the column whose right edge lies within the
    // border tolerance; in the row-header band the row whose bottom edge does.
    int borderColumn = -1;
    int borderRow = -1;
    bool fillHandle = false;

    std::optional<CellPosition> cell() const {
        if (area != Area::Cell)
            return std::nullopt;
        return CellPosition{col, row};
    }

    static constexpr double borderTolerance = 5;
};
