#pragma once

#include "editor/EditorUndo.h"

#include <memory>
#include <vector>

// Keeps the steps as a window's stack would, so benchmarks can take back the last one.
class KeptUndo : public EditorUndo {
public:
    void push(std::unique_ptr<UndoStep> step) override { steps.push_back(std::move(step)); }
    std::vector<std::unique_ptr<UndoStep>> steps;
};
