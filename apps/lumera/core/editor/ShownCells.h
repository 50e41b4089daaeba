#pragma once

#include "model/RowFilter.h"

#include <QMap>
#include <QSet>
#include <optional>

struct EditorContext;

// Which rows and columns of the active sheet the grid draws, read once from
// the window's state: a row is hidden by the user, by the auto filter, by a
// collapsed outline group, or by having no height (its own, or the sheet's
// default for rows without one); a column is hidden, or has no width. The
// current cell, steps and jumps keep to shown cells.
class ShownCells {
public:
    explicit ShownCells(const EditorContext& context);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool row(int r) const;
    bool column(int c) const;
    // The first shown row from `from` on (itself included) in the direction
    // of `step`, within the grid; none when every such row is hidden.
    std::optional<int> rowFrom(int from, int step) const;
    std::optional<int> columnFrom(int from, int step) const;
    // True when every row and column the grid lays out is shown: commands may
    // then skip the row tests.
    bool allShown() const { return m_allShown; }

private:
    int m_rows = 0;
    int m_columns = 0;
    QSet<int> m_hiddenRows;
    QSet<int> m_collapsed;
    std::optional<RowFilter::Active> m_filter;
    QMap<int, double> m_heights;
    bool m_rowsOfNoHeight = false; // rows without a height of their own are hidden
    int m_pastListed = 0;          // with that, every row from here on has none
    QSet<int> m_hiddenColumns;
    QMap<int, double> m_widths;
    bool m_columnsOfNoWidth = false;
    bool m_allShown = true;
};
