#pragma once

#include <QtGlobal>
#include <algorithm>

// The sizes a splitter cuts a part's rows at, for readers on several threads.
// The pieces are of one size but at both ends: the first ones are small, so
// that every reader starts soon after the part begins to inflate, and so are
// those of the last stretch (where the part's size is known), so that the
// readers finish together rather than wait on one last large piece.
class PieceSizes {
public:
    // Pieces of `full` bytes for `readers` threads, of a part of `total`
    // bytes (0 when not known). One reader gets pieces of `full` bytes only.
    PieceSizes(qsizetype full, int readers = 1, qint64 total = 0)
        : m_full(full), m_readers(std::max(readers, 1)), m_total(total) {}

    qsizetype full() const { return m_full; }

    // The size of the next piece, once `cut` pieces and `passed` bytes of
    // the part were handed on.
    qsizetype next(qsizetype cut, qint64 passed) const {
        if (m_readers == 1)
            return m_full;
        // A round of pieces for every reader at an eighth, then a quarter, then a half.
        if (const qsizetype round = cut / m_readers; round < 3)
            return std::max(std::min(m_full, kSmallest), m_full >> (3 - round));
        // Half a piece for each reader left: cut in quarters.
        if (m_total > 0 && m_total - passed <= qint64(m_readers) * m_full / 2)
            return std::max(std::min(m_full, kSmallest), m_full / 4);
        return m_full;
    }

private:
    static constexpr qsizetype kSmallest = qsizetype(16) << 10;
    qsizetype m_full;
    int m_readers;
    qint64 m_total;
};
