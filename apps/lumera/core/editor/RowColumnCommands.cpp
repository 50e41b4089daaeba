#include "editor/RowColumnCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetSnapshotStep.h"
#include "editor/SheetViewIndexes.h"
#include "editor/ValueCommands.h"
#include "model/ArrayRanges.h"
#include "tools/RowMoves.h"

#include <QRect>
#include <vector>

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

// The lines (whole rows or columns) `shift` inserts before or deletes.
QRect linesOf(const Sheet& sheet, const RowColumnShift& shift) {
    return shift.axis == Axis::Rows ? QRect(0, shift.at, std::max(1, sheet.columnCount()), shift.count)
                                    : QRect(shift.at, 0, shift.count, std::max(1, sheet.rowCount()));
}

// The range of an array formula the edit would cut through: lines inserted
// inside it, or some of its lines deleted. None when each array it reaches
// moves or goes whole.
std::optional<QRect> arrayCut(const Sheet& sheet, const RowColumnShift& shift) {
    const QRect lines = linesOf(sheet, shift);
    if (!shift.insert)
        return ArrayRanges::cutBy(sheet, {lines});
    for (const QRect& range : ArrayRanges::meeting(sheet, lines)) {
        if (shift.axis == Axis::Rows ? range.top() < shift.at : range.left() < shift.at)
            return range;
    }
    return std::nullopt;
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
        insertColumnsAt(cell->col);
}

std::pair<int, int> RowColumnCommands::selectedColumnsAt(int column) const {
    const std::optional<SelectionRange> range = m_access.selectionRange();
    if (range && column >= range->minCol && column <= range->maxCol)
        return {range->minCol, range->maxCol - range->minCol + 1};
    return {column, 1};
}

void RowColumnCommands::insertColumnsAt(int column) {
    const auto [first, count] = selectedColumnsAt(column);
    edit({Axis::Columns, first, count, true});
}

void RowColumnCommands::deleteColumnsAt(int column) {
    const auto [first, count] = selectedColumnsAt(column);
    edit({Axis::Columns, first, count, false});
}

void RowColumnCommands::deleteSelectedRow() {
    EditorContext& ctx = *m_context;
    const OptionalAddress cell = ctx.state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet())
        return;
    const Sheet& sheet = m_access.activeSheet();
    const std::optional<SelectionRange> range = m_access.selectionRange();
    // The selected rows inside the grid (a current cell below it is taken
    // at its edge), without the rows the filter hides.
    const int last = std::max(0, sheet.rowCount() - 1);
    const int top = std::min(range ? range->minRow : cell->row, last);
    const int bottom = std::min(range ? range->maxRow : cell->row, last);
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    QList<RowColumnShift> runs; // bottom first, so each leaves the rows above it in place
    for (int row = bottom; row >= top; --row) {
        if (filter && filter->hides(row))
            continue;
        if (!runs.isEmpty() && runs.back().at == row + 1) {
            runs.back().at = row;
            ++runs.back().count;
        } else {
            runs.append({Axis::Rows, row, 1, false});
        }
    }
    if (runs.isEmpty())
        return;
    const quint64 generation = ctx.binding.editGeneration();
    if (runs.size() == 1) {
        edit(runs.front());
    } else {
        // Refused as a whole before any row goes; one undo step for all.
        int count = 0;
        for (const RowColumnShift& run : std::as_const(runs)) {
            count += run.count;
            if (!SheetProtection::allows(sheet, ProtectedAction::DeleteRows,
                                         QRect(0, run.at, std::max(1, sheet.columnCount()), run.count))) {
                qCDebug(lcEditor) << "row deletion refused on a protected sheet";
                SheetProtection::refused(*m_context, ProtectedAction::DeleteRows);
                return;
            }
        }
        if (sheet.rowCount() - count < 1)
            return; // a sheet keeps at least one row
        QList<QRect> lines;
        for (const RowColumnShift& run : std::as_const(runs))
            lines.append(linesOf(sheet, run));
        if (const std::optional<QRect> part = ArrayRanges::cutBy(sheet, lines)) {
            ValueCommands(m_context).refuseArrayPart(*part);
            return;
        }
        deleteRuns(runs);
    }
    if (ctx.binding.editGeneration() != generation)
        landOnShownRow(runs.back().at, *cell, range);
}

