#include "Sheet.h"

Sheet::Sheet(const QString& sheetName, int rows, int cols) : name(sheetName) {
    resize(rows, cols);
}

const Cell& Sheet::defaultCell() {
    return CellGrid::defaultCell();
}

void Sheet::resize(int rowTotal, int cols) {
    rowTotal = std::clamp(rowTotal, 0, kMaxRows);
    cols = std::clamp(cols, 0, kMaxColumns);
    if (rowTotal < m_rowCount || cols < m_columnCount)
        m_cells.truncate(rowTotal, cols);
    m_rowCount = rowTotal;
    m_columnCount = cols;
}

void Sheet::ensureSize(int rows, int cols) {
    resize(std::max(rows, m_rowCount), std::max(cols, m_columnCount));
}

const Cell& Sheet::cellAt(int row, int col) const {
    if (row < 0 || col < 0 || row >= m_rowCount || col >= m_columnCount)
        return defaultCell();
    const Cell* cell = m_cells.find(row, col);
    return cell ? *cell : defaultCell();
}

Cell* Sheet::cellPtr(int row, int col) {
    if (row < 0 || col < 0 || row >= m_rowCount || col >= m_columnCount)
        return nullptr;
    return m_cells.cellFor(row, col);
}

bool Sheet::setCell(int row, int col, const Cell& cell) {
    Cell* target = cellPtr(row, col);
    if (!target)
        return false;
    *target = cell;
    return true;
}

std::span<Cell> Sheet::writableRow(int row, int width) {
    if (row < 0 || row >= m_rowCount)
        return {};
    return m_cells.rowFromStart(row, std::clamp(width, 0, m_columnCount));
}

bool Sheet::setRow(int row, std::span<const Cell> cells) {
    if (row < 0 || row >= m_rowCount)
        return false;
    m_cells.setRow(row, cells.first(std::min(cells.size(), size_t(m_columnCount))));
    return true;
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
