#pragma once

#include "model/Cell.h"

#include <QSharedData>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

// The stored cells of a sheet, a value shared copy-on-write at three levels:
// pages of 4,096 rows, blocks of 64 rows, and in each block the runs of
// consecutive stored cells of its rows, packed in one array. Rows and columns
// nothing was written to cost nothing; copying a grid costs nothing, and the
// first write after a copy copies one page's and one block's worth of cells
// rather than the whole grid. Cells outside every run are default cells.
class CellGrid {
public:
    static constexpr int kRowsPerBlock = 64;
    static constexpr int kBlocksPerPage = 64;
    static constexpr int kPages = 256; // 256 * 64 * 64 = 1,048,576 rows
    // Default cells a run may hold between written ones rather than split.
    static constexpr int kMaxGap = 2;
    // Past every column a run can reach.
    static constexpr int kColumnLimit = 1 << 14;

    // Consecutive cells of one row of a block, from column `first`.
    struct Run {
        quint64 offset : 21; // of the first cell in the block's cells
        quint64 count : 15;
        quint64 first : 14;
        quint64 row : 6; // within the block
        int end() const { return int(first + count); }
        quint32 key() const { return quint32(row) << 14 | quint32(first); }
    };

    struct Block : QSharedData {
    private:
        struct FilledTable;
        // First, beside the count of owners: a jump reads these of every block.
        // The column filledRows() knows without a table, plus one (0: none;
        // kBusy: being written), and its answer: read and written as a sequence lock.
        static constexpr quint32 kBusy = ~quint32(0);
        mutable std::atomic<quint32> m_filledColumn{0};
        mutable std::atomic<quint64> m_filledRows{0};
        mutable std::atomic<FilledTable*> m_table{nullptr};

    public:
        std::vector<Run> runs;   // by row, then column; runs of a row never touch
        std::vector<Cell> cells; // the runs' cells, in the order of the runs

        // No stored cell of the block lies at or right of this column (an
        // upper bound, grown by every write that may store cells).
        int columnBound = 0;

        Block() = default;
        // A copy made to be written: its cells are the same, and so is what
        // filledRows() knew, until a write forgets it.
        Block(const Block& other);
        Block& operator=(const Block&) = delete;
        ~Block();

        // The rows of the block whose cell in `col` holds something (not
        // Cell::isEmpty()), as bits, bit r for row r. The answers are kept
        // until a write hands out a cell of their column (forgetFilledRows):
        // for every column once learnFilledRows() made room for them, else
        // for the column asked last. Blocks may be asked from several threads at once.
        quint64 filledRows(int col) const;
        bool knowsFilledRows(int col) const;
        // Works out the answers for every column at once, in one pass over the
        // cells; false when the block is too sparse to keep them all (a word
        // per column between its first and last stored ones).
        bool learnFilledRows() const;
        // True when every column's answer is kept.
        bool knowsAllFilledRows() const;
        // Forgets the kept answers of columns lo..hi-1, and every answer when
        // a write there may store cells outside the columns they cover.
        void forgetFilledRows(int lo = 0, int hi = kColumnLimit);

        size_t lowerBound(int row, int col) const;
        const Cell* find(int row, int col) const;
        // The stored cell at (row, col) for writing, or null where none is stored.
        Cell* storedCell(int row, int col) { return const_cast<Cell*>(find(row, col)); }
        Cell* cellFor(int row, int col);
        // Makes one run of `row` cover columns lo..hi-1, taking in the runs
        // within kMaxGap of them; returns its index.
        size_t cover(int row, int lo, int hi);
        // cover() for every row of rowLo..rowHi at once: the cells are laid
        // out again once, not moved along for each row.
        void coverRows(int rowLo, int rowHi, int lo, int hi);
        void replaceRow(int row, std::span<const Cell> given) { putRow(row, given); }
        // The same, moving the given cells in (they are left default).
        void takeRow(int row, std::span<Cell> given) { putRow(row, given); }
        void dropRowsFrom(int row);
        void dropColumnsFrom(int col);
        void squeeze();

