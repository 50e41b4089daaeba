#include "editor/DataBlock.h"

#include "editor/CellAccess.h"
#include "model/Sheet.h"

std::optional<DataBlock> DataBlock::of(const Sheet& sheet, const std::optional<SelectionRange>& selection,
                                       const std::optional<CellAddress>& current) {
    if (selection && (selection->minRow != selection->maxRow || selection->minCol != selection->maxCol))
        return DataBlock{RowFilter::Range{selection->minRow, selection->maxRow, selection->minCol, selection->maxCol},
                         true};
    if (!current)
        return std::nullopt;
    if (const std::optional<RowFilter::Range> around = RowFilter::blockAround(sheet, current->row, current->col))
        return DataBlock{*around, false};
    return std::nullopt;
}

bool DataBlock::hasHeader(const Sheet& sheet) const {
    if (range.lastRow <= range.headerRow)
        return false;
    bool text = false;
    bool number = false;
    // Only stored cells are read: a whole-column selection costs what it holds.
    sheet.forEachStoredCellIn(range.headerRow, range.left, range.headerRow, range.right,
                              [&](int, int, const Cell& cell) {
                                  const CellValue shown = cell.shownValue();
                                  if (shown.isNumber())
                                      number = true;
                                  else if (!cell.displayValue().isEmpty())
                                      text = true;
                              });
    if (!text || number)
        return false;
    bool below = false;
    sheet.forEachStoredCellIn(range.headerRow + 1, range.left, range.headerRow + 1, range.right,
                              [&](int, int, const Cell& cell) { below = below || cell.shownValue().isNumber(); });
    return below;
}

QRect DataBlock::rect() const {
    return QRect(QPoint(range.left, range.headerRow), QPoint(range.right, range.lastRow));
}
