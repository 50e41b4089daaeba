#include "tools/DuplicateRows.h"

#include "model/LumeraDocument.h"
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

RowMoves::Result remove(LumeraDocument& doc, int sheetIndex, const Found& found) {
    if (found.duplicates.empty())
        return {};
    // Kept rows first in their order, then as many new empty rows.
    RowMoves moves{found.firstDataRow, found.rowEnd - found.firstDataRow, {}};
    moves.layout.reserve(size_t(moves.oldCount));
    size_t next = 0;
    for (int i = 0; i < moves.oldCount; ++i) {
        if (next < found.duplicates.size() && found.duplicates[next] == moves.first + i)
            ++next;
        else
            moves.layout.push_back(i);
    }
    moves.layout.resize(size_t(moves.oldCount), -1);
    return moves.apply(doc, sheetIndex);
}

} // namespace DuplicateRows
