/*
 * Swaps a sheet's cells for a kept copy, for undo and redo alike. The sheet is looked up by id
 * each time, since its index may have changed since the edit. The step holds the context weakly
 * and does nothing once it is gone.
 */
#include "editor/SheetCellsStep.h"

#include "editor/CellEditStep.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"

SheetCellsStep::SheetCellsStep(const std::shared_ptr<EditorContext>& context, Sheet before, Sheet after,
                               QString actionName)
    : m_context(context), m_before(std::move(before)), m_after(std::move(after)),
      m_actionName(std::move(actionName)) {}

void SheetCellsStep::apply(const Sheet& cells) {
    const std::shared_ptr<EditorContext> context = m_context.lock();
    if (!context)
        return;
    const int index = CellEditStep::sheetIndexOf(context->binding.document(), m_before.id);
    if (index < 0) {
        qCDebug(lcEditor) << "undo: the sheet of the edit is gone";
        return;
    }
    auto action = context->state.action();
    context->binding.modify(
        [&](LumeraDocument& d) {
            Sheet& sheet = d.sheets[index];
            sheet.shareCellsOf(cells);
            // The sheet with every formula that reads it, on any sheet.
            context->calculators.recalculate(d, index, {});
            // Goes up on undo as well, so putting old cells back counts as a further change, not a
            // return to an earlier count.
            ++d.changeCount;
        },
        DocumentChange::workbook());
}
