#pragma once

#include "formula/FormulaValue.h"
#include "formula/ValueView.h"

#include <optional>

class FunctionArgs;

// The aggregates of one argument written as a range that grows from formula
// to formula (SUM($A$1:A1) filled down), answered from what RunningPrefix
// keeps for the range's corner: each the same value, to the bit, as the
// function reading its cells directly. None when the call is to be read
// directly: another shape of arguments, a range too small to pay, cells that
// may change during the calculation, or the first question about a corner.
namespace RunningAggregates {

// SUM: the compensated total of the numbers; the first error in the range
// is the answer.
std::optional<FormulaValue> sum(FunctionArgs& a);
// AVERAGE: that total over the count of numbers; #DIV/0! for none.
std::optional<FormulaValue> average(FunctionArgs& a);
// MAX and MIN: the largest or smallest number, 0 for none.
std::optional<FormulaValue> extreme(FunctionArgs& a, bool largest);
// COUNT: the numbers, errors passed over.
std::optional<FormulaValue> count(FunctionArgs& a);
// COUNTA, COUNTBLANK and the like: the values `keep` takes; `name` tells
// the filters apart.
std::optional<FormulaValue> countWhere(FunctionArgs& a, const QString& name, bool (*keep)(const ValueView&));

} // namespace RunningAggregates
