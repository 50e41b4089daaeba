#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class Cell;
class Sheet;

// The ranges of a sheet's array formulas of more than one cell, as the
// commands that write, move or delete cells see them. Such a formula (a
// file's, an XLSX array or an ODS matrix) keeps its range in its own cell, the
// range's first, and its results in the range's other cells, which are marked
// as results: a command moves, copies or replaces an array whole, or refuses.
// Rectangles are columns as x, rows as y.
namespace ArrayRanges {

// The range the formula of `cell`, standing at (row, col), keeps: one cell
// for any cell but an array formula's, cut at the grid's limits.
QRect rangeOf(const Cell& cell, int row, int col);

// Whether `area` may meet an array formula of more than one cell: a stored
// cell of it holds one or an array's result, or an array standing above or
// left of it reaches into it. False spares the commands the search of the
// sheet below.
bool mayMeet(const Sheet& sheet, const QRect& area);

// The ranges of more than one cell that meet `area`, in reading order of
// their first cells.
QList<QRect> meeting(const Sheet& sheet, const QRect& area);

// The first range meeting `areas` (rectangles apart from one another) that
// they do not cover whole: a command writing those cells would change part
// of that array. None when every array they meet lies wholly inside them.
std::optional<QRect> cutBy(const Sheet& sheet, const QList<QRect>& areas);

// What a command that would change part of the array at `range` says.
QString partMessage(const QRect& range);

} // namespace ArrayRanges
