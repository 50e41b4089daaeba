#include "formula/ArrayFormulas.h"

#include "formula/FormulaEvaluator.h"

#include <algorithm>

void ArrayFormulas::read(const Sheet& cells, int row, int col) {
    const FormulaArray values = asRead(cells, row, col);
    for (qsizetype r = 0; r < values.rowCount(); ++r)
        for (qsizetype c = 0; c < std::max<qsizetype>(values.columnCount(), 1); ++c)
            m_claimed(col + int(c), row + int(r)) = 1;
    m_read.insert(DependencyGraph::key(col, row), values);
    m_mayHold = true;
}

void ArrayFormulas::readAll(const Sheet& cells) {
    cells.forEachStoredCell([&](int r, int c, const Cell& cell) {
        if (cell.hasFormula() && cell.isArrayFormula())
            read(cells, r, c);
    });
}

std::pair<qsizetype, qsizetype> ArrayFormulas::shapeAt(Key k) const {
    const auto it = m_read.constFind(k);
    if (it == m_read.cend() || it->isEmpty())
        return {1, 1};
    return {it->rowCount(), it->columnCount()};
}

void ArrayFormulas::noteHeld(const Sheet& cells, int row, int col) {
    if (!m_read.contains(DependencyGraph::key(col, row)))
        read(cells, row, col);
}

// An array formula's range as read: the range its cell keeps, with the
// values its cells hold. Past the grid it reaches as far as the limits, as a
// spill does (the grid's size depends on what spilled before).
FormulaArray ArrayFormulas::asRead(const Sheet& cells, int row, int col) const {
    const Cell& origin = cells.cellAt(row, col);
    int rows = std::clamp(origin.arrayRows(), 1, std::max(kMaxRows - row, 1));
    int cols = std::clamp(origin.arrayColumns(), 1, std::max(kMaxColumns - col, 1));
    // Arrays are read in reading order: a cell inside the range of one read
    // before belongs to that one (a file's ranges that overlap).
    const auto claimed = [&](int r, int c) { return m_claimed.value(c, r) != 0; };
    for (int c = 1; c < cols; ++c) {
        if (claimed(row, col + c))
            cols = c;
    }
    for (int r = 1; r < rows; ++r) {
        if (claimed(row + r, col))
            rows = r;
    }
    FormulaArray values(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            values.set(r, c, FormulaValue::fromCell(cells.cellAt(row + r, col + c)));
    }
    return values;
}

// An array formula fills its range, and only its range: a single value in
// every cell, a single row or column stretched, #N/A where a smaller result
// has no element, the first elements of a larger one. A formula this engine
// cannot compute (it calls a function the engine lacks) keeps the values its
// range was read with.
FormulaValue ArrayFormulas::result(Key k, const ParsedFormula* form, const FormulaValue& v) const {
    const FormulaArray& read = m_read.value(k);
    // Only the formula's own call of a missing function, not such an error
    // read from another cell.
    const bool unknown = v.isError() && v.errorValue().kind() == FormulaError::UnknownFunction && form &&
                         form->callsMissingFunction();
    if (unknown && read.elementCount() > 0 && !read.at(0, 0).isEmpty())
        return read.elementCount() == 1 ? read.at(0, 0) : FormulaValue::array(read);
    const qsizetype rows = std::max<qsizetype>(read.rowCount(), 1);
    const qsizetype cols = std::max<qsizetype>(read.columnCount(), 1);
    if (rows * cols == 1)
        return FormulaEvaluator::elementAt(v, 0, 0);
    // A blank element shows 0, as a formula reading a blank cell does.
    return FormulaEvaluator::arrayOf(rows, cols, [&](qsizetype r, qsizetype c) {
        FormulaValue e = FormulaEvaluator::elementAt(v, r, c);
        return e.isEmpty() ? FormulaValue(0.0) : e;
    });
}
