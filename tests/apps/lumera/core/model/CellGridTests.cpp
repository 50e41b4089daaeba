#include "model/Cell.h"
#include "support/QtPrinters.h"
#include "model/Sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <numeric>
#include <random>

namespace {

// The numbers a sheet holds, by (row, col), read through every way of reading.
using Model = std::map<std::pair<int, int>, double>;

void expectSame(const Sheet& sheet, const Model& model) {
    Model visited;
    sheet.forEachStoredCell([&](int r, int c, const Cell& cell) { visited[{r, c}] = cell.number(); });
    ASSERT_EQ(visited, model);
    for (const auto& [at, n] : model) {
        EXPECT_EQ(sheet.cellAt(at.first, at.second).number(), n);
        const Sheet::RowView row = sheet.storedRow(at.first);
        ASSERT_LT(size_t(at.second), row.size());
        EXPECT_EQ(row[size_t(at.second)].number(), n);
    }
    int lastRow = -1;
    for (const auto& [at, n] : model)
        lastRow = std::max(lastRow, at.first);
    EXPECT_LE(sheet.storedRowEnd(), sheet.rowCount());
    EXPECT_GE(sheet.storedRowEnd(), lastRow + 1);
}

// The filled rows of one block of a column, read cell by cell.
quint64 filledCellByCell(const Sheet& sheet, int block, int col) {
    quint64 bits = 0;
    for (int i = 0; i < Sheet::kRowsPerBlock; ++i)
        if (!sheet.cellAt(block * Sheet::kRowsPerBlock + i, col).isEmpty())
            bits |= quint64(1) << i;
    return bits;
}

void expectFilledRows(const Sheet& sheet, int block, int col) {
    SCOPED_TRACE("block " + std::to_string(block) + ", column " + std::to_string(col));
    EXPECT_EQ(sheet.filledRows(block, col), filledCellByCell(sheet, block, col));
}

// The column bound of rows top..bottom lies at or right of every stored cell there.
void expectColumnBound(const Sheet& sheet, int top, int bottom) {
    SCOPED_TRACE("rows " + std::to_string(top) + ".." + std::to_string(bottom));
    int end = 0;
    sheet.forEachStoredRunIn(top, 0, bottom, sheet.columnCount() - 1,
                             [&](int, int first, std::span<const Cell> cells) { end = std::max(end, first + int(cells.size())); });
    EXPECT_GE(sheet.storedColumnBound(top, bottom), end);
}

} // namespace

// Random writes, whole rows, stored areas, shrinking and copies against a plain map: every
// stored cell reads back where it was written, and copies never see each
// other's writes.
TEST(CellGrid, RandomWritesMatchAPlainMap) {
    std::mt19937 random(7);
    const int rows = 3000, cols = 300;
    Sheet sheet(QStringLiteral("S"), rows, cols);
    Model model;
    Sheet snapshot;
    Model snapshotModel;
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int step = 0; step < 20000; ++step) {
        const int what = pick(100);
        const int r = pick(10) == 0 ? pick(rows) : pick(200);
        if (what < 80) {
            // Mostly near other cells, sometimes far to the right.
            const int c = pick(8) == 0 ? pick(cols) : pick(12);
            const double n = step + 0.5;
            if (pick(10) == 0) {
                *sheet.cellPtr(r, c) = Cell();
                model.erase({r, c});
            } else {
                sheet.cellPtr(r, c)->setNumber(n);
                model[{r, c}] = n;
            }
        } else if (what < 88) {
            std::vector<Cell> cells(size_t(pick(40)));
            for (auto it = model.lower_bound({r, 0}); it != model.end() && it->first.first == r;)
                it = model.erase(it);
            for (size_t c = 0; c < cells.size(); ++c)
                if (pick(3) == 0) {
                    cells[c].setNumber(double(c) + step);
                    model[{r, int(c)}] = double(c) + step;
                }
            sheet.setRow(r, cells);
        } else if (what < 94) {
            const int width = pick(30);
            const std::span<Cell> row = sheet.writableRow(r, width);
            ASSERT_GE(row.size(), size_t(width));
            if (width > 0) {
                row[size_t(width - 1)].setNumber(-step);
                model[{r, width - 1}] = -step;
            }
        } else if (what < 97) {
            snapshot = sheet;
            snapshotModel = model;
        } else if (what < 98) {
            const int keepRows = rows - pick(100), keepCols = cols - pick(20);
            sheet.resize(keepRows, keepCols);
            sheet.resize(rows, cols);
            for (auto it = model.begin(); it != model.end();)
                it = it->first.first >= keepRows || it->first.second >= keepCols ? model.erase(it) : std::next(it);
        } else {
            // An area stored at once (over several blocks of rows, among the
            // runs already there), then one of its cells written.
            const int left = pick(4) == 0 ? pick(cols) : pick(12);
            const int bottom = std::min(rows - 1, r + pick(130)), right = std::min(cols - 1, left + pick(20));
            sheet.storeArea(r, left, bottom, right);
            const int wr = r + pick(bottom - r + 1), wc = left + pick(right - left + 1);
            sheet.cellPtr(wr, wc)->setNumber(step + 0.25);
            model[{wr, wc}] = step + 0.25;
        }
        // Which rows of a block are filled, asked between writes, follows every
        // write after it (of its own column or of another), in the sheet and
        // in the copy it shares blocks with.
        if (step % 4 == 0) {
            const int block = (pick(10) == 0 ? pick(rows) : pick(200)) / Sheet::kRowsPerBlock;
            const int col = pick(14);
            expectFilledRows(sheet, block, col);
            expectFilledRows(snapshot, block, col);
        } else if (step % 8 == 2) {
            // Every column at once, as idle time works them out.
            const int block = pick(200) / Sheet::kRowsPerBlock;
            if (sheet.learnFilledRows(block)) {
                EXPECT_TRUE(sheet.knowsAllFilledRows(block));
            }
            snapshot.learnFilledRows(block);
        }
        if (step % 64 == 0) {
            const int top = pick(rows), bottom = std::min(rows - 1, top + pick(5000));
            expectColumnBound(sheet, top, bottom);
            expectColumnBound(snapshot, top, bottom);
        }
    }
    expectSame(sheet, model);
    expectSame(snapshot, snapshotModel);
    for (int block = 0; block * Sheet::kRowsPerBlock < rows; ++block) {
        for (int col = 0; col < 14; ++col)
            expectFilledRows(sheet, block, col);
        sheet.learnFilledRows(block);
        for (int col = 0; col < 14; ++col)
            expectFilledRows(sheet, block, col);
    }
    for (int top = 0; top < rows; top += Sheet::kRowsPerBlock)
        expectColumnBound(sheet, top, top + Sheet::kRowsPerBlock - 1);
    expectColumnBound(sheet, 0, rows - 1);
}

