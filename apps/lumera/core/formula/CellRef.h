#pragma once

#include <QHashFunctions>
#include <QString>

// A reference to one cell in a formula: zero-based column and row, and the
// sheet it names (empty: the sheet being calculated). Equality and hashing take
// all three fields, so "A1" and "Sheet 1!A1" are different keys even on
// "Sheet 1". No range check: readers answer for positions off the sheet.
struct CellRef {
    int col = 0;
    int row = 0;
    QString sheet;

    bool hasSheet() const { return !sheet.isEmpty(); }
    bool operator==(const CellRef&) const = default;

    // "B3", or "Data 2024!B3" with a sheet (never quoted, no "$").
    QString description() const;
};

inline size_t qHash(const CellRef& ref, size_t seed = 0) {
    return qHashMulti(seed, ref.col, ref.row, ref.sheet);
}
