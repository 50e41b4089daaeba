/*
 * Undoes and redoes an edit of cells by writing the stored before or after side back into the
 * sheet. Both directions run through apply, which finds the sheet by id, checks that there is
 * something to restore, and then changes the document in a single modify call. The step stores
 * changes rather than a whole grid, so it relies on the cells' positions still being the ones of
 * the edit.
 */
#include "editor/CellEditStep.h"

#include "editor/CellWriter.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"

#include <algorithm>

// Only a weak reference to the context is kept, so a step does not keep the editor alive; once the
// context is gone, apply does nothing.
CellEditStep::CellEditStep(const std::shared_ptr<EditorContext>& context, const QUuid& sheetId,
                           QString actionName, CellFields fields, QList<CellChange> changes,
                           std::optional<Cell> sharedAfter)
    : m_context(context), m_sheetId(sheetId), m_actionName(std::move(actionName)), m_fields(fields),
      m_changes(std::move(changes)), m_sharedAfter(std::move(sharedAfter)) {}

int CellEditStep::sheetIndexOf(const LumeraDocument& doc, const QUuid& id) {
    for (int i = 0; i < doc.sheets.size(); ++i)
        if (doc.sheets[i].id == id)
            return i;
    return -1;
}

void CellEditStep::apply(bool after) {
    const std::shared_ptr<EditorContext> context = m_context.lock();
    if (!context)
        return;
    const LumeraDocument& doc = context->binding.document();
    const int index = sheetIndexOf(doc, m_sheetId);
    if (index < 0) {
        qCDebug(lcEditor) << "undo: the sheet of the edit is gone";
        return;
    }
    const Sheet& grid = doc.sheets[index];
    // One cell still inside the grid is enough to go on.
    const bool anyLeft = std::any_of(m_changes.cbegin(), m_changes.cend(), [&](const CellChange& c) {
        return c.at.row < grid.rowCount() && c.at.col < grid.columnCount();
    });
    // An entry past the grid grew it; the redo grows it again where an undo
    // of an earlier step gave back the grid as it was before.
    int rows = 0, cols = 0;
    // The size that holds the furthest change: a cell at row 9, column 2 needs 10 rows and 3
    // columns.
    for (const CellChange& c : m_changes) {
        rows = std::max(rows, c.at.row + 1);
        cols = std::max(cols, c.at.col + 1);
    }
    // Only undo stops here, since redo can grow the grid to fit.
    if (!anyLeft && !after) {
        qCDebug(lcEditor) << "undo: the cells of the edit are gone";
        return;
    }
    auto action = context->state.action();
    context->binding.modify(
        [&](LumeraDocument& d) {
            // Growth comes before the write so that the cells exist by then. Undo leaves the size
            // alone.
            if (after)
                d.ensureGridSize(index, rows, cols);
            CellWriter::write(*context, d, index, m_fields, m_changes,
                              after ? CellWriter::Side::After : CellWriter::Side::Before,
                              m_sharedAfter ? &*m_sharedAfter : nullptr);
            ++d.changeCount;
        },
        m_fields.recalculates ? DocumentChange::workbook() : DocumentChange::sheet(m_sheetId));
}
