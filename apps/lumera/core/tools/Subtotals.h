#pragma once

#include "tools/RowMoves.h"
#include "model/SheetRecords.h"

#include <QRect>
#include <QSet>
#include <QString>
#include <optional>

class Sheet;

// Subtotals over a block of cells: the rows under its header row are sorted
// by the text of one column and each run of equal texts (the empty text
// too, last) is followed by a bold summary row ("East SUM") with the chosen
// function over the chosen columns, then one "Grand SUM" row over all data
// rows. Only the block's cells move: cells beside it stay where they are,
// and the cells below it in its columns move down by the summary rows
// inserted (a merged cell across the block's edge below it refuses the run). Each group becomes an outline group
// ending at its summary row, replacing the earlier outline groups within the
// block. The summary rows of an earlier run are replaced: they are taken out
// before the data rows are grouped again, and never counted as data.
namespace Subtotals {

struct Request {
    int groupColumn = 0;
    AggregationType function = AggregationType::Sum;
    QSet<int> columns; // the columns that get a result
    // The block (columns as x, rows as y; its top row the header), cut at its
    // last row holding anything; none: the sheet's used cells from A1.
    std::optional<QRect> block;
};

// Sorts and summarises sheet `sheetIndex` in place; none (nothing changed)
// without a data row, or with the group column outside the block. The rows
// move through RowMoves, with all that follows them; `made` receives the move.
// A run that would cut an array formula apart (summary rows inserted inside
// one of several rows, or its rows sorted apart) changes nothing either, and
// `refusal` receives the message naming the array's range.
std::optional<RowMoves::Result> apply(LumeraDocument& doc, int sheetIndex, const Request& request,
                                      RowMoves* made = nullptr, QString* refusal = nullptr);

// The text of a group's summary row ("East SUM"; "(empty) SUM" for the rows
// without a group text, as other programs name them) and of the grand row
// ("Grand SUM").
QString label(const QString& group, AggregationType function);
QString emptyGroupText();
QString grandLabel(AggregationType function);

// Whether row `row` is a summary row this tool wrote: no formula, every cell
// with content bold, one text among them that ends with a space and a
// function's name ("East SUM", "Grand COUNT") and numbers beside it; only
// columns left..right are read.
bool isSummaryRow(const Sheet& sheet, int row, int left = 0, int right = kMaxColumns - 1);

// A stable, natural order of group texts: the empty text last, letters
// compared without case by the user's collation, runs of digits by value
// ("2" < "9" < "10"), and only identical texts equal. Exposed for the tests.
int compareGroupTexts(const QString& a, const QString& b);

} // namespace Subtotals
