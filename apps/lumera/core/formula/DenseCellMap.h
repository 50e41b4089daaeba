#pragma once

#include <algorithm>
#include <utility>
#include <vector>

// A value per cell position, addressed by (column, row) through arrays rather
// than by hashing: each column holds chunks of consecutive rows, allocated
// when a row of the chunk is first written. Positions never written read as
// the blank value. The engine's per-cell indexes live in these, so a look-up
// costs two array indexes, and a cell far below or to the right costs only its
// own chunk. A map whose positions lie far apart down a column (one row in
// hundreds) takes smaller chunks, so each costs little more than its own slot.
template <typename T> class DenseCellMap {
public:
    static constexpr int kChunkShift = 8;
    static constexpr int kSparseChunkShift = 5;

    explicit DenseCellMap(T blank = T(), int chunkShift = kChunkShift)
        : m_blank(std::move(blank)), m_shift(chunkShift), m_mask((size_t(1) << chunkShift) - 1) {}
    int chunkShift() const { return m_shift; }

    // The value at (col, row), or the blank value when none was written.
    const T& value(int col, int row) const {
        const T* v = find(col, row);
        return v ? *v : m_blank;
    }
    // The stored slot, or null when its chunk was never allocated.
    const T* find(int col, int row) const {
        if (col < 0 || row < 0 || size_t(col) >= m_columns.size())
            return nullptr;
        const auto& chunks = m_columns[size_t(col)];
        const size_t c = size_t(row) >> m_shift;
        if (c >= chunks.size() || chunks[c].empty())
            return nullptr;
        return &chunks[c][size_t(row) & m_mask];
    }
    T* find(int col, int row) { return const_cast<T*>(std::as_const(*this).find(col, row)); }
    // The slot for writing, allocating its chunk (filled with blanks).
    T& operator()(int col, int row) {
        if (size_t(col) >= m_columns.size())
            m_columns.resize(size_t(col) + 1);
        auto& chunks = m_columns[size_t(col)];
        const size_t c = size_t(row) >> m_shift;
        if (c >= chunks.size())
            chunks.resize(c + 1);
        if (chunks[c].empty())
            chunks[c].assign(m_mask + 1, m_blank);
        return chunks[c][size_t(row) & m_mask];
    }
    void clear() { m_columns.clear(); }
    bool isEmpty() const { return m_columns.empty(); }
    int columnSpan() const { return int(m_columns.size()); }
    // Whether any position of columns [left, right] was written.
    bool holdsAnyIn(int left, int right) const {
        for (int col = std::max(left, 0); col <= std::min(right, columnSpan() - 1); ++col)
            if (!m_columns[size_t(col)].empty())
                return true;
        return false;
    }

    // Calls fn(col, row, value) for every allocated slot inside the rectangle
    // (blank ones included), visiting only allocated chunks.
    template <typename F> void forEachIn(int left, int top, int right, int bottom, F&& fn) const {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, int(m_columns.size()) - 1);
        for (int col = left; col <= right; ++col) {
            const auto& chunks = m_columns[size_t(col)];
            if (chunks.empty())
                continue;
            const int lastChunk = std::min<int>(bottom >> m_shift, int(chunks.size()) - 1);
            for (int c = top >> m_shift; c <= lastChunk; ++c) {
                if (chunks[size_t(c)].empty())
                    continue;
                const int first = std::max(top, c << m_shift);
                const int last = std::min(bottom, (c << m_shift) + int(m_mask));
                for (int row = first; row <= last; ++row)
                    fn(col, row, chunks[size_t(c)][size_t(row) & m_mask]);
            }
        }
    }

private:
    T m_blank;
    int m_shift;
    size_t m_mask;
    std::vector<std::vector<std::vector<T>>> m_columns; // column -> chunk -> rows
};
