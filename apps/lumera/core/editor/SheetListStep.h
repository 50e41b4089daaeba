#pragma once

#include "model/LumeraDocument.h"
#include "editor/UndoStep.h"

#include <QList>
#include <QUuid>
#include <memory>

struct EditorContext;

// The workbook's sheet list as it stood on one side of a command that added,
// removed, renamed, reordered or recoloured sheets, with the named ranges and
// the sheet that was active. Copies are cheap: sheets share their cells.
struct SheetListSnapshot {
    QList<Sheet> sheets;
    QList<NamedRange> namedRanges;
    QUuid activeSheetId;

    static SheetListSnapshot of(const LumeraDocument& document, int activeSheetIndex);
};

// The undo step of a command on the sheet list: undo and redo put the whole
// list back as it was on that side (ids, order, fields, cells and results),
// and make the sheet that was active then active again.
class SheetListStep final : public UndoStep {
public:
    SheetListStep(const std::shared_ptr<EditorContext>& context, QString actionName, SheetListSnapshot before,
                  SheetListSnapshot after);

    QString actionName() const override { return m_actionName; }
    void undo() override { apply(m_before); }
    void redo() override { apply(m_after); }

private:
    void apply(const SheetListSnapshot& side);

    std::weak_ptr<EditorContext> m_context;
    QString m_actionName;
    SheetListSnapshot m_before;
    SheetListSnapshot m_after;
};
