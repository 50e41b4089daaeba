#pragma once

#include "model/Cell.h"
#include "model/CellGrid.h"
#include "model/ColumnRuns.h"
#include "model/GridLimits.h"
#include "model/PasswordVerifier.h"
#include "model/SheetRecords.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <vector>


// One sheet of a workbook, a value. Its cells are private: the grid is
// `rowCount()` x `columnCount()` cells (the one place those counts live), and
// every cell of it that was never written reads as the shared default cell.
// Only written cells are stored (see CellGrid), shared copy-on-write: copying
// a sheet costs nothing per cell, and a write after a copy detaches only what
// it touches.
class Sheet {
public:
    QUuid id = freshRecordId();
    QString name;
    int frozenRows = 0;
    int frozenColumns = 0;
    // Columns' sizes, looks and hidden flags are kept in runs, as files give
    // them, however far past the used columns they reach.
    ColumnRuns<double> columnWidths; // character widths, as in XLSX
    QMap<int, double> rowHeights;    // points
    // The look of a column's cells that hold none of their own (a file's
    // column default style, or a whole column formatted here): interned
    // formats, see shownFormat().
    ColumnRuns<const CellFormat*> columnFormats;
    // The sizes of columns and rows without one of their own, as a file gave
    // them (same units); none: the sizes of sheets made here (SheetGeometry).
    std::optional<double> defaultColumnWidth;
    std::optional<double> defaultRowHeight;
    // Columns and rows the author hid: kept, but given no room.
    ColumnRuns<bool> hiddenColumns;
    QSet<int> hiddenRows;
    // The auto filter and the rows it hides are its own: they are not in hiddenRows.
    std::optional<AutoFilter> autoFilter;
    QList<MergedRegion> mergedRegions;
    QList<ConditionalFormatRule> conditionalFormats; // in the order added
    QList<DataValidationRule> dataValidations;
    QList<EmbeddedChart> charts;
    QList<Sparkline> sparklines;
    bool isProtected = false;
    std::optional<PasswordVerifier> protectionPassword; // never the password itself
    SheetProtectionOptions protectionOptions;
    QList<OutlineGroup> outlineGroups;
    QList<PivotTable> pivotTables;
    std::optional<QString> tabColorHex;
    bool isHidden = false;
    QMap<QString, QString> cellComments; // keyed by commentKey(col, row)

    Sheet() = default;
    // A sheet of `rows` x `cols` default cells, every other field new.
    Sheet(const QString& name, int rows, int cols);

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    // Sets the grid to exactly rows x cols (each clamped to 0..the grid limits);
    // stored cells outside the new grid are dropped.
    void resize(int rows, int cols);
    // Grows the grid to at least rows x cols (clamped to the limits); never shrinks.
    void ensureSize(int rows, int cols);

    // The cell at (row, col): a default cell outside the grid or where nothing
    // was written. The reference stays valid until the sheet is next changed.
    const Cell& cellAt(int row, int col) const;
    // The cell at (row, col) for writing, or nullptr outside the grid. Detaches
    // only the storage that cell needs; the pointer stays valid until the next
    // call that writes to this sheet (cellPtr, writableRow, setCell, resize) or
    // copies it.
    Cell* cellPtr(int row, int col);
    // Stores every cell of rows top..bottom and columns left..right (clipped
    // to the grid) at once, for writing many of them with cellPtr: a block of
    // rows is laid out once instead of its cells moving along for each write.
    void storeArea(int top, int left, int bottom, int right);
    // Block `block` of rows for writing formulas' results into its stored
    // cells, keeping what is known of its filled rows (see CellGrid::resultBlock).
    CellGrid::Block* resultBlock(int block) { return m_cells.resultBlock(block); }
    // Replaces the cell at (row, col); false (nothing changes) outside the grid.
    bool setCell(int row, int col, const Cell& cell);

