#pragma once

#include "editor/CellAddress.h"

#include <QString>
#include <optional>

struct ConditionalFormatRule;

// Texts the editor's dialogs show that are worked out from the editor's state.
namespace DialogText {

// The rectangle spanned by the selected cell and the selection's other corner
// as "B3:D7", a single cell as "C5", nothing selected as "No selection".
QString rangeLabel(const std::optional<CellAddress>& selected, const std::optional<CellAddress>& end);

// One line for a conditional-format rule: its range with both corners, then
// its kind and values ("B2:B9: > 5.0", "A1:A20: contains \"abc\"").
QString describeRule(const ConditionalFormatRule& rule);

// Why a paste under a filter wrote less than it held: `values` cells did not
// fit above the filtered block's end at `lastRow` (0-based).
QString pasteLeftOut(int values, int lastRow);

// The find bar's count: "3 of 12", or "No matches" for an empty list; with
// `inSelection` it says the search kept to the selected cells.
QString matchCount(int index, int count, bool inSelection = false);
// What Replace All did: "3 cells replaced in the selection".
QString replacedCount(int count, bool inSelection = false);

} // namespace DialogText
