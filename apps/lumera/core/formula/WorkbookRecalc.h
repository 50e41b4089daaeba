#pragma once

#include "LumeraDocument.h"

// Recalculates every sheet of a workbook in tab order, as the benchmark
// driver's --recalc does: each sheet from scratch, references to other sheets
// reading them as they stand when that sheet's turn comes.
namespace WorkbookRecalc {

bool recalculateAll(LumeraDocument& document);

} // namespace WorkbookRecalc
