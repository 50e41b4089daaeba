#pragma once

#include "editor/CellAddress.h"
#include "model/Sheet.h"

#include <QList>
#include <QRect>
#include <optional>

// The copied block as paste and paste special place it: the buffer's rows at
// an anchor, moved by the distance from where they were copied.
class CopyBuffer {
public:
    // `origin` none: the block is placed where it was copied (nothing moves).
    // `sourceRows`: the row each buffered row was copied from, when rows a
    // filter hid were left out; empty: one after another from the origin.
    CopyBuffer(const QList<QList<Cell>>& rows, const std::optional<CellAddress>& origin, const CellAddress& anchor,
               const QList<int>& sourceRows = {});

    // A cell as the buffer keeps it: a spilled result becomes its shown value.
    static Cell taken(const Cell& cell);

    bool isEmpty() const;
    int rowDelta() const { return m_rowDelta; }
    int colDelta() const { return m_colDelta; }
    // The formula text of the source placed at `target`, moved as far as
    // the target lies from where the source was copied.
    QString shiftedFormula(const Cell& source, const CellAddress& target) const;

    // The targets within `rows` x `cols` cells (the grid's limits or its size)
    // as a rectangle, columns as x; empty when none fall inside.
    QRect targets(int rows, int cols) const;
    // Visits every buffered cell whose target lies within `rows` x `cols`,
    // row by row: fn(const CellAddress& target, const Cell& source).
    template <typename F> void forEachTarget(int rows, int cols, F&& fn) const {
        for (qsizetype r = 0; r < m_rows.size(); ++r) {
            const int row = m_anchor.row + int(r);
            if (row >= rows)
                break;
            const QList<Cell>& cells = m_rows[r];
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const int col = m_anchor.col + int(c);
                if (col >= cols)
                    break;
                fn(CellAddress{col, row}, cells[c]);
            }
        }
    }

private:
    const QList<QList<Cell>>& m_rows;
    CellAddress m_anchor;
    int m_rowDelta = 0;
    int m_colDelta = 0;
    QList<int> m_sourceRows;
};
