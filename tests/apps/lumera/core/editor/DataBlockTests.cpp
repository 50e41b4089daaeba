// The block every data command works on, its header guess, and the commands
// that ask for it, on a ledger: a header, data, blank rows, a Total row and a
// second sheet reading the Total.
#include "EditorFixture.h"
#include "editor/EntryValidation.h"
#include "support/DataBlockScenarios.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct Ledger : EditorFixture {
    explicit Ledger(int rows = 30, int cols = 10)
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Data"), rows, cols),
                                        LumeraDocument::newSheet(QStringLiteral("Summary"), 5, 3)})) {}
    void rows(const QList<QStringList>& texts, int top = 0, int left = 0) {
        for (int r = 0; r < texts.size(); ++r)
            for (int c = 0; c < texts[r].size(); ++c)
                if (!texts[r][c].isEmpty())
                    editor.values().setCellValue({left + c, top + r}, texts[r][c]);
    }
    // Region, Item, Amount and Code over eight lines (one without a region),
    // two blank rows, a Total under the amounts, and Summary!A1 reading it.
    void ledger() { summary(QStringLiteral("=Data!C12"), ledgerRows()); }
    // `data` from A1 and Summary!A1 holding `formula`.
    void summary(const QString& formula, const QList<QStringList>& data) {
        rows(data);
        auto action = state().action();
        state().selection.activeSheetIndex = 1;
        editor.values().setCellValue({0, 0}, formula);
        state().selection.activeSheetIndex = 0;
    }
    // The scenario's sheets, and its selection.
    void load(DataBlockScenario::Command command) {
        const DataBlockScenario& s = dataBlockScenario(command);
        summary(s.summary, s.rows);
        auto action = state().action();
        state().selection.selectedCell = s.anchor;
        state().selection.selectionEnd = s.end;
    }
    void select(const char* anchor, const char* end = nullptr) {
        auto action = state().action();
        state().selection.selectedCell = addressOf(anchor);
        state().selection.selectionEnd = end ? OptionalAddress(addressOf(end)) : std::nullopt;
    }
    QString shown(const char* ref, int sheetIndex = 0) const {
        const CellAddress a = addressOf(ref);
        return sheet(sheetIndex).cellAt(a.row, a.col).displayValue();
    }
    QStringList column(int col, int first, int last) const {
        QStringList out;
        for (int r = first; r <= last; ++r)
            out.append(sheet().cellAt(r, col).displayValue());
        return out;
    }
    DataToolState& tools() { return state().dataTools; }
};

QRect rectOf(const std::optional<DataBlock>& block) {
    return block ? block->rect() : QRect();
}

} // namespace

// Several cells selected: those cells; one cell: the block around it, to the
// first empty row and column; an empty cell with nothing beside it: none.
TEST(DataBlock, TheSelectionElseTheBlockAroundTheCell) {
    Ledger f;
    f.ledger();
    f.rows({{"note"}}, 1, 5); // F2, beyond the empty column E
    f.select("B3");
    EXPECT_EQ(rectOf(f.editor.access().dataBlock()), QRect(QPoint(0, 0), QPoint(3, 8)));
    EXPECT_FALSE(f.editor.access().dataBlock()->selected);
    f.select("A12"); // the Total's label, with an empty cell beside it
    EXPECT_EQ(rectOf(f.editor.access().dataBlock()), QRect(0, 11, 1, 1));
    f.select("B2", "C20");
    EXPECT_EQ(rectOf(f.editor.access().dataBlock()), QRect(QPoint(1, 1), QPoint(2, 19)));
    EXPECT_TRUE(f.editor.access().dataBlock()->selected);
    f.select("H20");
    EXPECT_FALSE(f.editor.access().dataBlock());
}

// Each data command's selection finds its block, and the block its header.
TEST(DataBlock, TheScenariosFindTheirBlocks) {
    for (const DataBlockScenario& s : dataBlockScenarios()) {
        SCOPED_TRACE(s.name);
        Ledger f;
        f.load(s.command);
        const std::optional<DataBlock> block = f.editor.access().dataBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->rect(), s.block);
        EXPECT_EQ(block->selected, s.end.has_value());
        EXPECT_EQ(block->hasHeader(f.sheet()), s.header);
    }
}

