#include "RowFilter.h"

namespace RowFilter {

bool rowVisible(const Sheet& sheet, int row, bool enabled, const Choices& choices) {
    if (!enabled || choices.isEmpty() || row < 0 || row >= sheet.cells.size())
        return true;
    const CellRow& cells = sheet.cells[row];
    for (auto it = choices.cbegin(); it != choices.cend(); ++it) {
        if (it.key() < 0 || it.key() >= cells.size())
            continue;
        if (!it.value().contains(cells[it.key()].displayValue()))
            return false;
    }
    return true;
}

} // namespace RowFilter
