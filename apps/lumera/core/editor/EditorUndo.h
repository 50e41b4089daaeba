#pragma once

#include "editor/UndoStep.h"

#include <memory>

// Where the editor hands its undo steps: the window's undo stack. Headless
// callers (tests, tools) may give none or a plain list.
class EditorUndo {
public:
    virtual ~EditorUndo() = default;
    // Takes a step whose change is already made.
    virtual void push(std::unique_ptr<UndoStep> step) = 0;
};
