#include "formula/WorkbookRecalc.h"

#include "formula/WorkbookCalculator.h"

namespace WorkbookRecalc {

bool recalculateAll(LumeraDocument& document) {
    WorkbookCalculator calculator;
    calculator.setOneShot(true);
    calculator.recalculateAll(document);
    return true;
}

} // namespace WorkbookRecalc
