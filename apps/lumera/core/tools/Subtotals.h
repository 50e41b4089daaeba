#pragma once

#include "model/SheetRecords.h"

#include <QSet>
#include <QString>

class Sheet;

// Subtotals: the rows under the header row (row 0) are sorted by the text of
// one column and each run of equal texts is followed by a bold summary row
// ("East SUM") with the chosen function over the chosen columns, then one
// "Grand SUM" row over all data rows. Each group becomes an outline group
// ending at its summary row, replacing the sheet's earlier outline groups.
namespace Subtotals {

struct Request {
    int groupColumn = 0;
    AggregationType function = AggregationType::Sum;
    QSet<int> columns; // the columns that get a result
};

// The columns a summary row spans: every column holding content in the used rows.
int width(const Sheet& sheet);

// Sorts and summarises in place; false (nothing changed) without a data row.
// Formulas move with their rows and their relative references with them.
bool apply(Sheet& sheet, const Request& request);

// A stable, natural order of group texts: the empty text first, letters
// compared without case by the user's collation, runs of digits by value
// ("2" < "9" < "10"), and only identical texts equal. Exposed for the tests.
int compareGroupTexts(const QString& a, const QString& b);

} // namespace Subtotals
