/*
 * Joins change descriptions by widening them, and describes a grown sheet by the strips it gains.
 */
#include "editor/DocumentChange.h"

#include <algorithm>

DocumentChange DocumentChange::merged(const DocumentChange& other) const {
    DocumentChange out;
    out.edited = edited || other.edited;
    // `out` still has a null sheet id here, so changes on two different sheets become a workbook
    // change.
    if (isWorkbook() || other.isWorkbook() || sheetId != other.sheetId)
        return out;
    out.sheetId = sheetId;
    if (!isWholeSheet() && !other.isWholeSheet())
        out.cells = cells.united(other.cells);
    return out;
}

DocumentChange DocumentChange::grown(const QUuid& id, int rowsBefore, int columnsBefore, int rows, int columns) {
    QRect cells;
    // From 100 to 150 rows with 26 columns kept, this gives QRect(0, 100, 26, 50).
    if (rows > rowsBefore)
        cells = QRect(0, rowsBefore, std::max(columns, columnsBefore), rows - rowsBefore);
    if (columns > columnsBefore)
        cells = cells.united(QRect(columnsBefore, 0, columns - columnsBefore, std::max(rows, rowsBefore)));
    return DocumentChange{id, cells, false};
}