// The first row is a header when it holds text and no number over a row that
// holds a number in any column, as both other programs decide.
TEST(DataBlock, TheHeaderIsTextOverARowHoldingANumber) {
    struct Case {
        const char* name;
        QList<QStringList> rows;
        bool header;
    };
    const Case cases[] = {
        {"number in another column", {{"Name", "Score", "Code"}, {"Ann", "30", "a1"}}, true},
        {"number in the first column", {{"Amount", "Name"}, {"30", "Ann"}}, true},
        {"a formula's number", {{"Name", "Twice"}, {"Ann", "=2*3"}}, true},
        {"a gap in the header", {{"Name", "", "Code"}, {"Ann", "30", "a1"}}, true},
        {"texts only", {{"Name", "Code"}, {"Ann", "a1"}, {"Bob", "7"}}, false},
        {"a number in the first row", {{"Name", "2024"}, {"Ann", "30"}}, false},
        {"one row", {{"Name", "Score"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ledger f;
        f.rows(c.rows);
        f.select("A1");
        const std::optional<DataBlock> block = f.editor.access().dataBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->hasHeader(f.sheet()), c.header);
    }
}

// A quick sort from a text column keeps the header on top and the totals
// below the block as they were.
TEST(DataBlock, QuickSortFromATextCellKeepsTheHeaderAndTheTotals) {
    Ledger f;
    f.load(DataBlockScenario::Command::SortAscending);
    f.editor.sorting().sortColumn(true);
    EXPECT_EQ(f.column(0, 0, 5), (QStringList{"Name", "Ann", "Bob", "Cy", "Dan", "Eve"}));
    EXPECT_EQ(f.column(1, 0, 8), (QStringList{"Score", "10", "20", "50", "30", "40", "", "150", "30"}));
}

// A sort and Subtotals move the cells of their block only: notes past an
// empty column, a formula beside the block reading it and a sheet reading
// those notes keep their places; what belongs to a moved cell (its comment,
// its drop-down) goes with it, and what reads the block's cells by position
// follows them when rows are inserted among them.
TEST(DataBlock, SortAndSubtotalsMoveTheBlocksCellsOnly) {
    Ledger f;
    f.rows({{"Region", "Amount", "Code", "", "note for row 1"},
            {"West", "30", "w1", "", "note for row 2"},
            {"East", "10", "e1", "", "note for row 3"},
            {"West", "40", "w2", "", "note for row 4"},
            {"East", "20", "e2", "", "note for row 5"},
            {},
            {"Total", "=SUM(B2:B5)", "", "", "=SUM(B2:B5)"}});
    f.binding.modify([](LumeraDocument& d) {
        Sheet& s = d.sheets[0];
        s.cellComments.insert(Sheet::commentKey(1, 2), QStringLiteral("checked")); // B3, East 10
        s.cellComments.insert(Sheet::commentKey(4, 2), QStringLiteral("side"));    // E3
        DataValidationRule rule;
        rule.validationType.kind = ValidationType::Kind::List;
        rule.startCol = 2, rule.endCol = 4, rule.startRow = 2, rule.endRow = 2; // C3:E3, across the edge
        s.dataValidations = {rule};
    });
    {
        auto action = f.state().action();
        f.state().selection.activeSheetIndex = 1;
    }
    f.editor.values().setCellValue({0, 0}, QStringLiteral("=Data!E2"));
    f.editor.values().setCellValue({1, 0}, QStringLiteral("=Data!B7"));
    {
        auto action = f.state().action();
        f.state().selection.activeSheetIndex = 0;
    }
    const QStringList notes{"note for row 1", "note for row 2", "note for row 3", "note for row 4", "note for row 5"};

    f.select("A3");
    f.editor.sorting().sortColumn(true);
    EXPECT_EQ(f.column(0, 0, 4), (QStringList{"Region", "East", "East", "West", "West"}));
    EXPECT_EQ(f.column(1, 0, 4), (QStringList{"Amount", "10", "20", "30", "40"}));
    EXPECT_EQ(f.column(4, 0, 4), notes);
    EXPECT_EQ(f.sheet().cellAt(6, 4).formula(), u"SUM(B2:B5)");
    EXPECT_EQ(f.shown("A1", 1), u"note for row 2");
    EXPECT_EQ(f.sheet().cellComments.value(Sheet::commentKey(1, 1)), u"checked");
    EXPECT_EQ(f.sheet().cellComments.value(Sheet::commentKey(4, 2)), u"side");
    // The drop-down's cell in the block went with its row; its part beside stays.
    const auto validated = [&](int col, int row) {
        return std::any_of(f.sheet().dataValidations.begin(), f.sheet().dataValidations.end(),
                           [&](const DataValidationRule& r) { return r.applies(col, row); });
    };
    EXPECT_TRUE(validated(2, 1));
    EXPECT_FALSE(validated(2, 2));
    EXPECT_TRUE(validated(3, 2) && validated(4, 2));

    f.select("A3");
    f.editor.dataTools().subtotalsOnAppear();
    {
        auto action = f.state().action();
        f.tools().stGroupByCol = 0;
        f.tools().stSubtotalCols = QSet<int>{1};
    }
    ASSERT_TRUE(f.editor.dataTools().performSubtotals());
    EXPECT_EQ(f.column(0, 0, 9), (QStringList{"Region", "East", "East", "East SUM", "West", "West", "West SUM",
                                              "Grand SUM", "", "Total"}));
    // Beside the block nothing moved; what reads the block follows its cells
    // (a range spanning them takes in the summary rows inserted inside it).
    EXPECT_EQ(f.column(4, 0, 4), notes);
    EXPECT_EQ(f.shown("A1", 1), u"note for row 2");
    EXPECT_EQ(f.sheet().cellAt(9, 1).formula(), u"SUM(B2:B6)");
    EXPECT_EQ(f.sheet().cellAt(6, 4).formula(), u"SUM(B2:B6)");
    EXPECT_EQ(f.sheet(1).cellAt(0, 1).formula(), u"Data!B10");
    EXPECT_EQ(f.shown("B1", 1), u"130");
    EXPECT_EQ(f.sheet().cellComments.value(Sheet::commentKey(4, 2)), u"side");

    // A merged cell across the block's edge below it would be torn: refused.
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].mergedRegions.append(MergedRegion{2, 15, 5, 15}); });
    f.select("A3");
    EXPECT_FALSE(f.editor.dataTools().performSubtotals());
    EXPECT_FALSE(f.tools().stMessage().isEmpty());
}

