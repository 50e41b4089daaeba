#pragma once

#include "editor/CellWriter.h"
#include "editor/UndoStep.h"

#include <QList>
#include <QUuid>
#include <memory>
#include <optional>

struct EditorContext;

// The undo step of a command that changed fields of cells on one sheet. It
// names the sheet by id, so undo reaches the cells where the edit was made
// after the active sheet changed or sheets were moved or renamed; cells that
// are gone are left alone (and when all are, nothing happens). Each undo and
// redo counts one change of the document and recalculates what it restores.
class CellEditStep final : public UndoStep {
public:
    // `sharedAfter`: the after side of every change (see CellWriter::write).
    CellEditStep(const std::shared_ptr<EditorContext>& context, const QUuid& sheetId, QString actionName,
                 CellFields fields, QList<CellChange> changes, std::optional<Cell> sharedAfter = std::nullopt);

    QString actionName() const override { return m_actionName; }
    QUuid shownSheet() const override { return m_sheetId; }
    void undo() override { apply(false); }
    // The index of the sheet with `id`, or -1 when it is gone.
    static int sheetIndexOf(const LumeraDocument& doc, const QUuid& id);
    void redo() override { apply(true); }

private:
    void apply(bool after);

    std::weak_ptr<EditorContext> m_context;
    QUuid m_sheetId;
    QString m_actionName;
    CellFields m_fields;
    QList<CellChange> m_changes;
    std::optional<Cell> m_sharedAfter;
};
