#include "editor/EdgeJump.h"

#include "model/Sheet.h"
#include "platform/ParallelFor.h"

#include <algorithm>
#include <span>
#include <vector>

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

// A vertical jump reads the column's stored rows a piece at a time: a short
// first piece for the short jumps most are, then pieces of kPiece rows on
// every core at once. The cells of a long column lie apart in memory and the
// time goes in waiting for them, so each piece lists its stored cells first
// and reads them after, each asked for well before it is read.
constexpr int kFirstPiece = 4096;
constexpr int kPiece = 16384;

// The first row of rows lo..hi (inclusive) met going in the direction of
// `step` whose cell in column `col` is filled (`want`) or empty (!`want`);
// -1 when none.
int firstInPiece(const Sheet& sheet, int col, int lo, int hi, int step, bool want) {
    struct Stored {
        int row;
        const Cell* cell;
    };
    std::vector<Stored> stored;
    stored.reserve(size_t(hi - lo + 1));
    sheet.forEachStoredRunIn(lo, col, hi, col, [&](int row, int, std::span<const Cell> cells) {
        stored.push_back({row, cells.data()});
    });
    std::vector<char> filled(size_t(hi - lo + 1), 0);
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (i + kAhead < stored.size())
            __builtin_prefetch(stored[i + kAhead].cell);
        filled[size_t(stored[i].row - lo)] = !stored[i].cell->isEmpty();
    }
    if (step > 0) {
        for (int r = lo; r <= hi; ++r)
            if (bool(filled[size_t(r - lo)]) == want)
                return r;
    } else {
        for (int r = hi; r >= lo; --r)
            if (bool(filled[size_t(r - lo)]) == want)
                return r;
    }
    return -1;
}

// The first row from `from` on, going in the direction of `step`, whose cell in
// column `col` is filled (`want`) or empty (!`want`); -1 when none up to the edge.
int findInColumn(const Sheet& sheet, int col, int from, int step, int rows, bool want) {
    const auto piece = [&](int start, int length, int& lo, int& hi) {
        lo = step > 0 ? start : std::max(0, start - length + 1);
        hi = step > 0 ? std::min(rows - 1, start + length - 1) : start;
    };
    if (from < 0 || from >= rows)
        return -1;
    int lo = 0, hi = 0;
    piece(from, kFirstPiece, lo, hi);
    if (const int row = firstInPiece(sheet, col, lo, hi, step, want); row >= 0)
        return row;
    int at = step > 0 ? hi + 1 : lo - 1;
    const int pieces = 4 * ParallelFor::threadCount();
    std::vector<int> found(static_cast<size_t>(pieces));
    while (at >= 0 && at < rows) {
        std::fill(found.begin(), found.end(), -1);
        ParallelFor::run(pieces, 1, [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                const qint64 start = qint64(at) + qint64(step) * k * kPiece;
                if (start < 0 || start >= rows)
                    continue;
                int l = 0, h = 0;
                piece(int(start), kPiece, l, h);
                found[size_t(k)] = firstInPiece(sheet, col, l, h, step, want);
            }
        });
        for (const int row : found)
            if (row >= 0)
                return row;
        at += step * pieces * kPiece;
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

} // namespace EdgeJump
