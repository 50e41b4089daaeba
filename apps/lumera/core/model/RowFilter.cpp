#include "model/RowFilter.h"

#include "model/TextUnits.h"

#include <algorithm>

namespace RowFilter {

std::optional<Range> range(const Sheet& sheet) {
    std::optional<Range> r;
    sheet.forEachStoredCell([&](int row, int col, const Cell& cell) {
        if (cell.isEmpty())
            return;
        if (!r) {
            r = Range{row, row, col, col};
            return;
        }
        r->headerRow = std::min(r->headerRow, row);
        r->lastRow = std::max(r->lastRow, row);
        r->left = std::min(r->left, col);
        r->right = std::max(r->right, col);
    });
    return r;
}

bool rowVisible(const Sheet& sheet, int row, bool enabled, const Choices& choices,
                const std::optional<Range>& range) {
    if (!enabled || choices.isEmpty() || !range || row <= range->headerRow || row > range->lastRow ||
        row >= sheet.rowCount())
        return true;
    for (auto it = choices.cbegin(); it != choices.cend(); ++it) {
        if (it.key() < 0 || it.key() >= sheet.columnCount())
            continue;
        if (!it.value().contains(TextUnits::nfc(sheet.cellAt(row, it.key()).displayValue())))
            return false;
    }
    return true;
}

bool rowVisible(const Sheet& sheet, int row, bool enabled, const Choices& choices) {
    if (!enabled || choices.isEmpty())
        return true;
    return rowVisible(sheet, row, enabled, choices, range(sheet));
}

} // namespace RowFilter
