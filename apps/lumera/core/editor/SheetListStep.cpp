#include "editor/SheetListStep.h"

#include "editor/CellAccess.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/SheetSwitch.h"

SheetListSnapshot SheetListSnapshot::of(const LumeraDocument& document, int activeSheetIndex) {
    SheetListSnapshot snapshot{document.sheets, document.namedRanges, {}};
    if (activeSheetIndex >= 0 && activeSheetIndex < document.sheets.size())
        snapshot.activeSheetId = document.sheets[activeSheetIndex].id;
    return snapshot;
}

SheetListStep::SheetListStep(const std::shared_ptr<EditorContext>& context, QString actionName,
                             SheetListSnapshot before, SheetListSnapshot after)
    : m_context(context), m_actionName(std::move(actionName)), m_before(std::move(before)),
      m_after(std::move(after)) {}

void SheetListStep::apply(const SheetListSnapshot& side) {
    const std::shared_ptr<EditorContext> context = m_context.lock();
    if (!context)
        return;
    auto action = context->state.action();
    const CellAccess access(*context);
    const QUuid left = access.hasActiveSheet() ? access.activeSheet().id : QUuid();
    context->binding.modify([&](LumeraDocument& doc) {
        doc.sheets = side.sheets;
        doc.namedRanges = side.namedRanges;
        ++doc.changeCount;
    });
    // Formulas may name other sheets now: calculators start afresh.
    context->calculators.reset();
    for (qsizetype i = 0; i < side.sheets.size(); ++i) {
        if (side.sheets[i].id == side.activeSheetId)
            SheetSwitch::show(*context, int(i), left);
    }
    SheetTabState& tabs = context->state.tabs;
    tabs.renamingSheetIndex = std::nullopt;
    tabs.draggedSheetIndex = std::nullopt;
}
