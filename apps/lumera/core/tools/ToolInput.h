#pragma once

#include "model/Cell.h"
#include "model/LumeraDocument.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

class Sheet;

// What the data tools read from what a user types and from the cells they
// summarise, one way for every tool.
namespace ToolInput {

// A range typed as two references joined by ":" ("A1:C10", "$a$1 : $c$10"):
// the text is split at every ":" with empty pieces dropped, and exactly two
// pieces must each be a reference of the lenient reader. The corners come back
// normalised (columns as x, rows as y), so nothing walks a reversed range.
std::optional<QRect> parseRange(QStringView text);
// The same two references in the order typed, not normalised.
std::optional<std::pair<CellPosition, CellPosition>> parseCorners(QStringView text);

// Whole columns ("D:D", "$b:$c") or whole rows ("3:5") typed as two sides
// joined by ":", each letters or each digits, with "$" and blanks around
// them allowed: the rectangle of every row of those columns, or every column
// of those rows, normalised. None for anything else or past the grid.
std::optional<QRect> parseWholeLines(QStringView text);
// The text of such a rectangle ("D:D", "3:5"); a null text for any other.
QString wholeLinesText(const QRect& cells);

// A reference typed after a sheet's name and "!" ("Two!A2", "'My sheet'!B3"):
// the sheet's name, without the quotes around it (two quotes inside stand
// for one), and what follows the last "!". Text without "!" names no sheet.
struct SheetPrefixed {
    std::optional<QString> sheet;
    QStringView rest;
};
SheetPrefixed splitSheet(QStringView text);

// A typed reference that names a sheet ("Sheet1!A1"): the tools read cells of
// the active sheet only, and the lenient reader would take the sheet name's
// letters and digits for the cell's.
bool namesSheet(QStringView text);
// Why such a reference is refused: "Sheet1!A1 names a sheet. Use a cell of
// this sheet, like A1." (`example` is "A1" or "A1:C10").
QString namesSheetMessage(const QString& text, const QString& example);

// The range text of a rectangle: "B2:D5", always two corners ("C3:C3").
QString rangeText(const QRect& cells);

// A cell's number for a summary: its shown value when that is a number, else
// its shown text when the whole text reads as one; anything else is 0.
double numberOf(const Cell& cell);

// Puts a result into `cell` as the number itself, whole: its text is the
// shortest that reads back to it (0.375, not 0.38). A result that is not
// finite is #NUM!.
void setResult(Cell& cell, double value);

// The columns of `block` (its top row the header) whose data cells mostly
// show numbers that are no dates or times: the columns a summary totals.
// `distinct` counts the different numbers of each (numbers the same at 15
// digits count once) up to kManyNumbers; `whole` says all are whole numbers.
// Most of a column's cells computing a part of a date (=MONTH(A2), YEAR,
// WEEKDAY ...), whole numbers all years (1900 to 2100), or a header naming
// a date or year make it `datePart`; most reading the cell above them in
// their own column (=D2+C3) or summing from a fixed first row down to their
// own (=SUM($C$2:C3)) make it `running`, a running total. A column of
// percentages (most of its numbers shown with "%"), of fractions (every
// number between -1 and 1, not all whole: a share, a discount, a margin) or
// under a header naming a rate, a ratio or a share is a `rate`. Whole numbers
// that count up one by one (each nearly unique, mostly increasing, close
// together: order and line numbers) or under a header naming a number, an
// id or a code are an `identifier`. Of three columns where one, row by row,
// is the product of the other two (quantity x price = total, in most of the
// first kSampledRows rows), the product is an amount and one factor is
// `perUnit`, a price: the one a header names so (Price, Unit cost), else the
// one beside a quantity (Qty, Hours) or a total, else the one not whole, else
// the larger; the product is `product`. Rows where a factor is 1 (service lines of one each, where
// price and total agree) tell nothing apart: a column that is such a product
// only there yields to one that is the product where quantities differ, and
// where nothing differs the header decides, else the column further right is
// the total. A header naming an amount (Total, Amount, Sum, Revenue, Sales,
// Value ...) makes a column of whole or fractional numbers no identifier and
// no rate unless its cells show "%".
inline constexpr int kManyNumbers = 1000;
inline constexpr int kSampledRows = 200;
struct NumberColumn {
    int column = 0;
    int numbers = 0;
    int distinct = 0;
    bool whole = true;
    bool datePart = false;
    bool running = false;
    bool rate = false;
    bool perUnit = false;
    bool identifier = false;
    bool product = false; // the product of two other columns: a line's total
    // Whole numbers that repeat (a month's, a quantity, a code) read as keys
    // to group by rather than as amounts; a product is an amount.
    bool looksLikeKey() const { return datePart || identifier || (whole && distinct < numbers && !product); }
    // Numbers that adding up means nothing: a date's part, a running total's,
    // a rate's, a price's or an identifier's. The other columns of numbers
    // hold amounts, which Subtotals and the pivot propose to total.
    bool noAmount() const { return datePart || running || rate || perUnit || identifier; }
};
QList<NumberColumn> numberColumns(const Sheet& sheet, const QRect& block);

// The rows that hold anything: one past the last row with a cell that is not
// empty (0 for a sheet without content).
int usedRowEnd(const Sheet& sheet);
// One past the last column with content in rows 0..rowEnd-1.
int usedColumnEnd(const Sheet& sheet, int rowEnd);

} // namespace ToolInput
