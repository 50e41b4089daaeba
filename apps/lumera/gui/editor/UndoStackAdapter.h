#pragma once

#include "editor/EditorUndo.h"

#include <QPointer>
#include <QUndoStack>

// Hands the editor's undo steps to a window's QUndoStack, one command each.
class UndoStackAdapter : public EditorUndo {
public:
    explicit UndoStackAdapter(QUndoStack* stack) : m_stack(stack) {}
    void push(std::unique_ptr<UndoStep> step) override;

private:
    QPointer<QUndoStack> m_stack;
};