// Subtotals under a filter: the filter's block grows by the rows added, so
// the lines pushed down stay hidden, and the summaries of the groups it
// shows show.
TEST(DataBlock, SubtotalsUnderAFilterGrowItsBlock) {
    Ledger f;
    f.rows({{"Region", "Amount"},
            {"West", "1"},
            {"East", "2"},
            {"North", "3"},
            {"West", "4"},
            {"East", "5"},
            {},
            {"Total", "=SUM(B2:B6)"}});
    f.select("A2");
    f.editor.panes().toggleAutoFilter();
    {
        auto action = f.state().action();
        f.editor.filters().toggleFilterValue(0, QStringLiteral("East"));
        f.editor.filters().toggleFilterValue(0, QStringLiteral("North"));
    }
    f.editor.dataTools().subtotalsOnAppear();
    {
        auto action = f.state().action();
        f.tools().stGroupByCol = 0;
        f.tools().stSubtotalCols = QSet<int>{1};
    }
    ASSERT_TRUE(f.editor.dataTools().performSubtotals());
    EXPECT_EQ(f.column(0, 0, 9), (QStringList{"Region", "East", "East", "East SUM", "North", "North SUM", "West",
                                              "West", "West SUM", "Grand SUM"}));
    const std::optional<RowFilter::Range> range = f.state().view.autoFilterRange();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->lastRow, 9);
    const std::optional<RowFilter::Active> filter = f.editor.access().activeRowFilter();
    ASSERT_TRUE(filter);
    QString shown;
    for (int r = 1; r <= 12; ++r)
        shown += filter->hides(r) ? u'.' : u'x';
    EXPECT_EQ(shown, u"xxxxx...xxxx"); // the West lines and their summary hidden, the Total below shown
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.state().view.autoFilterRange()->lastRow, 5);
}

