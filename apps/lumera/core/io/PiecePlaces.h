#pragma once

#include <QtGlobal>
#include <mutex>
#include <optional>
#include <unordered_map>

// Where the pieces of rows read at once on several threads begin. Repeated
// rows hide how many rows a piece holds until it is parsed, so a piece's first
// row is known once every piece before it in its run is parsed. A piece
// parsed before that does not wait: its formulas are shared where it is
// placed instead. Pieces are numbered in the order they were cut.
class PiecePlaces {
public:
    // The piece `piece` begins a run of rows at `row`.
    void begin(qsizetype piece, qint64 row) {
        std::lock_guard lock(m_mutex);
        m_starts.insert_or_assign(piece, row);
        settle(piece);
    }
    // The piece `piece` is parsed and spans `rows` rows (nothing: it failed,
    // and where the pieces after it begin stays unknown). Where it begins,
    // when that is known by now.
    std::optional<qint64> parsed(qsizetype piece, std::optional<qint64> rows) {
        std::lock_guard lock(m_mutex);
        m_lengths.emplace(piece, rows);
        const auto it = m_starts.find(piece);
        const std::optional<qint64> start = it == m_starts.end() ? std::nullopt : std::optional(it->second);
        settle(piece);
        return start;
    }

private:
    // Tells the pieces after `piece` where they begin, as far as known, and
    // forgets the pieces passed.
    void settle(qsizetype piece) {
        for (;;) {
            const auto start = m_starts.find(piece);
            const auto length = m_lengths.find(piece);
            if (start == m_starts.end() || length == m_lengths.end())
                return;
            const bool known = length->second.has_value();
            const qint64 next = start->second + length->second.value_or(0);
            m_starts.erase(start);
            m_lengths.erase(length);
            if (!known)
                return;
            // A run's first piece is told where it begins by the run.
            m_starts.try_emplace(++piece, next);
        }
    }

    std::mutex m_mutex;
    std::unordered_map<qsizetype, qint64> m_starts;
    std::unordered_map<qsizetype, std::optional<qint64>> m_lengths;
};
