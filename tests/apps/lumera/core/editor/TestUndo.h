#pragma once

#include "editor/EditorUndo.h"
#include "editor/UndoStep.h"

#include <memory>
#include <vector>

// A plain undo stack for headless tests: undo() and redo() walk the steps.
class TestUndo : public EditorUndo {
public:
    void push(std::unique_ptr<UndoStep> step) override {
        steps.resize(done);
        steps.push_back(std::move(step));
        done = steps.size();
    }
    bool undo() {
        if (done == 0)
            return false;
        steps[--done]->undo();
        return true;
    }
    bool redo() {
        if (done == steps.size())
            return false;
        steps[done++]->redo();
        return true;
    }
    std::vector<std::unique_ptr<UndoStep>> steps;
    size_t done = 0;
};
