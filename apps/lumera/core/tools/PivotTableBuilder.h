#pragma once

#include "model/Sheet.h"

#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>
#include <optional>

// The cross table of a pivot: the data rows of a source block grouped by the
// values a row field and a column field show (a formula's result, a
// constant), the numbers of a value field aggregated per pair, and a Total
// column that aggregates every entry of the line with the same aggregation; a
// column field outside the block makes no key columns, only the Total.
// Headings are the same when their values are (numbers at 15 significant
// digits, texts as canonical (NFC) text with case counting), ordered as the
// sort orders them (numbers, dates and times by value, then texts, logical
// values and errors), blanks last under "(empty)", and shown as the field's cells show them
// (the first cell's number format). Results are the exact numbers, shown in
// the value field's number format. The result is a new sheet of plain cells
// with the table at its top-left corner.
namespace PivotTableBuilder {

struct Request {
    int rowField = 0;
    int columnField = 1;
    int valueField = 2;
    AggregationType aggregation = AggregationType::Sum;
    // The block read, header row at its top; none: the sheet's used cells.
    std::optional<QRect> source;
    // The collation texts are ordered in, as the sort's.
    QLocale locale;
};

// The block a request reads: the source given, or the used cells, with its
// bottom cut to the last row that holds anything. None without a data row.
std::optional<QRect> sourceBlock(const Sheet& sheet, const std::optional<QRect>& source);

// The name of a new pivot sheet: "Pivot_N" for the smallest N from 1 that no
// sheet has (names compared ignoring case): the first pivot is Pivot_1.
QString freeSheetName(const QList<Sheet>& sheets);

// Fields that make a readable table of the block (header row at its top),
// among the columns of shown texts that repeat (a column of a thousand
// distinct texts or more, invoice numbers say, is none): across, the one
// with the fewest distinct texts (none past a few dozen) when another is
// left; down, the one with the fewest of the others; aggregated, the
// rightmost column of numbers that is no key: neither field, no dates or
// times, not whole numbers that repeat (an amount, not a month's number).
// Cells count by what they show, formulas included.
Request proposedFields(const Sheet& sheet, const QRect& block);

// The pivot sheet, named `name`, or none when the source has no data row or
// the table would not fit on a sheet (then `refusal` says so).
std::optional<Sheet> build(const Sheet& source, const Request& request, const QString& name,
                           QString* refusal = nullptr);

} // namespace PivotTableBuilder
