/*
 * Keeps a sheet's stored cells in step with its row and column counts. Reads and writes are
 * checked against the counts here and then passed on to the CellGrid. Inserting or removing rows
 * or columns builds a second grid from the stored runs, swaps it in and then sets the new count.
 * These edits change cells and counts alone: row heights, hidden rows, merged regions, comments
 * and other fields keyed by position stay as they are, so a caller that wants them to follow must
 * shift them itself.
 */
#include "model/Sheet.h"

Sheet::Sheet(const QString& sheetName, int rows, int cols) : name(sheetName) {
    resize(rows, cols);
}

const Cell& Sheet::defaultCell() {
    return CellGrid::defaultCell();
}

void Sheet::resize(int rowTotal, int cols) {
    rowTotal = std::clamp(rowTotal, 0, kMaxRows);
    cols = std::clamp(cols, 0, kMaxColumns);
    // Growing needs no work on the cells, as places never stored read as default; a shrink in
    // either direction must drop cells, or they would come back when the grid grows again.
    if (rowTotal < m_rowCount || cols < m_columnCount)
        m_cells.truncate(rowTotal, cols);
    m_rowCount = rowTotal;
    m_columnCount = cols;
}

void Sheet::ensureSize(int rows, int cols) {
    resize(std::max(rows, m_rowCount), std::max(cols, m_columnCount));
}

Cell Sheet::shownCellAt(int row, int col) const {
    const Cell& stored = cellAt(row, col);
    Cell cell = stored;
    // Formats are interned, so comparing pointers is enough to tell whether the column's look
    // replaces the cell's own.
    if (const CellFormat* format = shownFormat(stored, col); format != stored.formatPointer())
        cell.setFormatPointer(format);
    return cell;
}

const Cell& Sheet::cellAt(int row, int col) const {
    if (row < 0 || col < 0 || row >= m_rowCount || col >= m_columnCount)
        return defaultCell();
    const Cell* cell = m_cells.find(row, col);
    return cell ? *cell : defaultCell();
}

quint64 Sheet::filledRows(int block, int col) const {
    const int base = block * kRowsPerBlock;
    if (block < 0 || col < 0 || col >= m_columnCount || base >= m_rowCount)
        return 0;
    const quint64 rows = m_cells.filledRows(block, col);
    // If only 10 rows of the grid are left from `base`, the mask is 2^10 - 1 = 1023 and keeps bits
    // 0 to 9. A block wholly inside the grid skips the mask, since shifting a 64-bit value by 64
    // is undefined.
    return m_rowCount - base >= kRowsPerBlock ? rows : rows & ((quint64(1) << (m_rowCount - base)) - 1);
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

void Sheet::storeArea(int top, int left, int bottom, int right) {
    // The bounds are inclusive, hence the count less one; in an empty grid they become -1, which
    // leaves no area.
    m_cells.storeArea(std::max(top, 0), std::max(left, 0), std::min(bottom, m_rowCount - 1),
                      std::min(right, m_columnCount - 1));
}

std::span<Cell> Sheet::writableRow(int row, int width) {
    if (row < 0 || row >= m_rowCount)
        return {};
    return m_cells.rowFromStart(row, std::clamp(width, 0, m_columnCount));
}

bool Sheet::setRow(int row, std::span<const Cell> cells) {
    if (row < 0 || row >= m_rowCount)
        return false;
    // span::first() must not be asked for more than the span holds, so the smaller of the two
    // lengths is taken.
    m_cells.setRow(row, cells.first(std::min(cells.size(), size_t(m_columnCount))));
    return true;
}

bool Sheet::takeRow(int row, std::span<Cell> cells) {
    if (row < 0 || row >= m_rowCount)
        return false;
    // Cells past the last column are not handed on, so they stay unmoved in the caller's span.
    m_cells.takeRow(row, cells.first(std::min(cells.size(), size_t(m_columnCount))));
    return true;
}

namespace {

// A copy of the grid with each stored cell where `place` puts it; a cell placed
// at a negative row or column is dropped. Moved formula cells go to `formulaMoved`.
template <typename Place>
CellGrid movedCells(const CellGrid& grid, int rows, int cols, Place&& place,
                    const Sheet::FormulaMoved& formulaMoved = {}) {
    CellGrid moved;
    grid.forEachRunIn(0, 0, rows - 1, cols - 1, [&](int row, int first, std::span<const Cell> cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const auto [r, c] = place(row, first + int(i));
            if (r < 0 || c < 0)
                continue;
            Cell* cell = moved.cellFor(r, c);
            *cell = cells[i];
            // The callback gets the copy in the new grid, so rewriting its formula leaves the old
            // grid as it was.
            if (formulaMoved && cell->hasFormula())
                formulaMoved(r, c, *cell);
        }
    });
    return moved;
}

// The same for a move of whole rows that keeps their order (`rowOf` gives a
// row's new index, or a negative one for a row dropped): each stored run is
// copied whole, in reading order.
template <typename RowOf>
CellGrid movedRows(const CellGrid& grid, int rows, int cols, RowOf&& rowOf, const Sheet::FormulaMoved& formulaMoved) {
    CellGrid moved;
    grid.forEachRunIn(0, 0, rows - 1, cols - 1, [&](int row, int first, std::span<const Cell> cells) {
        const int r = rowOf(row);
        if (r < 0)
            return;
        // Runs come from the top down and `rowOf` keeps that order, so each can go behind the last
        // one; a mapping that puts a lower row above a higher one must not be used here.
        const std::span<Cell> copied = moved.appendRun(r, first, cells);
        if (!formulaMoved)
            return;
        for (size_t i = 0; i < copied.size(); ++i) {
            if (copied[i].hasFormula())
                formulaMoved(r, first + int(i), copied[i]);
        }
    });
    return moved;
}

} // namespace

