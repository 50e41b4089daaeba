#pragma once

#include "editor/CellAddress.h"
#include "model/RowFilter.h"
#include "model/ShownRows.h"

#include <QMap>
#include <QSet>
#include <QUuid>
#include <memory>
#include <optional>

struct EditorContext;

// Which rows and columns of the active sheet the grid draws, read from the
// window's state: rows as ShownRows decides them; a column is hidden, or has
// no width. The current cell, steps, jumps and formula pointing keep to shown
// cells.
class ShownCells {
public:
    // The window's shown rows, kept until the document or what the view hides
    // changes, so keys and clicks do not work them out again.
    class Cache {
    public:
        std::shared_ptr<const ShownRows> of(const EditorContext& context);

    private:
        struct Key {
            quint64 revision = 0; // while a filter reads the cells
            int sheet = -1;
            QList<OutlineGroup> groups;
            int rows = 0;
            QSet<int> hidden;
            QMap<int, double> heights;
            std::optional<double> sheetRowHeight;
            bool filterOn = false;
            QUuid filterSheet;
            RowFilter::Choices choices;
            std::optional<RowFilter::Range> filterRange;
            QSet<int> kept;
            bool operator==(const Key&) const = default;
        };
        Key m_key;
        std::shared_ptr<const ShownRows> m_rows;
    };

    explicit ShownCells(const EditorContext& context);
    // The cells of sheet `index`: the active sheet as the window shows it,
    // another as it is stored (its hidden rows and columns, its own filter).
    ShownCells(const EditorContext& context, int index);

    int rows() const { return m_rows->rows(); }
    int columns() const { return m_columns; }
    bool row(int r) const { return m_rows->shows(r); }
    bool column(int c) const;
    // The first shown row from `from` on (itself included) in the direction
    // of `step`, within the grid; none when every such row is hidden.
    std::optional<int> rowFrom(int from, int step) const { return m_rows->rowFrom(from, step); }
    std::optional<int> columnFrom(int from, int step) const;
    // A step of (dx, dy) from `from` that would land on `to` lands on a shown
    // row and column instead: hidden ones are passed over in the step's
    // direction; with none shown that way, the step goes nowhere on that axis.
    // Keys and formula pointing step alike.
    CellAddress pastHidden(const CellAddress& from, CellAddress to, int dx, int dy) const;
    // True when every row and column the grid lays out is shown: commands may
    // then skip the row tests.
    bool allShown() const { return m_rows->allShown() && m_allColumns; }

private:
    std::shared_ptr<const ShownRows> m_rows;
    int m_columns = 0;
    QSet<int> m_hiddenColumns;
    QMap<int, double> m_widths;
    bool m_columnsOfNoWidth = false;
    bool m_allColumns = true;
};
