#pragma once

#include <QUuid>

struct EditorContext;

// Showing another sheet as the user sees it: the selection of the sheet left
// is kept for its return, and the sheet shown takes the one kept for it (A1
// the first time), so a sheet is never drawn with another sheet's selection.
// While a cell is edited the selection stays with it (a formula points at
// other sheets). Every path that changes the active sheet without choosing
// its cells (tabs,
// Ctrl+PgUp and PgDown, a sheet deleted or hidden, an undo showing its sheet,
// a commit going back to its sheet) comes through here.
namespace SheetSwitch {

// Makes the sheet at `index` active; `left` is the sheet shown until now (its
// id, which a change of the sheet list may have moved or removed).
void show(EditorContext& context, int index, const QUuid& left);
// The same, leaving the sheet active now.
void show(EditorContext& context, int index);

} // namespace SheetSwitch
