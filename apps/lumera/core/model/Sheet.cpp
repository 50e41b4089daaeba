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

void Sheet::insertRows(int at, int count) {
    at = std::clamp(at, 0, m_rowCount);
    count = std::clamp(count, 0, kMaxRows - at);
    if (count == 0)
        return;
    const int total = std::min(m_rowCount + count, kMaxRows);
    if (at < rows().size()) {
        QList<QList<Cell>>& stored = writableRows();
        stored.insert(at, count, QList<Cell>());
        if (stored.size() > total)
            stored.resize(total);
    }
    m_rowCount = total;
}

void Sheet::removeRows(int at, int count) {
    at = std::clamp(at, 0, m_rowCount);
    count = std::clamp(count, 0, m_rowCount - at);
    if (count == 0)
        return;
    if (at < rows().size()) {
        QList<QList<Cell>>& stored = writableRows();
        stored.remove(at, std::min<qsizetype>(count, stored.size() - at));
    }
    m_rowCount -= count;
}

void Sheet::insertColumns(int at, int count) {
    at = std::clamp(at, 0, m_columnCount);
    count = std::clamp(count, 0, kMaxColumns - at);
    if (count == 0)
        return;
    const int total = std::min(m_columnCount + count, kMaxColumns);
    for (qsizetype r = 0; r < rows().size(); ++r) {
        if (rows()[r].size() <= at)
            continue;
        QList<Cell>& row = writableRows()[r];
        row.insert(at, count, Cell());
        if (row.size() > total)
            row.resize(total);
    }
    m_columnCount = total;
}

void Sheet::removeColumns(int at, int count) {
    at = std::clamp(at, 0, m_columnCount);
    count = std::clamp(count, 0, m_columnCount - at);
    if (count == 0)
        return;
    for (qsizetype r = 0; r < rows().size(); ++r) {
        if (rows()[r].size() <= at)
            continue;
        QList<Cell>& row = writableRows()[r];
        row.remove(at, std::min<qsizetype>(count, row.size() - at));
    }
    m_columnCount -= count;
}

void Sheet::reorderRows(int first, const std::vector<int>& order) {
    const qsizetype n = qsizetype(order.size());
    if (n == 0 || first < 0 || first + n > m_rowCount)
        return;
    QList<QList<Cell>>& stored = writableRows();
    if (stored.size() < first + n)
        stored.resize(first + n);
    QList<QList<Cell>> moved;
    moved.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        moved.append(std::move(stored[first + order[size_t(i)]]));
    for (qsizetype i = 0; i < n; ++i)
        stored[first + i] = std::move(moved[i]);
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
