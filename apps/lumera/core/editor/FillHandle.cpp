/*
 * Copies a selected block of cells down or right as far as a target cell and records the result as
 * one undo step. fillTo drives the work: targetArea turns the target cell into a rectangle, that
 * rectangle is tested against the sheet's limits, protection, arrays and validation rules while
 * the document is still untouched, and a single commit then grows the grid and calls fill.
 * forEachFilled computes the filled cells and passes them to a callback, so the validation pass
 * and the real write work from the same values. Formulas are written without results, which is why
 * a recalculation comes last.
 */
#include "editor/FillHandle.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/FillSeries.h"
#include "formula/FormulaAdjuster.h"
#include "editor/SheetCellsStep.h"
#include "editor/SheetProtection.h"
#include "editor/ValueCommands.h"
#include "model/ArrayRanges.h"

#include <QSet>
#include <functional>
#include <vector>

FillHandle::FillHandle(const std::shared_ptr<EditorContext>& context) : m_context(context), m_access(*context) {}

// Rows are the y and columns the x of these rectangles, with both corners included. A block of
// rows 2 to 4 and columns 1 to 2 with a target at row 7, column 5 gives rows 5 to 7 of columns 1
// to 2: the target's column counts only when its row is not below the block.
std::optional<QRect> FillHandle::targetArea(const QRect& block, const CellAddress& t) {
    if (t.row > block.bottom())
        return QRect(QPoint(block.left(), block.bottom() + 1), QPoint(block.right(), t.row));
    if (t.col > block.right())
        return QRect(QPoint(block.right() + 1, block.top()), QPoint(t.col, block.bottom()));
    return std::nullopt;
}

void FillHandle::forEachFilled(const Sheet& sheet, const QRect& block, const QRect& area,
                               const std::function<void(int row, int col, Cell&& cell)>& visit,
                               const std::function<bool(int row)>& skipped) {
    const bool down = area.top() > block.bottom();
    const auto shown = [&](int first, int last) {
        std::vector<int> rows;
        for (int row = first; row <= last; ++row)
            if (!skipped || !skipped(row))
                rows.push_back(row);
        return rows;
    };
    // Lines run along the fill: the block's columns when filling down, its
    // rows when filling right. Rows skipped are neither filled nor filled from.
    const std::vector<int> blockRows = shown(block.top(), block.bottom());
    // Filling right, the target rows are the block's own visible rows, already in blockRows, so
    // this list stays empty and the targets are counted in columns.
    const std::vector<int> targetRows = down ? shown(area.top(), area.bottom()) : std::vector<int>();
    const int lineCount = down ? block.width() : int(blockRows.size());
    const int length = down ? int(blockRows.size()) : block.width();
    if (lineCount == 0 || length == 0)
        return;
    const auto sourceAt = [&](int line, int i) -> const Cell& {
        return down ? sheet.cellAt(blockRows[size_t(i)], block.left() + line)
                    : sheet.cellAt(blockRows[size_t(line)], block.left() + i);
    };
    // The sources are all copied before the first visit, because fill's callback writes to the
    // same sheet. Both vectors are laid out line by line: cell s of a line is at line * length +
    // s.
    std::vector<Cell> sources;
    std::vector<std::optional<FormulaAdjuster>> formulas;
    std::vector<FillSeries::Line> lines;
    sources.reserve(size_t(lineCount * length));
    for (int line = 0; line < lineCount; ++line) {
        QList<QString> values;
        for (int i = 0; i < length; ++i) {
            Cell c = sourceAt(line, i);
            values.append(c.value());
            formulas.push_back(c.hasFormula() && !c.formula().isEmpty()
                                   ? std::optional<FormulaAdjuster>(FormulaAdjuster(c.formula()))
                                   : std::nullopt);
            sources.push_back(std::move(c));
        }
        lines.emplace_back(std::move(values));
    }

    const int targets = down ? int(targetRows.size()) : area.width();
    for (int k = 1; k <= targets; ++k) {
        const int s = FillSeries::sourceIndex(k, length);
        const int along = down ? targetRows[size_t(k - 1)] : block.right() + k;
        // The distance on the sheet includes skipped rows, while k does not. With source row 0,
        // row 1 skipped and row 2 the first target, k is 1 but references move by 2.
        const int delta = along - (down ? blockRows[size_t(s)] : block.left() + s);
        for (int line = 0; line < lineCount; ++line) {
            const size_t i = size_t(line * length + s);
            Cell cell = sources[i];
            cell.setSpillResult(false);
            if (formulas[i]) {
                // The source's result belongs to its own position; the shifted formula gets its
                // own when fillTo recalculates.
                cell.clearValue();
                cell.clearComputedValue();
                cell.setFormula(down ? formulas[i]->shifted(delta, 0) : formulas[i]->shifted(0, delta));
            } else {
                const QString v = lines[size_t(line)].value(k);
                cell.setValue(v);
                cell.setComputedValue(v);
            }
            const int row = down ? along : blockRows[size_t(line)];
            const int col = down ? block.left() + line : along;
            visit(row, col, std::move(cell));
        }
    }
}

