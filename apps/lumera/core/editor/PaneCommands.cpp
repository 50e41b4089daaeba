/*
 * Switches two view features of the active sheet, each by a toggle that reads the present state to
 * choose its direction. Frozen panes are stored in the document, so they change through the
 * binding and leave an undo step. The auto filter is held in the window's view state, and its
 * toggle pushes no undo step here.
 */
#include "editor/PaneCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetProtection.h"
#include "editor/SheetSnapshotStep.h"
#include "editor/SheetViewWriteBack.h"

PaneCommands::PaneCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

void PaneCommands::toggleFreezePanes() {
    EditorContext& ctx = *m_context;
    const OptionalAddress cell = ctx.state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet())
        return;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    int rows = 0, cols = 0;
    // One frozen axis is enough to count as frozen; rows and cols then stay 0, which clears both.
    // With nothing frozen, C4 (row 3, column 2) freezes 3 rows and 2 columns.
    if (sheet.frozenRows < 1 && sheet.frozenColumns < 1) {
        rows = cell->row;
        cols = cell->col;
        if (rows == 0 && cols == 0)
            rows = 1;
    }
    // Copies the sheet, so it must come before the modify below, or undo would restore the new
    // counts.
    SheetsSnapshot before{{sheet}, {}, {}};
    auto action = ctx.state.action();
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            doc.sheets[index].frozenRows = rows;
            doc.sheets[index].frozenColumns = cols;
        },
        DocumentChange::sheet(sheet.id));
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(
            m_context, QStringLiteral("Freeze Panes"), std::move(before),
            SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, {}}));
}

void PaneCommands::toggleAutoFilter() {
    EditorContext& ctx = *m_context;
    // On over another sheet, the filter moves here: a window filters one sheet.
    const bool on = !m_access.autoFilterOnActiveSheet();
    // Switching off takes the filter's present range, so the protection check below tests that
    // header too.
    std::optional<RowFilter::Range> block = on ? std::nullopt : m_access.autoFilterRange();
    if (const std::optional<DataBlock> data = m_access.dataBlock(); on && data)
        block = data->range;
    if (m_access.hasActiveSheet()) {
        const Sheet& sheet = m_access.activeSheet();
        // Column bounds are inclusive: left 1 and right 3 give a width of 3.
        const QRect header = block ? QRect(block->left, block->headerRow, block->right - block->left + 1, 1)
                                   : QRect(0, 0, qMax(1, sheet.columnCount()), 1);
        if (!SheetProtection::allows(sheet, ProtectedAction::AutoFilter, header)) {
            qCDebug(lcEditor) << "auto filter refused on a protected sheet";
            SheetProtection::refused(*m_context, ProtectedAction::AutoFilter);
            return;
        }
    }
    auto action = ctx.state.action();
    ctx.state.view.autoFilterEnabled = on;
    ctx.state.view.autoFilterSheetId = on && m_access.hasActiveSheet() ? m_access.activeSheet().id : QUuid();
    // Emptied in both directions, so a filter moving here from another sheet brings no choices
    // along.
    ctx.state.view.autoFilterValues = QMap<int, QSet<QString>>();
    ctx.state.view.autoFilterShownRows = QSet<int>();
    ctx.state.view.autoFilterRange = on ? block : std::nullopt;
    SheetViewWriteBack(m_context).keepAutoFilter();
}
