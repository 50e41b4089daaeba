/*
 * Checks how sizes, zoom, hidden columns, filters and collapsed groups turn into pixel positions,
 * and how points turn back into cells. Each geometry is built from a record and a sheet, and the
 * tests build a new one after changing either. At zoom 1 the row header is 50 wide and the column
 * header 24 high, with cells of 100 by 24. The last test checks the axis underneath, which places
 * items of mixed sizes along one direction.
 */
#include "grid/GridGeometry.h"

#include <gtest/gtest.h>

namespace {

Sheet sheetOf(int rows, int cols) {
    return Sheet(QStringLiteral("S"), rows, cols);
}

struct HitCase {
    const char* name;
    QPointF point;
    // Empty when the point lies on no cell.
    std::optional<CellPosition> expected;
};

} // namespace

TEST(GridGeometry, HitsAndRectanglesAtDefaultSizes) {
    const GridGeometry g(GridRecord{}, sheetOf(10, 5));
    EXPECT_EQ(g.cellRect(0, 0), QRectF(50, 24, 100, 24));
    // Column 1 starts at 50 + 100 = 150 and row 1 at 24 + 24 = 48, so that corner already belongs
    // to cell {1, 1}. Ten rows end at 264: a point at 264 misses, while one at 263.9 is still in
    // row 9.
    const HitCase cases[] = {
        {"boundary belongs to the later cell", {150, 48}, CellPosition{1, 1}},
        {"inner edge of the header strips", {50, 24}, CellPosition{0, 0}},
        {"row-header strip", {49.9, 30}, std::nullopt},
        {"column-header strip", {60, 23.9}, std::nullopt},
        {"below the last row", {60, 24 + 10 * 24}, std::nullopt},
        {"right of the last column", {50 + 5 * 100, 30}, std::nullopt},
        {"far row", {60, 24 + 9 * 24 + 23.9}, CellPosition{0, 9}},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g.cellAt(c.point), c.expected);
    }
    // A sheet without rows or without columns has no cell to hit, even where the first one would
    // be.
    EXPECT_EQ(GridGeometry(GridRecord{}, sheetOf(0, 5)).cellAt({60, 30}), std::nullopt);
    EXPECT_EQ(GridGeometry(GridRecord{}, sheetOf(5, 0)).cellAt({60, 30}), std::nullopt);
}

TEST(GridGeometry, ZoomScalesHeadersAndStoredSizes) {
    GridRecord r;
    r.zoomLevel = 2;
    // Stored sizes are for zoom 1, so 80 becomes 160 and the row height of 30 becomes 60.
    r.columnWidths = {{1, 80}};
    r.rowHeights = {{2, 30}};
    const GridGeometry g(r, sheetOf(10, 5));
    EXPECT_EQ(g.rowHeaderWidth(), 100);
    EXPECT_EQ(g.headerHeight(), 48);
    EXPECT_EQ(g.columnWidth(1), 160);
    // The header is 100, column 0 takes 200 and the custom column 160, so column 2 starts at 460.
    EXPECT_EQ(g.columnX(2), 100 + 200 + 160);
    EXPECT_EQ(g.rowY(3), 48 + 2 * 48 + 60);
    EXPECT_EQ(g.contentWidth(), 100 + 4 * 200 + 160);
    EXPECT_EQ(g.contentHeight(), 48 + 9 * 48 + 60);
}

TEST(GridGeometry, HiddenColumnHasNoWidthAndNoHits) {
    GridRecord r;
    r.hiddenColumns = {1};
    const GridGeometry g(r, sheetOf(5, 5));
    // The hidden column still has a position, 150, but no width, so column 2 starts there too and
    // takes the hit.
    EXPECT_EQ(g.cellAt({150.5, 30}), (CellPosition{2, 0}));
    EXPECT_EQ(g.cellRect(1, 0), QRectF(150, 24, 0, 24));
    EXPECT_EQ(g.cellRect(2, 0).x(), 150);
    EXPECT_EQ(g.contentWidth(), 50 + 4 * 100);
}

