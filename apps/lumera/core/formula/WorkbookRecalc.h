#pragma once

#include "model/LumeraDocument.h"

// Recalculates every sheet of a workbook from scratch, as the benchmark
// driver's --recalc does: in the order the sheets' references ask for (see
// WorkbookCalculator).
namespace WorkbookRecalc {

bool recalculateAll(LumeraDocument& document);

} // namespace WorkbookRecalc
