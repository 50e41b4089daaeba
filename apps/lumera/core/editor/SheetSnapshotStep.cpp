#include "editor/SheetSnapshotStep.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"

SheetSnapshotStep::SheetSnapshotStep(const std::shared_ptr<EditorContext>& context, QString actionName,
                                     SheetsSnapshot before, SheetsSnapshot after, std::optional<Moved> moved)
    : m_context(context), m_actionName(std::move(actionName)), m_before(std::move(before)),
      m_after(std::move(after)), m_moved(std::move(moved)) {}

void SheetSnapshotStep::apply(const SheetsSnapshot& side, bool forward) {
    const std::shared_ptr<EditorContext> context = m_context.lock();
    if (!context)
        return;
    auto action = context->state.action();
    // What the step touches: the saved sheets, or the workbook with its names.
    DocumentChange what = side.sheets.size() == 1 && !side.namedRanges
                              ? DocumentChange::sheet(side.sheets.front().id)
                              : DocumentChange::workbook();
    const auto restore = [&](LumeraDocument& doc) {
        for (const Sheet& saved : side.sheets) {
            for (Sheet& sheet : doc.sheets) {
                if (sheet.id != saved.id)
                    continue;
                sheet = saved;
            }
        }
        if (side.namedRanges)
            doc.namedRanges = *side.namedRanges;
    };
    context->binding.modify(
        [&](LumeraDocument& doc) {
            qsizetype movedIndex = -1;
            for (qsizetype i = 0; m_moved && i < doc.sheets.size(); ++i) {
                if (doc.sheets[i].id == m_moved->sheetId)
                    movedIndex = i;
            }
            if (movedIndex >= 0) {
                // The results come back with the cells; the calculators follow.
                const GridShift shift = forward ? m_moved->shift : m_moved->shift.inverse();
                context->calculators.moveCells(doc, int(movedIndex), shift, restore);
            } else {
                restore(doc);
            }
            ++doc.changeCount;
        },
        what);
    if (side.restoreState)
        side.restoreState(*context);
}
