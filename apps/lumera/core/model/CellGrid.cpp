/*
 * Stores the cells of a sheet sparsely, in pages of blocks that copies of the grid share until one
 * of them writes. A block keeps its cells in one vector ordered by row and column, and its sorted
 * runs say which columns of which row each stretch covers. Whatever inserts or removes cells must
 * shift the offsets of the runs behind them. Most writes pass through writableBlock(), which
 * detaches the storage, page and block and drops the cached knowledge of filled rows for the
 * columns named. Reads go through find() or a RowView, and filledRows() answers for a whole column
 * with one bit per row, cached through atomics because const readers fill the cache too.
 */
#include "model/CellGrid.h"

#include <QVarLengthArray>

#include <iterator>

namespace {

// Orders positions by row, then column: row 2, column 5 gives 2 * 16384 + 5 = 32773. A column must
// stay below 16384, or it would spill into the row's bits.
quint32 keyOf(int row, int col) {
    return quint32(row) << 14 | quint32(col);
}

CellGrid::Run makeRun(size_t offset, int count, int first, int row) {
    CellGrid::Run run{};
    run.offset = offset;
    run.count = quint64(count);
    run.first = quint64(first);
    run.row = quint64(row);
    return run;
}

} // namespace

// --- Block -------------------------------------------------------------------

CellGrid::Block::FilledTable::FilledTable(int firstCol, int endCol)
    : first(firstCol), end(endCol), rows(new std::atomic<quint64>[size_t(endCol - firstCol)]),
      known(new std::atomic<quint64>[size_t(endCol - firstCol + 63) / 64]) {
    // `rows` has a word per column and `known` a bit per column, rounded up to whole words: 70
    // columns take 2. A clear known bit tells a real answer of no filled rows from a column not
    // read yet.
    for (int i = 0; i < endCol - firstCol; ++i)
        rows[size_t(i)].store(0, std::memory_order_relaxed);
    for (int i = 0; i < (endCol - firstCol + 63) / 64; ++i)
        known[size_t(i)].store(0, std::memory_order_relaxed);
}

// Other threads may be reading `other` and filling its cache during the copy, so the cache is
// taken over through atomics, and only what is known is copied.
CellGrid::Block::Block(const Block& other)
    : QSharedData(other), runs(other.runs), cells(other.cells), columnBound(other.columnBound) {
    if (const FilledTable* t = other.m_table.load(std::memory_order_acquire)) {
        auto* copy = new FilledTable(t->first, t->end);
        for (int col = t->first; col < t->end; ++col)
            if (t->knows(col))
                copy->keep(col, t->rows[size_t(col - t->first)].load(std::memory_order_relaxed));
        m_table.store(copy, std::memory_order_relaxed);
    }
    // The tag is read before and after the mask. If it changed or was kBusy, the mask may belong
    // to another column, and the copy goes without it.
    const quint32 tag = other.m_filledColumn.load(std::memory_order_acquire);
    const quint64 known = other.m_filledRows.load(std::memory_order_acquire);
    if (tag != kBusy && other.m_filledColumn.load(std::memory_order_relaxed) == tag) {
        m_filledRows.store(known, std::memory_order_relaxed);
        m_filledColumn.store(tag, std::memory_order_relaxed);
    }
}

CellGrid::Block::~Block() {
    delete m_table.load(std::memory_order_relaxed);
}

