#pragma once

#include <QString>
#include <array>

class EditorController;
class QMenu;

// The menu of a secondary click on the window's grid, built from the editor's
// state when it opens: nothing without a selected cell; otherwise the
// clipboard, row and column insertion and deletion, a background colour for
// the selected cells, clearing, and the selected cell's comment. Every item is
// one operation of the editor core on the current selection.
namespace GridContextMenu {

struct BackgroundPreset {
    const char* name; // shown as written
    const char* hex;  // RRGGBB
};

// The sixteen background colours, in menu order.
extern const std::array<BackgroundPreset, 16> backgroundPresets;

void fill(QMenu& menu, EditorController& editor);
// The menu of a column header (column >= 0) or a row header (row >= 0), which
// the grid selected first: the clipboard, inserting before and deleting that
// column (the selected columns holding it) or row, its background, clearing,
// and the size dialog of that column or row.
void fillHeader(QMenu& menu, EditorController& editor, int column, int row);

} // namespace GridContextMenu
