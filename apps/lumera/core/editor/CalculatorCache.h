#pragma once

#include "LumeraDocument.h"
#include "SheetCalculator.h"

#include <QUuid>
#include <memory>

// The calculator kept for commits: one, for the sheet last calculated. It
// stays in step with that sheet as long as the sheet's grid is the one it last
// wrote back; any other change of the grid hands it the new grid, and its next
// request recalculates the sheet whole.
class CalculatorCache {
public:
    // The calculator of the sheet at `sheetIndex`, in step with its grid and
    // given the workbook's sheets and names.
    SheetCalculator& calculatorFor(const LumeraDocument& document, int sheetIndex);
    // True when the kept calculator is the sheet's and holds its grid as it is.
    bool isInStep(const LumeraDocument& document, int sheetIndex) const;
    // Writes the calculator's grid back into the sheet (shared, not copied).
    void writeBack(LumeraDocument& document, int sheetIndex);
    // Drops the kept calculator (memory, or a document replaced whole).
    void reset();

private:
    std::unique_ptr<SheetCalculator> m_calculator;
    QUuid m_sheetId;
};
