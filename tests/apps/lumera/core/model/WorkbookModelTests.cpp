/*
 * Pins the rules of the workbook's data model that other code builds on: what a new workbook
 * holds, which text a cell shows, how formats, ids and copies behave, and where the grid ends.
 * Sheets and cells are values, so a copy can be changed without touching its source, while equal
 * formats are shared behind them. Access outside the grid is answered with an empty cell, a null
 * pointer or false instead of a failure.
 */
#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(WorkbookModel, NewWorkbookHasOneDefaultSheet) {
    const LumeraDocument doc;
    EXPECT_EQ(doc.changeCount, 0);
    ASSERT_EQ(doc.sheets.size(), 1);
    const Sheet& s = doc.sheets[0];
    EXPECT_EQ(s.name, "Sheet 1");
    EXPECT_EQ(s.rowCount(), 500);
    EXPECT_EQ(s.columnCount(), 26);
    // Visits all 500 * 26 = 13,000 cells, so a cell that starts out different anywhere is found.
    for (int r = 0; r < s.rowCount(); ++r) {
        for (int c = 0; c < s.columnCount(); ++c) {
            const Cell& cell = s.cellAt(r, c);
            EXPECT_TRUE(cell.isLocked());
            EXPECT_TRUE(cell.value().isEmpty());
            EXPECT_EQ(cell.format().numberFormatId, 0);
        }
    }
    EXPECT_EQ(s.protectionOptions, SheetProtectionOptions{});
    EXPECT_TRUE(s.protectionOptions.allowSelectLockedCells);
    EXPECT_TRUE(s.protectionOptions.allowSelectUnlockedCells);
    EXPECT_FALSE(s.protectionOptions.allowFormatCells);
    EXPECT_FALSE(s.protectionOptions.allowAutoFilter);
    EXPECT_FALSE(doc.isWorkbookProtected);
    EXPECT_FALSE(doc.workbookPassword.has_value());
}

TEST(WorkbookModel, DisplayValuePrefersComputedTextEvenWhenEmpty) {
    Cell cell;
    cell.setValue("5");
    EXPECT_EQ(cell.displayValue(), "5");
    // A null string still counts as a computed text and hides the typed "5"; only
    // clearComputedValue() brings that back.
    cell.setComputedValue(QString());
    EXPECT_EQ(cell.displayValue(), "");
    cell.clearComputedValue();
    EXPECT_EQ(cell.displayValue(), "5");
}

TEST(WorkbookModel, CellFormatsAreSharedAndCopiesIndependent) {
    Cell a;
    Cell b;
    a.editFormat([](CellFormat& f) { f.isBold = true; });
    b.editFormat([](CellFormat& f) { f.isBold = true; });
    // Two cells edited separately to the same format end up with one shared object. An edit must
    // therefore give the cell another format and never write into the shared one, or the italic
    // set on c below would show in a.
    EXPECT_EQ(a.formatPointer(), b.formatPointer());
    Cell c = a;
    c.editFormat([](CellFormat& f) { f.isItalic = true; });
    EXPECT_FALSE(a.format().isItalic);
    EXPECT_TRUE(c.format().isBold);
}

TEST(WorkbookModel, EnumerationsConvertByExactMatch) {
    EXPECT_EQ(sparklineTypeRaw.fromRaw(u"Win/Loss"), SparklineType::WinLoss);
    // The raw text need not be the enumerator's name: "Info" stands for Information. Matching
    // neither folds case nor trims blanks.
    EXPECT_EQ(validationErrorStyleRaw.fromRaw(u"Info"), ValidationErrorStyle::Information);
    EXPECT_EQ(trendlineTypeRaw.fromRaw(u"Exponential"), TrendlineType::Exponential);
    EXPECT_EQ(trendlineTypeRaw.fromRaw(u"Moving Avg"), TrendlineType::MovingAverage);
    EXPECT_FALSE(trendlineTypeRaw.fromRaw(u"moving avg"));
    EXPECT_EQ(cellAlignmentRaw.fromRaw(u"center"), CellAlignment::Center);
    EXPECT_FALSE(cellAlignmentRaw.fromRaw(u"Center"));
    EXPECT_FALSE(aggregationTypeRaw.fromRaw(u"SUM "));
    EXPECT_EQ(aggregationTypeRaw.rawValue(AggregationType::Average), "AVERAGE");
    EXPECT_EQ(chartTypeRaw.allCases().front(), ChartType::Bar);
}

