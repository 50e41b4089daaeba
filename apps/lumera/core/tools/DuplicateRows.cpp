/*
 * Finds rows that repeat an earlier one by remembering each compared row's key in a set, then
 * turns the finding into a row layout that leaves the repeats out. find() only reads the sheet;
 * remove() passes its result through moves() and applies it. The sheet must not change in between,
 * because the finding holds plain row numbers.
 */
#include "tools/DuplicateRows.h"

#include "model/LumeraDocument.h"
#include "model/TextUnits.h"
#include "tools/ToolInput.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace DuplicateRows {

Found find(const Sheet& sheet, const QSet<int>& columns, bool hasHeaders) {
    return find(sheet, columns, hasHeaders, QRect(0, 0, std::max(sheet.columnCount(), 1), ToolInput::usedRowEnd(sheet)));
}

Found find(const Sheet& sheet, const QSet<int>& columns, bool hasHeaders, const QRect& area,
           const std::function<bool(int row)>& skip) {
    Found found;
    found.firstDataRow = area.top() + (hasHeaders ? 1 : 0);
    found.rowEnd = area.top();
    sheet.forEachStoredCellIn(area.top(), area.left(), area.bottom(), area.right(), [&](int row, int, const Cell& cell) {
        if (!cell.isEmpty())
            found.rowEnd = std::max(found.rowEnd, row + 1);
    });
    if (found.rowEnd <= found.firstDataRow || columns.isEmpty())
        return found;
    QList<int> chosen = columns.values();
    std::sort(chosen.begin(), chosen.end());
    QSet<QStringList> seen;
    seen.reserve(found.rowEnd - found.firstDataRow);
    QStringList key;
    for (int row = found.firstDataRow; row < found.rowEnd; ++row) {
        // A skipped row's key is not remembered either, so a visible row equal only to a hidden
        // one is no duplicate.
        if (skip && skip(row)) {
            found.skipped.push_back(row);
            continue;
        }
        key.clear();
        for (int col : chosen) {
            // A formula's cell and the cells of its results count by what they show.
            const Cell& cell = sheet.cellAt(row, col);
            key.append(TextUnits::nfc(cell.hasFormula() || cell.isSpillResult() ? cell.displayValue() : cell.value()));
        }
        if (seen.contains(key))
            found.duplicates.push_back(row);
        else
            seen.insert(key);
    }
    return found;
}

// Relies on `duplicates` being ascending, as find() leaves it, because one index walks it
// alongside the rows. With firstDataRow 1, rowEnd 6 and duplicates 3 and 5, oldCount is 5 and the
// layout becomes 0, 1, 3: offsets from the first data row, not sheet rows.
RowMoves moves(const Found& found, int left, int right) {
    // The rows that stay, in their order (rows a filter hides among them):
    // the duplicates are deleted and the rows below close up.
    RowMoves out{found.firstDataRow, std::max(found.rowEnd - found.firstDataRow, 0), {}, left, right};
    out.layout.reserve(size_t(out.oldCount));
    size_t dup = 0;
    for (int i = 0; i < out.oldCount; ++i) {
        if (dup < found.duplicates.size() && found.duplicates[dup] == found.firstDataRow + i)
            ++dup;
        else
            out.layout.push_back(i);
    }
    return out;
}

RowMoves::Result remove(LumeraDocument& doc, int sheetIndex, const Found& found, int left, int right) {
    // Without duplicates the document is left untouched and an empty result comes back.
    if (found.duplicates.empty())
        return {};
    return moves(found, left, right).apply(doc, sheetIndex);
}

} // namespace DuplicateRows
