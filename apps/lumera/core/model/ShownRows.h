#pragma once

#include "model/RowFilter.h"

#include <QMap>
#include <QSet>
#include <optional>
#include <utility>
#include <vector>

class Sheet;

// Which rows of a sheet show: the one rule the keys, formula pointing, clicks,
// the grid's layout and the printed page all ask. Of rows 0..rows-1, a row is
// hidden when the user hid it, the auto filter hides it, a collapsed outline
// group holds it (its summary row stays, to open it again), or it has no
// height (its own, or the default of rows without one; any unit).
//
// Built once per change of what it reads: hidden rows are kept as sorted runs,
// so a test costs O(log runs) and a collapsed group costs one run, not a row
// each.
class ShownRows {
public:
    // A row's own heights, and the height of rows without one (none: a
    // height above zero).
    struct Heights {
        QMap<int, double> own;
        std::optional<double> fallback;
    };

    ShownRows() = default;
    ShownRows(const Sheet& sheet, int rows, const QSet<int>& hidden, const std::optional<RowFilter::Active>& filter,
              Heights heights);
    // The sheet as it is stored: its hidden rows, its own filter, its heights.
    static ShownRows ofSheet(const Sheet& sheet, int rows);

    int rows() const { return m_rows; }
    bool shows(int row) const;
    // Hidden by hand, by the filter or by a collapsed group (a row of no
    // height aside): such a row takes no room whatever its height.
    bool hidden(int row) const;
    // The first shown row from `from` on (itself included) in the direction
    // of `step`; none when every such row is hidden.
    std::optional<int> rowFrom(int from, int step) const;
    // True when every row shows: callers may skip the row tests.
    bool allShown() const { return m_allShown; }
    // The rows hidden() answers for, ascending.
    std::vector<int> hiddenRows() const;

private:
    bool ofNoHeight(int row) const;

    int m_rows = 0;
    std::vector<std::pair<int, int>> m_runs; // first and last row, ascending, apart
    Heights m_heights;
    bool m_noFallback = false; // rows without a height of their own have none
    int m_pastListed = 0;      // with that, every row from here on has none
    bool m_allShown = true;
};
