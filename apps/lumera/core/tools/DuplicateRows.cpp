#include "tools/DuplicateRows.h"

#include "formula/FormulaAdjuster.h"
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

Found find(const Sheet& sheet, const QSet<int>& columns, bool hasHeaders, const QRect& area) {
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

void removeCells(Sheet& sheet, const Found& found, int left, int right) {
    int to = found.firstDataRow;
    size_t next = 0;
    for (int from = found.firstDataRow; from < found.rowEnd; ++from) {
        if (next < found.duplicates.size() && found.duplicates[next] == from) {
            ++next;
            continue;
        }
        if (to != from) {
            for (int col = left; col <= right; ++col) {
                Cell cell = sheet.cellAt(from, col);
                if (cell.hasFormula())
                    cell.setFormula(FormulaAdjuster::adjustReferences(cell.formula(), to - from, 0));
                sheet.setCell(to, col, cell);
            }
        }
        ++to;
    }
    for (; to < found.rowEnd; ++to)
        for (int col = left; col <= right; ++col)
            sheet.setCell(to, col, Sheet::defaultCell());
}

} // namespace DuplicateRows
