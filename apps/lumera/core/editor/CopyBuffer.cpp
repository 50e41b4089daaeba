#include "editor/CopyBuffer.h"

#include "formula/FormulaAdjuster.h"

CopyBuffer::CopyBuffer(const QList<QList<Cell>>& rows, const std::optional<CellAddress>& origin,
                       const CellAddress& anchor, const QList<int>& sourceRows)
    : m_rows(rows), m_anchor(anchor), m_rowDelta(origin ? anchor.row - origin->row : 0),
      m_colDelta(origin ? anchor.col - origin->col : 0), m_sourceRows(origin ? sourceRows : QList<int>()) {}

Cell CopyBuffer::taken(const Cell& cell) {
    if (!cell.isSpillResult())
        return cell;
    // A spilled cell belongs to its formula's array: it travels as what it shows.
    Cell value = cell;
    value.setSpillResult(false);
    value.clearFormula();
    value.setContent(cell.shownValue());
    value.setResult(value.content());
    return value;
}

bool CopyBuffer::isEmpty() const {
    for (const QList<Cell>& row : m_rows)
        if (!row.isEmpty())
            return false;
    return true;
}

QString CopyBuffer::shiftedFormula(const Cell& source, const CellAddress& target) const {
    const qsizetype r = target.row - m_anchor.row;
    const int rowDelta = r >= 0 && r < m_sourceRows.size() ? target.row - m_sourceRows[r] : m_rowDelta;
    return FormulaAdjuster::adjustReferences(source.formula(), rowDelta, m_colDelta);
}

QRect CopyBuffer::targets(int rows, int cols) const {
    int width = 0;
    for (const QList<Cell>& row : m_rows)
        width = qMax(width, int(row.size()));
    const int bottom = qMin(rows, m_anchor.row + int(m_rows.size())) - 1;
    const int right = qMin(cols, m_anchor.col + width) - 1;
    if (bottom < m_anchor.row || right < m_anchor.col)
        return {};
    return QRect(QPoint(m_anchor.col, m_anchor.row), QPoint(right, bottom));
}