// Subtotals from one cell act on the block around it: the blank rows and the
// Total stay below (pushed down by the rows added), the Total and the sheet
// reading it follow their row, and lines without a region are a group of
// their own.
TEST(DataBlock, SubtotalsFromOneCellKeepToTheBlock) {
    Ledger f;
    f.load(DataBlockScenario::Command::Subtotals);
    f.rows({{"kept"}}, 12, 0); // A13, under the Total
    f.editor.dataTools().subtotalsOnAppear();
    EXPECT_EQ(f.editor.dataTools().subtotalColumns(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(f.editor.dataTools().subtotalColumnName(2), u"Amount");
    {
        auto action = f.state().action();
        f.tools().stGroupByCol = 0;
        f.tools().stSubtotalCols = QSet<int>{2};
    }
    ASSERT_TRUE(f.editor.dataTools().performSubtotals());
    // Four groups (East, North, West, then the line without a region, as
    // other programs put it), each with its summary, then the grand row.
    EXPECT_EQ(f.column(0, 0, 14), (QStringList{"Region", "East", "East", "East", "East SUM", "North", "North",
                                               "North SUM", "West", "West", "West SUM", "", "(empty) SUM",
                                               "Grand SUM", ""}));
    EXPECT_EQ(f.shown("C5"), u"70");
    EXPECT_EQ(f.shown("C13"), u"5");
    EXPECT_EQ(f.shown("C14"), u"180");
    EXPECT_EQ(f.column(0, 14, 17), (QStringList{"", "", "Total", "kept"}));
    // As a row insertion would, the Total's range takes in the summary rows
    // inserted inside it (all but the last group's and the grand row).
    EXPECT_EQ(f.sheet().cellAt(16, 2).formula(), u"SUM(C2:C12)");
    EXPECT_EQ(f.sheet(1).cellAt(0, 0).formula(), u"Data!C17");
    EXPECT_EQ(f.shown("A1", 1), f.shown("C17"));
    ASSERT_EQ(f.sheet().outlineGroups.size(), 4);
    EXPECT_EQ(std::tuple(f.sheet().outlineGroups[0].startRow, f.sheet().outlineGroups[0].endRow,
                         f.sheet().outlineGroups[0].summaryRow),
              std::tuple(1, 3, 4));

    // Run again over the same block: the earlier summaries give way.
    f.select("B4");
    ASSERT_TRUE(f.editor.dataTools().performSubtotals());
    EXPECT_EQ(f.shown("C14"), u"180");
    EXPECT_EQ(f.shown("A17"), u"Total");
    EXPECT_EQ(f.sheet().outlineGroups.size(), 4);
}

// The pivot proposes the block around the cell, so the Total is no data line.
TEST(DataBlock, PivotProposesTheBlockAroundTheCell) {
    Ledger f;
    f.load(DataBlockScenario::Command::PivotTable);
    f.editor.dataTools().pivotTableOnAppear();
    EXPECT_EQ(f.tools().ptSourceRange(), u"A1:D9");
    {
        auto action = f.state().action();
        f.tools().ptRowField = 0;
        f.tools().ptColField = 3;
        f.tools().ptValueField = 2;
    }
    ASSERT_TRUE(f.editor.dataTools().createPivotTable());
    const Sheet& pivot = f.doc().sheets.back();
    QStringList keys;
    for (int r = 1; r < 6; ++r)
        keys.append(pivot.cellAt(r, 0).displayValue());
    // The line without a region comes last, as the sort puts blanks, and says so.
    EXPECT_EQ(keys, (QStringList{"East", "North", "West", "(empty)", ""}));
}

// Of a sales list, Subtotals proposes to total the amounts (the quantities
// and the line totals), not the dates, the unit prices, the discounts or the
// shares, and the pivot sums the line totals: one rule for both.
TEST(DataBlock, SubtotalsAndThePivotProposeTheAmounts) {
    Ledger f(30, 12);
    f.rows({{"Date", "Region", "Qty", "Unit price", "Discount", "Share", "Total"},
            {"2026-01-05", "East", "3", "19.99", "0.1", "25%", "59.97"},
            {"2026-01-06", "West", "2", "4.5", "0", "10%", "9"},
            {"2026-01-07", "East", "10", "19.99", "0.25", "40%", "199.9"},
            {"2026-01-09", "West", "1", "120.75", "0.05", "25%", "120.75"}});
    f.select("B3");
    f.editor.dataTools().subtotalsOnAppear();
    EXPECT_EQ(f.tools().stGroupByCol(), 1);
    EXPECT_EQ(f.tools().stSubtotalCols(), (QSet<int>{2, 6}));
    f.editor.dataTools().pivotTableOnAppear();
    EXPECT_EQ(f.tools().ptValueField(), 6);

    // A column of ratios in a list without amounts is still no amount.
    Ledger ratios;
    ratios.rows({{"Team", "Score", "Ratio"}, {"a", "12.5", "0.35"}, {"b", "7.25", "0.5"}, {"a", "3.5", "0.2"}});
    ratios.select("A2");
    ratios.editor.dataTools().subtotalsOnAppear();
    EXPECT_EQ(ratios.tools().stSubtotalCols(), QSet<int>{1});
    ratios.editor.dataTools().pivotTableOnAppear();
    EXPECT_EQ(ratios.tools().ptValueField(), 1);

    // Another list in the same window is proposed from what it holds alone:
    // the ticks and group chosen on the first do not carry over by position.
    {
        auto action = f.state().action();
        f.tools().stGroupByCol = 5;
        f.tools().stSubtotalCols = QSet<int>{0, 3, 4};
    }
    f.rows({{"Customer", "Region", "Item", "Amount"}, {"Ann", "East", "Pen", "10"}, {"Bo", "West", "Ink", "5"}}, 10, 0);
    f.select("C12");
    f.editor.dataTools().subtotalsOnAppear();
    EXPECT_EQ(f.tools().stGroupByCol(), 2);
    EXPECT_EQ(f.tools().stSubtotalCols(), QSet<int>{3});
}

// A rule whose bounds are formulas goes with its rows through Subtotals and
// Remove Duplicates: each data row's quantity stays between that row's
// minimum and the limit on the other sheet, and undo brings back the rules.
TEST(DataBlock, ValidationBoundsFollowTheirRowsThroughSubtotalsAndRemoveDuplicates) {
    const auto run = [](const char* command, const QList<QStringList>& data,
                        const std::function<bool(Ledger&)>& perform) {
        SCOPED_TRACE(command);
        Ledger f;
        f.summary(QStringLiteral("100"), data);
        f.binding.modify([](LumeraDocument& d) {
            DataValidationRule rule;
            rule.validationType.kind = ValidationType::Kind::WholeNumber;
            rule.validationType.minFormula = QStringLiteral("$C2");
            rule.validationType.maxFormula = QStringLiteral("Summary!$A$1");
            rule.startCol = rule.endCol = 1;
            rule.startRow = 1;
            rule.endRow = 4;
            d.sheets[0].dataValidations = {rule};
        });
        const QList<DataValidationRule> before = f.sheet().dataValidations;
        f.select("A2");
        ASSERT_TRUE(perform(f));
        // Every row with a minimum reads its own: one less is refused.
        int rows = 0;
        for (int r = 1; r < 12; ++r) {
            const QString min = f.sheet().cellAt(r, 2).displayValue();
            if (min.isEmpty())
                continue;
            ++rows;
            SCOPED_TRACE(r);
            const CellAddress at{1, r};
            const auto violations = [&](const QString& typed) {
                return EntryValidation::check(f.doc(), 0, {{at, typed}});
            };
            EXPECT_TRUE(violations(min).isEmpty());
            const auto refused = violations(QString::number(min.toInt() - 1));
            ASSERT_EQ(refused.size(), 1);
            EXPECT_EQ(refused[0].message, QStringLiteral("Enter a whole number from %1 to 100.").arg(min));
        }
        EXPECT_EQ(rows, 3);
        const QList<DataValidationRule> after = f.sheet().dataValidations;
        ASSERT_TRUE(f.undo.undo());
        EXPECT_EQ(f.sheet().dataValidations, before);
        ASSERT_TRUE(f.undo.redo());
        EXPECT_EQ(f.sheet().dataValidations, after);
    };
    run("subtotals", {{"Region", "Qty", "Min"}, {"East", "5", "1"}, {"West", "7", "3"}, {"West", "8", "4"}},
        [](Ledger& f) {
            f.editor.dataTools().subtotalsOnAppear();
            {
                auto action = f.state().action();
                f.tools().stGroupByCol = 0;
                f.tools().stSubtotalCols = QSet<int>{1};
            }
            return f.editor.dataTools().performSubtotals();
        });
    run("remove duplicates",
        {{"Region", "Qty", "Min"}, {"East", "5", "1"}, {"East", "5", "1"}, {"West", "7", "3"}, {"West", "8", "4"}},
        [](Ledger& f) {
            f.editor.dataTools().removeDuplicatesOnAppear();
            f.editor.dataTools().performRemoveDuplicates();
            return f.tools().rdResultMessage().startsWith(u"1 duplicate");
        });
}

// Expanded to its block, Remove Duplicates changes only the block's cells:
// the notes beyond an empty column keep their rows, the Total below closes up.
TEST(DataBlock, RemoveDuplicatesChangesOnlyTheCellsOfItsRange) {
    Ledger f;
    f.load(DataBlockScenario::Command::RemoveDuplicates); // A1:B9, Code beside it: expanding is offered
    DataToolCommands& tools = f.editor.dataTools();
    tools.removeDuplicatesOnAppear();
    ASSERT_TRUE(tools.removeDuplicatesAsksToExpand());
    EXPECT_EQ(tools.removeDuplicatesArea(), QRect(QPoint(0, 0), QPoint(2, 8)));
    tools.performRemoveDuplicates();
    EXPECT_EQ(f.tools().rdResultMessage(), u"4 duplicate row(s) removed, 4 unique row(s) remain.");
    EXPECT_EQ(f.column(0, 0, 8), (QStringList{"Name", "ann", "bob", "cy", "dan", "", "Total", "", ""}));
    EXPECT_EQ(f.column(4, 1, 8), (QStringList{"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"}));
    EXPECT_EQ(f.column(6, 1, 8), (QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}));
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.column(0, 1, 3), (QStringList{"ann", "bob", "ann"}));
}