TEST(WorkbookModel, RecordsDrawFreshIdsAndCopiesKeepThem) {
    const Sheet a("S", 1, 1);
    const Sheet b("S", 1, 1);
    EXPECT_NE(a.id, b.id);
    const Sheet copy = a;
    // A copy keeps its source's id, so equal ids do not mean that two variables are the same
    // object.
    EXPECT_EQ(copy.id, a.id);
    const EmbeddedChart c1;
    const EmbeddedChart c2;
    EXPECT_NE(c1.id, c2.id);
    EXPECT_EQ(c1.colorPalette.size(), 6);
    EXPECT_EQ(c1.colorPalette.first(), "4285F4");
}

TEST(WorkbookModel, ValidationRuleAppliesOnItsEdges) {
    DataValidationRule rule;
    rule.startCol = 1;
    rule.endCol = 3;
    rule.startRow = 2;
    rule.endRow = 4;
    EXPECT_TRUE(rule.applies(1, 2));
    EXPECT_TRUE(rule.applies(3, 4));
    EXPECT_FALSE(rule.applies(0, 2));
    // The column comes first. Read as row 4, column 2, this call would lie inside the rule and
    // pass.
    EXPECT_FALSE(rule.applies(4, 2));
    EXPECT_FALSE(rule.applies(1, 1));
    EXPECT_FALSE(rule.applies(1, 5));
}

TEST(WorkbookModel, EnsureGridSizeGrowsAndNeverShrinks) {
    LumeraDocument doc;
    // Each dimension grows on its own: 500 rows become 550, while the 10 columns asked for leave
    // the 26 in place.
    EXPECT_TRUE(doc.ensureGridSize(0, 550, 10));
    EXPECT_EQ(doc.sheets[0].rowCount(), 550);
    EXPECT_EQ(doc.sheets[0].columnCount(), 26);
    EXPECT_NE(doc.sheets[0].cellPtr(549, 25), nullptr);

    EXPECT_TRUE(doc.ensureGridSize(0, 10, 30));
    EXPECT_EQ(doc.sheets[0].columnCount(), 30);
    EXPECT_EQ(doc.sheets[0].rowCount(), 550);
    EXPECT_NE(doc.sheets[0].cellPtr(549, 29), nullptr);

    // An unknown sheet, a negative size and a size past either limit are each refused, and the
    // grid stays as it was.
    EXPECT_FALSE(doc.ensureGridSize(5, 1000, 1000));
    EXPECT_FALSE(doc.ensureGridSize(0, -1, 5));
    EXPECT_FALSE(doc.ensureGridSize(0, kMaxRows + 1, 5));
    EXPECT_FALSE(doc.ensureGridSize(0, 5, kMaxColumns + 1));
    EXPECT_EQ(doc.sheets[0].rowCount(), 550);
}

TEST(WorkbookModel, CopiedSheetIsIndependent) {
    LumeraDocument doc;
    Sheet copy = doc.sheets[0];
    copy.cellPtr(3, 2)->setValue("x");
    EXPECT_EQ(doc.sheets[0].cellAt(3, 2).value(), "");
    EXPECT_EQ(copy.cellAt(3, 2).value(), "x");
    // Reading outside the grid gives an empty cell, whereas asking for a pointer to write through
    // gives null, which callers have to check.
    EXPECT_EQ(copy.cellAt(9999, 2).value(), "");
    EXPECT_EQ(copy.cellPtr(-1, 0), nullptr);
}

TEST(WorkbookModel, ShortRowsAreWritableUpToColumnCount) {
    Sheet sheet("S", 3, 30);
    // The row is stored with 2 cells in a sheet of 30 columns. The column count decides what can
    // be written, so column 20 works and column 30 does not.
    sheet.setRow(1, std::vector<Cell>(2));
    ASSERT_NE(sheet.cellPtr(1, 20), nullptr);
    sheet.cellPtr(1, 20)->setValue("x");
    EXPECT_EQ(sheet.cellAt(1, 20).value(), "x");
    EXPECT_EQ(sheet.cellPtr(1, 30), nullptr);
    EXPECT_EQ(sheet.cellPtr(3, 0), nullptr);
}

TEST(WorkbookModel, CommentKeys) {
    EXPECT_EQ(Sheet::commentKey(3, 0), "3,0");
    EXPECT_EQ(Sheet::parseCommentKey("3,0"), std::make_pair(3, 0));
    // Both a part that is no number and a missing comma give an empty result.
    EXPECT_FALSE(Sheet::parseCommentKey("x,0"));
    EXPECT_FALSE(Sheet::parseCommentKey("30"));
}
