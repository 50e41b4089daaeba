#include "editor/EdgeJump.h"

#include "model/Sheet.h"
#include "platform/ParallelFor.h"

#include <algorithm>
#include <bit>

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

// A vertical jump asks each block of rows at once which of its cells in the
// column are filled (Sheet::filledRows), so a long filled or empty stretch
// costs one question per block. A block's column is worked out from its cells
// the first time it is asked after a write to it (or, in a sparse block, about
// another column), unless idle time did it before (prepareBlocks): past a
// short first stretch, the blocks ahead that are not known yet are worked out
// on every core at once.
constexpr int kFirstBlocks = 64;
constexpr int kAheadBlocks = 8192;

// Works out the blocks first..first + step * (count - 1) (within 0..lastBlock)
// that are not known yet, on every core when there are enough of them.
void prepareBlocks(const Sheet& sheet, int col, int first, int step, int count, int lastBlock) {
    const int lo = step > 0 ? first : std::max(0, first - count + 1);
    const int hi = step > 0 ? std::min(lastBlock, first + count - 1) : first;
    int unknown = 0;
    for (int b = lo; b <= hi; ++b)
        unknown += sheet.knowsFilledRows(b, col) ? 0 : 1;
    if (unknown < kFirstBlocks)
        return;
    ParallelFor::run(hi - lo + 1, 16, [&](qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k)
            if (!sheet.knowsFilledRows(lo + int(k), col))
                sheet.filledRows(lo + int(k), col);
    });
}

// The first row from `from` on, going in the direction of `step`, whose cell in
// column `col` is filled (`want`) or empty (!`want`); -1 when none up to the edge.
int findInColumn(const Sheet& sheet, int col, int from, int step, int rows, bool want) {
    if (from < 0 || from >= rows)
        return -1;
    constexpr int kRows = Sheet::kRowsPerBlock;
    const int lastBlock = (rows - 1) / kRows;
    const int first = from / kRows;
    int prepared = first + step * kFirstBlocks; // the next block not prepared for
    for (int b = first; b >= 0 && b <= lastBlock; b += step) {
        if (b == prepared) {
            prepareBlocks(sheet, col, b, step, kAheadBlocks, lastBlock);
            prepared += step * kAheadBlocks;
        }
        quint64 bits = sheet.filledRows(b, col);
        if (!want)
            bits = ~bits;
        if (b == first) {
            const int r = from - b * kRows;
            bits &= step > 0 ? ~quint64(0) << r : ~quint64(0) >> (kRows - 1 - r);
        }
        if (const int inGrid = rows - b * kRows; inGrid < kRows)
            bits &= (quint64(1) << inGrid) - 1;
        if (bits)
            return b * kRows + (step > 0 ? std::countr_zero(bits) : kRows - 1 - std::countl_zero(bits));
    }
    return -1;
}

// A vertical jump from `start`, as jumpAlong over the column's cells.
int jumpInColumn(const Sheet& sheet, int col, int start, int step, int rows) {
    if (rows <= 0)
        return 0;
    start = std::clamp(start, 0, rows - 1);
    const int edge = step > 0 ? rows - 1 : 0;
    const auto filled = [&](int r) { return r >= 0 && r < rows && !sheet.cellAt(r, col).isEmpty(); };
    if (filled(start) && filled(start + step)) {
        const int empty = findInColumn(sheet, col, start + step, step, rows, false);
        return empty < 0 ? edge : empty - step;
    }
    const int next = findInColumn(sheet, col, start + step, step, rows, true);
    return next < 0 ? edge : next;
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
        at.row = jumpInColumn(sheet, at.col, at.row, dy > 0 ? 1 : -1, rows);
    if (dx != 0)
        at.col = jumpAlong(at.col, dx > 0 ? 1 : -1, cols, [&](int c) { return isFilled(sheet, at.row, c); });
    at.col = std::clamp(at.col, 0, std::max(cols - 1, 0));
    at.row = std::clamp(at.row, 0, std::max(rows - 1, 0));
    return at;
}

int prepareBlocks(const Sheet& sheet, int col, int fromBlock, int blocks) {
    const int rows = std::min(sheet.rowCount(), sheet.storedRowEnd());
    if (rows <= 0)
        return -1;
    const int lastBlock = (rows - 1) / Sheet::kRowsPerBlock;
    int b = std::max(fromBlock, 0);
    for (int worked = 0; b <= lastBlock && worked < blocks; ++b) {
        if (sheet.knowsAllFilledRows(b))
            continue;
        if (!sheet.learnFilledRows(b) && col >= 0 && col < sheet.columnCount() && !sheet.knowsFilledRows(b, col))
            sheet.filledRows(b, col);
        ++worked;
    }
    return b > lastBlock ? -1 : b;
}

} // namespace EdgeJump