// Under a filter, the rows it hides are neither compared nor removed.
TEST(DataBlock, RemoveDuplicatesUnderAFilterLeavesHiddenRowsAlone) {
    Ledger f;
    f.rows({{"Region", "Item"},
            {"East", "a"},
            {"West", "a"},
            {"East", "a"},
            {"West", "b"},
            {"East", "b"},
            {"East", "a"}});
    f.select("A2");
    f.editor.panes().toggleAutoFilter();
    {
        auto action = f.state().action();
        f.editor.filters().toggleFilterValue(0, QStringLiteral("East"));
    }
    f.select("B2");
    DataToolCommands& tools = f.editor.dataTools();
    tools.removeDuplicatesOnAppear();
    tools.performRemoveDuplicates();
    EXPECT_EQ(f.tools().rdResultMessage(),
              u"2 duplicate row(s) removed, 2 unique row(s) remain. 2 row(s) hidden by the filter were left as they are.");
    // The duplicates' rows go: the hidden rows close up with the others, so
    // no empty row is left inside the table, and the filter's block shrinks.
    EXPECT_EQ(f.column(0, 0, 6), (QStringList{"Region", "East", "West", "West", "East", "", ""}));
    EXPECT_EQ(f.column(1, 0, 6), (QStringList{"Item", "a", "a", "b", "b", "", ""}));
    ASSERT_TRUE(f.state().view.autoFilterRange());
    EXPECT_EQ(f.state().view.autoFilterRange()->lastRow, 4);
}

