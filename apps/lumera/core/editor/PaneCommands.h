#pragma once

#include "editor/CellAccess.h"

#include <memory>

struct EditorContext;

// Freezing panes and switching the auto filter.
class PaneCommands {
public:
    explicit PaneCommands(const std::shared_ptr<EditorContext>& context);

    // With nothing frozen, freezes the rows above and the columns left of the
    // current cell (at A1: the top row); otherwise unfreezes. One undo step.
    void toggleFreezePanes();
    // Switches the column filters on or off; off drops every chosen filter.
    // On, it filters a selected range as given, else the block of cells
    // around the current cell (else the sheet's used block); the first row is
    // the header. Refused on a protected sheet whose options do not allow it
    // when its header row holds a locked cell.
    void toggleAutoFilter();

private:
    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
