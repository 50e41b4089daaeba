#include "tools/DuplicateRows.h"

#include "model/Sheet.h"
#include "model/TextUnits.h"
#include "tools/ToolInput.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace DuplicateRows {

Found find(const Sheet& sheet, const QSet<int>& columns, bool hasHeaders) {
    Found found;
    found.firstDataRow = hasHeaders ? 1 : 0;
    found.rowEnd = ToolInput::usedRowEnd(sheet);
    if (found.rowEnd <= found.firstDataRow || columns.isEmpty())
        return found;
    QList<int> chosen = columns.values();
    std::sort(chosen.begin(), chosen.end());
    QSet<QStringList> seen;
    seen.reserve(found.rowEnd - found.firstDataRow);
    QStringList key;
    for (int row = found.firstDataRow; row < found.rowEnd; ++row) {
        key.clear();
        for (int col : chosen)
            key.append(TextUnits::nfc(sheet.cellAt(row, col).value()));
        if (seen.contains(key))
            found.duplicates.push_back(row);
        else
            seen.insert(key);
    }
    return found;
}

void remove(Sheet& sheet, const Found& found) {
    if (found.duplicates.empty())
        return;
    // Kept rows first in their order, removed rows after them; then the
    // removed rows, now at the bottom of the block, are emptied.
    const int first = found.firstDataRow;
    const int count = found.rowEnd - first;
    std::vector<int> order;
    order.reserve(size_t(count));
    size_t next = 0;
    std::vector<int> removed;
    for (int i = 0; i < count; ++i) {
        if (next < found.duplicates.size() && found.duplicates[next] == first + i) {
            removed.push_back(i);
            ++next;
        } else {
            order.push_back(i);
        }
    }
    order.insert(order.end(), removed.begin(), removed.end());
    sheet.reorderRows(first, order);
    for (int row = found.rowEnd - int(removed.size()); row < found.rowEnd; ++row)
        sheet.setRow(row, {});
}

} // namespace DuplicateRows
