#pragma once

#include "formula/GridShift.h"
#include "model/LumeraDocument.h"
#include "editor/UndoStep.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

struct EditorContext;

// Sheets (and, when a command changed them, the workbook's named ranges) as
// they stood on one side of a command. Copies are cheap: rows are shared.
struct SheetsSnapshot {
    QList<Sheet> sheets;
    std::optional<QList<NamedRange>> namedRanges;
    // Restores what the command changed outside the document (the editor's
    // hidden rows and columns, say); may be empty.
    std::function<void(EditorContext&)> restoreState;
};

// The undo step of a command that rewrote records of whole sheets (merges,
// rows and columns, sorting, frozen panes): undo and redo put the sheets,
// found by id, back as they were on that side, results included. A sheet
// whose cells change is evaluated again with every formula that reads it,
// on any sheet, so every value equals a full recalculation. Sheets that are
// gone are left alone.
class SheetSnapshotStep final : public UndoStep {
public:
    // Rows or columns of one sheet inserted or deleted by the command: the
    // window's calculators then move with the cells both ways and evaluate
    // only what changed, instead of starting again at the next commit.
    struct Moved {
        QUuid sheetId;
        GridShift shift; // from the `before` side to the `after` side
    };

    SheetSnapshotStep(const std::shared_ptr<EditorContext>& context, QString actionName, SheetsSnapshot before,
                      SheetsSnapshot after, std::optional<Moved> moved = std::nullopt);

    QString actionName() const override { return m_actionName; }
    // The sheet the command edited: the one whose rows or columns moved, else
    // the first sheet saved.
    QUuid shownSheet() const override;
    void undo() override { apply(m_before, false); }
    void redo() override { apply(m_after, true); }

private:
    void apply(const SheetsSnapshot& side, bool forward);

    std::weak_ptr<EditorContext> m_context;
    QString m_actionName;
    SheetsSnapshot m_before;
    SheetsSnapshot m_after;
    std::optional<Moved> m_moved;
};