TEST(GridGeometry, FilteredRowsHaveNoHeight) {
    // A header in row 2 over data in rows 3 to 6 (one of them blank); rows
    // above and below the block are no data.
    Sheet s = sheetOf(9, 2);
    s.cellPtr(1, 0)->setValue(QStringLiteral("Where"));
    s.cellPtr(2, 0)->setValue(QStringLiteral("West"));
    s.cellPtr(3, 0)->setValue(QStringLiteral("East"));
    s.cellPtr(5, 0)->setValue(QStringLiteral("East"));
    // This cell widens the block to column 1. The blank row above it does not end the block.
    s.cellPtr(5, 1)->setValue(QStringLiteral("x"));
    GridRecord r;
    r.autoFilterEnabled = true;
    // Values are compared by key, so the wanted text goes through keyOf first.
    r.autoFilterValues = {{0, {RowFilter::keyOf(QStringLiteral("East"))}}};
    r.autoFilterRange = RowFilter::range(s);
    ASSERT_EQ(r.autoFilterRange, (RowFilter::Range{1, 5, 0, 1}));
    const GridGeometry g(r, s);
    // Within the block, "West" in row 2 and the blank row 4 are hidden. The header in row 1 and
    // the rows outside the block keep their height, whatever they hold.
    const std::vector<double> heights = {24, 24, 0, 24, 0, 24, 24, 24, 24};
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(g.rowHeight(row), heights[row]) << row;
    // The header strip and rows 0 and 1 end at 72. Row 2 takes no space, so 72.5 falls in row 3.
    EXPECT_EQ(g.cellAt({60, 2 * 24 + 24.5}), (CellPosition{0, 3}));

    // The chosen values and the range stay in the record; the switch alone decides whether they
    // hide rows.
    r.autoFilterEnabled = false;
    EXPECT_EQ(GridGeometry(r, s).rowHeight(2), 24);
}

TEST(GridGeometry, CollapsedGroupRowsHaveNoHeightAndNoHits) {
    Sheet s = sheetOf(20, 2);
    OutlineGroup group;
    group.startRow = 4;
    group.endRow = 9;
    group.summaryRow = 10;
    group.isCollapsed = true;
    s.outlineGroups = {group};
    const GridGeometry g(GridRecord{}, s);
    // Both ends of the group are hidden, while the summary row just below stays visible.
    for (int row = 4; row <= 9; ++row)
        EXPECT_EQ(g.rowHeight(row), 0) << row;
    EXPECT_EQ(g.rowHeight(3), 24);
    EXPECT_EQ(g.rowHeight(10), 24);
    // Six rows vanish, so row 10 starts at 120, where row 4 would have been.
    EXPECT_EQ(g.rowY(10), 24 + 4 * 24);
    EXPECT_EQ(g.cellAt({60, 24 + 4 * 24 + 1}), (CellPosition{0, 10}));

    s.outlineGroups[0].isCollapsed = false;
    EXPECT_EQ(GridGeometry(GridRecord{}, s).rowHeight(6), 24);
    s.outlineGroups[0] = group;
    s.outlineGroups[0].endRow = 4; // a group of one row hides that row
    EXPECT_EQ(GridGeometry(GridRecord{}, s).contentHeight(), 24 + 19 * 24);
}

TEST(GridAxis, MixedExceptionsAgreeWithARunningSum) {
    // Custom sizes, zeroes overriding sizes, and runs of zeroes, checked against
    // the plain running sum for every index and for points across each item.
    const QMap<int, double> sizes{{0, 30}, {3, 7}, {4, 0}, {8, 55}, {9, 20}, {40, 1}};
    // Unsorted and with 6 given twice, on purpose. Item 9 has a size of 20 that the zero
    // overrides, and items 4 to 6 form a run whose first zero comes from the sizes instead.
    const std::vector<int> zeroes{9, 2, 5, 6, 6, 49};
    // Fifty items of default size 20, the first starting at 10.
    const GridAxis axis(50, 20, 10, sizes, zeroes);
    double pos = 10;
    for (int i = 0; i <= 50; ++i) {
        SCOPED_TRACE(i);
        // Runs up to 50 because position(count) is the end of the last item. The check stops the
        // test on failure, since a wrong sum would spoil each later step.
        ASSERT_DOUBLE_EQ(axis.position(i), pos);
        if (i == 50)
            break;
        const double size = std::count(zeroes.begin(), zeroes.end(), i) ? 0 : sizes.value(i, 20);
        EXPECT_DOUBLE_EQ(axis.size(i), size);
        if (size > 0) {
            EXPECT_EQ(axis.indexAt(pos), i);
            EXPECT_EQ(axis.indexAt(pos + size * 0.99), i);
        }
        pos += size;
    }
    // The end, 903 here, belongs to no item, just like a point before the start.
    EXPECT_EQ(axis.indexAt(pos), -1);
    EXPECT_EQ(axis.indexAt(9.9), -1);
    // Items 4, 5 and 6 have no size, so the next visible one is 7. When none is left the result is
    // the count, 50.
    EXPECT_EQ(axis.nextVisible(4), 7);
    EXPECT_EQ(axis.nextVisible(49), 50);
}
