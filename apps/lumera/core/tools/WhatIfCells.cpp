#include "tools/WhatIfCells.h"

#include "formatkit/NumberText.h"
#include "formula/WorkbookCalculator.h"

WhatIfCells::WhatIfCells(LumeraDocument& document, int sheetIndex, WorkbookCalculator& calculators)
    : m_document(document), m_sheetIndex(sheetIndex), m_calculators(calculators) {
    Q_ASSERT(sheetIndex >= 0 && sheetIndex < document.sheets.size());
}

bool WhatIfCells::exists(const CellPosition& at) const {
    const Sheet& s = sheet();
    return at.row >= 0 && at.col >= 0 && at.row < s.rowCount() && at.col < s.columnCount();
}

void WhatIfCells::setCommitted(Cell& cell, const QString& text) {
    cell.clearFormula();
    cell.clearComputedValue();
    cell.setSpillResult(false);
    if (text.startsWith(u'='))
        cell.setText(text);
    else
        cell.setValue(text);
    cell.setResult(cell.content());
}

void WhatIfCells::write(const QList<std::pair<CellPosition, QString>>& texts) {
    Sheet& s = m_document.sheets[m_sheetIndex];
    QList<CellPosition> written;
    written.reserve(texts.size());
    for (const auto& [at, text] : texts) {
        if (Cell* cell = exists(at) ? s.cellPtr(at.row, at.col) : nullptr) {
            setCommitted(*cell, text);
            written.append(at);
        }
    }
    recalculate(written);
}

void WhatIfCells::restore(const QList<std::pair<CellPosition, Cell>>& cells) {
    Sheet& s = m_document.sheets[m_sheetIndex];
    QList<CellPosition> written;
    written.reserve(cells.size());
    for (const auto& [at, before] : cells) {
        if (Cell* cell = exists(at) ? s.cellPtr(at.row, at.col) : nullptr) {
            cell->copyContentFrom(before);
            cell->setSpillResult(before.isSpillResult());
            written.append(at);
        }
    }
    recalculate(written);
}

void WhatIfCells::recalculate(const QList<CellPosition>& written) {
    QList<CellRef> refs;
    refs.reserve(written.size());
    for (const CellPosition& at : written)
        refs.append(CellRef{at.col, at.row, {}});
    m_calculators.recalculate(m_document, m_sheetIndex, refs);
}

std::optional<double> WhatIfCells::numberAt(const CellPosition& at) const {
    if (!exists(at))
        return std::nullopt;
    const CellValue shown = sheet().cellAt(at.row, at.col).shownValue();
    if (shown.isNumber())
        return shown.numberValue();
    if (shown.isText())
        return NumberText::parse(shown.textValue());
    return std::nullopt;
}

QString WhatIfCells::numberText(double value) {
    return NumberText::format(value);
}