// The commands that move rows, from each entry point and each shape of
// selection: a selection with data beside it in its block asks first, and
// no line is split unless the user kept to the selected cells of a sort.
TEST(DataBlock, CommandsThatMoveRowsKeepEveryLineWhole) {
    using Entry = RowMoveCase::Entry;
    for (const RowMoveCase& c : rowMoveCases()) {
        SCOPED_TRACE(rowMoveCaseName(c).toStdString());
        Ledger f(100, 26);
        f.summary(rowMoveSummaryTotal(), rowMoveLedger());
        {
            auto action = f.state().action();
            f.state().selection.activeSheetIndex = 1;
        }
        f.editor.values().setCellValue({1, 0}, rowMoveSummaryEast());
        {
            auto action = f.state().action();
            f.state().selection.activeSheetIndex = 0;
        }
        if (c.shape == RowMoveCase::Shape::FilterOn) {
            f.select("A2");
            f.editor.panes().toggleAutoFilter();
            auto action = f.state().action();
            f.editor.filters().toggleFilterValue(0, QStringLiteral("East"));
            f.editor.filters().toggleFilterValue(0, QStringLiteral("West"));
        }
        const auto [anchor, end] = rowMoveSelection(c.shape, f.sheet().rowCount(), f.sheet().columnCount());
        {
            auto action = f.state().action();
            f.state().selection.selectedCell = CellAddress{anchor.col, anchor.row};
            f.state().selection.selectionEnd =
                end ? OptionalAddress(CellAddress{end->col, end->row}) : OptionalAddress();
        }
        QList<QRect> asked;
        f.state().answerDataBeside = [&](const QRect& selection, const QRect& block) {
            asked << selection << block;
            return c.answer;
        };
        switch (c.entry) {
        case Entry::QuickAscending:
            f.editor.sorting().sortColumn(true);
            break;
        case Entry::QuickDescending:
            f.editor.sorting().sortColumn(false);
            break;
        case Entry::SortDialog:
            if (f.editor.sorting().multiSortMayOpen()) {
                f.editor.sorting().multiSortOnAppear();
                f.editor.sorting().performMultiSort();
            }
            break;
        case Entry::Subtotals:
            if (f.editor.dataTools().subtotalsMayOpen()) {
                f.editor.dataTools().subtotalsOnAppear();
                {
                    auto action = f.state().action();
                    f.tools().stSubtotalCols = QSet<int>{2};
                }
                EXPECT_TRUE(f.editor.dataTools().performSubtotals());
            }
            break;
        }
        const QList<QRect> question =
            c.asked.isNull() ? QList<QRect>() : QList<QRect>{c.asked, QRect(QPoint(0, 0), QPoint(3, 8))};
        EXPECT_EQ(asked, question);
        const std::optional<RowFilter::Active> filter = f.editor.access().activeRowFilter();
        EXPECT_EQ(rowMoveProblems(f.doc(), c, [&](int row) { return filter && filter->hides(row); })
                      .join(QStringLiteral("; "))
                      .toStdString(),
                  "");
    }
}

