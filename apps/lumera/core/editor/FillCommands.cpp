#include "editor/FillCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "formatkit/NumberText.h"
#include "formula/FormulaAdjuster.h"
#include "editor/ValueCommands.h"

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
    if (!r || (down ? r->maxRow <= r->minRow : r->maxCol <= r->minCol))
        return;
    // Rows the auto filter hides are neither filled nor filled from.
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    const auto hidden = [&](int row) { return filter && filter->hides(row); };
    int top = r->minRow;
    while (down && top < r->maxRow && hidden(top))
        ++top;
    QList<CellText> texts;
    texts.reserve((r->maxRow - r->minRow + 1) * (r->maxCol - r->minCol + 1));
    for (int row = down ? top + 1 : r->minRow; row <= r->maxRow; ++row) {
        if (hidden(row))
            continue;
        for (int col = down ? r->minCol : r->minCol + 1; col <= r->maxCol; ++col) {
            const CellAddress from = down ? CellAddress{col, top} : CellAddress{r->minCol, row};
            const Cell source = m_access.cellAt(from);
            QString text = source.value();
            if (source.hasFormula() && !source.formula().isEmpty())
                text = u'=' + FormulaAdjuster::adjustReferences(source.formula(), row - from.row, col - from.col);
            texts.append({{col, row}, text});
        }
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
        while (top > 0 && NumberText::parse(QStringView(m_access.cellAt({cell->col, top - 1}).displayValue())))
            --top;
        if (top == cell->row)
            return;
        text = QStringLiteral("=SUM(") + label(cell->col, top) + u':' + label(cell->col, cell->row - 1) + u')';
    } else {
        if (r->maxRow + 1 >= kMaxRows)
            return;
        text = QStringLiteral("=SUM(") + label(r->minCol, r->minRow) + u':' + label(r->maxCol, r->maxRow) + u')';
        target = {r->minCol, r->maxRow + 1};
    }
    const quint64 generation = ctx.binding.editGeneration();
    auto action = ctx.state.action();
    ValueCommands(m_context).setCellValue(target, text);
    if (ctx.binding.editGeneration() == generation)
        return; // refused
    ctx.state.editing.formulaBarText = text;
    if (target != *cell) {
        ctx.state.selection.selectedCell = target;
        ctx.state.selection.selectionEnd = OptionalAddress();
    }
}
