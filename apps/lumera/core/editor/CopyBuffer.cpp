/*
 * Places a copied block on a sheet without writing cells itself. The static helpers prepare cells
 * for the buffer, and the constructor fixes the anchor and the distance moved. placeOnShownRows
 * may then spread the rows over those a filter shows, so it has to run before the targets, shifted
 * formulas or left-out note are asked for, since they all read the row placement it sets.
 */
#include "editor/CopyBuffer.h"

#include "editor/DialogText.h"
#include "formula/FormulaAdjuster.h"

// The buffer keeps a reference to `rows`, not a copy, so the caller's list must outlive it.
CopyBuffer::CopyBuffer(const QList<QList<Cell>>& rows, int width, const std::optional<CellAddress>& origin,
                       const CellAddress& anchor, const QList<int>& sourceRows)
    : m_rows(rows), m_width(width), m_origin(origin), m_anchor(anchor),
      m_rowDelta(origin ? anchor.row - origin->row : 0), m_colDelta(origin ? anchor.col - origin->col : 0),
      m_sourceRows(origin ? sourceRows : QList<int>()) {
    for (const QList<Cell>& row : m_rows)
        m_width = qMax(m_width, int(row.size()));
}

QList<Cell> CopyBuffer::trimmed(QList<Cell> cells) {
    qsizetype end = cells.size();
    while (end > 0 && cells[end - 1].isDefault())
        --end;
    if (end == 0)
        return {};
    cells.resize(end);
    return cells;
}

Cell CopyBuffer::taken(const Cell& cell, bool wholeArray) {
    if (wholeArray)
        return cell;
    // Only part of this array was copied, so the flag is dropped; a one-cell array loses nothing
    // and stays an array formula.
    if (cell.hasFormula() && cell.isArrayFormula() && (cell.arrayRows() > 1 || cell.arrayColumns() > 1)) {
        Cell plain = cell;
        plain.setArrayFormula(false);
        return plain;
    }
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
    return m_rows.isEmpty() || m_width == 0;
}

void CopyBuffer::placeOnShownRows(const std::optional<RowFilter::Active>& filter) {
    if (!filter)
        return;
    m_placed = true;
    const int limit = filter->writeLimit(m_anchor.row, kMaxRows);
    // The limit is exclusive, so the last usable row is one less; leftOutNote reports it.
    m_lastRow = limit - 1;
    m_targetRows = filter->shownRows(m_anchor.row, int(m_rows.size()), limit);
    // Target rows run out before buffered rows when the limit cuts the paste short; only cells
    // that are not default count as left out.
    for (qsizetype r = m_targetRows.size(); r < m_rows.size(); ++r)
        for (const Cell& cell : m_rows[r])
            m_leftOut += cell.isDefault() ? 0 : 1;
}

QString CopyBuffer::leftOutNote() const {
    return m_leftOut > 0 ? DialogText::pasteLeftOut(m_leftOut, m_lastRow) : QString();
}

qsizetype CopyBuffer::bufferRowAt(int row) const {
    if (!m_placed)
        return row - m_anchor.row;
    // The binary search relies on the target rows ascending.
    const auto end = m_targetRows.cbegin() + placedRows();
    const auto it = std::lower_bound(m_targetRows.cbegin(), end, row);
    return it != end && *it == row ? it - m_targetRows.cbegin() : -1;
}

QString CopyBuffer::shiftedFormula(const Cell& source, const CellAddress& target) const {
    // A formula reads from where it lands as far as it lies from the row it
    // was copied from; rows left out on either side move each row its own way.
    int rowDelta = m_rowDelta;
    // With rows 2 and 5 copied to anchor 10 unfiltered, the second lands on row 11 and moves by 11
    // - 5 = 6, not by the block's 8.
    if (const qsizetype r = bufferRowAt(target.row); m_origin && r >= 0)
        rowDelta = target.row - (r < m_sourceRows.size() ? m_sourceRows[r] : m_origin->row + int(r));
    return FormulaAdjuster::adjustReferences(source.formula(), rowDelta, m_colDelta);
}

QRect CopyBuffer::targets(int rows, int cols) const {
    const qsizetype placed = placedRows();
    // With no row placed, -1 lies above every anchor row, so the check below returns an empty
    // rectangle.
    const int bottom = placed == 0 ? -1 : qMin(rows - 1, targetRow(placed - 1));
    const int right = qMin(cols, m_anchor.col + m_width) - 1;
    if (bottom < m_anchor.row || right < m_anchor.col)
        return {};
    return QRect(QPoint(m_anchor.col, m_anchor.row), QPoint(right, bottom));
}

QList<QRect> CopyBuffer::targetBands(int rows, int cols) const {
    const QRect all = targets(rows, cols);
    if (all.isEmpty() || !m_placed)
        return all.isEmpty() ? QList<QRect>() : QList<QRect>{all};
    QList<QRect> bands;
    for (qsizetype r = 0; r < placedRows() && targetRow(r) < rows; ++r) {
        const int row = targetRow(r);
        // Target rows 4, 5 and 8 give two bands, 4 to 5 and 8 alone.
        if (!bands.isEmpty() && bands.back().bottom() + 1 == row)
            bands.back().setBottom(row);
        else
            bands.append(QRect(all.left(), row, all.width(), 1));
    }
    return bands;
}
