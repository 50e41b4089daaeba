#pragma once

#include "model/LumeraDocument.h"

#include <QRect>
#include <optional>

// The selection as the grid draws it: an anchor and an optional opposite
// corner, and the active cell: the anchor, or a cell inside the range.
struct GridSelection {
    GridSelection() = default;
    GridSelection(std::optional<CellPosition> anchor, std::optional<CellPosition> end,
                  std::optional<CellPosition> current = std::nullopt)
        : anchor(anchor), end(end), current(current) {}

    std::optional<CellPosition> anchor;
    std::optional<CellPosition> end;
    std::optional<CellPosition> current; // none: the anchor

    // The columns and rows spanned, as (left, top) .. (right, bottom); none
    // unless both corners are set (also when they are the same cell).
    std::optional<QRect> range() const {
        if (!anchor || !end)
            return std::nullopt;
        return QRect(QPoint(std::min(anchor->col, end->col), std::min(anchor->row, end->row)),
                     QPoint(std::max(anchor->col, end->col), std::max(anchor->row, end->row)));
    }
    // A range of more than the anchor alone is selected.
    bool isRange() const { return end && end != anchor; }
    // Inside the range; without one, the anchor alone.
    bool contains(int col, int row) const {
        if (const std::optional<QRect> r = range())
            return r->contains(col, row);
        return anchor && anchor->col == col && anchor->row == row;
    }
    std::optional<CellPosition> active() const { return current ? current : anchor; }
    bool isActive(int col, int row) const {
        const std::optional<CellPosition> cell = active();
        return cell && cell->col == col && cell->row == row;
    }
};
