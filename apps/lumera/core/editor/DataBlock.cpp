#include "editor/DataBlock.h"

#include "editor/CellAccess.h"
#include "model/Sheet.h"

#include <QSet>

namespace {

// A row whose cells hold something only as merges across columns (a title
// merged over the table) is no part of the block: the block stops under it
// (and above such a row below it), so its first row is the header. A block
// of nothing but such rows is a table of merged cells, and stays.
DataBlock::Range withoutTitles(const Sheet& sheet, DataBlock::Range b) {
    QSet<qint64> wideMerges;
    for (const MergedRegion& m : sheet.mergedRegions)
        if (m.endCol > m.startCol)
            wideMerges.insert(qint64(m.startRow) * kMaxColumns + m.startCol);
    if (wideMerges.isEmpty())
        return b;
    const auto title = [&](int r) {
        bool any = false;
        for (int c = b.left; c <= b.right; ++c) {
            if (sheet.cellAt(r, c).isEmpty())
                continue;
            if (!wideMerges.contains(qint64(r) * kMaxColumns + c))
                return false;
            any = true;
        }
        return any;
    };
    int top = b.headerRow;
    while (top < b.lastRow && title(top))
        ++top;
    if (title(top))
        return b;
    int bottom = b.lastRow;
    while (bottom > top && title(bottom))
        --bottom;
    b.headerRow = top;
    b.lastRow = bottom;
    return b;
}

} // namespace

std::optional<DataBlock> DataBlock::of(const Sheet& sheet, const std::optional<SelectionRange>& selection,
                                       const std::optional<CellAddress>& current) {
    if (selection && (selection->minRow != selection->maxRow || selection->minCol != selection->maxCol)) {
        Range cells{selection->minRow, selection->maxRow, selection->minCol, selection->maxCol};
        const bool wholeRows = cells.left == 0 && cells.right >= sheet.columnCount() - 1;
        const bool wholeColumns = cells.headerRow == 0 && cells.lastRow >= sheet.rowCount() - 1;
        if (wholeRows)
            return DataBlock{cells, cells, true};
        if (wholeColumns) {
            // The columns' cells in the block of their first cell holding
            // something: blank rows and a Total below it are no part of it.
            std::optional<CellAddress> first;
            sheet.forEachStoredCellIn(0, cells.left, sheet.rowCount() - 1, cells.right,
                                      [&](int row, int col, const Cell& cell) {
                                          if (!cell.isEmpty() && (!first || row < first->row))
                                              first = CellAddress{col, row};
                                      });
            if (!first)
                return std::nullopt;
            const Range found = around(sheet, Range{first->row, first->row, first->col, first->col});
            cells.headerRow = found.headerRow;
            cells.lastRow = found.lastRow;
        }
        const Range block = around(sheet, cells);
        if (wholeColumns) {
            cells.headerRow = block.headerRow;
            cells.lastRow = block.lastRow;
        }
        return DataBlock{cells, block, true};
    }
    if (!current)
        return std::nullopt;
    if (const std::optional<Range> found = around(sheet, current->row, current->col))
        return DataBlock{*found, *found, false};
    return std::nullopt;
}

std::optional<DataBlock::Range> DataBlock::around(const Sheet& sheet, int row, int col) {
    const Range b = around(sheet, Range{row, row, col, col});
    if (b == Range{row, row, col, col} && sheet.cellAt(row, col).isEmpty())
        return std::nullopt;
    return b;
}

DataBlock::Range DataBlock::around(const Sheet& sheet, const Range& start) {
    const int rows = std::min(sheet.rowCount(), sheet.storedRowEnd());
    const int cols = sheet.columnCount();
    const auto filled = [&](int r, int c) { return !sheet.cellAt(r, c).isEmpty(); };
    const auto rowHolds = [&](int r, int left, int right) {
        if (r < 0 || r >= rows)
            return false;
        for (int c = std::max(left, 0); c <= std::min(right, cols - 1); ++c)
            if (filled(r, c))
                return true;
        return false;
    };
    const auto columnHolds = [&](int c, int top, int bottom) {
        if (c < 0 || c >= cols)
            return false;
        for (int r = std::max(top, 0); r <= std::min(bottom, rows - 1); ++r)
            if (filled(r, c))
                return true;
        return false;
    };
    Range b = start;
    // Rows are grown first, one scan each; columns only then, so a tall block
    // is scanned down once per column it gains.
    for (;;) {
        while (rowHolds(b.lastRow + 1, b.left - 1, b.right + 1))
            ++b.lastRow;
        while (rowHolds(b.headerRow - 1, b.left - 1, b.right + 1))
            --b.headerRow;
        bool wider = false;
        while (columnHolds(b.right + 1, b.headerRow - 1, b.lastRow + 1)) {
            ++b.right;
            wider = true;
        }
        while (columnHolds(b.left - 1, b.headerRow - 1, b.lastRow + 1)) {
            --b.left;
            wider = true;
        }
        if (!wider)
            break;
    }
    return withoutTitles(sheet, b);
}

std::optional<DataBlock> DataBlock::extension() const {
    if (!selected || (block.left >= range.left && block.right <= range.right))
        return std::nullopt;
    return DataBlock{block, block, true};
}

bool DataBlock::hasHeader(const Sheet& sheet) const {
    if (range.lastRow <= range.headerRow)
        return false;
    const int left = std::min(range.left, block.left);
    const int right = std::max(range.right, block.right);
    bool text = false;
    bool number = false;
    // Only stored cells are read: a whole-row selection costs what it holds.
    sheet.forEachStoredCellIn(range.headerRow, left, range.headerRow, right, [&](int, int, const Cell& cell) {
        const CellValue shown = cell.shownValue();
        if (shown.isNumber())
            number = true;
        else if (!cell.displayValue().isEmpty())
            text = true;
    });
    if (!text || number)
        return false;
    bool below = false;
    sheet.forEachStoredCellIn(range.headerRow + 1, left, range.headerRow + 1, right,
                              [&](int, int, const Cell& cell) { below = below || cell.shownValue().isNumber(); });
    return below;
}

QRect DataBlock::rect() const {
    return QRect(QPoint(range.left, range.headerRow), QPoint(range.right, range.lastRow));
}
