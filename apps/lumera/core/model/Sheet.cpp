#include "Sheet.h"

Sheet::Sheet(const QString& sheetName, int rows, int cols)
    : name(sheetName), columnCount(cols), rowCount(rows) {
    const CellRow row = defaultRow(cols);
    cells = CellGrid(rows, row);
}

const Cell& Sheet::defaultCell() {
    static const Cell cell;
    return cell;
}

CellRow Sheet::defaultRow(int cols) {
    return CellRow(qMax(cols, 0), Cell());
}

const Cell& Sheet::cellAt(int row, int col) const {
    if (row < 0 || col < 0 || row >= cells.size())
        return defaultCell();
    const CellRow& r = cells[row];
    if (col >= r.size())
        return defaultCell();
    return r[col];
}

Cell* Sheet::cellPtr(int row, int col) {
    if (row < 0 || col < 0 || row >= cells.size())
        return nullptr;
    CellRow& r = cells[row];
    if (col >= r.size()) {
        if (col >= columnCount)
            return nullptr;
        r.resize(columnCount);
    }
    return &r[col];
}

std::optional<std::pair<int, int>> Sheet::parseCommentKey(const QString& key) {
    const qsizetype comma = key.indexOf(u',');
    if (comma <= 0)
        return std::nullopt;
    bool okCol = false;
    bool okRow = false;
    const int col = QStringView(key).left(comma).toInt(&okCol);
    const int row = QStringView(key).mid(comma + 1).toInt(&okRow);
    if (!okCol || !okRow || col < 0 || row < 0)
        return std::nullopt;
    return std::make_pair(col, row);
}
