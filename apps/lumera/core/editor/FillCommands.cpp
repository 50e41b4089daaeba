#include "FillCommands.h"

#include "EditorContext.h"
#include "FormulaAdjuster.h"
#include "ValueCommands.h"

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
    QList<CellText> texts;
    texts.reserve((r->maxRow - r->minRow + 1) * (r->maxCol - r->minCol + 1));
    for (int row = down ? r->minRow + 1 : r->minRow; row <= r->maxRow; ++row) {
        for (int col = down ? r->minCol : r->minCol + 1; col <= r->maxCol; ++col) {
            const CellAddress from = down ? CellAddress{col, r->minRow} : CellAddress{r->minCol, row};
            const Cell source = m_access.cellAt(from);
            QString text = source.value;
            if (source.hasFormula() && !source.formula().isEmpty())
                text = u'=' + FormulaAdjuster::adjustReferences(source.formula(), row - from.row, col - from.col);
            texts.append({{col, row}, text});
        }
    }
    ValueCommands(m_context).setCellValues(texts, down ? QStringLiteral("Fill Down") : QStringLiteral("Fill Right"));
}
