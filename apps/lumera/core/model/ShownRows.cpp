/*
 * Gathers the rows hidden by hand, by collapsed groups and by the filter into sorted runs when
 * constructed, and answers queries from those runs by binary search. Rows of no height stay out of
 * the runs and are looked up in the heights instead, so a row shows only when both tests pass. The
 * filter is read only during construction, so a later change to it needs a new object.
 */
#include "model/ShownRows.h"

#include "model/Sheet.h"

#include <algorithm>
#include <climits>

ShownRows::ShownRows(const Sheet& sheet, int rows, const QSet<int>& hidden,
                     const std::optional<RowFilter::Active>& filter, Heights heights)
    : m_rows(std::max(rows, 0)), m_heights(std::move(heights)) {
    std::vector<std::pair<int, int>> runs;
    runs.reserve(size_t(hidden.size()));
    // Clips to the sheet's rows and drops what is left empty, so callers may pass a range that
    // ends before it starts.
    const auto add = [&](int first, int last) {
        first = std::max(first, 0);
        last = std::min(last, m_rows - 1);
        if (first <= last)
            runs.emplace_back(first, last);
    };
    for (const int r : hidden)
        add(r, r);
    for (const OutlineGroup& g : sheet.outlineGroups) {
        if (!g.isCollapsed || g.level <= 0)
            continue;
        // A group 5..9 with its summary in row 9 hides 5..8; the second range, 10..9, is dropped
        // by add.
        if (g.summaryRow >= g.startRow && g.summaryRow <= g.endRow) {
            add(g.startRow, g.summaryRow - 1);
            add(g.summaryRow + 1, g.endRow);
        } else {
            add(g.startRow, g.endRow);
        }
    }
    if (filter && !filter->choices.isEmpty()) {
        const int last = std::min(filter->range.lastRow, m_rows - 1);
        for (int r = std::max(filter->range.headerRow + 1, 0); r <= last; ++r)
            if (filter->hides(r))
                add(r, r);
    }
    std::sort(runs.begin(), runs.end());
    for (const auto& run : runs) {
        // Joins touching runs too: 2..4 and 5..7 become 2..7. The max keeps a run inside a longer
        // one from shortening it. hidden() looks at one run only, which is right because runs
        // never overlap.
        if (!m_runs.empty() && run.first <= m_runs.back().second + 1)
            m_runs.back().second = std::max(m_runs.back().second, run.second);
        else
            m_runs.push_back(run);
    }
    m_noFallback = m_heights.fallback && *m_heights.fallback <= 0;
    // With no heights listed this stays 0, so every row counts as having none.
    if (m_noFallback && !m_heights.own.isEmpty())
        m_pastListed = m_heights.own.lastKey() + 1;
    const bool someOfNoHeight =
        m_noFallback || std::any_of(m_heights.own.cbegin(), m_heights.own.cend(), [](double h) { return h <= 0; });
    m_allShown = m_runs.empty() && !someOfNoHeight;
}

ShownRows ShownRows::ofSheet(const Sheet& sheet, int rows) {
    std::optional<RowFilter::Active> filter;
    if (sheet.autoFilter)
        filter = RowFilter::Active{&sheet, sheet.autoFilter->range, sheet.autoFilter->choices,
                                   sheet.autoFilter->shownRows};
    return ShownRows(sheet, rows, sheet.hiddenRows, filter, Heights{sheet.rowHeights, sheet.defaultRowHeight});
}

bool ShownRows::hidden(int row) const {
    // INT_MAX puts the search past a run that starts at `row` itself, so the run before the result
    // is the only one that can hold it.
    const auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), std::pair(row, INT_MAX));
    return after != m_runs.cbegin() && std::prev(after)->second >= row;
}

bool ShownRows::ofNoHeight(int row) const {
    if (m_noFallback && row >= m_pastListed)
        return true;
    const auto height = m_heights.own.constFind(row);
    // A row's own height wins over the default: one above zero shows even where the default is
    // zero.
    return height != m_heights.own.cend() ? *height <= 0 : m_noFallback;
}

bool ShownRows::shows(int row) const {
    if (row < 0 || row >= m_rows)
        return false;
    return m_allShown || (!hidden(row) && !ofNoHeight(row));
}

std::optional<int> ShownRows::rowFrom(int from, int step) const {
    // Past the listed rows of a sheet whose rows have no height by default
    // nothing shows: a walk down stops there.
    const int end = m_noFallback ? std::min(m_rows, m_pastListed) : m_rows;
    const int dir = step > 0 ? 1 : -1;
    if (dir > 0 && from < 0)
        from = 0;
    // A walk up from below the end starts at the last row that can show; a walk down from there
    // finds nothing.
    if (dir < 0 && from >= end)
        from = end - 1;
    for (int r = from; r >= 0 && r < end;) {
        const auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), std::pair(r, INT_MAX));
        if (after != m_runs.cbegin() && std::prev(after)->second >= r) {
            r = dir > 0 ? std::prev(after)->second + 1 : std::prev(after)->first - 1; // over the run at once
            continue;
        }
        if (!ofNoHeight(r))
            return r;
        // Rows of no height are in no run, so they are passed one at a time.
        r += dir;
    }
    return std::nullopt;
}

std::vector<int> ShownRows::hiddenRows() const {
    std::vector<int> out;
    for (const auto& [first, last] : m_runs)
        for (int r = first; r <= last; ++r)
            out.push_back(r);
    return out;
}
