#include "editor/SheetSnapshotStep.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"

SheetSnapshotStep::SheetSnapshotStep(const std::shared_ptr<EditorContext>& context, QString actionName,
                                     SheetsSnapshot before, SheetsSnapshot after, std::optional<Moved> moved)
    : m_context(context), m_actionName(std::move(actionName)), m_before(std::move(before)),
      m_after(std::move(after)), m_moved(std::move(moved)) {}

QUuid SheetSnapshotStep::shownSheet() const {
    if (m_moved)
        return m_moved->sheetId;
    return m_before.sheets.isEmpty() ? QUuid() : m_before.sheets.front().id;
}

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
            // Names that come back may read other cells than the formulas
            // reading them were last attached to (a name the edit cut reads
            // nothing): those steps take the whole path below.
            if (movedIndex >= 0 && !side.namedRanges) {
                // The results come back with the cells; the calculators follow.
                const GridShift shift = forward ? m_moved->shift : m_moved->shift.inverse();
                context->calculators.moveCells(doc, int(movedIndex), shift, restore, true);
            } else {
                // The sheets come back with the results they had, but formulas
                // elsewhere (and on them, reading other sheets) still hold the
                // results of the state undone: the sheets whose cells change
                // are evaluated again with every formula that reads them.
                QList<QUuid> changed;
                for (const Sheet& saved : side.sheets) {
                    for (const Sheet& sheet : std::as_const(doc.sheets)) {
                        if (sheet.id == saved.id && !sheet.sharesCellsWith(saved))
                            changed.append(saved.id);
                    }
                }
                restore(doc);
                if (side.namedRanges) {
                    // Formulas may read other cells by the names now.
                    context->calculators.recalculateAll(doc);
                } else {
                    for (qsizetype i = 0; i < doc.sheets.size(); ++i) {
                        if (changed.contains(doc.sheets[i].id))
                            context->calculators.recalculate(doc, int(i), {});
                    }
                }
            }
            ++doc.changeCount;
        },
        what);
    if (side.restoreState)
        side.restoreState(*context);
}
