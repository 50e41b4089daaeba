#pragma once

#include "model/LumeraDocument.h"

// The bounds conditional-format rules give as formulas ("$E$1", "5+3"),
// computed by the engine as a formula in the top-left cell of the rule's
// range would compute them, over the cells as they are calculated. The
// workbook calculator refreshes them after each request, and a reader after
// it has read the rules, so the grid and the page draw with current bounds.
namespace ConditionalBounds {

// Computes every formula bound of every sheet's rules into the rule's
// values (ConditionalRuleType::formula1); true when any value changed.
bool refresh(LumeraDocument& document);

// Whether a bound reads a cell relative to the cell compared ("B1", "A:A"):
// over several cells it differs from cell to cell, which a rule does not
// hold. Text the tokenizer cannot read counts as such a bound.
bool readsRelativeCells(const QString& formula);

} // namespace ConditionalBounds
