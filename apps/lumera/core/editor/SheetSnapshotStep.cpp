#include "editor/SheetSnapshotStep.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"

SheetSnapshotStep::SheetSnapshotStep(const std::shared_ptr<EditorContext>& context, QString actionName,
                                     SheetsSnapshot before, SheetsSnapshot after)
    : m_context(context), m_actionName(std::move(actionName)), m_before(std::move(before)),
      m_after(std::move(after)) {}

void SheetSnapshotStep::apply(const SheetsSnapshot& side) {
    const std::shared_ptr<EditorContext> context = m_context.lock();
    if (!context)
        return;
    auto action = context->state.action();
    // What the step touches: the saved sheets, or the workbook with its names.
    DocumentChange what = side.sheets.size() == 1 && !side.namedRanges
                              ? DocumentChange::sheet(side.sheets.front().id)
                              : DocumentChange::workbook();
    context->binding.modify(
        [&](LumeraDocument& doc) {
            for (const Sheet& saved : side.sheets) {
                for (Sheet& sheet : doc.sheets) {
                    if (sheet.id != saved.id)
                        continue;
                    sheet = saved;
                }
            }
            if (side.namedRanges)
                doc.namedRanges = *side.namedRanges;
            ++doc.changeCount;
        },
        what);
    if (side.restoreState)
        side.restoreState(*context);
}
