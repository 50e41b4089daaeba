#pragma once

#include "formula/DenseCellMap.h"
#include "formula/DependencyGraph.h"
#include "formula/FormulaArray.h"
#include "formula/FormulaValue.h"
#include "formula/ParsedFormula.h"
#include "model/Sheet.h"

#include <QHash>
#include <utility>

// The array formulas of one sheet: each origin with the values its range
// held when read (the range its cell keeps, Cell::arrayRows()). A formula
// evaluated element-wise gets its range's shape from them, and one this
// engine cannot compute keeps them. Callers may rely on ranges read in
// reading order never sharing a cell (a later range stops where an earlier
// one lies), and on mayHold() being false only when no formula cell of the
// sheet is an array formula.
class ArrayFormulas {
public:
    using Key = DependencyGraph::Key;

    // Forgets every array.
    void clear() {
        m_read.clear();
        m_claimed.clear();
        m_mayHold = false;
    }
    // Reads the range of every array formula of `cells`, in reading order.
    void readAll(const Sheet& cells);
    bool isEmpty() const { return m_read.isEmpty(); }
    // Whether any formula cell may be an array formula.
    bool mayHold() const { return m_mayHold; }
    // The cell at (row, col) of `cells` was given an array formula after the
    // sheet was read: unless its range is known, it is read now.
    void noteHeld(const Sheet& cells, int row, int col);
    // Reads the range of the array formula at (row, col) of `cells`.
    void read(const Sheet& cells, int row, int col);
    // Whether the cell at `k` lies inside the range read for an array
    // formula, its own cell included.
    bool covers(Key k) const {
        return m_claimed.value(DependencyGraph::colOf(k), DependencyGraph::rowOf(k)) != 0;
    }
    // The rows and columns of the range read for the array formula at `k`
    // (1 x 1 for one not read).
    std::pair<qsizetype, qsizetype> shapeAt(Key k) const;

    // Calls `visit(origin, rows, columns)` for each array formula read.
    template <typename Visit> void forEachArray(Visit&& visit) const {
        for (auto it = m_read.cbegin(); it != m_read.cend(); ++it) {
            const auto [rows, cols] = shapeAt(it.key());
            visit(it.key(), rows, cols);
        }
    }

    // What the array formula at `k` (parsed as `form`) shows for the value
    // `v` it evaluated to, shaped to fill its range as read, and cut to it.
    FormulaValue result(Key k, const ParsedFormula* form, const FormulaValue& v) const;

private:
    FormulaArray asRead(const Sheet& cells, int row, int col) const;

    QHash<Key, FormulaArray> m_read; // origin -> its range's values as read
    DenseCellMap<quint8> m_claimed{0}; // cells inside a range read so far
    bool m_mayHold = false;
};
