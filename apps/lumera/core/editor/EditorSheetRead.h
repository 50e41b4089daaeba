#pragma once

#include "model/Sheet.h"

// The few reads of a sheet's stored cells that the navigation, find and
// statistics commands make, kept in one place.
namespace EditorSheetRead {

inline QString rawValue(const Cell& cell) {
    return cell.value();
}

// Rows of the sheet's grid.
inline int storedRows(const Sheet& sheet) {
    return sheet.rowCount();
}

inline int rowCount(const Sheet& sheet) {
    return sheet.rowCount();
}

inline int columnCount(const Sheet& sheet) {
    return sheet.columnCount();
}

// Visits every stored cell that differs from a default cell, row by row,
// passing (row, column, cell); cells never written hold nothing to visit.
template <typename F> void forEachStoredCell(const Sheet& sheet, F&& visit) {
    sheet.forEachStoredCell(visit);
}

} // namespace EditorSheetRead