    // The stored cells of a row, read by column from 0 up to one past its last
    // stored cell (size()); columns in between that nothing was stored in read
    // as default cells, and cost nothing. Valid until the sheet is next changed.
    using RowView = CellGrid::RowView;
    RowView storedRow(int row) const {
        return row < 0 || row >= m_rowCount ? RowView() : m_cells.row(row);
    }
    // The row for writing, stored from column 0 up to at least `width` columns
    // (clamped to columnCount()); empty outside the grid. Valid as long as
    // cellPtr's pointers.
    std::span<Cell> writableRow(int row, int width);
    // Replaces row `row` with `cells` from column 0 (cells past columnCount()
    // are dropped, cells past the given ones become default); false outside the grid.
    bool setRow(int row, std::span<const Cell> cells);
    // The same, moving the cells in (a reader's row it no longer needs).
    bool takeRow(int row, std::span<Cell> cells);
    // The format `cell`, standing in column `col`, shows: its own if it has
    // one, else its column's, else the default (interned, never null). Every
    // place that takes a cell's look (grid, page, shown text, copies, the
    // format bar) asks here; a sheet has no row formats.
    const CellFormat* shownFormat(const Cell& cell, int col) const {
        if (!cell.hasDefaultFormat() || columnFormats.isEmpty())
            return cell.formatPointer();
        const CellFormat* const* column = columnFormats.find(col);
        return column && *column ? *column : cell.formatPointer();
    }
    // `format` given to a cell of column `col` as a look of its own: where
    // the column has a look, the default stands as the plain look (kept over
    // the column's); elsewhere the plain look is the default, no look of the
    // cell's own. Every path that gives a cell a look asks here.
    const CellFormat* ownFormat(const CellFormat* format, int col) const {
        return ownFormat(format, shownFormat(defaultCell(), col));
    }
    // The same in a column of the look `columnLook` (the default for none).
    static const CellFormat* ownFormat(const CellFormat* format, const CellFormat* columnLook) {
        if (format != CellFormat::defaultFormat() && format != CellFormat::plain())
            return format;
        return columnLook == CellFormat::defaultFormat() ? CellFormat::defaultFormat() : CellFormat::plain();
    }
    const CellFormat& formatAt(int row, int col) const { return *shownFormat(cellAt(row, col), col); }
    // The cell at (row, col) as it shows: cellAt() with shownFormat()'s format.
    Cell shownCellAt(int row, int col) const;

    // Called with each moved cell that holds a formula, at its new place, as
    // it is moved: a formula can follow its cell there on the way.
    using FormulaMoved = std::function<void(int row, int col, Cell& cell)>;
    // Inserts `count` rows of default cells before row `at` (0..rowCount());
    // the rows from `at` down move down and the grid grows by `count`, never
    // past the row limit (rows pushed beyond it are dropped).
    void insertRows(int at, int count, const FormulaMoved& moved = {});
    // Removes rows at..at+count-1 (clipped to the grid); the rows below move up.
    void removeRows(int at, int count, const FormulaMoved& moved = {});
    // The same for columns, in every row.
    void insertColumns(int at, int count, const FormulaMoved& moved = {});
    void removeColumns(int at, int count, const FormulaMoved& moved = {});
    // Puts rows first..first+order.size()-1 in a new order: the row placed at
    // first+i is the one that stood at first+order[i]. `order` must be a
    // permutation of 0..order.size()-1 inside the grid.
    void reorderRows(int first, const std::vector<int>& order);
    // One past the last row that has stored cells.
    int storedRowEnd() const { return m_cells.storedRowEnd(); }
    // No stored cell of rows top..bottom lies at or right of this column (an
    // upper bound, answered without reading the rows).
    int storedColumnBound(int top, int bottom) const { return m_cells.columnBound(top, bottom); }

    // The rows of a block of rows, for questions about whole blocks at once.
    static constexpr int kRowsPerBlock = CellGrid::kRowsPerBlock;
    // The rows block * kRowsPerBlock + i of column `col` whose cell holds
    // something (Cell::isEmpty() is false), as bits: bit i for row i of the
    // block. The answers are kept per block (for every column, or for the
    // column asked last in a sparse block) until a write hands out a cell of
    // their column in the block.
    quint64 filledRows(int block, int col) const;
    // True when filledRows() of `block` and `col` needs no pass over its cells.
    bool knowsFilledRows(int block, int col) const { return m_cells.knowsFilledRows(block, col); }
    // Works out filledRows() of `block` for every column in one pass over its
    // cells, as idle time may; false for a block too sparse to keep them all,
    // which keeps the last column asked only.
    bool learnFilledRows(int block) const { return m_cells.learnFilledRows(block); }
    // True when filledRows() of `block` needs no pass over its cells for any column.
    bool knowsAllFilledRows(int block) const { return m_cells.knowsAllFilledRows(block); }

