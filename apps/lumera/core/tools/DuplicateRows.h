#pragma once

#include "formula/RowMoves.h"

#include <QList>
#include <QSet>
#include <vector>

class Sheet;

// Rows whose texts in the chosen columns repeat those of an earlier row. A
// row's key is the list of its raw texts in those columns (canonical NFC
// forms, case and blanks counting, numbers not read), so "a" and "A", "1" and
// "1.0" differ. The rows compared run from the first data row (1 below a
// header row) to the last row holding anything; the first of equal rows stays.
namespace DuplicateRows {

struct Found {
    int firstDataRow = 0;
    int rowEnd = 0;                 // one past the last row compared
    std::vector<int> duplicates;    // ascending
};

// None compared (no data row) gives rowEnd <= firstDataRow.
Found find(const Sheet& sheet, const QSet<int>& columns, bool hasHeaders);

// Sheet `sheetIndex` with the listed rows taken out through RowMoves: the
// rows below them move up with all that follows them, the grid keeps its size
// and the freed rows at the bottom of the compared block are empty.
RowMoves::Result remove(LumeraDocument& doc, int sheetIndex, const Found& found);

} // namespace DuplicateRows
