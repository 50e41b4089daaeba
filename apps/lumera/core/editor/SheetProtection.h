#pragma once

#include <QRect>

class Sheet;

// The kinds of change a protected sheet's options may allow.
enum class ProtectedAction {
    EditContents, // never allowed on locked cells
    FormatCells,
    FormatColumns,
    FormatRows,
    InsertColumns,
    InsertRows,
    DeleteColumns,
    DeleteRows,
    Sort,
    AutoFilter,
};

// The one protection check every changing command makes before it changes
// anything: a change of `cells` (columns as x, rows as y) on `sheet` is
// refused as a whole when the sheet is protected, its options do not allow
// that kind of action, and any of the cells is locked. Cells beyond the
// sheet's grid are default cells, which are locked.
namespace SheetProtection {

bool allows(const Sheet& sheet, ProtectedAction action, const QRect& cells);

} // namespace SheetProtection
