/*
 * Puts trial texts or saved cells into one sheet and reads back the numbers they lead to. write()
 * and restore() differ in how a single cell is filled; both go through writeEach(), which hands
 * the calculators a callback that changes the cells and returns their keys. numberAt() then reads
 * what a cell shows after the recalculation.
 */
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
    // The old formula, computed value and spill mark go first, so that none of them outlives the
    // new content, which then also becomes the result.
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
    writeEach(texts, [](Cell& cell, const QString& text) { setCommitted(cell, text); });
}

void WhatIfCells::restore(const QList<std::pair<CellPosition, Cell>>& cells) {
    writeEach(cells, [](Cell& cell, const Cell& before) {
        cell.copyContentFrom(before);
        cell.setSpillResult(before.isSpillResult());
    });
}

// Writes through the calculators, which then recalculate the written cells and
// their readers without copying what they kept of the sheet (a trial writes
// one cell many times over).
template <typename Item, typename Put>
void WhatIfCells::writeEach(const QList<std::pair<CellPosition, Item>>& items, Put&& put) {
    m_calculators.writeAndRecalculate(m_document, m_sheetIndex, [&](Sheet& s) {
        QList<DependencyGraph::Key> written;
        written.reserve(items.size());
        for (const auto& [at, item] : items) {
            // A position outside the grid gives a null pointer here, so it is neither written nor
            // reported as written.
            if (Cell* cell = exists(at) ? s.cellPtr(at.row, at.col) : nullptr) {
                put(*cell, item);
                // The key takes the column first, the reverse of cellPtr().
                written.append(DependencyGraph::key(at.col, at.row));
            }
        }
        return written;
    });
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
