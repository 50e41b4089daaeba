#pragma once

#include "grid/GridPainter.h"

// What auto-fit measures of a column: the widest text its cells show, as the
// grid paints them.
namespace ColumnFit {

// The widest text the cells of column `col` of `sheet` show under `frame`,
// over every row that holds something, cells merged across columns left out;
// 0 when none shows a text. Each text is
// bounded first by the advances of its characters, and only those whose bound
// passes the widest laid out so far are laid out by `painter`, the longest
// first: a column of a million numbers lays out a few.
double widestText(GridPainter& painter, const GridPainter::Frame& frame, const Sheet& sheet, int col);

} // namespace ColumnFit
