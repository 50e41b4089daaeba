#pragma once

#include "editor/CellAddress.h"
#include "editor/ValidationChoices.h"

#include <QStringList>

class EditorController;
class QMenu;
class QWidget;

// The pop-up menus of the grid's filter buttons and list cells: made anew at
// each click over the editor core's values and choices, shown at the pointer,
// deleted when they close. Entries show their text as written ("&", tabs).
namespace CellPopupMenus {

// "Show All", a divider, then a search field over a list of the column's
// values ("filterSearch", "filterValues"), each checked while the column's
// filter lets it show; checking or clearing one (a click on its row, or Space)
// changes the column's filter and leaves the pop-up open for more.
QMenu* filterMenu(EditorController& editor, int col, QWidget* parent);
// The allowed values, the one equal to the cell's shown text checked; a
// choice is committed into the cell as one undo step (never as a formula).
// A source that offers nothing says why, in an entry that cannot be chosen.
QMenu* validationMenu(EditorController& editor, CellAddress cell, const ValidationChoices::Choices& choices,
                      QWidget* parent);
// Shows `menu` at the pointer without waiting for it; it is deleted on closing.
void popUp(QMenu* menu);

} // namespace CellPopupMenus