    // Visits every stored cell that differs from a default cell (content,
    // formula, result, flag or format), row by row, left to right:
    // fn(int row, int col, const Cell&).
    template <typename F> void forEachStoredCell(F&& fn) const {
        forEachStoredCellIn(0, 0, m_rowCount - 1, m_columnCount - 1, fn);
    }
    // The same, limited to rows top..bottom and columns left..right (inclusive).
    template <typename F> void forEachStoredCellIn(int top, int left, int bottom, int right, F&& fn) const {
        forEachStoredRunIn(top, left, bottom, right, [&](int row, int first, std::span<const Cell> cells) {
            for (size_t i = 0; i < cells.size(); ++i)
                if (!cells[i].isDefault())
                    fn(row, first + int(i), cells[i]);
        });
    }
    // Visits the stored stretches of consecutive cells within rows top..bottom
    // and columns left..right (inclusive), row by row, left to right:
    // fn(int row, int firstCol, std::span<const Cell> cells). Cells outside
    // them are default cells; cells inside may be default too.
    template <typename F> void forEachStoredRunIn(int top, int left, int bottom, int right, F&& fn) const {
        m_cells.forEachRunIn(top, left, std::min(bottom, m_rowCount - 1), std::min(right, m_columnCount - 1), fn);
    }

    // The positions whose cells `differ` (a predicate of the two cells, the
    // one of `other` first) between this sheet and `other`, row by row:
    // fn(int row, int col). Only the blocks of rows written in either since
    // one was copied from the other are read; positions outside a sheet's
    // grid read as default cells.
    template <typename Differ, typename F>
    void forEachCellDifferingFrom(const Sheet& other, Differ&& differ, F&& fn) const {
        m_cells.forEachBlockNotSharedWith(other.m_cells, [&](int block) {
            for (int row = block * kRowsPerBlock; row < (block + 1) * kRowsPerBlock; ++row) {
                const RowView mine = storedRow(row), theirs = other.storedRow(row);
                const size_t width = std::max(mine.size(), theirs.size());
                for (size_t col = 0; col < width; ++col) {
                    const Cell& a = col < theirs.size() ? theirs[col] : defaultCell();
                    const Cell& b = col < mine.size() ? mine[col] : defaultCell();
                    if (differ(a, b))
                        fn(row, int(col));
                }
            }
        });
    }

    // Makes this sheet's cells and grid size those of `other`, shared (nothing
    // is copied); every other field of this sheet stays.
    void shareCellsOf(const Sheet& other) {
        m_cells = other.m_cells;
        m_rowCount = other.m_rowCount;
        m_columnCount = other.m_columnCount;
    }
    // Exchanges the cells and grid sizes of the two sheets; every other field stays.
    void swapCells(Sheet& other) noexcept {
        m_cells.swap(other.m_cells);
        std::swap(m_rowCount, other.m_rowCount);
        std::swap(m_columnCount, other.m_columnCount);
    }
    // A token of the cell storage: it changes whenever the storage is written
    // after being shared, so equal tokens mean the cells were not changed since.
    const void* cellStorageKey() const { return m_cells.key(); }
    // True when both sheets still share the same cell storage (neither was
    // written since one was copied from the other).
    bool sharesCellsWith(const Sheet& other) const { return m_cells.sharesWith(other.m_cells); }

    static QString commentKey(int col, int row) { return QString::number(col) + u',' + QString::number(row); }
    static std::optional<std::pair<int, int>> parseCommentKey(const QString& key);

    static const Cell& defaultCell();

private:
    CellGrid m_cells;
    int m_rowCount = 0;
    int m_columnCount = 0;
};
