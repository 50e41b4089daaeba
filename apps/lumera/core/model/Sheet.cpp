#include "Sheet.h"

Sheet::Sheet(const QString& sheetName, int rows, int cols) : name(sheetName) {
    resize(rows, cols);
}

const Cell& Sheet::defaultCell() {
    static const Cell cell;
    return cell;
}

const QList<QList<Cell>>& Sheet::rows() const {
    static const QList<QList<Cell>> none;
    return m_store ? m_store->rows : none;
}

QList<QList<Cell>>& Sheet::writableRows() {
    if (!m_store)
        m_store = new CellStorage; // a moved-from sheet written again
    m_store.detach();
    return m_store->rows;
}

void Sheet::resize(int rowTotal, int cols) {
    rowTotal = std::clamp(rowTotal, 0, kMaxRows);
    cols = std::clamp(cols, 0, kMaxColumns);
    if (rows().size() > rowTotal)
        writableRows().resize(rowTotal);
    if (cols < m_columnCount) {
        for (qsizetype r = 0; r < rows().size(); ++r) {
            if (rows()[r].size() > cols)
                writableRows()[r].resize(cols);
        }
    }
    m_rowCount = rowTotal;
    m_columnCount = cols;
}

void Sheet::ensureSize(int rows, int cols) {
    resize(std::max(rows, m_rowCount), std::max(cols, m_columnCount));
}

const Cell& Sheet::cellAt(int row, int col) const {
    if (row < 0 || col < 0 || row >= rows().size())
        return defaultCell();
    const QList<Cell>& r = rows()[row];
    if (col >= r.size())
        return defaultCell();
    return r[col];
}

Cell* Sheet::cellPtr(int row, int col) {
    if (row < 0 || col < 0 || row >= m_rowCount || col >= m_columnCount)
        return nullptr;
    return &writableRow(row, col + 1)[col];
}

bool Sheet::setCell(int row, int col, const Cell& cell) {
    Cell* target = cellPtr(row, col);
    if (!target)
        return false;
    *target = cell;
    return true;
}

std::span<const Cell> Sheet::storedRow(int row) const {
    if (row < 0 || row >= rows().size())
        return {};
    const QList<Cell>& r = rows()[row];
    return {r.constData(), size_t(r.size())};
}

std::span<Cell> Sheet::writableRow(int row, int width) {
    if (row < 0 || row >= m_rowCount)
        return {};
    width = std::clamp(width, 0, m_columnCount);
    QList<QList<Cell>>& stored = writableRows();
    if (stored.size() <= row)
        stored.resize(row + 1);
    QList<Cell>& r = stored[row];
    if (r.size() < width)
        r.resize(width);
    return {r.data(), size_t(r.size())};
}

bool Sheet::setRow(int row, std::span<const Cell> cells) {
    if (row < 0 || row >= m_rowCount)
        return false;
    const size_t width = std::min(cells.size(), size_t(m_columnCount));
    if (rows().size() <= row && width == 0)
        return true;
    QList<QList<Cell>>& stored = writableRows();
    if (stored.size() <= row)
        stored.resize(row + 1);
    stored[row] = QList<Cell>(cells.begin(), cells.begin() + qsizetype(width));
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
