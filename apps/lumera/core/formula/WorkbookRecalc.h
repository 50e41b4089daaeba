#pragma once

#include "model/LumeraDocument.h"

#include <QString>
#include <chrono>
#include <optional>

// Recalculates every sheet of a workbook from scratch, as the benchmark
// driver's --recalc does: in the order the sheets' references ask for (see
// WorkbookCalculator).
namespace WorkbookRecalc {

bool recalculateAll(LumeraDocument& document);

// The same, stopped once `limit` has passed (zero: never) or once the
// results pass what the workbook may hold; why it stopped, none when it ran
// to its end. A stopped calculation leaves cells not calculated.
std::optional<QString> recalculateWithin(LumeraDocument& document, std::chrono::milliseconds limit);

} // namespace WorkbookRecalc
