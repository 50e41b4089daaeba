#pragma once

#include "editor/CellAccess.h"

#include <memory>

struct EditorContext;

// Fill down and fill right: the top row (or left column) of the selected
// block copied into the rest of it, formulas with their relative references
// moved, values as stored; the targets keep their formats. Rows the auto
// filter hides are neither filled nor filled from. One commit and one undo
// step, refused as a whole over a locked cell of a protected sheet.
class FillCommands {
public:
    explicit FillCommands(const std::shared_ptr<EditorContext>& context);

    void fillDown();
    void fillRight();
    // Sums the run of numbers above the current cell into it, or a selected
    // block into the cell below its first column (then selected); the sheet
    // grows only when the commit is allowed.
    void insertAutoSum();

private:
    void fill(bool down);

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
