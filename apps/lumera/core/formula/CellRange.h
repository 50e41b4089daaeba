#pragma once

#include "formula/CellRef.h"

#include <QtGlobal>
#include <algorithm>

// A rectangle of cells given by two corners as the formula wrote them. The
// sheet is the start corner's. Readers use the normalised bounds, so B3:A1
// denotes the same cells as A1:B3.
struct CellRange {
    CellRef start;
    CellRef end;

    bool operator==(const CellRange&) const = default;

    const QString& sheet() const { return start.sheet; }
    int left() const { return std::min(start.col, end.col); }
    int right() const { return std::max(start.col, end.col); }
    int top() const { return std::min(start.row, end.row); }
    int bottom() const { return std::max(start.row, end.row); }
    int columnCount() const { return right() - left() + 1; }
    int rowCount() const { return bottom() - top() + 1; }
    qint64 cellCount() const { return qint64(columnCount()) * rowCount(); }
    bool contains(int col, int row) const {
        return col >= left() && col <= right() && row >= top() && row <= bottom();
    }
    bool isSingleCell() const { return start.col == end.col && start.row == end.row; }
};

inline size_t qHash(const CellRange& range, size_t seed = 0) {
    return qHashMulti(seed, range.start, range.end);
}
