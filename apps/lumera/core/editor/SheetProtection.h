#pragma once

#include <QList>
#include <QRect>

class Sheet;
class QString;
struct EditorContext;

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
    EditObjects, // charts: move, resize, delete
};

// The one protection check every changing command makes before it changes
// anything: a change of `cells` (columns as x, rows as y) on `sheet` is
// refused as a whole when the sheet is protected, its options do not allow
// that kind of action, and any of the cells is locked. Cells beyond the
// sheet's grid are default cells, which are locked.
namespace SheetProtection {

bool allows(const Sheet& sheet, ProtectedAction action, const QRect& cells);
// The same over several rectangles (the bands of rows a paste under a filter writes).
bool allows(const Sheet& sheet, ProtectedAction action, const QList<QRect>& bands);
// Resizing column (or row) `index`: the format-columns (format-rows) action
// over the whole line.
bool allowsResizing(const Sheet& sheet, bool column, int index);
// Objects (charts) belong to no cell: a protected sheet refuses changing them
// unless its options allow editing objects.
bool allowsEditingObjects(const Sheet& sheet);

// What the window tells the user when `action` was refused.
QString refusalMessage(ProtectedAction action);
// Tells the window of `context` that a command was refused by the rule, so
// the user learns why nothing happened.
void refused(EditorContext& context, ProtectedAction action);

} // namespace SheetProtection
