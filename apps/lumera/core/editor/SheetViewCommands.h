#pragma once

#include "editor/CellAccess.h"

#include <memory>

struct EditorContext;

// The active sheet's view state in the editor: the stored column widths (in
// character units) and row heights (in points), shown in pixels, its default
// sizes, hidden columns and rows, and comments, loaded when a sheet becomes
// active; and the auto filter's row test.
class SheetViewCommands {
public:
    explicit SheetViewCommands(const std::shared_ptr<EditorContext>& context);

    // Replaces the editor's sizes, hidden columns and rows and comments with
    // the active sheet's; comment keys other than two non-negative integers are
    // skipped. The sheet's auto filter becomes the editor's; a sheet without
    // one turns the editor's off when it was on over that sheet.
    void loadSheetDimensions();
    // Whether the auto filter lets the row of the active sheet show.
    bool filteredRowVisible(int row) const;

private:
    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
