#include "editor/UndoStackAdapter.h"

namespace {

// A step whose change is made already: the push's own redo() is skipped.
class StepCommand final : public QUndoCommand {
public:
    explicit StepCommand(std::unique_ptr<UndoStep> step) : m_step(std::move(step)) {
        setText(m_step->actionName());
    }
    void undo() override { m_step->undo(); }
    void redo() override {
        if (std::exchange(m_pushed, false))
            return;
        m_step->redo();
    }

private:
    std::unique_ptr<UndoStep> m_step;
    bool m_pushed = true;
};

} // namespace

void UndoStackAdapter::push(std::unique_ptr<UndoStep> step) {
    if (!m_stack)
        return;
    m_stack->push(new StepCommand(std::move(step)));
}
