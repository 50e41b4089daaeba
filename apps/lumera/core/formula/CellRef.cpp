/*
 * Writes a cell reference as text and moves its relative parts for a formula read from another
 * cell.
 */
#include "formula/CellRef.h"

#include "model/LumeraDocument.h"

QString CellRef::description() const {
    const QString cell = LumeraDocument::columnLetter(col) + QString::number(qint64(row) + 1);
    return hasSheet() ? sheet + u'!' + cell : cell;
}

CellRef CellRef::shifted(int rowShift, int colShift) const {
    CellRef out = *this;
    if (!absCol && colShift != 0) {
        // Widened to 64 bits, so the sum can't overflow before the range check.
        const qint64 c = qint64(col) + colShift;
        out.col = c < 0 || c >= kMaxColumns ? -1 : int(c);
    }
    if (!absRow && rowShift != 0) {
        const qint64 r = qint64(row) + rowShift;
        out.row = r < 0 || r >= kMaxRows ? -1 : int(r);
    }
    return out;
}
