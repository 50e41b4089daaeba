#include "model/RowFilter.h"

#include "model/TextUnits.h"

namespace RowFilter {

bool rowVisible(const Sheet& sheet, int row, bool enabled, const Choices& choices) {
    if (!enabled || choices.isEmpty() || row < 0 || row >= sheet.rowCount())
        return true;
    for (auto it = choices.cbegin(); it != choices.cend(); ++it) {
        if (it.key() < 0 || it.key() >= sheet.columnCount())
            continue;
        if (!it.value().contains(TextUnits::nfc(sheet.cellAt(row, it.key()).displayValue())))
            return false;
    }
    return true;
}

} // namespace RowFilter
