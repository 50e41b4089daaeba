#pragma once

#include "editor/CellAddress.h"
#include "model/RowFilter.h"
#include "model/Sheet.h"

#include <QList>
#include <QRect>
#include <algorithm>
#include <optional>

// The copied block as paste and paste special place it: the buffer's rows at
// an anchor, moved by the distance from where they were copied, one under
// another or on rows given (the rows a filter shows).
class CopyBuffer {
public:
    // `rows`: each buffered row up to its last cell that is not a default
    // one; `width`: the block's (at least the longest row's).
    // `origin` none: the block is placed where it was copied (nothing moves).
    // `sourceRows`: the row each buffered row was copied from, when rows a
    // filter hid were left out; empty: one after another from the origin.
    CopyBuffer(const QList<QList<Cell>>& rows, int width, const std::optional<CellAddress>& origin,
               const CellAddress& anchor, const QList<int>& sourceRows = {});
    // The rows of `cells` kept as the buffer keeps them: up to the last cell
    // that is not a default one, or empty.
    static QList<Cell> trimmed(QList<Cell> cells);

    // A cell as the buffer keeps it: a spilled result becomes its shown value.
    // A cell of an array formula copied whole (`wholeArray`) stays as it is,
    // so that the array pastes as one of the same size; of an array copied
    // in part, the formula is taken as a plain one.
    static Cell taken(const Cell& cell, bool wholeArray = false);
    // The content of the buffered `source` given to `pasted` (its copy),
    // with formula() for its formula (the source's, moved as the paste moves
    // it, asked only of a formula): an array formula copied whole keeps its
    // range, and the other cells of that range are left blank for it to
    // fill. Other cells keep what they hold.
    template <typename Formula> static void placeContent(Cell& pasted, const Cell& source, Formula&& formula) {
        if (source.hasFormula() && !source.formula().isEmpty()) {
            pasted.setFormula(formula());
            if (source.isArrayFormula())
                pasted.setArrayRange(source.arrayRows(), source.arrayColumns());
        } else if (!source.isSpillResult()) {
            return;
        }
        pasted.clearValue();
        pasted.clearComputedValue();
    }

    // Under `filter`, the buffered rows land on the rows it shows from the
    // anchor down, one to each, and none on a row it hides; without one
    // (or without this call) one under another from the anchor.
    // Rows placed so stop at the filtered block's last row when the anchor
    // lies in it; leftOut() counts the cells of the rows that did not fit.
    void placeOnShownRows(const std::optional<RowFilter::Active>& filter);
    int leftOut() const { return m_leftOut; }
    // Why: the message for the window, empty when everything fitted.
    QString leftOutNote() const;

    bool isEmpty() const;
    int width() const { return m_width; }
    int rowDelta() const { return m_rowDelta; }
    int colDelta() const { return m_colDelta; }
    // The formula text of the source placed at `target`, moved as far as
    // the target lies from where the source was copied.
    QString shiftedFormula(const Cell& source, const CellAddress& target) const;

    // The targets within `rows` x `cols` cells (the grid's limits or its size)
    // as a rectangle, columns as x; empty when none fall inside. Rows placed
    // apart leave rows inside it that take nothing (see targetBands).
    QRect targets(int rows, int cols) const;
    // The same as runs of consecutive target rows, top to bottom.
    QList<QRect> targetBands(int rows, int cols) const;
    // Visits the targets within `rows` x `cols` where a paste onto `sheet`
    // may change something, row by row: every buffered cell, and past a
    // row's buffered cells each cell of `sheet` that is not a default one,
    // with a default source. fn(const CellAddress& target, const Cell& source).
    template <typename F> void forEachTarget(const Sheet& sheet, int rows, int cols, F&& fn) const {
        const int right = std::min(cols, m_anchor.col + m_width) - 1;
        for (qsizetype r = 0; r < placedRows(); ++r) {
            const int row = targetRow(r);
            if (row >= rows)
                break;
            const QList<Cell>& cells = m_rows[r];
            int col = m_anchor.col;
            for (qsizetype c = 0; c < cells.size() && col <= right; ++c, ++col)
                fn(CellAddress{col, row}, cells[c]);
            if (col <= right)
                sheet.forEachStoredCellIn(row, col, row, right, [&](int, int at, const Cell&) {
                    fn(CellAddress{at, row}, Sheet::defaultCell());
                });
        }
    }

private:
    qsizetype placedRows() const {
        return m_placed ? std::min(m_rows.size(), m_targetRows.size()) : m_rows.size();
    }
    int targetRow(qsizetype r) const { return m_placed ? m_targetRows[r] : m_anchor.row + int(r); }
    // The buffered row placed on `row`, or -1.
    qsizetype bufferRowAt(int row) const;

    const QList<QList<Cell>>& m_rows;
    int m_width = 0;
    std::optional<CellAddress> m_origin;
    CellAddress m_anchor;
    int m_rowDelta = 0;
    int m_colDelta = 0;
    QList<int> m_sourceRows;
    bool m_placed = false;
    QList<int> m_targetRows;
    int m_leftOut = 0;
    int m_lastRow = 0;
};
