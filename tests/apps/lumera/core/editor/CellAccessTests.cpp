/*
 * Checks how the editor's cell access reads a sheet through the selection and view state: which
 * cells a selection covers, what an out-of-range sheet index yields, which ranges suit a chart,
 * the active cell's format and the cell under a pixel. Several tests change the fixture's shared
 * state in place and query again, so later checks depend on the assignments before them.
 * CellAddress takes the column first, whereas cellPtr and the visited pairs take the row first.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

using Visits = QList<std::pair<int, int>>;

LumeraDocument docOf(int rows, int cols) {
    return LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)});
}

// Collects the visited cells in call order. The walk's own result goes out through `counted`,
// since an empty list alone can't tell a selection outside the sheet (false) from no selection at
// all (true).
Visits visit(EditorFixture& f, bool* counted = nullptr) {
    Visits out;
    const bool c = f.editor.access().forEachSelectedCell([&](int row, int col) { out.append({row, col}); });
    if (counted)
        *counted = c;
    return out;
}

TEST(CellAccess, SelectedCellsAreVisitedRowByRowWhereTheyExist) {
    EditorFixture f(docOf(3, 3));
    SelectionState& sel = f.state().selection;
    sel.selectedCell = CellAddress{2, 1};
    // The corners come unsorted: columns 2 and 1 and rows 1 and 4 cover columns 1-2 and rows 1-4,
    // of which this three-row sheet has just rows 1 and 2.
    sel.selectionEnd = CellAddress{1, 4}; // reaches past the last row
    bool counted = false;
    EXPECT_EQ(visit(f, &counted), Visits({{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    EXPECT_TRUE(counted);

    sel.selectionEnd = std::nullopt;
    EXPECT_EQ(visit(f, &counted), Visits({{1, 2}}));
    sel.selectedCell = CellAddress{5, 0}; // outside the sheet: visits and counts nothing
    EXPECT_TRUE(visit(f, &counted).isEmpty());
    EXPECT_FALSE(counted);
    sel.selectedCell = std::nullopt; // nothing selected: nothing visited, still a pass
    EXPECT_TRUE(visit(f, &counted).isEmpty());
    EXPECT_TRUE(counted);
}

TEST(CellAccess, AnActiveSheetIndexOutOfRangeFallsBack) {
    LumeraDocument doc = docOf(4, 5);
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("first"));
    EditorFixture f(doc);
    f.state().selection.activeSheetIndex = 3;
    // This range would fit the 4 by 5 sheet, so the empty visit below is due to the sheet index,
    // not the addresses.
    f.state().selection.selectionEnd = CellAddress{2, 2};
    const CellAccess& a = f.editor.access();
    EXPECT_FALSE(a.hasActiveSheet());
    // activeSheet() falls back to the first sheet, but cellAt() gives an empty, locked default
    // rather than that sheet's "first"; hasActiveSheet() tells the two situations apart.
    EXPECT_EQ(a.activeSheet().cellAt(0, 0).value(), QStringLiteral("first"));
    EXPECT_TRUE(a.cellAt(CellAddress{0, 0}).value().isEmpty());
    EXPECT_TRUE(a.cellAt(CellAddress{0, 0}).isLocked());
    EXPECT_EQ(a.visibleCols(), 26);
    EXPECT_EQ(a.visibleRows(), 0);
    bool counted = true;
    EXPECT_TRUE(visit(f, &counted).isEmpty());
    EXPECT_FALSE(counted);
    EXPECT_EQ(a.cellAddressAtPixel(500, 500), (CellAddress{4, 0}));
}

TEST(CellAccess, VisibleRowsFollowTheGridAndCellsBeyondItAreDefaults) {
    LumeraDocument doc = docOf(4, 5);
    EditorFixture f(doc);
    const CellAccess& a = f.editor.access();
    EXPECT_EQ(a.visibleRows(), 4);
    EXPECT_EQ(a.visibleCols(), 5);
    EXPECT_TRUE(a.cellAt(CellAddress{10, 10}).isLocked());
    // Reading past the edge must not grow the grid.
    EXPECT_EQ(f.sheet().rowCount(), 4);
}

TEST(CellAccess, SelectionRangesAndChartRanges) {
    EditorFixture f;
    SelectionState& sel = f.state().selection;
    const CellAccess& a = f.editor.access();
    EXPECT_FALSE(a.selectionRange());
    sel.selectionEnd = CellAddress{0, 0};
    EXPECT_EQ(a.selectionRange(), (SelectionRange{0, 0, 0, 0}));
    EXPECT_FALSE(a.chartSelectionRange());

    struct Case {
        CellAddress from, to;
        std::optional<ChartRange> chart;
    };
    // A chart needs at least two rows and two columns. The first case runs from bottom right to
    // top left and comes back with the smaller column and row first.
    const Case cases[] = {
        {{3, 5}, {1, 2}, ChartRange{1, 2, 3, 5}},
        {{1, 2}, {4, 2}, std::nullopt}, // one row
        {{1, 2}, {1, 9}, std::nullopt}, // one column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.label().toStdString());
        sel.selectedCell = c.from;
        sel.selectionEnd = c.to;
        EXPECT_EQ(a.chartSelectionRange(), c.chart);
    }
}

TEST(CellAccess, FormatSnapshotOfTheActiveCell) {
    LumeraDocument doc = docOf(3, 3);
    doc.sheets[0].cellPtr(1, 1)->editFormat([](CellFormat& fmt) {
        fmt.isBold = true;
        fmt.fontSize = 14;
        fmt.alignment = CellAlignment::Right;
    });
    EditorFixture f(doc);
    f.state().selection.selectedCell = CellAddress{1, 1};
    f.state().view.cellComments = QHash<CellAddress, QString>{{CellAddress{1, 1}, QString()}};
    const CellFormatSnapshot s = f.editor.access().currentCellFormatSnapshot();
    EXPECT_EQ(s, (CellFormatSnapshot{true, false, false, false, CellAlignment::Right, 14.0, true}));
    f.state().selection.selectedCell = std::nullopt;
    EXPECT_EQ(f.editor.access().currentCellFormatSnapshot(), CellFormatSnapshot{});
}

TEST(CellAccess, CellUnderAPoint) {
    LumeraDocument doc = docOf(20, 6);
    OutlineGroup group;
    group.startRow = 4;
    group.endRow = 9;
    // The summary row lies just outside the group, so it stays visible when zero-based rows 4 to 9
    // fold away.
    group.summaryRow = 10;
    group.isCollapsed = true;
    doc.sheets[0].outlineGroups = {group};
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("Head")); // the filter's header row
    doc.sheets[0].cellPtr(13, 0)->setValue(QStringLiteral("out"));
    EditorFixture f(doc);
    f.state().view.autoFilterEnabled = true;
    f.state().view.autoFilterSheetId = f.sheet().id;
    f.state().view.autoFilterValues = QMap<int, QSet<QString>>{{0, {QString()}}};
    ViewState& v = f.state().view;
    v.columnWidths = QMap<int, double>{{1, 40}};
    v.hiddenColumns = QSet<int>{2};
    v.hiddenRows = QSet<int>{1};
    v.zoomLevel = 2.0;
    // Header band: 100 wide, 48 high at zoom 2. Columns: A 200, B 80, C hidden,
    // D 200 ... Rows: 1 48, 2 hidden, 3 48, ..., 5-10 collapsed, 14 filtered out.
    struct Case {
        double x, y;
        CellAddress cell;
    };
    // For 48 * 6, row indexes 0, 2, 3, 10, 11 and 12 fill the six 48-pixel slots below the header,
    // and 13 is filtered out, so the point lands on 14. Points in the headers or past the last row
    // or column clamp to the nearest end.
    const Case cases[] = {
        {10, 10, {0, 0}}, // both headers
        {100 + 199, 48 + 47, {0, 0}},
        {100 + 200, 48, {1, 0}},     // the right edge belongs to the next column
        {100 + 280, 48, {3, 0}},     // past B: the hidden C is skipped
        {100 + 10000, 48, {5, 0}},   // right of the last column
        {150, 48 + 48, {0, 2}},      // the hidden row 2 takes no space
        {150, 48 + 48 * 3, {0, 10}}, // rows 5-10 of the collapsed group are skipped
        {150, 48 + 48 * 6, {0, 14}}, // row 14 is filtered out
        {150, 100000, {0, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.label().toStdString());
        EXPECT_EQ(f.editor.access().cellAddressAtPixel(c.x, c.y), c.cell);
    }
}

} // namespace
