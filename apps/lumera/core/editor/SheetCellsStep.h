#pragma once

#include "model/Sheet.h"
#include "editor/UndoStep.h"

#include <QUuid>
#include <memory>

struct EditorContext;

// The undo step of a command that rewrote a block of one sheet's cells and may
// have grown its grid: it keeps the sheet's cells before and after (shared, so
// it costs what changed) and puts one or the other back whole, size included,
// then recalculates the sheet and the formulas of other sheets that read it.
// It names the sheet by id; a sheet that is gone is left alone.
class SheetCellsStep final : public UndoStep {
public:
    SheetCellsStep(const std::shared_ptr<EditorContext>& context, Sheet before, Sheet after,
                   QString actionName = {});

    QString actionName() const override { return m_actionName; }
    QUuid shownSheet() const override { return m_before.id; }
    void undo() override { apply(m_before); }
    void redo() override { apply(m_after); }

private:
    void apply(const Sheet& cells);

    std::weak_ptr<EditorContext> m_context;
    Sheet m_before;
    Sheet m_after;
    QString m_actionName;
};