    private:
        // The answers for columns first..end-1, which take in every run: each
        // answer is stored before its bit in `known` is set.
        struct FilledTable {
            int first = 0;
            int end = 0;
            std::unique_ptr<std::atomic<quint64>[]> rows;
            std::unique_ptr<std::atomic<quint64>[]> known;
            FilledTable(int firstCol, int endCol);
            bool knows(int col) const {
                const int i = col - first;
                return known[size_t(i / 64)].load(std::memory_order_acquire) >> (i % 64) & 1;
            }
            void keep(int col, quint64 bits) const {
                const int i = col - first;
                rows[size_t(i)].store(bits, std::memory_order_relaxed);
                known[size_t(i / 64)].fetch_or(quint64(1) << (i % 64), std::memory_order_release);
            }
        };
        // The table for this block, made on the first call; null when the
        // block is too sparse for one.
        const FilledTable* table() const;
        quint64 readFilledRows(int col) const;


        // Copies from a span of const cells, moves from a span of cells.
        template <typename C> void putRow(int row, std::span<C> given);
        void insertCells(size_t at, size_t n);
        void shiftOffsets(size_t fromRun, ptrdiff_t delta);
    };

    // The stored cells of one row, read by column from 0 up to one past its
    // last stored cell; columns nothing was stored in read as default cells.
    class RowView {
    public:
        RowView() = default;
        RowView(const Block* block, size_t runBegin, size_t runEnd);
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const Cell& operator[](size_t col) const;

        class iterator {
        public:
            using value_type = Cell;
            using difference_type = std::ptrdiff_t;
            using reference = const Cell&;
            iterator(const RowView* view, size_t col) : m_view(view), m_col(col) {}
            const Cell& operator*() const { return (*m_view)[m_col]; }
            iterator& operator++() {
                ++m_col;
                return *this;
            }
            bool operator==(const iterator& other) const { return m_col == other.m_col; }