// Reordering rows moves each row's stored cells whole (several runs, far
// columns, empty rows), across block boundaries, and leaves a copy taken
// before it and the rows outside the range as they were.
TEST(CellGrid, ReorderedRowsMatchAPlainMap) {
    std::mt19937 random(11);
    const int rows = 400, cols = 200;
    Sheet sheet(QStringLiteral("S"), rows, cols);
    Model model;
    for (int r = 0; r < rows; ++r) {
        // Rows 128..191 are empty: a whole block that fills up, and blocks that empty.
        if ((r >= 128 && r < 192) || random() % 4 == 0)
            continue;
        for (int c : {0, 1, 5, int(random() % unsigned(cols))}) {
            sheet.cellPtr(r, c)->setNumber(r * 1000 + c);
            model[{r, c}] = r * 1000 + c;
        }
    }
    const Sheet before = sheet;
    const Model beforeModel = model;
    struct Case {
        int first;
        int count;
    };
    for (const Case& c : {Case{0, rows}, Case{30, 250}, Case{100, 100}, Case{64, 64}}) {
        SCOPED_TRACE(c.first);
        std::vector<int> order(static_cast<size_t>(c.count));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        Model expected;
        for (const auto& [at, n] : model) {
            int row = at.first;
            if (row >= c.first && row < c.first + c.count)
                row = c.first + int(std::find(order.begin(), order.end(), row - c.first) - order.begin());
            expected[{row, at.second}] = n;
        }
        const auto everyBlock = [&] {
            for (int block = 0; block * Sheet::kRowsPerBlock < rows; ++block) {
                for (int col : {0, 1, 5})
                    expectFilledRows(sheet, block, col);
                expectColumnBound(sheet, block * Sheet::kRowsPerBlock, block * Sheet::kRowsPerBlock + 63);
            }
        };
        everyBlock();
        sheet.reorderRows(c.first, order);
        model = expected;
        expectSame(sheet, model);
        everyBlock();
    }
    expectSame(before, beforeModel);
}

TEST(CellGrid, FarCellsAndCopiesCostWhatTheyTouch) {
    Sheet sheet(QStringLiteral("S"), kMaxRows, kMaxColumns);
    sheet.cellPtr(kMaxRows - 1, kMaxColumns - 1)->setText(QStringLiteral("corner"));
    sheet.cellPtr(0, 0)->setNumber(1);
    sheet.cellPtr(0, kMaxColumns - 1)->setNumber(2);
    EXPECT_EQ(sheet.storedRowEnd(), kMaxRows);
    const Sheet::RowView first = sheet.storedRow(0);
    EXPECT_EQ(first.size(), size_t(kMaxColumns));
    EXPECT_EQ(first[1].kind(), Cell::Kind::Empty);
    EXPECT_EQ(first[size_t(kMaxColumns - 1)].number(), 2);
    int runs = 0;
    sheet.forEachStoredRunIn(0, 0, kMaxRows - 1, kMaxColumns - 1, [&](int, int, std::span<const Cell> cells) {
        ++runs;
        EXPECT_EQ(cells.size(), 1u); // nothing stored for the columns skipped
    });
    EXPECT_EQ(runs, 3);

    Sheet copy = sheet;
    copy.cellPtr(kMaxRows - 1, kMaxColumns - 1)->setText(QStringLiteral("changed"));
    EXPECT_EQ(sheet.cellAt(kMaxRows - 1, kMaxColumns - 1).text(), "corner");
    EXPECT_EQ(copy.cellAt(kMaxRows - 1, kMaxColumns - 1).text(), "changed");
    EXPECT_EQ(copy.cellAt(0, kMaxColumns - 1).number(), 2);
}