// The quick sort takes the block's lines down to its last one holding
// anything, so a line whose key is empty goes last, in both directions.
TEST(DataBlock, QuickSortPutsLinesWithAnEmptyKeyLast) {
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        Ledger f;
        f.rows({{"Region", "Amount"}, {"West", "1"}, {"East", "2"}, {"", "3"}, {"North", "4"}, {"", "5"}});
        f.select("A2");
        f.editor.sorting().sortColumn(ascending);
        EXPECT_EQ(f.column(0, 0, 5), ascending ? (QStringList{"Region", "East", "North", "West", "", ""})
                                               : (QStringList{"Region", "West", "North", "East", "", ""}));
        EXPECT_EQ(f.column(1, 0, 5), ascending ? (QStringList{"Amount", "2", "4", "1", "3", "5"})
                                               : (QStringList{"Amount", "1", "4", "2", "3", "5"}));
    }
}

// A header click means the column's cells in its block: not the rows laid
// out below it, nor the blank rows above a Total.
TEST(DataBlock, AClickedColumnIsItsCellsInTheirBlock) {
    Ledger f(100, 26);
    f.ledger(); // A1:D9, blank rows, a Total in row 12
    f.select("C1", "C100");
    std::optional<DataBlock> block = f.editor.access().dataBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->rect(), QRect(QPoint(2, 0), QPoint(2, 8)));
    EXPECT_TRUE(block->hasHeader(f.sheet())); // guessed over the block's columns
    ASSERT_TRUE(block->extension());
    EXPECT_EQ(block->extension()->rect(), QRect(QPoint(0, 0), QPoint(3, 8)));
    // Remove Duplicates offers the block, not A1:D100.
    f.editor.dataTools().removeDuplicatesOnAppear();
    ASSERT_TRUE(f.editor.dataTools().removeDuplicatesAsksToExpand());
    EXPECT_EQ(f.editor.dataTools().removeDuplicatesArea(), QRect(QPoint(0, 0), QPoint(3, 8)));
    // Whole rows are as they were selected; an empty column is no block.
    f.select("A2", "Z5");
    block = f.editor.access().dataBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->rect(), QRect(QPoint(0, 1), QPoint(25, 4)));
    EXPECT_FALSE(block->extension());
    f.select("H1", "H100");
    EXPECT_FALSE(f.editor.access().dataBlock());
}

