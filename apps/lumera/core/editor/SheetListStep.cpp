/*
 * Captures a workbook's sheets, named ranges and active sheet id, and puts one such snapshot back
 * on undo or redo. Restoring first compares the current list with the snapshot to learn which
 * sheet names are affected, then replaces the list and informs the calculators. Only after that is
 * the active sheet found again by id and shown.
 */
#include "editor/SheetListStep.h"

#include "editor/CellAccess.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/SheetSwitch.h"

#include <QHash>

SheetListSnapshot SheetListSnapshot::of(const LumeraDocument& document, int activeSheetIndex) {
    SheetListSnapshot snapshot{document.sheets, document.namedRanges, {}};
    // With an index outside the list the id stays null.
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
    // Read before the list is replaced, because afterwards the active index may point at another
    // sheet or at none.
    const QUuid left = access.hasActiveSheet() ? access.activeSheet().id : QUuid();
    context->binding.modify([&](LumeraDocument& doc) {
        // The names of sheets that come, go or change name.
        QStringList names;
        QHash<QUuid, QString> now;
        for (const Sheet& sheet : std::as_const(doc.sheets))
            now.insert(sheet.id, sheet.name);
        for (const Sheet& sheet : side.sheets) {
            const auto it = now.constFind(sheet.id);
            // A sheet that comes back adds its name; a renamed one adds both. Going from "A" back
            // to "B" lists "B" and "A", as formulas may mention either.
            if (it == now.cend() || *it != sheet.name) {
                names.append(sheet.name);
                if (it != now.cend())
                    names.append(*it);
            }
            now.remove(sheet.id);
        }
        // Matched sheets were taken out above, so what remains are the sheets this step removes.
        names += now.values();
        // Must be compared before the assignment below, which would make both sides equal.
        const bool sameNames = doc.namedRanges == side.namedRanges;
        doc.sheets = side.sheets;
        doc.namedRanges = side.namedRanges;
        ++doc.changeCount;
        // The sheets come back with their results; the calculators follow
        // what the step rewrote, unless formulas may read other cells by the
        // defined names now: they then start afresh.
        if (sameNames) {
            context->calculators.sheetsChanged(doc, names);
        } else {
            context->calculators.reset();
        }
    });
    for (qsizetype i = 0; i < side.sheets.size(); ++i) {
        if (side.sheets[i].id == side.activeSheetId)
            SheetSwitch::show(*context, int(i), left);
    }
    SheetTabState& tabs = context->state.tabs;
    // Both hold positions in the replaced list, which may now belong to other sheets.
    tabs.renamingSheetIndex = std::nullopt;
    tabs.draggedSheetIndex = std::nullopt;
}