void Sheet::insertRows(int at, int count, const FormulaMoved& formulaMoved) {
    at = std::clamp(at, 0, m_rowCount);
    count = std::clamp(count, 0, kMaxRows - at);
    if (count == 0)
        return;
    const int total = std::min(m_rowCount + count, kMaxRows);
    // With 10 rows, `at` 3 and `count` 2, rows 0 to 2 stay, row 3 goes to 5 and row 9 to 11, in a
    // grid of 12.
    CellGrid moved = movedRows(m_cells, m_rowCount, m_columnCount, [&](int r) {
        const int row = r < at ? r : r + count;
        return row < total ? row : -1;
    }, formulaMoved);
    // Until this swap the sheet still has its old cells and count, which is what a `formulaMoved`
    // callback sees if it reads the sheet.
    m_cells.swap(moved);
    m_rowCount = total;
}

void Sheet::removeRows(int at, int count, const FormulaMoved& formulaMoved) {
    at = std::clamp(at, 0, m_rowCount);
    count = std::clamp(count, 0, m_rowCount - at);
    if (count == 0)
        return;
    // With `at` 3 and `count` 2, rows 3 and 4 map to -1 and are dropped, and row 5 moves to 3.
    CellGrid moved = movedRows(m_cells, m_rowCount, m_columnCount, [&](int r) {
        return r < at ? r : (r < at + count ? -1 : r - count);
    }, formulaMoved);
    m_cells.swap(moved);
    m_rowCount -= count;
}

void Sheet::insertColumns(int at, int count, const FormulaMoved& formulaMoved) {
    at = std::clamp(at, 0, m_columnCount);
    count = std::clamp(count, 0, kMaxColumns - at);
    if (count == 0)
        return;
    const int total = std::min(m_columnCount + count, kMaxColumns);
    // An insert can fall in the middle of a stored run, so cells are placed one by one instead of
    // by whole runs.
    CellGrid moved = movedCells(m_cells, m_rowCount, m_columnCount, [&](int r, int c) {
        const int col = c < at ? c : c + count;
        return std::pair{r, col < total ? col : -1};
    }, formulaMoved);
    m_cells.swap(moved);
    m_columnCount = total;
}

void Sheet::removeColumns(int at, int count, const FormulaMoved& formulaMoved) {
    at = std::clamp(at, 0, m_columnCount);
    count = std::clamp(count, 0, m_columnCount - at);
    if (count == 0)
        return;
    CellGrid moved = movedCells(m_cells, m_rowCount, m_columnCount, [&](int r, int c) {
        return std::pair{r, c < at ? c : (c < at + count ? -1 : c - count)};
    }, formulaMoved);
    m_cells.swap(moved);
    m_columnCount -= count;
}

void Sheet::reorderRows(int first, const std::vector<int>& order) {
    const int n = int(order.size());
    // Only the range is checked: an order of 3 rows from row 8 in a 10-row sheet changes nothing,
    // and the caller is not told.
    if (n == 0 || first < 0 || first + n > m_rowCount)
        return;
    m_cells.reorderRows(first, order);
}

std::optional<std::pair<int, int>> Sheet::parseCommentKey(const QString& key) {
    const qsizetype comma = key.indexOf(u',');
    // Refuses a key with no comma (-1) as well as one with nothing before it (0).
    if (comma <= 0)
        return std::nullopt;
    bool okCol = false;
    bool okRow = false;
    const int col = QStringView(key).left(comma).toInt(&okCol);
    const int row = QStringView(key).mid(comma + 1).toInt(&okRow);
    if (!okCol || !okRow || col < 0 || row < 0)
        return std::nullopt;
    // The column comes first, as in commentKey(): "3,7" gives column 3, row 7. In "1,2,3" the row
    // text would be "2,3", which toInt() refuses.
    return std::make_pair(col, row);
}
