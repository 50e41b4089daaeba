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
        if (skip && skip(row)) {
            found.skipped.push_back(row);
            continue;
        }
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

namespace {

// Where each compared row goes: the kept rows in their order into the rows
// that are not skipped, the skipped rows where they are; -1 for a row left
// empty at the bottom. Indexes are offsets from the first data row.
std::vector<int> keptLayout(const Found& found) {
    const int n = found.rowEnd - found.firstDataRow;
    std::vector<int> layout(size_t(std::max(n, 0)), -1);
    std::vector<int> kept;
    kept.reserve(size_t(std::max(n, 0)));
    size_t dup = 0, skip = 0;
    for (int i = 0; i < n; ++i) {
        const int row = found.firstDataRow + i;
        if (skip < found.skipped.size() && found.skipped[skip] == row) {
            ++skip;
            layout[size_t(i)] = i;
        } else if (dup < found.duplicates.size() && found.duplicates[dup] == row) {
            ++dup;
        } else {
            kept.push_back(i);
        }
    }
    size_t next = 0;
    for (int i = 0; i < n; ++i)
        if (layout[size_t(i)] < 0 && !std::binary_search(found.skipped.begin(), found.skipped.end(), found.firstDataRow + i))
            layout[size_t(i)] = next < kept.size() ? kept[next++] : -1;
    return layout;
}

} // namespace

RowMoves::Result remove(LumeraDocument& doc, int sheetIndex, const Found& found) {
    if (found.duplicates.empty())
        return {};
    return RowMoves{found.firstDataRow, found.rowEnd - found.firstDataRow, keptLayout(found)}.apply(doc, sheetIndex);
}

void removeCells(Sheet& sheet, const Found& found, int left, int right) {
    const std::vector<int> layout = keptLayout(found);
    for (size_t i = 0; i < layout.size(); ++i) {
        const int to = found.firstDataRow + int(i);
        const int from = layout[i] < 0 ? -1 : found.firstDataRow + layout[i];
        if (from == to)
            continue;
        for (int col = left; col <= right; ++col) {
            if (from < 0) {
                sheet.setCell(to, col, Sheet::defaultCell());
                continue;
            }
            Cell cell = sheet.cellAt(from, col);
            if (cell.hasFormula())
                cell.setFormula(FormulaAdjuster::adjustReferences(cell.formula(), to - from, 0));
            sheet.setCell(to, col, cell);
        }
    }
}

} // namespace DuplicateRows
