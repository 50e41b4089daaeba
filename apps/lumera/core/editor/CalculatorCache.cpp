/*
 * Keeps one calculator and reuses it while requests stay on the same sheet. Whether it still
 * matches is judged by comparing the grids' storage pointers, which is why writeBack has to follow
 * a calculation that changed the grid.
 */
#include "CalculatorCache.h"

SheetCalculator& CalculatorCache::calculatorFor(const LumeraDocument& document, int sheetIndex) {
    const Sheet& sheet = document.sheets.at(sheetIndex);
    if (!m_calculator || m_sheetId != sheet.id) {
        m_calculator = std::make_unique<SheetCalculator>(sheet.cells);
        m_sheetId = sheet.id;
    } else if (m_calculator->cells().constData() != sheet.cells.constData()) {
        // The grid was changed elsewhere: both share storage after a write-back,
        // and any write to the sheet's grid detaches it.
        m_calculator->setCells(sheet.cells);
    }
    // Done on each request, since other sheets or the names may have changed while this grid did
    // not.
    m_calculator->setWorkbook(document.sheets, sheet.name, document.namedRanges);
    return *m_calculator;
}

// Compares storage, not contents: an equal grid held in separate storage counts as out of step.
bool CalculatorCache::isInStep(const LumeraDocument& document, int sheetIndex) const {
    const Sheet& sheet = document.sheets.at(sheetIndex);
    return m_calculator && m_sheetId == sheet.id && m_calculator->cells().constData() == sheet.cells.constData();
}

// calculatorFor must have been called for this same sheet before.
void CalculatorCache::writeBack(LumeraDocument& document, int sheetIndex) {
    Q_ASSERT(m_calculator && document.sheets.at(sheetIndex).id == m_sheetId);
    document.sheets[sheetIndex].cells = m_calculator->cells();
}

void CalculatorCache::reset() {
    m_calculator.reset();
    m_sheetId = {};
}
