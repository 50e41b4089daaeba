#pragma once

#include "Sheet.h"

// The few reads of a sheet's stored cells that the navigation, find and
// statistics commands make, kept in one place.
namespace EditorSheetRead {

inline const QString& rawValue(const Cell& cell) {
    return cell.value;
}

// Rows held in the sheet's cell arrays.
inline int storedRows(const Sheet& sheet) {
    return int(sheet.cells.size());
}

inline int rowCount(const Sheet& sheet) {
    return sheet.rowCount;
}

inline int columnCount(const Sheet& sheet) {
    return sheet.columnCount;
}

// Visits every stored cell row by row, passing (row, column, cell).
template <typename F> void forEachStoredCell(const Sheet& sheet, F&& visit) {
    const int rows = int(sheet.cells.size());
    for (int r = 0; r < rows; ++r) {
        const CellRow& row = sheet.cells[r];
        const int cols = int(row.size());
        for (int c = 0; c < cols; ++c)
            visit(r, c, row[c]);
    }
}

} // namespace EditorSheetRead
