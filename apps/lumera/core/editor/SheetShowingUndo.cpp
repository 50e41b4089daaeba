/*
 * Wraps the undo steps pushed to a window's stack, so that undoing or redoing one first switches
 * to the sheet named by its shownSheet().
 */
#include "editor/SheetShowingUndo.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/SheetSwitch.h"

namespace {

class ShowingStep final : public UndoStep {
public:
    ShowingStep(const std::shared_ptr<EditorContext>& context, std::unique_ptr<UndoStep> step)
        : m_context(context), m_step(std::move(step)) {}
    QString actionName() const override { return m_step->actionName(); }
    QUuid shownSheet() const override { return m_step->shownSheet(); }
    void undo() override {
        showSheet();
        m_step->undo();
    }
    void redo() override {
        showSheet();
        m_step->redo();
    }

private:
    void showSheet() {
        if (const std::shared_ptr<EditorContext> context = m_context.lock())
            SheetShowingUndo::show(*context, m_step->shownSheet());
    }

    // Held weakly, so a step waiting on the stack does not keep the editor's context alive; once
    // the context is gone the inner step still runs, with no sheet switched.
    std::weak_ptr<EditorContext> m_context;
    std::unique_ptr<UndoStep> m_step;
};

} // namespace

void SheetShowingUndo::push(std::unique_ptr<UndoStep> step) {
    if (!m_target)
        return;
    const std::shared_ptr<EditorContext> context = m_context.lock();
    // Without a context there is no sheet to switch to, so the step goes on unwrapped rather than
    // being dropped.
    m_target->push(context ? std::make_unique<ShowingStep>(context, std::move(step)) : std::move(step));
}

void SheetShowingUndo::show(EditorContext& context, const QUuid& id) {
    if (id.isNull())
        return;
    const QList<Sheet>& sheets = context.binding.document().sheets;
    for (int i = 0; i < sheets.size(); ++i) {
        if (sheets[i].id != id)
            continue;
        if (sheets[i].isHidden || context.state.selection.activeSheetIndex() == i)
            return;
        SheetSwitch::show(context, i);
        return;
    }
}
