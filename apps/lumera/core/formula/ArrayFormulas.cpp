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

// An array formula's range as read: its cell and the flagged results to its
// right and below, with the values they hold.
FormulaArray ArrayFormulas::asRead(const Sheet& cells, int row, int col) const {
    // Arrays are read in reading order: a flagged cell inside the range of one
    // read before belongs to that one (arrays that touch).
    const auto claimed = [&](int r, int c) { return m_claimed.value(c, r) != 0; };
    const auto flagged = [&](int r, int c) {
        if (r >= cells.rowCount() || c >= cells.columnCount())
            return false;
        const Cell& cell = cells.cellAt(r, c);
        return cell.isSpillResult() && !cell.hasFormula() && !claimed(r, c);
    };
    int rows = 1, cols = 1;
    while (flagged(row, col + cols))
        ++cols;
    while (flagged(row + rows, col))
        ++rows;
    FormulaArray values(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            values.at(r, c) = FormulaValue::fromCell(cells.cellAt(row + r, col + c));
    }
    return values;
}

// An array formula fills its range: a single value in every cell, a single
// row or column stretched, #N/A where a smaller result has no element; a
// larger result spills past the range. A formula this engine cannot compute
// (it calls a function the engine lacks) keeps the values its range was read
// with.
FormulaValue ArrayFormulas::result(Key k, const ParsedFormula* form, const FormulaValue& v) const {
    const FormulaArray& read = m_read.value(k);
    // Only the formula's own call of a missing function, not such an error
    // read from another cell.
    const bool unknown = v.isError() && v.errorValue().kind() == FormulaError::UnknownFunction && form &&
                         form->callsMissingFunction();
    if (unknown && read.elementCount() > 0 && !read.at(0, 0).isEmpty())
        return read.elementCount() == 1 ? read.at(0, 0) : FormulaValue::array(read);
    const auto [vr, vc] = FormulaEvaluator::shapeOf(v);
    const qsizetype rows = std::max(read.rowCount(), vr);
    const qsizetype cols = std::max(read.isEmpty() ? 1 : read.columnCount(), vc);
    if (rows * cols == 1)
        return FormulaEvaluator::elementAt(v, 0, 0);
    return FormulaEvaluator::arrayOf(rows, cols, [&](qsizetype r, qsizetype c) {
        return FormulaEvaluator::elementAt(v, r, c);
    });
}