void RowColumnCommands::deleteRuns(const QList<RowColumnShift>& runs) {
    // One move of the rows from the first run to the last: the rows between
    // the runs stay, those of the runs go, all in one pass over the sheet.
    EditorContext& ctx = *m_context;
    const int index = m_access.activeSheetIndex();
    RowMoves moves;
    moves.first = runs.back().at;
    moves.oldCount = runs.front().at + runs.front().count - moves.first;
    moves.layout.reserve(size_t(moves.oldCount));
    int next = int(runs.size()) - 1; // runs are listed bottom first
    for (int o = 0; o < moves.oldCount; ++o) {
        const int row = moves.first + o;
        while (next >= 0 && runs[next].at + runs[next].count <= row)
            --next;
        if (next < 0 || row < runs[next].at)
            moves.layout.push_back(o);
    }
    const QList<Sheet> sheetsBefore = ctx.binding.document().sheets;
    const QList<NamedRange> namesBefore = ctx.binding.document().namedRanges;
    const SheetViewIndexes viewBefore = SheetViewIndexes::of(ctx);
    const SheetViewIndexes viewAfter = viewBefore.moved(moves);
    auto action = ctx.state.action();
    RowMoves::Result result;
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            result = moves.apply(doc, index);
            viewAfter.keepFilterIn(doc.sheets[index]);
            // The rows moved and what reads them; formulas may read other
            // cells by a name that moved with them.
            if (result.namesChanged)
                ctx.calculators.recalculateAll(doc);
            else
                ctx.calculators.recalculateChanged(doc);
            ++doc.changeCount;
        },
        DocumentChange::workbook());
    viewAfter.applyTo(ctx);
    qCDebug(lcEditor) << "deleted" << moves.oldCount - int(moves.layout.size()) << "rows in" << runs.size()
                      << "runs on sheet" << index;
    if (!ctx.undo)
        return;
    std::optional<QList<NamedRange>> namesSaved, namesAfter;
    if (result.namesChanged) {
        namesSaved = namesBefore;
        namesAfter = ctx.binding.document().namedRanges;
    }
    ctx.undo->push(std::make_unique<SheetSnapshotStep>(
        m_context, QStringLiteral("Delete Row"),
        SheetsSnapshot{sheetsAt(sheetsBefore, result.sheets), namesSaved, viewBefore.restorer()},
        SheetsSnapshot{sheetsAt(ctx.binding.document().sheets, result.sheets), namesAfter, viewAfter.restorer()}));
}

void RowColumnCommands::landOnShownRow(int row, const CellAddress& cell,
                                       const std::optional<SelectionRange>& range) {
    // The current cell takes the place of the first row deleted, or of the
    // next row below it that the filter shows (else the nearest above): the
    // next typing goes where it can be seen.
    EditorContext& ctx = *m_context;
    const int rows = m_access.activeSheet().rowCount();
    const int col = std::clamp(cell.col, 0, std::max(0, m_access.activeSheet().columnCount() - 1));
    row = std::clamp(row, 0, std::max(0, rows - 1));
    if (const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
        filter && filter->hides(row)) {
        int shown = row;
        while (shown < rows && filter->hides(shown))
            ++shown;
        if (shown >= rows) {
            shown = row;
            while (shown > 0 && filter->hides(shown))
                --shown;
        }
        row = shown;
    }
    auto action = ctx.state.action();
    ctx.state.selection.selectedCell = CellAddress{col, row};
    // A selection of rows or of a block stays one row high, across the same columns.
    if (range)
        ctx.state.selection.selectionEnd =
            CellAddress{cell.col == range->minCol ? range->maxCol : range->minCol, row};
}

void RowColumnCommands::deleteSelectedColumn() {
    if (const OptionalAddress cell = m_context->state.selection.selectedCell())
        deleteColumnsAt(cell->col);
}

void RowColumnCommands::edit(const RowColumnShift& requested) {
    if (std::unique_ptr<UndoStep> step = apply(requested); step && m_context->undo)
        m_context->undo->push(std::move(step));
}

std::unique_ptr<UndoStep> RowColumnCommands::apply(const RowColumnShift& requested) {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet() || requested.count < 1)
        return nullptr;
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
            return nullptr; // cells would be pushed off the sheet
        shift.at = std::clamp(shift.at, 0, size);
    } else {
        if (size - shift.count < 1)
            return nullptr; // a sheet keeps at least one row and one column
        shift.at = std::clamp(shift.at, 0, size - shift.count);
    }
    if (!SheetProtection::allows(sheet, protectedAction(shift), linesOf(sheet, shift))) {
        qCDebug(lcEditor) << "row or column edit refused on a protected sheet";
        SheetProtection::refused(*m_context, protectedAction(shift));
        return nullptr;
    }
    if (const std::optional<QRect> part = arrayCut(sheet, shift)) {
        ValueCommands(m_context).refuseArrayPart(*part);
        return nullptr;
    }

    const QList<Sheet> sheetsBefore = doc.sheets;
    const QList<NamedRange> namesBefore = doc.namedRanges;
    const SheetViewIndexes viewBefore = SheetViewIndexes::of(ctx);
    SheetViewIndexes viewAfter = viewBefore.moved(shift);
    // A row the user inserts under the filter shows, though it holds nothing
    // the filter chose: what is typed there is seen.
    if (rows && shift.insert && m_access.autoFilterOnActiveSheet())
        for (int row = shift.at; row < shift.at + shift.count; ++row)
            viewAfter.autoFilterShownRows.insert(row);

    auto action = ctx.state.action();
    RowColumnShift::Result result;
    ctx.binding.modify(
        [&](LumeraDocument& d) {
            // The kept calculators move with the cells and evaluate only what
            // the edit changed.
            ctx.calculators.moveCells(d, index, shift, [&](LumeraDocument& edited) { result = shift.apply(edited, index); });
            viewAfter.keepFilterIn(d.sheets[index]);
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
        return nullptr;
    std::optional<QList<NamedRange>> namesAfter;
    std::optional<QList<NamedRange>> namesSaved;
    if (result.namesChanged) {
        namesSaved = namesBefore;
        namesAfter = ctx.binding.document().namedRanges;
    }
    return std::make_unique<SheetSnapshotStep>(
        m_context, actionName(shift),
        SheetsSnapshot{sheetsAt(sheetsBefore, result.sheets), namesSaved, viewBefore.restorer()},
        SheetsSnapshot{sheetsAt(ctx.binding.document().sheets, result.sheets), namesAfter,
                       viewAfter.restorer()},
        SheetSnapshotStep::Moved{sheet.id, shift});
}
