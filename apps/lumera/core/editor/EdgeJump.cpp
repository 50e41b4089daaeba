#include "editor/EdgeJump.h"

#include "model/Sheet.h"

#include <algorithm>

namespace {

// Along one axis of `count` cells from `start`, step s; `filled(i)` tests index i.
template <typename Filled> int jumpAlong(int start, int step, int count, Filled filled) {
    if (count <= 0)
        return 0;
    start = std::clamp(start, 0, count - 1);
    int i = start;
    const auto inside = [&](int k) { return k >= 0 && k < count; };
    // Within a block: to its last filled cell. At a block's end or on an
    // empty cell: on to the next filled cell, else the sheet's edge.
    if (filled(i) && inside(i + step) && filled(i + step)) {
        while (inside(i + step) && filled(i + step))
            i += step;
        return i;
    }
    for (i += step; inside(i); i += step)
        if (filled(i))
            return i;
    return step > 0 ? count - 1 : 0;
}

} // namespace

namespace EdgeJump {

bool isFilled(const Sheet& sheet, int row, int col) {
    return !sheet.cellAt(row, col).isEmpty();
}

CellAddress target(const Sheet& sheet, const CellAddress& from, int dx, int dy) {
    const int rows = sheet.rowCount();
    const int cols = sheet.columnCount();
    CellAddress at = from;
    if (dy != 0)
        at.row = jumpAlong(at.row, dy > 0 ? 1 : -1, rows, [&](int r) { return isFilled(sheet, r, at.col); });
    if (dx != 0)
        at.col = jumpAlong(at.col, dx > 0 ? 1 : -1, cols, [&](int c) { return isFilled(sheet, at.row, c); });
    at.col = std::clamp(at.col, 0, std::max(cols - 1, 0));
    at.row = std::clamp(at.row, 0, std::max(rows - 1, 0));
    return at;
}

} // namespace EdgeJump