void FillHandle::fill(Sheet& sheet, const QRect& block, const QRect& area,
                      const std::function<bool(int row)>& skipped) {
    forEachFilled(
        sheet, block, area,
        [&](int row, int col, Cell&& cell) {
            // A position for which the sheet gives no cell is passed over, so the grid has to be
            // grown before this runs.
            if (Cell* target = sheet.cellPtr(row, col))
                *target = std::move(cell);
        },
        skipped);
}

void FillHandle::fillTo(const CellAddress& target) {
    EditorContext& ctx = *m_context;
    const OptionalAddress anchor = ctx.state.selection.anchor();
    if (!anchor || !m_access.hasActiveSheet())
        return;
    const CellAddress end = ctx.state.selection.selectionEnd().value_or(*anchor);
    const QRect block = cellSpan(*anchor, end);
    const std::optional<QRect> area = targetArea(block, target);
    const int index = m_access.activeSheetIndex();
    if (area) {
        const Sheet& sheet = ctx.binding.document().sheets[index];
        if (area->bottom() >= kMaxRows || area->right() >= kMaxColumns)
            return;
        // Rows the auto filter hides are neither filled nor filled from, as
        // with Fill Down; they are found before the fill writes anything.
        QSet<int> hidden;
        // The loop starts at the block's top because hidden source rows matter as well as hidden
        // targets.
        if (const std::optional<RowFilter::Active> filter = m_access.activeRowFilter()) {
            for (int row = block.top(); row <= area->bottom(); ++row)
                if (filter->hides(row))
                    hidden.insert(row);
        }
        const std::function<bool(int)> skipped = [&hidden](int row) { return hidden.contains(row); };
        // Refused as a whole, before the grid grows.
        if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, *area)) {
            qCDebug(lcEditor) << "fill refused: a locked target on a protected sheet";
            SheetProtection::refused(*m_context, ProtectedAction::EditContents);
            return;
        }
        // A fill replaces an array whole or not at all.
        QList<QRect> bands;
        // Visible rows that follow each other join into one band: rows 5 to 9 with row 7 hidden
        // give the bands 5 to 6 and 8 to 9.
        for (int row = area->top(); row <= area->bottom(); ++row) {
            if (hidden.contains(row))
                continue;
            if (!bands.isEmpty() && bands.back().bottom() + 1 == row)
                bands.back().setBottom(row);
            else
                bands.append(QRect(area->left(), row, area->width(), 1));
        }
        if (const std::optional<QRect> part = ArrayRanges::cutBy(sheet, bands)) {
            ValueCommands(m_context).refuseArrayPart(*part);
            return;
        }
        // Filled values are entries to the targets' validation rules; filled
        // formulas are not checked, as nothing formulas compute is.
        if (!sheet.dataValidations.isEmpty()) {
            QList<CellText> entries;
            // A trial run of the fill's own computation: it collects the values without writing
            // them, so a refusal leaves the sheet as it was.
            forEachFilled(
                sheet, block, *area,
                [&](int row, int col, Cell&& cell) {
                    if (!cell.hasFormula())
                        entries.append({{col, row}, cell.value()});
                },
                skipped);
            if (!ValueCommands(m_context).acceptsEntries(entries))
                return;
        }
        // Copied before the commit, since sheet refers into the document being changed. The undo
        // step needs both states, and the later one is read from the document again.
        const Sheet before = sheet;
        auto action = ctx.state.action();
        ctx.binding.modify(
            [&](LumeraDocument& doc) {
                doc.ensureGridSize(index, area->bottom() + 1, area->right() + 1);
                fill(doc.sheets[index], block, *area, skipped);
                ++doc.changeCount;
            },
            DocumentChange::sheet(before.id));
        qCDebug(lcEditor) << "filled" << area->width() * area->height() << "cells on sheet" << index;
        if (ctx.undo)
            ctx.undo->push(std::make_unique<SheetCellsStep>(m_context, before, ctx.binding.document().sheets[index]));
        const bool down = area->top() > block.bottom();
        ctx.state.selection.selectionEnd =
            down ? CellAddress{block.right(), target.row} : CellAddress{target.col, block.bottom()};
    }
    ValueCommands(m_context).recalculateAllFormulas();
}