// A title merged across the table above its header is no part of the block:
// the header under it is guessed, the lines sort under it, and the Total
// below keeps its sum; the clicked header of the title's column and the
// title's own cell mean the same block.
TEST(DataBlock, ATitleMergedAcrossTheTableIsNoPartOfItsBlock) {
    Ledger f;
    f.rows({{"Sales report 2024"},
            {"Region", "Rep", "Units"},
            {"North", "Cy", "30"},
            {"South", "Ann", "4"},
            {"East", "Bob", "100"},
            {"West", "Dan", "7"},
            {},
            {"Total", "", "=SUM(C3:C6)"}});
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].mergedRegions.append(MergedRegion{0, 0, 2, 0}); });
    for (const auto& [anchor, end] : {std::pair<const char*, const char*>{"B4", nullptr}, {"A1", "A30"}, {"A1", nullptr}}) {
        SCOPED_TRACE(anchor);
        f.select(anchor, end);
        const std::optional<DataBlock> block = f.editor.access().dataBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->rect().top(), 1);
        EXPECT_EQ(block->rect().bottom(), 5);
        EXPECT_TRUE(block->hasHeader(f.sheet()));
    }
    f.select("B4");
    f.editor.sorting().sortColumn(true);
    EXPECT_EQ(f.column(1, 0, 7), (QStringList{"", "Rep", "Ann", "Bob", "Cy", "Dan", "", ""}));
    EXPECT_EQ(f.shown("A1"), QStringLiteral("Sales report 2024"));
    EXPECT_EQ(f.sheet().mergedRegions, (QList<MergedRegion>{MergedRegion{0, 0, 2, 0}}));
    EXPECT_EQ(f.shown("C8"), QStringLiteral("141"));
    // A table all of merged rows is a block of its own.
    Ledger merged;
    merged.rows({{"a"}, {"c"}, {"b"}});
    merged.binding.modify([](LumeraDocument& d) {
        for (int r = 0; r < 3; ++r)
            d.sheets[0].mergedRegions.append(MergedRegion{0, r, 1, r});
    });
    merged.select("A2");
    ASSERT_TRUE(merged.editor.access().dataBlock());
    EXPECT_EQ(merged.editor.access().dataBlock()->rect(), QRect(QPoint(0, 0), QPoint(0, 2)));
}

// Summary cells show as their column does: the number format of the cells
// they total (a count is plain) and the column's look, in bold.
TEST(DataBlock, SubtotalsTakeTheirColumnsLook) {
    Ledger f;
    f.rows({{"Region", "Amount"}, {"East", "1850"}, {"East", "1850"}, {"West", "1850"}});
    f.binding.modify([](LumeraDocument& d) {
        CellFormat chf;
        chf.numberFormat = QStringLiteral("\"CHF\" #,##0.00");
        chf.numberFormatId = 164;
        chf.fontColor = QStringLiteral("1F4E79");
        d.sheets[0].columnFormats.insert(1, CellFormat::intern(chf));
    });
    for (const AggregationType function : {AggregationType::Sum, AggregationType::Count}) {
        f.select("A2");
        f.editor.dataTools().subtotalsOnAppear();
        {
            auto action = f.state().action();
            f.tools().stGroupByCol = 0;
            f.tools().stFunction = function;
            f.tools().stSubtotalCols = QSet<int>{1};
        }
        ASSERT_TRUE(f.editor.dataTools().performSubtotals());
        const CellFormat& total = f.sheet().formatAt(3, 1); // East's summary
        EXPECT_TRUE(total.isBold);
        EXPECT_EQ(total.fontColor, QStringLiteral("1F4E79"));
        EXPECT_EQ(f.sheet().shownCellAt(3, 1).format().numberFormat,
                  function == AggregationType::Sum ? std::optional<QString>(QStringLiteral("\"CHF\" #,##0.00"))
                                                   : std::nullopt);
        EXPECT_TRUE(f.sheet().formatAt(3, 0).isBold);
        ASSERT_TRUE(f.undo.undo());
    }
}
