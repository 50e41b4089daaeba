#pragma once

#include "editor/EditorUndo.h"

#include <memory>

struct EditorContext;

// Hands a window's undo steps on to its stack, each made to show the sheet it
// changed before it is undone or redone: the user sees what Ctrl+Z takes
// back, and the step's own view records (widths, heights, hidden rows) land on
// the sheet they belong to. A hidden sheet, or one that is gone, is not shown.
class SheetShowingUndo : public EditorUndo {
public:
    explicit SheetShowingUndo(EditorUndo* target) : m_target(target) {}
    void setContext(const std::shared_ptr<EditorContext>& context) { m_context = context; }
    void push(std::unique_ptr<UndoStep> step) override;

    // Makes the sheet `id` the active one when it is a shown sheet of the workbook.
    static void show(EditorContext& context, const QUuid& id);

private:
    EditorUndo* m_target;
    std::weak_ptr<EditorContext> m_context;
};
