/*
 * Fills a selection down or right from its first visible row or its first column, and enters a SUM
 * formula for a column of numbers or a selected range. The commands only work out target cells and
 * texts; ValueCommands does the writing. A fill gathers all its texts before writing, so no source
 * is read after a target has changed.
 */
#include "editor/FillCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "formatkit/NumberText.h"
#include "formula/FormulaAdjuster.h"
#include "editor/ValueCommands.h"

// The context must not be null, since the access helper is built from what it points to.
FillCommands::FillCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

void FillCommands::fillDown() {
    fill(true);
}

void FillCommands::fillRight() {
    fill(false);
}

void FillCommands::fill(bool down) {
    const std::optional<SelectionRange> r = m_access.selectionRange();
    // A fill needs at least one row or column beyond the source.
    if (!r || (down ? r->maxRow <= r->minRow : r->maxCol <= r->minCol) || !m_access.hasActiveSheet())
        return;
    const Sheet& sheet = m_access.activeSheet();
    // Rows the auto filter hides are neither filled nor filled from.
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    const auto hidden = [&](int row) { return filter && filter->hides(row); };
    int top = r->minRow;
    // With rows 2 to 6 selected and 2 and 3 hidden, row 4 is the source and filling starts at 5.
    // If only the last row is visible, no target is left.
    while (down && top < r->maxRow && hidden(top))
        ++top;
    const CellAddress first = down ? CellAddress{r->minCol, top + 1} : CellAddress{r->minCol + 1, r->minRow};
    const auto sourceOf = [&](int row, int col) {
        return down ? CellAddress{col, top} : CellAddress{r->minCol, row};
    };
    const auto textFor = [&](const Cell& source, const CellAddress& from, int row, int col) {
        // References move by the distance from the source: =A1 filled two rows down becomes =A3.
        // The stored formula lacks its equals sign, so it is put back.
        if (source.hasFormula() && !source.formula().isEmpty())
            return u'=' + FormulaAdjuster::adjustReferences(source.formula(), row - from.row, col - from.col);
        return source.value();
    };
    // An empty source writes nothing new: only the targets that hold
    // something change, found from the stored cells in one pass, so filling
    // whole columns costs what they hold. Other sources fill every target.
    const auto empty = [&](const CellAddress& from) {
        const Cell& source = sheet.cellAt(from.row, from.col);
        return !source.hasFormula() && source.value().isEmpty();
    };
    QList<CellText> texts;
    // An empty text clears a target whose source is empty.
    sheet.forEachStoredCellIn(first.row, first.col, r->maxRow, r->maxCol, [&](int row, int col, const Cell&) {
        if (!hidden(row) && empty(sourceOf(row, col)))
            texts.append({{col, row}, QString()});
    });
    const auto fillLine = [&](const CellAddress& from) {
        const Cell source = m_access.cellAt(from);
        // Direction is part of both loop conditions, so only one of the two loops runs.
        for (int row = first.row; down && row <= r->maxRow; ++row) {
            if (!hidden(row))
                texts.append({{from.col, row}, textFor(source, from, row, from.col)});
        }
        for (int col = first.col; !down && col <= r->maxCol; ++col)
            texts.append({{col, from.row}, textFor(source, from, from.row, col)});
    };
    if (down) {
        for (int col = r->minCol; col <= r->maxCol; ++col)
            if (!empty(sourceOf(top, col)))
                fillLine(sourceOf(top, col));
    } else {
        // Filling right, each row has its own source, so a hidden row is skipped whole.
        for (int row = r->minRow; row <= r->maxRow; ++row)
            if (!hidden(row) && !empty(sourceOf(row, r->minCol)))
                fillLine(sourceOf(row, r->minCol));
    }
    ValueCommands(m_context).enterValues(texts, down ? QStringLiteral("Fill Down") : QStringLiteral("Fill Right"));
}

void FillCommands::insertAutoSum() {
    EditorContext& ctx = *m_context;
    const OptionalAddress cell = ctx.state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet())
        return;
    const auto label = [](int col, int row) { return LumeraDocument::cellLabel(col, row); };
    QString text;
    CellAddress target = *cell;
    const std::optional<SelectionRange> r = m_access.selectionRange();
    if (!ctx.state.selection.selectionEnd() || !r) {
        int top = cell->row;
        // Walks up to the first cell that doesn't read as a number, or to the top of the sheet.
        // With a heading in B1 and numbers in B2 to B5, B6 gets =SUM(B2:B5).
        while (top > 0 && NumberText::parse(QStringView(m_access.cellAt({cell->col, top - 1}).displayValue())))
            --top;
        if (top == cell->row)
            return;
        text = QStringLiteral("=SUM(") + label(cell->col, top) + u':' + label(cell->col, cell->row - 1) + u')';
    } else {
        // The formula goes in the row below the selection, which the last row doesn't have.
        if (r->maxRow + 1 >= kMaxRows)
            return;
        // The whole range gets one sum under its first column: A1 to B3 puts =SUM(A1:B3) in A4.
        text = QStringLiteral("=SUM(") + label(r->minCol, r->minRow) + u':' + label(r->maxCol, r->maxRow) + u')';
        target = {r->minCol, r->maxRow + 1};
    }
    // Taken before the write, because an unchanged count afterwards is the sign that the entry was
    // refused.
    const quint64 generation = ctx.binding.editGeneration();
    auto action = ctx.state.action();
    ValueCommands(m_context).setCellValue(target, text);
    if (ctx.binding.editGeneration() == generation)
        return; // refused
    // Set only after the write went through, so a refused formula leaves the bar and selection
    // alone.
    ctx.state.editing.formulaBarText = text;
    if (target != *cell) {
        ctx.state.selection.selectedCell = target;
        ctx.state.selection.selectionEnd = OptionalAddress();
    }
}
