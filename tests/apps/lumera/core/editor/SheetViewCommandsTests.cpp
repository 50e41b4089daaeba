/*
 * Checks how a sheet's stored sizes, comments and filter reach the view state, and how filter
 * changes get back into the sheet. The tests build a document, hand it to an EditorFixture and
 * change state inside a scoped action. loadSheetDimensions() then fills the view from the active
 * sheet, so the tests call it again after changing activeSheetIndex and before reading the view.
 */
#include "EditorFixture.h"
#include "support/QtPrinters.h"
#include "model/RowFilter.h"

#include <gtest/gtest.h>

namespace {

LumeraDocument twoSheets() {
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 5, 3),
                        LumeraDocument::newSheet(QStringLiteral("Sheet 2"), 5, 3)});
    Sheet& first = doc.sheets[0];
    first.columnWidths.insert(2, 10);
    first.rowHeights.insert(1, 30);
    // Keys are zero-based "column,row", so "1,2" means B3. The other three are expected to be
    // dropped on loading. Each comment's text is its own key, which shows that B3 got its comment
    // from "1,2" and not from the key spelt "B3".
    for (const char* key : {"1,2", "B3", "1,2,3", "-1,2"})
        first.cellComments.insert(QString::fromUtf8(key), QString::fromUtf8(key));
    return doc;
}

} // namespace

TEST(SheetView, LoadsWidthsHeightsAndCommentsOfTheActiveSheet) {
    EditorFixture e(twoSheets());
    e.editor.sheetView().loadSheetDimensions();
    const ViewState& view = e.state().view;
    // A stored width of 10 becomes 70 in the view: 7 view units to one stored unit.
    EXPECT_EQ(view.columnWidths(), (QMap<int, double>{{2, 70.0}}));
    EXPECT_EQ(view.rowHeights(), (QMap<int, double>{{1, 40.0}})); // 30 points at 96 pixels to the inch
    EXPECT_EQ(view.cellComments(), (QHash<CellAddress, QString>{{addressOf("B3"), QStringLiteral("1,2")}}));

    {
        auto action = e.state().action();
        e.state().selection.activeSheetIndex = 1;
    }
    e.editor.sheetView().loadSheetDimensions();
    // Sheet 2 has no widths or comments, so loading must replace what sheet 1 left in the view,
    // not add to it.
    EXPECT_TRUE(view.columnWidths().isEmpty());
    EXPECT_TRUE(view.cellComments().isEmpty());
}

TEST(SheetView, TheFilterHidesRowsOutsideItsChoices) {
    EditorFixture e(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 3, 2)}));
    e.editor.values().setCellValue(addressOf("A1"), QStringLiteral("East"));
    e.editor.values().setCellValue(addressOf("A2"), QStringLiteral("West"));
    {
        auto action = e.state().action();
        e.state().view.autoFilterEnabled = true;
        e.state().view.autoFilterSheetId = e.sheet().id;
        // Maps column 0 to the value keys it lets through: "East" in row 0 passes, "West" in row 1
        // does not.
        e.state().view.autoFilterValues = RowFilter::Choices{{0, {RowFilter::keyOf(QStringLiteral("East"))}}};
    }
    EXPECT_TRUE(e.editor.sheetView().filteredRowVisible(0));
    EXPECT_FALSE(e.editor.sheetView().filteredRowVisible(1));
    {
        auto action = e.state().action();
        e.state().view.autoFilterEnabled = false;
    }
    EXPECT_TRUE(e.editor.sheetView().filteredRowVisible(1));
}

// Each sheet keeps its own filter: the editor takes up the active sheet's,
// and turning it on or off or choosing values stores it with the sheet,
// without an undo step.
TEST(SheetView, TheEditorTakesUpEachSheetsFilterAndStoresItsChanges) {
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 5, 2),
                        LumeraDocument::newSheet(QStringLiteral("Sheet 2"), 5, 2)});
    // Filled before the editor exists, because setCellValue() would add undo steps and spoil the
    // count of zero at the end. Rows 0 to 3 read Region, East, West, East; row 4 stays empty.
    for (Sheet& s : doc.sheets)
        for (int r = 0; r < 4; ++r)
            s.cellPtr(r, 0)->setValue(QString::fromLatin1(r == 0 ? "Region" : r % 2 ? "East" : "West"));
    doc.sheets[0].autoFilter = AutoFilter{FilterRange{0, 3, 0, 0}, {{0, {"east"}}}, {}};
    EditorFixture e(std::move(doc));
    e.editor.sheetView().loadSheetDimensions();
    const ViewState& view = e.state().view;
    EXPECT_TRUE(e.editor.access().autoFilterOnActiveSheet());
    EXPECT_EQ(view.autoFilterValues(), (RowFilter::Choices{{0, {"east"}}}));
    EXPECT_FALSE(e.editor.sheetView().filteredRowVisible(2));

    // "West" was not among the choices, so toggling adds it, under its lower-case key.
    e.editor.filters().toggleFilterValue(0, QStringLiteral("West"));
    EXPECT_EQ(e.sheet(0).autoFilter->choices, (RowFilter::Choices{{0, {"east", "west"}}}));

    {
        auto action = e.state().action();
        e.state().selection.activeSheetIndex = 1;
    }
    e.editor.sheetView().loadSheetDimensions();
    EXPECT_FALSE(e.editor.access().autoFilterOnActiveSheet());
    e.editor.panes().toggleAutoFilter();
    ASSERT_TRUE(e.sheet(1).autoFilter);
    // The new range stops at the filled cells: rows 0 to 3 of column 0, without the empty row 4 or
    // column 1.
    EXPECT_EQ(e.sheet(1).autoFilter->range, (FilterRange{0, 3, 0, 0}));
    EXPECT_TRUE(e.sheet(0).autoFilter); // the first sheet keeps its own

    {
        auto action = e.state().action();
        e.state().selection.activeSheetIndex = 0;
    }
    e.editor.sheetView().loadSheetDimensions();
    EXPECT_EQ(view.autoFilterValues(), (RowFilter::Choices{{0, {"east", "west"}}}));
    e.editor.panes().toggleAutoFilter(); // off
    EXPECT_FALSE(e.sheet(0).autoFilter);
    EXPECT_TRUE(e.sheet(1).autoFilter);
    EXPECT_EQ(e.undo.steps.size(), 0u);
}
