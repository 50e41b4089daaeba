#include "ClipboardFixture.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// Sheet Data holds a small ledger and a column of formulas; Report reads it
// through a criteria sum, single cells, whole columns and a name, and Data
// reads Report back, so a step that restores one sheet must bring the
// other's formulas up to date both ways.
struct Ledger : ClipboardEditor {
    Ledger() : ClipboardEditor(nullptr, 12, 6) {
        binding.modify([](LumeraDocument& d) { d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Report"), 8, 3)); });
        const char* rows[][3] = {{"Cat", "Amt", "Twice"}, {"x", "1", "=B2*2"}, {"y", "2", "=B3*2"},
                                 {"x", "4", "=B4*2"},     {"z", "3", "=B5*2"}, {"y", "2", "=B6*2"},
                                 {"x", "1", "=B7*2"}};
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 3; ++c)
                editor.values().setCellValue({c, r}, QString::fromUtf8(rows[r][c]));
        set("E1", "=Report!A3*10");
        {
            auto action = state().action();
            state().dataTools.nmName = QStringLiteral("Amounts");
            state().dataTools.nmRefersTo = QStringLiteral("B2:B7");
        }
        EXPECT_TRUE(editor.dataTools().saveNamedRange());
        auto action = state().action();
        state().selection.activeSheetIndex = 1;
        const char* report[] = {"=SUMIF(Data!A2:A3,\"x\",Data!B2:B3)", "=Data!B2", "=SUM(Data!B:B)+SUM(Data!C:C)",
                                "=COUNTA(Data!A:A)", "=SUM(Amounts)", "=Data!C3&\"/\"&Data!A7"};
        for (int r = 0; r < 6; ++r)
            editor.values().setCellValue({0, r}, QString::fromUtf8(report[r]));
        state().selection.activeSheetIndex = 0;
    }
    QString report(int row) const { return sheet(1).cellAt(row, 0).displayValue(); }
};

// Every command that rewrites cells, then its undo and its redo, leaves every
// value of every sheet equal to a fresh full recalculation.
TEST(UndoRecalculation, EveryStepLeavesEverySheetAsAFullRecalculation) {
    struct Case {
        const char* name;
        std::function<void(Ledger&)> run;
    };
    const Case cases[] = {
        {"quick sort", [](Ledger& f) { f.select("B3"); f.editor.sorting().sortColumn(false); }},
        {"sort dialog",
         [](Ledger& f) {
             f.select("A2");
             f.editor.sorting().multiSortOnAppear();
             f.state().sort.sortKey1Col = 0;
             f.state().sort.sortKey2Col = 1;
             f.state().sort.sortKey2Asc = false;
             f.editor.sorting().performMultiSort();
         }},
        {"subtotals",
         [](Ledger& f) {
             f.select("A2");
             f.editor.dataTools().subtotalsOnAppear();
             f.state().dataTools.stGroupByCol = 0;
             f.state().dataTools.stSubtotalCols = QSet<int>{1};
             EXPECT_TRUE(f.editor.dataTools().performSubtotals());
         }},
        {"remove duplicates",
         [](Ledger& f) {
             f.select("A2");
             f.editor.dataTools().removeDuplicatesOnAppear();
             f.state().dataTools.rdSelectedColumns = QSet<int>{0};
             f.editor.dataTools().performRemoveDuplicates();
         }},
        {"paste", [](Ledger& f) { f.copy("B5", "B7"); f.paste("B2"); }},
        {"cut and paste", [](Ledger& f) { f.select("A2", "B3"); f.editor.clipboard().cutCell(); f.paste("A9"); }},
        {"delete contents", [](Ledger& f) { f.select("A2", "C4"); f.editor.values().clearContents(); }},
        {"delete row", [](Ledger& f) { f.select("A3"); f.editor.rowsAndColumns().deleteSelectedRow(); }},
        {"insert row", [](Ledger& f) { f.select("A2"); f.editor.rowsAndColumns().insertRowAbove(); }},
        {"fill down", [](Ledger& f) { f.select("B2", "B7"); f.editor.fills().fillDown(); }},
        {"fill handle", [](Ledger& f) { f.select("B2"); f.editor.fillHandle().fillTo(addressOf("B5")); }},
        {"text to columns",
         [](Ledger& f) {
             f.set("A8", "5,6");
             f.select("A8");
             f.editor.dataTools().textToColumnsOnAppear();
             EXPECT_TRUE(f.editor.dataTools().performTextToColumns());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ledger f;
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("typed")));
        const size_t steps = f.undo.done;
        c.run(f);
        ASSERT_GT(f.undo.done, steps) << "the command made no undo step";
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("done")));
        while (f.undo.done > steps)
            ASSERT_TRUE(f.undo.undo());
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
        EXPECT_EQ(f.report(0), u"1");
        EXPECT_EQ(f.report(1), u"1");
        while (f.undo.redo()) {
        }
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("redone")));
        // The calculators are in step again: a later commit reaches its readers.
        f.set("B2", "100");
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("then typed")));
    }
}

// A sort of Data puts 4 into B2; its undo puts 1 back, and Report, which
// reads B2, shows 1 again.
TEST(UndoRecalculation, SortUndoneBringsOtherSheetsBack) {
    Ledger f;
    f.select("B3");
    f.editor.sorting().sortColumn(false);
    EXPECT_EQ(f.shown("B2"), u"4");
    EXPECT_EQ(f.report(0), u"4");
    EXPECT_EQ(f.report(1), u"4");
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.shown("B2"), u"1");
    EXPECT_EQ(f.report(0), u"1");
    EXPECT_EQ(f.report(1), u"1");
    EXPECT_EQ(f.shown("E1"), u"390"); // Data reads Report back
    ASSERT_TRUE(f.undo.redo());
    EXPECT_EQ(f.report(1), u"4");
}

} // namespace