TEST(Cell, StaysSmallAndSharesItsTexts) {
    static_assert(sizeof(Cell) == 16);
    Cell a;
    Cell b;
    a.setValue(QStringLiteral("item 12"));
    b.setValue(QStringLiteral("item ") + QString::number(12));
    EXPECT_EQ(a.text().constData(), b.text().constData()); // one string for both
    // Typed texts beside numbers and booleans read back exactly, and the same
    // text beside a different number keeps its own number.
    struct Case {
        double number;
        const char* typed;
    };
    const Case cases[] = {{1.5, "1.50"}, {1000, "1e3"}, {2, "1.50"}, {-0.0, "-0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Cell cell;
        cell.setNumber(c.number, QString::fromUtf8(c.typed));
        EXPECT_EQ(cell.value(), QString::fromUtf8(c.typed));
        EXPECT_EQ(cell.number(), c.number);
        EXPECT_EQ(std::signbit(cell.number()), std::signbit(c.number));
        const Cell copy = cell;
        EXPECT_EQ(copy.content(), cell.content());
    }
    Cell word;
    word.setValue(QStringLiteral("true"));
    EXPECT_TRUE(word.boolean());
    EXPECT_EQ(word.value(), "true");

    // A formula and its result, then neither: the cell is default again.
    Cell f;
    f.setNumber(3);
    f.setFormula(QStringLiteral("A1"));
    f.setResult(CellValue::fromText(QStringLiteral("x")));
    EXPECT_EQ(f.number(), 3);
    EXPECT_EQ(f.computedValue(), "x");
    EXPECT_FALSE(f.resultIsDisplayText());
    f.setComputedValue(QStringLiteral("#N/A"));
    EXPECT_TRUE(f.resultIsDisplayText());
    f.clearFormula();
    f.clearComputedValue();
    f.clearValue();
    EXPECT_TRUE(f.isDefault());
}

// A write keeps what was found about the other columns of its block: results
// written beside a column leave its answers, so a recalculation of one column
// does not send the next jump down another through every cell.
TEST(CellGrid, WritesForgetOnlyTheAnswersOfTheirOwnColumns) {
    Sheet sheet(QStringLiteral("S"), 200, 10);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 4; ++c)
            sheet.cellPtr(r, c)->setNumber(r + c);
    expectFilledRows(sheet, 1, 0);
    const Sheet copy = sheet;
    sheet.cellPtr(70, 3)->setNumber(1); // in a block shared with the copy
    sheet.storeArea(64, 5, 127, 8);
    EXPECT_TRUE(sheet.knowsFilledRows(1, 0));
    *sheet.cellPtr(71, 0) = Cell();
    EXPECT_FALSE(sheet.knowsFilledRows(1, 0));
    expectFilledRows(sheet, 1, 0);
    expectFilledRows(copy, 1, 0);
    expectFilledRows(sheet, 1, 0);
    sheet.writableRow(72, 1)[0] = Cell(); // a row's cells from column 0
    expectFilledRows(sheet, 1, 0);
    // All columns at once; a write forgets its own column's answers only.
    ASSERT_TRUE(sheet.learnFilledRows(1));
    EXPECT_TRUE(sheet.knowsAllFilledRows(1));
    sheet.cellPtr(90, 2)->setNumber(3);
    EXPECT_TRUE(sheet.knowsFilledRows(1, 1));
    EXPECT_FALSE(sheet.knowsFilledRows(1, 2));
    for (int col = 0; col < 10; ++col)
        expectFilledRows(sheet, 1, col);
    EXPECT_TRUE(sheet.knowsAllFilledRows(1));
    // A write past the columns the answers cover forgets them all.
    sheet.cellPtr(91, 9)->setNumber(4);
    EXPECT_FALSE(sheet.knowsFilledRows(1, 1));
    for (int col = 0; col < 10; ++col)
        expectFilledRows(sheet, 1, col);
    EXPECT_EQ(sheet.storedColumnBound(64, 127), 10);
    EXPECT_EQ(sheet.storedColumnBound(0, 63), 4);
}
