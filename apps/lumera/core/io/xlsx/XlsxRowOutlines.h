#pragma once

#include "io/xlsx/XlsxRowPiece.h"
#include "model/SheetRecords.h"

#include <QList>
#include <vector>

class Sheet;

// A worksheet's outline groups of rows and its hidden rows, from what its
// row elements say of their level, hidden flag and collapsed summary.
namespace XlsxRowOutlines {

// Groups with summaries below their rows: each run of rows at level L or
// deeper is a group of level L whose summary is the row after it; it is
// collapsed when that row says so or all its rows are hidden.
QList<OutlineGroup> groupsOf(XlsxRowPiece::RowOutlines rows);

// The sheet's groups and hidden rows: rows under a collapsed group are the
// group's to show again, not hidden on their own.
void fill(Sheet& sheet, const XlsxRowPiece::RowOutlines& rows, const std::vector<int>& hiddenRows);

} // namespace XlsxRowOutlines
