#pragma once

#include "model/GridLimits.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <concepts>
#include <initializer_list>
#include <utility>

// A value for some of a sheet's columns, kept as runs of columns that share
// it (a width, a default look, a hidden flag), as files give them: a run to
// the sheet's last column costs one entry, not one per column. Columns
// outside every run have no value. Runs are kept in column order, apart and
// merged with a neighbour of the same value, so equal contents compare equal.
template <typename T> class ColumnRuns {
public:
    struct Run {
        int first = 0;
        int last = 0; // inclusive
        T value{};
        bool operator==(const Run&) const = default;
    };

    ColumnRuns() = default;
    // Single columns and their values.
    ColumnRuns(std::initializer_list<std::pair<int, T>> columns) {
        for (const auto& [col, value] : columns)
            insert(col, value);
    }
    // Hidden flags: the columns given are in.
    ColumnRuns(std::initializer_list<int> columns)
        requires std::same_as<T, bool>
    {
        for (const int col : columns)
            insert(col);
    }

    bool isEmpty() const { return m_runs.isEmpty(); }
    void clear() { m_runs.clear(); }

    // The value of column `col`, or null where no run holds it.
    const T* find(int col) const {
        const auto it = runAfter(col);
        return it != m_runs.cbegin() && col <= (it - 1)->last ? &(it - 1)->value : nullptr;
    }
    bool contains(int col) const { return find(col) != nullptr; }
    T value(int col, const T& fallback = T()) const {
        const T* v = find(col);
        return v ? *v : fallback;
    }

    // Gives columns first..last (clipped to the grid) the value.
    void assign(int first, int last, const T& value) {
        first = std::max(first, 0);
        last = std::min(last, kMaxColumns - 1);
        if (first > last)
            return;
        erase(first, last);
        qsizetype at = runAfter(first) - m_runs.cbegin();
        Run run{first, last, value};
        // Joined with neighbours of the same value.
        if (at > 0 && m_runs[at - 1].last + 1 == first && m_runs[at - 1].value == value) {
            run.first = m_runs[at - 1].first;
            m_runs.removeAt(--at);
        }
        if (at < m_runs.size() && m_runs[at].first == last + 1 && m_runs[at].value == value) {
            run.last = m_runs[at].last;
            m_runs.removeAt(at);
        }
        m_runs.insert(at, run);
    }
    void insert(int col, const T& value) { assign(col, col, value); }
    void insert(int col)
        requires std::same_as<T, bool>
    {
        assign(col, col, true);
    }

    // Takes the value off columns first..last.
    void erase(int first, int last) {
        if (first > last)
            return;
        // The runs that meet first..last: runs are apart and in order, so by their ends too.
        const auto begin = std::partition_point(m_runs.cbegin(), m_runs.cend(),
                                                [&](const Run& run) { return run.last < first; });
        const auto end =
            std::partition_point(begin, m_runs.cend(), [&](const Run& run) { return run.first <= last; });
        if (begin == end)
            return;
        const Run head = *begin;
        const Run tail = *(end - 1);
        qsizetype at = begin - m_runs.cbegin();
        m_runs.remove(at, end - begin);
        if (head.first < first)
            m_runs.insert(at++, {head.first, first - 1, head.value});
        if (tail.last > last)
            m_runs.insert(at, {last + 1, tail.last, tail.value});
    }
    void remove(int col) { erase(col, col); }

    // Columns inserted before column `at`: the runs from there move right
    // (what passes the grid's last column is dropped) and the new columns
    // have no value.
    void insertColumns(int at, int count) {
        if (count <= 0)
            return;
        QList<Run> moved;
        for (const Run& run : std::as_const(m_runs)) {
            if (run.last < at) {
                moved.append(run);
                continue;
            }
            if (run.first < at)
                moved.append({run.first, at - 1, run.value});
            const qint64 first = qint64(std::max(run.first, at)) + count;
            const qint64 last = std::min<qint64>(qint64(run.last) + count, kMaxColumns - 1);
            if (first <= last)
                moved.append({int(first), int(last), run.value});
        }
        m_runs = std::move(moved);
    }
    // Columns at..at+count-1 deleted: their values go, the runs after them move left.
    void removeColumns(int at, int count) {
        if (count <= 0)
            return;
        erase(at, at + count - 1);
        QList<Run> moved;
        for (Run run : std::as_const(m_runs)) {
            if (run.first > at) {
                run.first -= count;
                run.last -= count;
            }
            if (!moved.isEmpty() && moved.last().last + 1 == run.first && moved.last().value == run.value)
                moved.last().last = run.last;
            else
                moved.append(run);
        }
        m_runs = std::move(moved);
    }

    // The runs, in column order.
    const QList<Run>& runs() const { return m_runs; }
    typename QList<Run>::const_iterator begin() const { return m_runs.cbegin(); }
    typename QList<Run>::const_iterator end() const { return m_runs.cend(); }
    // One past the last column a run holds (0 for none).
    int extent() const { return m_runs.isEmpty() ? 0 : m_runs.last().last + 1; }
    // The number of columns the runs hold.
    qint64 columnCount() const {
        qint64 n = 0;
        for (const Run& run : m_runs)
            n += qint64(run.last) - run.first + 1;
        return n;
    }

    // Each column with a value, one by one.
    QMap<int, T> toMap() const {
        QMap<int, T> out;
        for (const Run& run : m_runs)
            for (int c = run.first; c <= run.last; ++c)
                out.insert(c, run.value);
        return out;
    }
    QSet<int> toSet() const {
        QSet<int> out;
        for (const Run& run : m_runs)
            for (int c = run.first; c <= run.last; ++c)
                out.insert(c);
        return out;
    }

    bool operator==(const ColumnRuns&) const = default;

private:
    // The first run that starts after `col`.
    typename QList<Run>::const_iterator runAfter(int col) const {
        return std::upper_bound(m_runs.cbegin(), m_runs.cend(), col,
                                [](int c, const Run& run) { return c < run.first; });
    }

    QList<Run> m_runs;
};