        private:
            const RowView* m_view;
            size_t m_col;
        };
        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, m_size}; }

    private:
        const Run* m_runs = nullptr;
        const Run* m_runsEnd = nullptr;
        const Cell* m_cells = nullptr;
        mutable const Run* m_hint = nullptr;
        size_t m_size = 0;
    };

    CellGrid();

    // The cell every position nothing was stored in reads as.
    static const Cell& defaultCell();

    // The rows of block `index` (rows index * kRowsPerBlock on) whose cell in
    // `col` holds something, as bits (see Block::filledRows): a question about
    // a whole block, answered again from what was found last. Every
    // write hands its block out through writableBlock(), which forgets the
    // answer, so it is never stale once the writes through the pointers a
    // write handed out are done.
    quint64 filledRows(int index, int col) const {
        const Block* b = block(index);
        return b ? b->filledRows(col) : 0;
    }
    // True when filledRows() of block `index` and `col` needs no pass over its cells.
    bool knowsFilledRows(int index, int col) const {
        const Block* b = block(index);
        return !b || b->knowsFilledRows(col);
    }
    // Works out filledRows() of block `index` for every column at once (see
    // Block::learnFilledRows); false when it keeps one column's answer only.
    bool learnFilledRows(int index) const {
        const Block* b = block(index);
        return !b || b->learnFilledRows();
    }
    bool knowsAllFilledRows(int index) const {
        const Block* b = block(index);
        return !b || b->knowsAllFilledRows();
    }

    // An upper bound of the columns stored in rows top..bottom: no stored
    // cell there lies at or right of the column returned. Kept by every write
    // for each block and each page of blocks, so it is answered without
    // reading any row.
    int columnBound(int top, int bottom) const;

    const Cell* find(int row, int col) const {
        const Block* b = block(row / kRowsPerBlock);
        return b ? b->find(row % kRowsPerBlock, col) : nullptr;
    }
    // The cell at (row, col) for writing, stored from now on.
    Cell* cellFor(int row, int col) {
        return writableBlock(row / kRowsPerBlock, col, col + 1).cellFor(row % kRowsPerBlock, col);
    }
    // Block `index` for writing formulas' results into the cells it stores
    // (Block::storedCell), or null when it stores none. A result leaves its
    // cell as filled as it was (a formula cell holds something whatever its
    // result), so the filled-rows answers and the column bounds kept for the
    // block stay: nothing written through it may make a cell empty or
    // non-empty, nor store a cell. The block stays this grid's own until the
    // grid is copied; different blocks may be written on different threads
    // once handed out here (one thread at a time hands them out).
    Block* resultBlock(int index);
    // Stores every cell of rows top..bottom and columns left..right
    // (inclusive), so that writing them one by one moves no other cell.
    void storeArea(int top, int left, int bottom, int right);
    // The cells of `row` from column 0 for writing, stored up to at least `width`.
    std::span<Cell> rowFromStart(int row, int width);
    // Replaces the stored cells of `row` with `cells` from column 0, keeping
    // only the runs that hold something other than default cells.
    void setRow(int row, std::span<const Cell> cells);
    // The same, moving the cells in.
    void takeRow(int row, std::span<Cell> cells);
    // Stores copies of `cells` at `row` from column `first`, after every cell
    // stored so far in reading order (a grid copied row by row); returns them
    // for writing.
    std::span<Cell> appendRun(int row, int first, std::span<const Cell> cells);
    // Drops the stored cells at or past row `rows` or column `cols`.
    void truncate(int rows, int cols);
    // Puts rows first..first+order.size()-1 in a new order: the row placed at
    // first+i is the one that stood at first+order[i]. Each block the rows
    // cover is built anew, row by row, from the stored runs of its source rows;
    // blocks outside them stay shared.
    void reorderRows(int first, const std::vector<int>& order);
    // One past the last row that has stored cells.
    int storedRowEnd() const;
    RowView row(int row) const;

    // Visits the stored runs clipped to rows top..bottom and columns
    // left..right (inclusive): fn(int row, int firstCol, std::span<const Cell>).
    template <typename F> void forEachRunIn(int top, int left, int bottom, int right, F&& fn) const {
        top = std::max(top, 0);
        left = std::max(left, 0);
        bottom = std::min(bottom, kPages * kBlocksPerPage * kRowsPerBlock - 1);
        if (top > bottom || left > right || !m_store)
            return;
        for (int b = top / kRowsPerBlock; b <= bottom / kRowsPerBlock; ++b) {
            const Page* page = m_store->pages[b / kBlocksPerPage].data();
            if (!page) {
                b = (b / kBlocksPerPage + 1) * kBlocksPerPage - 1;
                continue;
            }
            const Block* block = page->blocks[b % kBlocksPerPage].data();
            if (!block)
                continue;
            const int base = b * kRowsPerBlock;
            const int lastRow = std::min(bottom - base, kRowsPerBlock - 1);
            // From the block's first row no search is needed: a search reads the
            // block's runs out of order, which on a long scan costs more than the visit.
            for (size_t i = top > base ? block->lowerBound(top - base, 0) : 0; i < block->runs.size(); ++i) {
                const Run& run = block->runs[i];
                if (int(run.row) > lastRow)
                    break;
                const int lo = std::max(int(run.first), left);
                const int hi = std::min(run.end(), right + 1);
                if (lo < hi)
                    fn(base + int(run.row), lo,
                       std::span<const Cell>(block->cells.data() + run.offset + (lo - int(run.first)), size_t(hi - lo)));
            }
        }
    }

    // The blocks whose storage is not shared with `other`'s (written in
    // either grid since one was copied from the other): fn(int blockIndex),
    // in order. Shared pages and blocks are passed over without a look.
    template <typename F> void forEachBlockNotSharedWith(const CellGrid& other, F&& fn) const {
        if (m_store == other.m_store)
            return;
        for (int p = 0; p < kPages; ++p) {
            const Page* a = m_store ? m_store->pages[p].data() : nullptr;
            const Page* b = other.m_store ? other.m_store->pages[p].data() : nullptr;
            if (a == b)
                continue;
            for (int i = 0; i < kBlocksPerPage; ++i) {
                if ((a ? a->blocks[i].data() : nullptr) != (b ? b->blocks[i].data() : nullptr))
                    fn(p * kBlocksPerPage + i);
            }
        }
    }

    bool sharesWith(const CellGrid& other) const { return m_store == other.m_store; }
    const void* key() const { return m_store.data(); }
    void swap(CellGrid& other) noexcept {
        m_store.swap(other.m_store);
        std::swap(m_lastBlock, other.m_lastBlock);
    }

private:
    struct Page : QSharedData {
        QExplicitlySharedDataPointer<Block> blocks[kBlocksPerPage];
        int columnBound = 0; // the largest of its blocks' columnBound, or more
    };
    struct Storage : QSharedData {
        QExplicitlySharedDataPointer<Page> pages[kPages];
    };

    const Block* block(int index) const;
    // Block `index` for a write that may change the cells of columns lo..hi-1
    // (and store cells there); the answers kept for other columns stay.
    Block& writableBlock(int index, int lo, int hi);
    // The block of `row` for replacing the row with `width` cells.
    Block& rowBlock(int row, int width);
    // Gives back the spare room of the block last written, once writing moved on.
    void squeezeBlock(int index);

    QExplicitlySharedDataPointer<Storage> m_store;
    int m_lastBlock = -1;
};
