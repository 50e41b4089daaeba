#include "editor/RowColumnCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetSnapshotStep.h"
#include "editor/SheetViewIndexes.h"

#include <QRect>

namespace {

using Axis = RowColumnShift::Axis;

ProtectedAction protectedAction(const RowColumnShift& shift) {
    if (shift.axis == Axis::Rows)
        return shift.insert ? ProtectedAction::InsertRows : ProtectedAction::DeleteRows;
    return shift.insert ? ProtectedAction::InsertColumns : ProtectedAction::DeleteColumns;
}

QString actionName(const RowColumnShift& shift) {
    if (shift.axis == Axis::Rows)
        return shift.insert ? QStringLiteral("Insert Row") : QStringLiteral("Delete Row");
    return shift.insert ? QStringLiteral("Insert Column") : QStringLiteral("Delete Column");
}

// The sheets of `all` named by index in `which`.
QList<Sheet> sheetsAt(const QList<Sheet>& all, const QList<int>& which) {
    QList<Sheet> out;
    for (int i : which)
        out.append(all[i]);
    return out;
}

} // namespace

RowColumnCommands::RowColumnCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

void RowColumnCommands::insertRowAbove() {
    if (const OptionalAddress cell = m_context->state.selection.selectedCell())
        edit({Axis::Rows, cell->row, 1, true});
}

void RowColumnCommands::insertColumnLeft() {
    if (const OptionalAddress cell = m_context->state.selection.selectedCell())
        edit({Axis::Columns, cell->col, 1, true});
}

void RowColumnCommands::deleteSelectedRow() {
    if (const OptionalAddress cell = m_context->state.selection.selectedCell())
        edit({Axis::Rows, cell->row, 1, false});
}

void RowColumnCommands::deleteSelectedColumn() {
    if (const OptionalAddress cell = m_context->state.selection.selectedCell())
        edit({Axis::Columns, cell->col, 1, false});
}

void RowColumnCommands::edit(const RowColumnShift& requested) {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet() || requested.count < 1)
        return;
    const int index = m_access.activeSheetIndex();
    const LumeraDocument& doc = ctx.binding.document();
    const Sheet& sheet = doc.sheets[index];
    const bool rows = requested.axis == Axis::Rows;
    const int size = rows ? sheet.rowCount() : sheet.columnCount();
    const int limit = rows ? kMaxRows : kMaxColumns;

    // A position outside the grid is taken as its nearest edge.
    RowColumnShift shift = requested;
    if (shift.insert) {
        if (size + shift.count > limit)
            return; // cells would be pushed off the sheet
        shift.at = std::clamp(shift.at, 0, size);
    } else {
        if (size - shift.count < 1)
            return; // a sheet keeps at least one row and one column
        shift.at = std::clamp(shift.at, 0, size - shift.count);
    }
    const QRect touched = rows ? QRect(0, shift.at, std::max(1, sheet.columnCount()), shift.count)
                               : QRect(shift.at, 0, shift.count, std::max(1, sheet.rowCount()));
    if (!SheetProtection::allows(sheet, protectedAction(shift), touched)) {
        qCDebug(lcEditor) << "row or column edit refused on a protected sheet";
        SheetProtection::refused(*m_context, protectedAction(shift));
        return;
    }

    const QList<Sheet> sheetsBefore = doc.sheets;
    const QList<NamedRange> namesBefore = doc.namedRanges;
    const SheetViewIndexes viewBefore = SheetViewIndexes::of(ctx);
    const SheetViewIndexes viewAfter = viewBefore.moved(shift);

    auto action = ctx.state.action();
    RowColumnShift::Result result;
    ctx.binding.modify(
        [&](LumeraDocument& d) {
            // The kept calculators move with the cells and evaluate only what
            // the edit changed.
            ctx.calculators.moveCells(d, index, shift, [&](LumeraDocument& edited) { result = shift.apply(edited, index); });
            ++d.changeCount;
        },
        DocumentChange::workbook());
    viewAfter.applyTo(ctx);
    qCDebug(lcEditor) << "row or column edit at" << shift.at << "on sheet" << index;

    // The current cell stays inside the grid.
    const Sheet& edited = ctx.binding.document().sheets[index];
    if (const OptionalAddress cell = ctx.state.selection.selectedCell()) {
        const CellAddress clamped{std::clamp(cell->col, 0, std::max(0, edited.columnCount() - 1)),
                                  std::clamp(cell->row, 0, std::max(0, edited.rowCount() - 1))};
        if (clamped != *cell)
            ctx.state.selection.selectedCell = clamped;
    }

    if (!ctx.undo)
        return;
    std::optional<QList<NamedRange>> namesAfter;
    std::optional<QList<NamedRange>> namesSaved;
    if (result.namesChanged) {
        namesSaved = namesBefore;
        namesAfter = ctx.binding.document().namedRanges;
    }
    ctx.undo->push(std::make_unique<SheetSnapshotStep>(
        m_context, actionName(shift),
        SheetsSnapshot{sheetsAt(sheetsBefore, result.sheets), namesSaved, viewBefore.restorer()},
        SheetsSnapshot{sheetsAt(ctx.binding.document().sheets, result.sheets), namesAfter, viewAfter.restorer()},
        SheetSnapshotStep::Moved{sheet.id, shift}));
}
