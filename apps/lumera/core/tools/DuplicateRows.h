#pragma once

#include "tools/RowMoves.h"

#include <QList>
#include <QRect>
#include <QSet>
#include <functional>
#include <vector>

class Sheet;

// Rows whose texts in the chosen columns repeat those of an earlier row. A
// row's key is the list of its raw texts in those columns (canonical NFC
// forms, case and blanks counting, numbers not read), so "a" and "A", "1" and
// "1.0" differ; a formula's cell, and a cell holding a result an array
// formula or a spill wrote, counts by the text it shows. The rows compared run from the first data row (1 below a
// header row) to the last row holding anything; the first of equal rows stays.
namespace DuplicateRows {

struct Found {
    int firstDataRow = 0;
    int rowEnd = 0;                 // one past the last row compared
    std::vector<int> duplicates;    // ascending
    std::vector<int> skipped;       // rows left out, never removed (hidden by a filter), ascending
};

// None compared (no data row) gives rowEnd <= firstDataRow.
Found find(const Sheet& sheet, const QSet<int>& columns, bool hasHeaders);
// The same within the rows of `area`: its top row is the header when
// `hasHeaders`, and the rows run to its last row holding anything in its
// columns. Rows for which `skip` answers true (the rows a filter hides) are
// neither compared nor removed.
Found find(const Sheet& sheet, const QSet<int>& columns, bool hasHeaders, const QRect& area,
           const std::function<bool(int row)>& skip = {});

// The listed rows taken out of columns left..right (whole rows by default):
// the cells below them in those columns move up with all that follows them
// (formulas, comments, rules, references into them), cells beside them stay.
// Skipped rows move up with the rows around them, so no empty row is left
// inside the block.
RowMoves moves(const Found& found, int left = 0, int right = kMaxColumns - 1);
// Makes that move on sheet `sheetIndex`.
RowMoves::Result remove(LumeraDocument& doc, int sheetIndex, const Found& found, int left = 0,
                       int right = kMaxColumns - 1);

} // namespace DuplicateRows
