/*
 * Overwrites the protection of one sheet or of the workbook with a stored record. Undo and redo
 * differ only in which record they hand to the one static write, which needs no step object.
 */
#include "editor/ProtectionStep.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"

ProtectionStep::ProtectionStep(const std::shared_ptr<EditorContext>& context, QString actionName, QUuid sheetId,
                               ProtectionRecord before, ProtectionRecord after)
    : m_context(context), m_actionName(std::move(actionName)), m_sheetId(sheetId), m_before(std::move(before)),
      m_after(std::move(after)) {}

void ProtectionStep::write(EditorContext& context, const QUuid& sheetId, const ProtectionRecord& record) {
    auto action = context.state.action();
    context.binding.modify(
        [&](LumeraDocument& doc) {
            if (sheetId.isNull()) {
                doc.isWorkbookProtected = record.isProtected;
                doc.workbookPassword = record.password;
            } else {
                // An id that matches no sheet changes no protection, yet the count below still
                // rises.
                for (Sheet& sheet : doc.sheets) {
                    if (sheet.id != sheetId)
                        continue;
                    sheet.isProtected = record.isProtected;
                    sheet.protectionPassword = record.password;
                    sheet.protectionOptions = record.options;
                }
            }
            // Undo counts up as well: from 5, a write and its undo give 7, not 5.
            ++doc.changeCount;
        },
        sheetId.isNull() ? DocumentChange::workbook() : DocumentChange::sheet(sheetId));
}

// The context is held weakly: once it is gone, undo and redo do nothing.
void ProtectionStep::apply(const ProtectionRecord& side) {
    if (const std::shared_ptr<EditorContext> context = m_context.lock())
        write(*context, m_sheetId, side);
}
