#include "CellEditStep.h"

#include "CellWriter.h"
#include "DocumentBinding.h"
#include "EditorContext.h"
#include "EditorLog.h"
#include "EditorState.h"

CellEditStep::CellEditStep(const std::shared_ptr<EditorContext>& context, const QUuid& sheetId,
                           QString actionName, CellFields fields, QList<CellChange> changes)
    : m_context(context), m_sheetId(sheetId), m_actionName(std::move(actionName)), m_fields(fields),
      m_changes(std::move(changes)) {}

void CellEditStep::apply(bool after) {
    const std::shared_ptr<EditorContext> context = m_context.lock();
    if (!context)
        return;
    const LumeraDocument& doc = context->binding.document();
    int index = -1;
    for (int i = 0; i < doc.sheets.size() && index < 0; ++i)
        if (doc.sheets[i].id == m_sheetId)
            index = i;
    if (index < 0) {
        qCDebug(lcEditor) << "undo: the sheet of the edit is gone";
        return;
    }
    const Sheet& sheet = doc.sheets[index];
    QList<CellWrite> writes;
    writes.reserve(m_changes.size());
    for (const CellChange& c : m_changes)
        if (c.at.row < sheet.cells.size() && c.at.col < sheet.cells[c.at.row].size())
            writes.append({c.at, after ? c.after : c.before});
    if (writes.isEmpty()) {
        qCDebug(lcEditor) << "undo: the cells of the edit are gone";
        return;
    }
    auto action = context->state.action();
    context->binding.modify(
        [&](LumeraDocument& d) {
            CellWriter::write(*context, d, index, m_fields, writes);
            ++d.changeCount;
        },
        DocumentChange::sheet(m_sheetId));
}
