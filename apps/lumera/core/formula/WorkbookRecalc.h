#pragma once

#include "LumeraDocument.h"

// Recalculates every sheet of a workbook, as the benchmark driver's --recalc
// does. Returns false while no calculator is available.
namespace WorkbookRecalc {

bool recalculateAll(LumeraDocument& document);

} // namespace WorkbookRecalc
