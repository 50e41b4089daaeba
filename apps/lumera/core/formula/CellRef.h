#pragma once

#include <QHashFunctions>
#include <QString>

// A reference to one cell in a formula: zero-based column and row, and the
// sheet it names (empty: the sheet being calculated). Equality and hashing take
// these three fields, so "A1" and "Sheet 1!A1" are different keys even on
// "Sheet 1". No range check: readers answer for positions off the sheet.
// A parsed formula also marks which parts were written with "$", so a formula
// shared by cells of one relative shape can read from each cell's position.
struct CellRef {
    int col = 0;
    int row = 0;
    QString sheet;
    bool absCol = false;
    bool absRow = false;

    bool hasSheet() const { return !sheet.isEmpty(); }
    bool operator==(const CellRef& o) const { return col == o.col && row == o.row && sheet == o.sheet; }
    // The reference as read from a cell `rowShift` rows and `colShift`
    // columns away from where it was written: "$" parts stay. A part moved
    // off the sheet is -1, which every reader answers with #REF!.
    CellRef shifted(int rowShift, int colShift) const;

    // "B3", or "Data 2024!B3" with a sheet (never quoted, no "$").
    QString description() const;
};

inline size_t qHash(const CellRef& ref, size_t seed = 0) {
    return qHashMulti(seed, ref.col, ref.row, ref.sheet);
}