// Gives the table of filled rows, making it on first use, or null where the block is empty or too
// thinly filled to be worth one.
const CellGrid::Block::FilledTable* CellGrid::Block::table() const {
    if (const FilledTable* t = m_table.load(std::memory_order_acquire))
        return t;
    if (runs.empty())
        return nullptr;
    // The table spans the columns from the leftmost run to the rightmost end. With cells of 16
    // bytes, 100 columns ask for 100 * 64 = 6400 bytes of cells, that is 400 cells or four per
    // column.
    int first = kColumnLimit, end = 0;
    for (const Run& r : runs) {
        first = std::min(first, int(r.first));
        end = std::max(end, r.end());
    }
    // A table costs a word per column: only where it is small beside the cells.
    if (size_t(end - first) * 64 > cells.size() * sizeof(Cell))
        return nullptr;
    auto* made = new FilledTable(first, end);
    FilledTable* expected = nullptr;
    // A failed exchange leaves the winner's table in `expected`, so both threads go on with the
    // same one.
    if (m_table.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return made;
    delete made; // another thread made it first
    return expected;
}

// A column outside the table is known without reading, as no run reaches it. Without a table a
// single column is remembered, tagged col + 1 so that 0 can mean none.
bool CellGrid::Block::knowsFilledRows(int col) const {
    if (const FilledTable* t = m_table.load(std::memory_order_acquire))
        return col < t->first || col >= t->end || t->knows(col);
    return m_filledColumn.load(std::memory_order_acquire) == quint32(col) + 1;
}

bool CellGrid::Block::knowsAllFilledRows() const {
    const FilledTable* t = m_table.load(std::memory_order_acquire);
    if (!t)
        return runs.empty();
    // For 70 columns, word 0 must be all ones and the low 6 bits of word 1 must match (1 << 6) - 1
    // = 63. For a multiple of 64, `rest` is 0 and the word past the end is not read.
    const int width = t->end - t->first;
    for (int i = 0; i < width / 64; ++i)
        if (t->known[size_t(i)].load(std::memory_order_acquire) != ~quint64(0))
            return false;
    const quint64 rest = width % 64 ? (quint64(1) << (width % 64)) - 1 : 0;
    return !rest || (t->known[size_t(width / 64)].load(std::memory_order_acquire) & rest) == rest;
}

// Learns all columns of the table in one go; false when table() gives none, and the caller is then
// left with filledRows() column by column.
bool CellGrid::Block::learnFilledRows() const {
    const FilledTable* t = table();
    if (!t)
        return false;
    // One pass over the cells in the order they lie, for every column at once.
    std::vector<quint64> bits(size_t(t->end - t->first), 0);
    for (const Run& r : runs) {
        const Cell* cell = cells.data() + r.offset;
        // Filled means not isEmpty(): a cell with nothing but a format gets no bit. Filled cells
        // in rows 0 and 3 give the column the mask 1 + 8 = 9.
        for (int c = int(r.first); c < r.end(); ++c, ++cell)
            if (!cell->isEmpty())
                bits[size_t(c - t->first)] |= quint64(1) << r.row;
    }
    for (int col = t->first; col < t->end; ++col)
        if (!t->knows(col))
            t->keep(col, bits[size_t(col - t->first)]);
    return true;
}

// Forgets columns lo to hi - 1, whose cells are about to change. The block must be held by one
// grid and read by no other thread, since the table may be deleted here.
void CellGrid::Block::forgetFilledRows(int lo, int hi) {
    if (lo >= hi)
        return;
    if (FilledTable* t = m_table.load(std::memory_order_relaxed)) {
        // A write outside the table's columns may create runs there, while filledRows() answers 0
        // for such columns unread. The whole table therefore goes: one over columns 3 to 9 cannot
        // survive a write to column 12.
        if (lo < t->first || hi > t->end) {
            m_table.store(nullptr, std::memory_order_relaxed);
            delete t;
        } else {
            for (int i = lo - t->first; i < hi - t->first; ++i)
                t->known[size_t(i / 64)].fetch_and(~(quint64(1) << (i % 64)), std::memory_order_relaxed);
        }
    }
    // The tag is the column plus one. kBusy names no column, so it is cleared whatever the range.
    const quint32 known = m_filledColumn.load(std::memory_order_relaxed);
    if (known != 0 && (known == kBusy || (int(known) - 1 >= lo && int(known) - 1 < hi)))
        m_filledColumn.store(0, std::memory_order_relaxed);
}

// Index of the first run starting at or after the position, or runs.size(). A row's runs lie
// between lowerBound(row, 0) and lowerBound(row + 1, 0), which holds for the last row too. A run
// that starts before `col` and covers it is not the one returned.
size_t CellGrid::Block::lowerBound(int row, int col) const {
    const quint32 key = keyOf(row, col);
    return size_t(std::partition_point(runs.begin(), runs.end(), [&](const Run& r) { return r.key() < key; }) -
                  runs.begin());
}

// Null means nothing is stored at the position. A cell that is found may still be a default one,
// since runs also hold the small gaps between written cells.
const Cell* CellGrid::Block::find(int row, int col) const {
    // Where the run would be if every row held as many runs (a filled
    // table: one run per row): a hit needs no search.
    if (const size_t n = runs.size(); n > 0) {
        // A wrong guess costs one comparison, and the search below decides.
        const Run& guess = runs[std::min(size_t(row) * n / kRowsPerBlock, n - 1)];
        if (int(guess.row) == row && int(guess.first) <= col && col < guess.end())
            return &cells[guess.offset + size_t(col - int(guess.first))];
    }
    const quint32 key = keyOf(row, col);
    // Steps back to the last run starting at or before the position. With runs over columns 0 to 3
    // and 10 to 12 of the row, column 11 lands in the second, while column 5 lands on the first,
    // past its end, and gives null.
    auto it = std::partition_point(runs.begin(), runs.end(), [&](const Run& r) { return r.key() <= key; });
    if (it == runs.begin())
        return nullptr;
    --it;
    if (int(it->row) != row || col >= it->end())
        return nullptr;
    return &cells[it->offset + size_t(col - int(it->first))];
}

// Bit r is set when row r of the block has a non-empty cell in the column. Several threads may ask
// at once: at worst they read the same unchanged cells twice and get the same bits.
quint64 CellGrid::Block::filledRows(int col) const {
    if (const FilledTable* t = m_table.load(std::memory_order_acquire)) {
        if (col < t->first || col >= t->end)
            return 0; // no run reaches the column
        if (t->knows(col))
            return t->rows[size_t(col - t->first)].load(std::memory_order_relaxed);
        const quint64 bits = readFilledRows(col);
        t->keep(col, bits);
        return bits;
    }
    const quint32 tag = quint32(col) + 1;
    if (m_filledColumn.load(std::memory_order_acquire) == tag) {
        // The mask counts only if the tag is the same after reading it; otherwise another thread
        // may be replacing it, and the cells are read instead.
        const quint64 known = m_filledRows.load(std::memory_order_acquire);
        if (m_filledColumn.load(std::memory_order_relaxed) == tag)
            return known;
    }
    const quint64 bits = readFilledRows(col);
    quint32 seen = m_filledColumn.load(std::memory_order_relaxed);
    // One thread claims the slot with kBusy, writes the mask and then names its column. A thread
    // that loses the claim returns its own bits without caching them.
    if (seen != kBusy && m_filledColumn.compare_exchange_strong(seen, kBusy, std::memory_order_acquire)) {
        m_filledRows.store(bits, std::memory_order_release);
        m_filledColumn.store(tag, std::memory_order_release);
    }
    return bits;
}

quint64 CellGrid::Block::readFilledRows(int col) const {
    // The column's cells lie apart in memory: all are asked for before any is read.
    const Cell* found[kRowsPerBlock];
    int rows[kRowsPerBlock];
    int n = 0;
    // Runs of a row do not overlap, so a column meets at most one per row and the arrays have room
    // for all.
    for (const Run& r : runs) {
        if (int(r.first) <= col && col < r.end() && n < kRowsPerBlock) {
            found[n] = &cells[r.offset + size_t(col - int(r.first))];
            rows[n++] = int(r.row);
            __builtin_prefetch(found[n - 1]);
        }
    }
    quint64 bits = 0;
    for (int i = 0; i < n; ++i)
        if (!found[i]->isEmpty())
            bits |= quint64(1) << rows[i];
    return bits;
}

// Opens room for `n` default cells but leaves the runs alone: the caller must adjust them with
// shiftOffsets(). Pointers into `cells` may die here.
void CellGrid::Block::insertCells(size_t at, size_t n) {
    if (n == 0)
        return;
    // Grows by half plus 8, so single appends do not copy the block each time: a full block of 16
    // cells given one more reserves max(17, 16 + 8 + 8) = 32.
    if (cells.size() + n > cells.capacity())
        cells.reserve(std::max(cells.size() + n, cells.capacity() + cells.capacity() / 2 + 8));
    cells.insert(cells.begin() + ptrdiff_t(at), n, Cell());
}

// Moves the runs from `fromRun` on after cells before them were inserted, or removed with a
// negative `delta`.
void CellGrid::Block::shiftOffsets(size_t fromRun, ptrdiff_t delta) {
    if (delta == 0)
        return;
    for (size_t i = fromRun; i < runs.size(); ++i)
        runs[i].offset = quint64(ptrdiff_t(runs[i].offset) + delta);
}

// The cell at the position, stored now if it was not. The pointer holds until the block's cells
// next grow, shrink or move.
Cell* CellGrid::Block::cellFor(int row, int col) {
    // Filling rows left to right appends to the last run.
    if (!runs.empty()) {
        Run& last = runs.back();
        // The run must also end where the cells end, or the appended cell would not lie next to
        // its others.
        if (int(last.row) == row && col == last.end() && size_t(last.offset + last.count) == cells.size()) {
            insertCells(cells.size(), 1);
            ++last.count;
            return &cells.back();
        }
    }
    if (const Cell* found = find(row, col))
        return const_cast<Cell*>(found);
    const size_t i = cover(row, col, col + 1);
    return &cells[runs[i].offset + size_t(col - int(runs[i].first))];
}

// Makes one run of the row hold columns lo to hi - 1 and returns its index. Runs within kMaxGap
// are joined into it, gaps included, which keeps the number of runs small at the price of some
// default cells.
size_t CellGrid::Block::cover(int row, int lo, int hi) {
    const size_t rowBegin = lowerBound(row, 0);
    const size_t rowEnd = lowerBound(row + 1, 0);
    const auto rowRuns = runs.begin() + ptrdiff_t(rowBegin);
    const auto afterRow = runs.begin() + ptrdiff_t(rowEnd);
    const size_t ma = size_t(
        std::partition_point(rowRuns, afterRow, [&](const Run& r) { return r.end() + kMaxGap < lo; }) - runs.begin());
    size_t mb = ma;
    while (mb < rowEnd && int(runs[mb].first) <= hi + kMaxGap)
        ++mb;

    // No run is near enough: the new one goes before run `ma`, its cells where that run's cells
    // began, or at the end of the block.
    if (ma == mb) {
        const size_t at = ma < runs.size() ? size_t(runs[ma].offset) : cells.size();
        insertCells(at, size_t(hi - lo));
        runs.insert(runs.begin() + ptrdiff_t(ma), makeRun(at, hi - lo, lo, row));
        shiftOffsets(ma + 1, hi - lo);
        return ma;
    }

    // With runs over columns 0 to 3 and 6 to 8, covering 4 and 5 gives one run of 9 columns. The
    // two held 4 + 3 = 7 cells, so `grown` is 2.
    const int newFirst = std::min(lo, int(runs[ma].first));
    const int newEnd = std::max(hi, runs[mb - 1].end());
    const size_t start = runs[ma].offset;
    const size_t oldEnd = runs[mb - 1].offset + runs[mb - 1].count;
    const size_t newCount = size_t(newEnd - newFirst);
    const ptrdiff_t grown = ptrdiff_t(newCount) - ptrdiff_t(oldEnd - start);
    if (ma + 1 == mb && newFirst == int(runs[ma].first)) {
        // One run grown at its end: the new cells go after its own.
        insertCells(oldEnd, size_t(grown));
    } else {
        // The cells change places relative to each other, so they are laid out by column in
        // `merged` first. Moving them back overwrites all newCount slots from `start`, which
        // matters because a moved-from Cell keeps its format number.
        std::vector<Cell> merged(newCount);
        for (size_t k = ma; k < mb; ++k) {
            const Run& r = runs[k];
            for (size_t i = 0; i < r.count; ++i)
                merged[size_t(int(r.first) - newFirst) + i] = std::move(cells[r.offset + i]);
        }
        insertCells(oldEnd, size_t(grown));
        std::move(merged.begin(), merged.end(), cells.begin() + ptrdiff_t(start));
        runs.erase(runs.begin() + ptrdiff_t(ma + 1), runs.begin() + ptrdiff_t(mb));
    }
    runs[ma] = makeRun(start, int(newCount), newFirst, row);
    shiftOffsets(ma + 1, grown);
    return ma;
}

// Does for rows rowLo to rowHi, both included, what cover() does for one. It rebuilds the block in
// a single pass, where a call per row would shift the later cells again and again.
void CellGrid::Block::coverRows(int rowLo, int rowHi, int lo, int hi) {
    std::vector<Run> newRuns;
    std::vector<Cell> newCells;
    newRuns.reserve(runs.size() + size_t(rowHi - rowLo + 1));
    newCells.reserve(cells.size() + size_t(rowHi - rowLo + 1) * size_t(hi - lo));
    // Carries a run over unchanged except for its offset, which is wherever the new cells end. The
    // runs must therefore be kept in their old order.
    const auto keep = [&](const Run& r) {
        newRuns.push_back(makeRun(newCells.size(), int(r.count), int(r.first), int(r.row)));
        std::move(cells.begin() + ptrdiff_t(r.offset), cells.begin() + ptrdiff_t(r.offset + r.count),
                  std::back_inserter(newCells));
    };
    size_t k = 0;
    for (int row = 0; row < kRowsPerBlock; ++row) {
        size_t rowEnd = k;
        while (rowEnd < runs.size() && int(runs[rowEnd].row) == row)
            ++rowEnd;
        if (row < rowLo || row > rowHi) {
            for (size_t i = k; i < rowEnd; ++i)
                keep(runs[i]);
            k = rowEnd;
            continue;
        }
        // The runs within kMaxGap of lo..hi-1 join it, as in cover().
        size_t ma = k;
        while (ma < rowEnd && runs[ma].end() + kMaxGap < lo)
            ++ma;
        size_t mb = ma;
        while (mb < rowEnd && int(runs[mb].first) <= hi + kMaxGap)
            ++mb;
        for (size_t i = k; i < ma; ++i)
            keep(runs[i]);
        // The same union as in cover(): the run widens to take in whatever neighbours join it.
        const int first = ma < mb ? std::min(lo, int(runs[ma].first)) : lo;
        const int end = ma < mb ? std::max(hi, runs[mb - 1].end()) : hi;
        const size_t at = newCells.size();
        newRuns.push_back(makeRun(at, end - first, first, row));
        // All columns of the new run start as default cells, and the old runs are then moved over
        // their own columns. What was a gap stays default.
        newCells.resize(at + size_t(end - first));
        for (size_t i = ma; i < mb; ++i) {
            const Run& r = runs[i];
            std::move(cells.begin() + ptrdiff_t(r.offset), cells.begin() + ptrdiff_t(r.offset + r.count),
                      newCells.begin() + ptrdiff_t(at + size_t(int(r.first) - first)));
        }
        for (size_t i = mb; i < rowEnd; ++i)
            keep(runs[i]);
        k = rowEnd;
    }
    runs = std::move(newRuns);
    cells = std::move(newCells);
}

// Replaces the whole row by `given`, whose first cell is column 0. The move iterators below move
// from a span of Cell but copy from a span of const Cell, so one body serves both.
template <typename C> void CellGrid::Block::putRow(int row, std::span<C> given) {
    size_t rowBegin = lowerBound(row, 0);
    const size_t rowEnd = lowerBound(row + 1, 0);
    // Where the row's cells begin, or would begin if it has none: at the next stored row, or at
    // the end.
    size_t at = rowBegin < runs.size() ? size_t(runs[rowBegin].offset) : cells.size();
    if (rowBegin < rowEnd) {
        const size_t stop = runs[rowEnd - 1].offset + runs[rowEnd - 1].count;
        cells.erase(cells.begin() + ptrdiff_t(at), cells.begin() + ptrdiff_t(stop));
        runs.erase(runs.begin() + ptrdiff_t(rowBegin), runs.begin() + ptrdiff_t(rowEnd));
        shiftOffsets(rowBegin, -ptrdiff_t(stop - at));
    }
    // The written stretches of the row, joined across gaps of up to kMaxGap.
    QVarLengthArray<Run, 8> added;
    size_t total = 0;
    const int width = int(given.size());
    for (int c = 0; c < width;) {
        if (given[size_t(c)].isDefault()) {
            ++c;
            continue;
        }
        int end = c + 1;
        // `end` advances with each written cell, so one run can bridge several gaps. Default cells
        // after the last written one are not stored.
        for (int next = end; next < width && next <= end + kMaxGap; ++next)
            if (!given[size_t(next)].isDefault())
                end = next + 1;
        added.push_back(makeRun(at + total, end - c, c, row));
        total += size_t(end - c);
        c = end;
    }
    // The old runs are gone already, so a row of default cells clears the row.
    if (added.empty())
        return;
    // Rows written one after another grow the block as appends do, not by a
    // copy of it for each row; the spare room is given back (squeeze) once
    // writing moves on to another block.
    if (cells.capacity() < cells.size() + total)
        cells.reserve(std::max(cells.size() + total, 2 * cells.capacity()));
    size_t pos = at;
    for (const Run& r : added) {
        cells.insert(cells.begin() + ptrdiff_t(pos), std::make_move_iterator(given.begin() + r.first),
                     std::make_move_iterator(given.begin() + r.end()));
        pos += r.count;
    }
    // The added runs were built with their final offsets, so the shift starts behind them.
    runs.insert(runs.begin() + ptrdiff_t(rowBegin), added.begin(), added.end());
    shiftOffsets(rowBegin + added.size(), ptrdiff_t(total));
}

// Runs and cells are both sorted by row, so everything from the first run of `row` to the end
// goes, and no offset changes.
void CellGrid::Block::dropRowsFrom(int row) {
    const size_t i = lowerBound(row, 0);
    if (i >= runs.size())
        return;
    cells.erase(cells.begin() + ptrdiff_t(runs[i].offset), cells.end());
    runs.erase(runs.begin() + ptrdiff_t(i), runs.end());
}

void CellGrid::Block::dropColumnsFrom(int col) {
    std::vector<Run> keptRuns;
    std::vector<Cell> keptCells;
    columnBound = std::min(columnBound, col);
    for (const Run& r : runs) {
        // Cut at column 6, a run over columns 3 to 9 keeps 6 - 3 = 3 cells. A run starting at 6 or
        // later has nothing left and is dropped.
        const int end = std::min(r.end(), col);
        if (int(r.first) >= end)
            continue;
        keptRuns.push_back(makeRun(keptCells.size(), end - int(r.first), int(r.first), int(r.row)));
        for (int c = int(r.first); c < end; ++c)
            keptCells.push_back(std::move(cells[r.offset + size_t(c - int(r.first))]));
    }
    runs = std::move(keptRuns);
    cells = std::move(keptCells);
}

// With 640 cells, up to 640 / 64 = 10 spare ones are left alone, so a block that is nearly tight
// is not copied for little gain. Shrinking may move the cells, which ends pointers to them.
void CellGrid::Block::squeeze() {
    // Growth by half again leaves up to a third of a block spare: a million
    // rows would keep megabytes of it.
    if (cells.capacity() > cells.size() + cells.size() / 64)
        cells.shrink_to_fit();
    if (runs.capacity() > runs.size() + runs.size() / 8)
        runs.shrink_to_fit();
}

// --- RowView -----------------------------------------------------------------

CellGrid::RowView::RowView(const Block* block, size_t runBegin, size_t runEnd) {
    // The view keeps plain pointers into the block and is good only while the block lives
    // unchanged.
    if (!block || runBegin >= runEnd)
        return;
    m_runs = block->runs.data() + runBegin;
    m_runsEnd = block->runs.data() + runEnd;
    m_cells = block->cells.data();
    m_hint = m_runs;
    m_size = size_t(m_runsEnd[-1].end());
}

// Gives the shared default cell where nothing is stored, so any column may be asked for.
const Cell& CellGrid::RowView::operator[](size_t col) const {
    if (col >= m_size)
        return defaultCell();
    const Run* run = m_hint;
    // Reading left to right stays in the remembered run and searches again only on leaving it. A
    // column in a gap moves the hint to the run before the gap.
    if (col < run->first || col >= size_t(run->end())) {
        run = std::partition_point(m_runs, m_runsEnd, [&](const Run& r) { return r.first <= col; });
        if (run == m_runs)
            return defaultCell();
        --run;
        m_hint = run;
        if (col >= size_t(run->end()))
            return defaultCell();
    }
    return m_cells[run->offset + (col - run->first)];
}

// --- CellGrid ----------------------------------------------------------------

CellGrid::CellGrid() : m_store(new Storage) {}

const Cell& CellGrid::defaultCell() {
    static const Cell cell;
    return cell;
}

// Null for an index out of range and for a block nobody has written, which readers take as default
// cells.
const CellGrid::Block* CellGrid::block(int index) const {
    if (!m_store || index < 0 || index >= kPages * kBlocksPerPage)
        return nullptr;
    const Page* page = m_store->pages[index / kBlocksPerPage].data();
    return page ? page->blocks[index % kBlocksPerPage].data() : nullptr;
}

// Gives block `index` ready for writing in columns lo to hi - 1, making the page and the block if
// needed. An empty range leaves the filled rows and the bounds to the caller, as truncate() does.
CellGrid::Block& CellGrid::writableBlock(int index, int lo, int hi) {
    if (!m_store)
        m_store = new Storage;
    // Detached from the top down: copying the storage or a page shares what it points to, so the
    // level below must be checked after the one above. The other order would change a page or
    // block that another grid still reads.
    m_store.detach();
    QExplicitlySharedDataPointer<Page>& page = m_store->pages[index / kBlocksPerPage];
    if (!page)
        page = new Page;
    page.detach();
    QExplicitlySharedDataPointer<Block>& block = page->blocks[index % kBlocksPerPage];
    if (!block)
        block = new Block;
    block.detach();
    if (lo < hi) {
        block->forgetFilledRows(lo, hi);
        // Runs grow to take in their neighbours within kMaxGap, which lie
        // within the bound already.
        block->columnBound = std::max(block->columnBound, hi);
        page->columnBound = std::max(page->columnBound, hi);
    }
    // Writing has moved on, so the block left behind gives back its spare room. That may move its
    // cells: a reference into it does not outlast this call.
    if (index != m_lastBlock) {
        squeezeBlock(m_lastBlock);
        m_lastBlock = index;
    }
    return *block;
}

// Makes no block and forgets nothing about filled rows. What the block knows stays right only
// while the writes leave isEmpty() of its cells as it was.
CellGrid::Block* CellGrid::resultBlock(int index) {
    if (!block(index))
        return nullptr;
    m_store.detach();
    QExplicitlySharedDataPointer<Page>& page = m_store->pages[index / kBlocksPerPage];
    page.detach();
    QExplicitlySharedDataPointer<Block>& written = page->blocks[index % kBlocksPerPage];
    written.detach(); // a copy keeps what the block knew of its filled rows
    return written.data();
}

// Shrinks the block only when this grid alone holds the storage, page and block. A shared one may
// be in use by another grid, and copying it would cost more memory than it saves.
void CellGrid::squeezeBlock(int index) {
    if (index < 0 || !m_store || m_store->ref.loadRelaxed() != 1)
        return;
    Page* page = m_store->pages[index / kBlocksPerPage].data();
    if (!page || page->ref.loadRelaxed() != 1)
        return;
    Block* block = page->blocks[index % kBlocksPerPage].data();
    if (block && block->ref.loadRelaxed() == 1)
        block->squeeze();
}

// Stores all cells of the area, bounds included, so later writes there insert nothing. The part in
// each block is clipped to its own rows, and `right + 1` turns the last column into an end.
void CellGrid::storeArea(int top, int left, int bottom, int right) {
    if (top > bottom || left > right)
        return;
    for (int b = top / kRowsPerBlock; b <= bottom / kRowsPerBlock; ++b) {
        const int base = b * kRowsPerBlock;
        writableBlock(b, left, right + 1)
            .coverRows(std::max(top - base, 0), std::min(bottom - base, kRowsPerBlock - 1), left, right + 1);
    }
}

// The stored cells of the row from column 0, at least `width` of them. A width of 0 stores nothing
// and gives the run that starts at column 0, if the row has one. The span holds until the block
// changes.
std::span<Cell> CellGrid::rowFromStart(int row, int width) {
    Block& b = writableBlock(row / kRowsPerBlock, 0, width);
    const int r = row % kRowsPerBlock;
    size_t i = 0;
    if (width > 0) {
        i = b.cover(r, 0, width);
    } else {
        i = b.lowerBound(r, 0);
        if (i >= b.runs.size() || int(b.runs[i].row) != r || b.runs[i].first != 0)
            return {};
    }
    // The run handed out may reach past `width`.
    b.forgetFilledRows(0, b.runs[i].end());
    return {b.cells.data() + b.runs[i].offset, size_t(b.runs[i].count)};
}

// Appends cells for a reader that goes through the sheet in order: nothing may be stored in the
// block at or after the position, which the assertion checks in debug builds. Default cells in
// `given` are stored too. The span returned covers the new cells alone.
std::span<Cell> CellGrid::appendRun(int row, int first, std::span<const Cell> given) {
    if (given.empty())
        return {};
    Block& b = writableBlock(row / kRowsPerBlock, first, first + int(given.size()));
    const int r = row % kRowsPerBlock;
    Q_ASSERT(b.runs.empty() || int(b.runs.back().row) < r ||
             (int(b.runs.back().row) == r && b.runs.back().end() <= first));
    const size_t at = b.cells.size();
    b.cells.insert(b.cells.end(), given.begin(), given.end());
    Run* last = b.runs.empty() ? nullptr : &b.runs.back();
    // Cells that touch the last run extend it; otherwise they get a run of their own, even across
    // a gap that cover() would have closed.
    if (last && int(last->row) == r && last->end() == first && size_t(last->offset + last->count) == at)
        last->count += given.size();
    else
        b.runs.push_back(makeRun(at, int(given.size()), first, r));
    return {b.cells.data() + at, given.size()};
}

CellGrid::Block& CellGrid::rowBlock(int row, int width) {
    Block& b = writableBlock(row / kRowsPerBlock, 0, width);
    b.forgetFilledRows(); // the row's cells past `width` go too
    return b;
}

// A default row needs no new block. Where the block exists it must still be written, as it may
// hold older cells of the row.
void CellGrid::setRow(int row, std::span<const Cell> cells) {
    if (!block(row / kRowsPerBlock) && std::all_of(cells.begin(), cells.end(), [](const Cell& c) { return c.isDefault(); }))
        return;
    rowBlock(row, int(cells.size())).replaceRow(row % kRowsPerBlock, cells);
}

void CellGrid::takeRow(int row, std::span<Cell> cells) {
    if (!block(row / kRowsPerBlock) && std::all_of(cells.begin(), cells.end(), [](const Cell& c) { return c.isDefault(); }))
        return;
    rowBlock(row, int(cells.size())).takeRow(row % kRowsPerBlock, cells);
}

// Keeps the rows below `rows` and the columns below `cols`. Blocks that lose nothing are not
// detached, so they stay shared with copies of the grid.
void CellGrid::truncate(int rows, int cols) {
    if (!m_store)
        return;
    const int blocks = kPages * kBlocksPerPage;
    // Whole blocks past the last row go; the block holding it loses its rows past it.
    const int firstDropped = (rows + kRowsPerBlock - 1) / kRowsPerBlock;
    for (int b = firstDropped; b < blocks; ++b) {
        if (!m_store->pages[b / kBlocksPerPage]) {
            // Jumps to the last block of the missing page; the loop's increment then enters the
            // next one.
            b = (b / kBlocksPerPage + 1) * kBlocksPerPage - 1;
            continue;
        }
        if (!block(b))
            continue;
        m_store.detach();
        QExplicitlySharedDataPointer<Page>& page = m_store->pages[b / kBlocksPerPage];
        // Reached at its first block, the page lies wholly past the end and goes at once, without
        // being copied.
        if (b % kBlocksPerPage == 0 && b >= firstDropped) {
            page.reset();
            b += kBlocksPerPage - 1;
            continue;
        }
        page.detach();
        page->blocks[b % kBlocksPerPage].reset();
    }
    if (rows % kRowsPerBlock != 0) {
        const Block* partial = block(rows / kRowsPerBlock);
        // Looks for a run past the end first, so a shared block with nothing to lose is not
        // copied.
        if (partial && partial->lowerBound(rows % kRowsPerBlock, 0) < partial->runs.size()) {
            Block& b = writableBlock(rows / kRowsPerBlock, 0, 0);
            b.forgetFilledRows();
            b.dropRowsFrom(rows % kRowsPerBlock);
        }
    }
    for (int b = 0; b < firstDropped; ++b) {
        const Block* existing = block(b);
        // The bound is the cheap test but may be higher than the runs reach, so they are checked
        // before the block is detached.
        if (existing && existing->columnBound > cols &&
            std::any_of(existing->runs.begin(), existing->runs.end(), [&](const Run& r) { return r.end() > cols; })) {
            Block& written = writableBlock(b, 0, 0);
            written.forgetFilledRows(cols, kColumnLimit);
            written.dropColumnsFrom(cols);
        }
    }
}

// Row first + i takes the cells of row first + order[i]: with first 10 and order {2, 0, 1}, row 10
// gets the old row 12, row 11 the old 10 and row 12 the old 11. The entries must lie in 0 to n -
// 1.
void CellGrid::reorderRows(int first, const std::vector<int>& order) {
    const int n = int(order.size());
    if (n == 0 || first < 0 || !m_store)
        return;
    const int last = first + n - 1;
    // Must come before `source` is made: that copy shares the storage, and squeezeBlock() leaves
    // shared storage alone.
    squeezeBlock(m_lastBlock);
    m_lastBlock = -1;
    const CellGrid source = *this; // the old blocks stay readable while new ones replace them
    // The first and last block may also hold rows outside the range; these map to themselves and
    // are carried over.
    const auto sourceRow = [&](int row) { return row >= first && row <= last ? first + order[size_t(row - first)] : row; };
    for (int b = first / kRowsPerBlock; b <= last / kRowsPerBlock; ++b) {
        const int base = b * kRowsPerBlock;
        // The runs of each source row, found once; the sizes let the new block
        // be allocated exactly.
        std::pair<const Block*, size_t> rowRuns[kRowsPerBlock];
        size_t runCount = 0;
        size_t cellCount = 0;
        for (int r = 0; r < kRowsPerBlock; ++r) {
            const int from = sourceRow(base + r);
            const Block* src = source.block(from / kRowsPerBlock);
            rowRuns[r] = {src, 0};
            if (!src)
                continue;
            const int sr = from % kRowsPerBlock;
            size_t i = src->lowerBound(sr, 0);
            rowRuns[r].second = i;
            for (; i < src->runs.size() && int(src->runs[i].row) == sr; ++i) {
                ++runCount;
                cellCount += src->runs[i].count;
            }
        }
        QExplicitlySharedDataPointer<Block> built;
        int bound = 0;
        if (runCount > 0) {
            built = new Block;
            built->runs.reserve(runCount);
            built->cells.reserve(cellCount);
            for (int r = 0; r < kRowsPerBlock; ++r) {
                const Block* src = rowRuns[r].first;
                if (!src)
                    continue;
                const int sr = sourceRow(base + r) % kRowsPerBlock;
                for (size_t i = rowRuns[r].second; i < src->runs.size() && int(src->runs[i].row) == sr; ++i) {
                    const Run& run = src->runs[i];
                    built->runs.push_back(makeRun(built->cells.size(), int(run.count), int(run.first), r));
                    bound = std::max(bound, run.end());
                    const auto begin = src->cells.begin() + ptrdiff_t(run.offset);
                    // Copied, not moved: the source blocks may be shared with other grids, and an
                    // entry of `order` may lie in a block built later.
                    built->cells.insert(built->cells.end(), begin, begin + ptrdiff_t(run.count));
                }
            }
        }
        // Without cells to place, an existing block is replaced by none, and a missing one needs
        // no page.
        if (!built && !block(b))
            continue;
        m_store.detach();
        QExplicitlySharedDataPointer<Page>& page = m_store->pages[b / kBlocksPerPage];
        if (!page)
            page = new Page;
        page.detach();
        if (built)
            built->columnBound = bound;
        page->columnBound = std::max(page->columnBound, bound);
        page->blocks[b % kBlocksPerPage] = std::move(built);
    }
}

// A column end that may lie beyond the last stored cell of the rows: page bounds are not lowered
// by truncate() or reorderRows(), and a block's bound speaks for all its rows.
int CellGrid::columnBound(int top, int bottom) const {
    top = std::max(top, 0);
    bottom = std::min(bottom, kPages * kBlocksPerPage * kRowsPerBlock - 1);
    int bound = 0;
    if (!m_store)
        return bound;
    constexpr int kRowsPerPage = kBlocksPerPage * kRowsPerBlock;
    for (int b = top / kRowsPerBlock; b <= bottom / kRowsPerBlock; ++b) {
        const Page* page = m_store->pages[b / kBlocksPerPage].data();
        const int pageTop = b / kBlocksPerPage * kRowsPerPage;
        if (!page || (b % kBlocksPerPage == 0 && pageTop >= top && pageTop + kRowsPerPage - 1 <= bottom)) {
            // A page within the rows (or none) answers for all its blocks.
            bound = std::max(bound, page ? page->columnBound : 0);
            b = (b / kBlocksPerPage + 1) * kBlocksPerPage - 1;
            continue;
        }
        if (const Block* existing = page->blocks[b % kBlocksPerPage].data())
            bound = std::max(bound, existing->columnBound);
    }
    return bound;
}

// One past the last row with stored cells, default ones included, or 0. Scanning from the end, it
// skips a missing page by going to its first block, and the last run of a block is in its last
// stored row.
int CellGrid::storedRowEnd() const {
    for (int b = kPages * kBlocksPerPage - 1; b >= 0; --b) {
        if (!m_store || !m_store->pages[b / kBlocksPerPage]) {
            b -= b % kBlocksPerPage;
            continue;
        }
        const Block* existing = block(b);
        if (existing && !existing->runs.empty())
            return b * kRowsPerBlock + int(existing->runs.back().row) + 1;
    }
    return 0;
}

// The view points into the block without holding a reference, so it must not be used after the
// grid changes or goes away.
CellGrid::RowView CellGrid::row(int row) const {
    const Block* b = block(row / kRowsPerBlock);
    if (!b)
        return {};
    const int r = row % kRowsPerBlock;
    return RowView(b, b->lowerBound(r, 0), b->lowerBound(r + 1, 0));
}
