#include "ClipboardFixture.h"

#include "support/CoreApplication.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>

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
        // Two-key lookups over whole columns, and where a row stands in them.
        const char* lookups[] = {"=INDEX(Data!C:C,MATCH(1,(Data!A:A=\"y\")*(Data!B:B=2),0))",
                                 "=MATCH(1,(Data!A:A=\"x\")*(Data!B:B=4),0)",
                                 "=XLOOKUP(1,(Data!A:A=\"z\")*(Data!C:C>0),Data!B:B,\"none\")"};
        for (int r = 0; r < 3; ++r)
            editor.values().setCellValue({2, r}, QString::fromUtf8(lookups[r]));
        state().selection.activeSheetIndex = 0;
    }
    QString report(int row) const { return sheet(1).cellAt(row, 0).displayValue(); }
};

struct LedgerCommand {
    const char* name;
    std::function<void(Ledger&)> run;
};

// Commands that rewrite the cells of Data, each one undo step.
std::vector<LedgerCommand> ledgerCommands() {
    return {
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
        {"typing", [](Ledger& f) { f.set("B3", "7"); }},
        {"paste special values", [](Ledger& f) { f.copy("C4", "C5"); f.pasteSpecial("B2", PasteSpecialMode::Values); }},
        {"paste special formulas",
         [](Ledger& f) { f.copy("C4", "C5"); f.pasteSpecial("B2", PasteSpecialMode::Formulas); }},
        {"insert column", [](Ledger& f) { f.select("A2"); f.editor.rowsAndColumns().insertColumnLeft(); }},
        {"delete column", [](Ledger& f) { f.select("A2"); f.editor.rowsAndColumns().deleteSelectedColumn(); }},
        {"replace all",
         [](Ledger& f) {
             {
                 auto action = f.state().action();
                 f.state().find.findText = QStringLiteral("4");
                 f.state().find.replaceText = QStringLiteral("9");
             }
             f.editor.find().performFind();
             f.editor.find().replaceAllMatches();
         }},
        {"goal seek",
         [](Ledger& f) {
             {
                 auto action = f.state().action();
                 f.state().whatIf.gsTargetCell = QStringLiteral("C2");
                 f.state().whatIf.gsTargetValue = QStringLiteral("10");
                 f.state().whatIf.gsChangingCell = QStringLiteral("B2");
             }
             f.editor.whatIf().performGoalSeek();
         }},
        {"scenario shown",
         [](Ledger& f) {
             {
                 auto action = f.state().action();
                 f.state().whatIf.scenarioName = QStringLiteral("Now");
                 f.state().whatIf.scenarioChangingCells = QStringLiteral("B2,B3");
             }
             f.editor.whatIf().saveScenario();
             f.set("B2", "30");
             f.editor.whatIf().applyScenario(f.doc().scenarios.back().id);
         }},
        {"macro",
         [](Ledger& f) {
             ensureCoreApplication();
             f.editor.macros().setLimits(std::chrono::minutes(10), ScriptEngine::kDefaultMemoryBudget);
             {
                 auto action = f.state().action();
                 f.state().macros.macroScript = QStringLiteral("setRef('B2', 6); setRef('B3', 8); recalculate();");
             }
             f.editor.macros().executeMacro();
         }},
    };
}

// Runs `command` on a new `F`, then undoes and redoes it (twice when asked),
// checking after each step that every sheet equals a fresh full
// recalculation, then types a value into Data.
template <typename F> void expectStepsRecalculated(const std::function<void(Ledger&)>& command, int rounds) {
    F f;
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("typed")));
    const size_t steps = f.undo.done;
    command(f);
    ASSERT_GT(f.undo.done, steps) << "the command made no undo step";
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("done")));
    const size_t done = f.undo.done;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        while (f.undo.done > steps) {
            ASSERT_TRUE(f.undo.undo());
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
        }
        EXPECT_EQ(f.report(0), u"1");
        EXPECT_EQ(f.report(1), u"1");
        while (f.undo.done < done) {
            ASSERT_TRUE(f.undo.redo());
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("redone")));
        }
    }
    // The calculators are in step again: a later commit reaches its readers.
    f.set("B2", "100");
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("then typed")));
}

// Every command that rewrites cells, then its undo and its redo, leaves every
// value of every sheet equal to a fresh full recalculation.
TEST(UndoRecalculation, EveryStepLeavesEverySheetAsAFullRecalculation) {
    for (const LedgerCommand& c : ledgerCommands()) {
        SCOPED_TRACE(c.name);
        expectStepsRecalculated<Ledger>(c.run, 1);
    }
}

// The Ledger with sheets that read it through INDIRECT, which names cells no
// formula writes: Top reads Report's criteria sum (which reads Data!B2:B3),
// two cells of its own in a chain and Data's amounts; Far sums Top, and
// Report reads Far back.
struct IndirectLedger : Ledger {
    IndirectLedger() {
        binding.modify([](LumeraDocument& d) {
            d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Top"), 6, 2));
            d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Far"), 6, 2));
        });
        const char* cells[][3] = {{"Top", "A1", "=INDIRECT(\"A2\")+1"},
                                  {"Top", "A2", "=INDIRECT(\"A3\")+1"},
                                  {"Top", "A3", "=INDIRECT(\"Report!A1\")*2"},
                                  {"Top", "A4", "=SUM(INDIRECT(\"Data!B2:B7\"))"},
                                  {"Far", "A2", "=SUM(Top!A1:A4)"},
                                  {"Report", "A7", "=Far!A2*10"}};
        for (const auto& [sheet, ref, text] : cells) {
            {
                auto action = state().action();
                state().selection.activeSheetIndex = sheetIndex(sheet);
            }
            set(ref, text);
        }
        auto action = state().action();
        state().selection.activeSheetIndex = 0;
    }
    int sheetIndex(const char* name) const {
        for (int i = 0; i < doc().sheets.size(); ++i)
            if (doc().sheets[i].name == QString::fromUtf8(name))
                return i;
        return -1;
    }
    QString at(const char* sheet, const char* ref) const {
        const CellAddress a = addressOf(ref);
        return doc().sheets[sheetIndex(sheet)].cellAt(a.row, a.col).displayValue();
    }
};

// A new number in Data reaches Top through Report, and Far and Report's
// reader of Far after it, in the window's document as in a fresh calculation.
TEST(UndoRecalculation, IndirectReadsWhatIsComputedNow) {
    IndirectLedger f;
    // Report!A1 = 1 (Data!B2), Top!A3 = 2, A2 = 3, A1 = 4, A4 = 13; Far = 22.
    EXPECT_EQ(f.at("Far", "A2"), u"22");
    EXPECT_EQ(f.at("Report", "A7"), u"220");
    f.set("B2", "5");
    EXPECT_EQ(f.at("Top", "A3"), u"10");
    EXPECT_EQ(f.at("Top", "A1"), u"12");
    EXPECT_EQ(f.at("Top", "A4"), u"17");
    EXPECT_EQ(f.at("Far", "A2"), u"50");
    EXPECT_EQ(f.at("Report", "A7"), u"500");
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("typed")));
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.at("Report", "A7"), u"220");
    ASSERT_TRUE(f.undo.redo());
    EXPECT_EQ(f.at("Report", "A7"), u"500");
}

// Every command on Data, its undo and its redo twice: the formulas reading
// through INDIRECT are as a fresh calculation computes them at each step.
TEST(UndoRecalculation, IndirectFollowsEveryStep) {
    for (const LedgerCommand& c : ledgerCommands()) {
        SCOPED_TRACE(c.name);
        expectStepsRecalculated<IndirectLedger>(c.run, 2);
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

// Four sheets in a chain: Chain reads Report, Report reads Data, Watch reads
// the cells that moves take from Data and put on Data and Other. Chain also
// reads a sheet "Sheet 6" that is not there yet (the name a new sheet takes).
// Watch also sums ranges of sheets (Data:Chain, Report:Other).
struct SheetChain : ClipboardEditor {
    SheetChain() : ClipboardEditor(nullptr, 12, 6) {
        binding.modify([](LumeraDocument& d) {
            for (const char* name : {"Report", "Chain", "Other", "Watch"})
                d.sheets.append(LumeraDocument::newSheet(QString::fromUtf8(name), 12, 6));
        });
        const char* cells[][3] = {
            {"Data", "A1", "2"},
            {"Data", "A2", "4"},
            {"Data", "A3", "=A1*A2"},
            {"Data", "C1", "10"},
            {"Data", "C2", "20"},
            {"Data", "C3", "=C1+C2"},
            {"Data", "E1", "7"},
            {"Report", "A1", "=Data!A1+Data!A2"},
            {"Report", "A2", "=SUM(Data!A1:A9)"},
            {"Report", "A3", "=Data!C3*2"},
            {"Chain", "A1", "=Report!A1+Report!A2"},
            {"Chain", "A2", "=SUM(Report!A1:A9)"},
            {"Chain", "A3", "='Sheet 6'!A1+1"},
            {"Chain", "A4", "=COUNT(Report!A:A)"},
            {"Other", "B1", "5"},
            {"Other", "B2", "=B1*3"},
            {"Watch", "A1", "=Data!C1+Data!C2"},
            {"Watch", "A2", "=SUM(Data!C1:C3)"},
            {"Watch", "A3", "=Data!E1+Data!E2+Data!E3"},
            {"Watch", "A4", "=SUM(Data!E1:E5)"},
            {"Watch", "A5", "=Other!B1+Other!B2"},
            {"Watch", "A6", "=SUM(Other!D1:D5)+Other!D1"},
            {"Watch", "A7", "=Chain!A1*2"},
            // Ranges of sheets: sheets deleted, added, moved or renamed at
            // their ends or between them change what they read.
            {"Watch", "A8", "=SUM(Data:Chain!A1)"},
            {"Watch", "A9", "=SUM(Report:Other!A1:B3)+COUNT(Chain:Data!A:A)"},
            // Lookups over whole columns of two keys, and the row they find.
            {"Watch", "B1", "=INDEX(Data!C:C,MATCH(1,(Data!A:A=4)*(Data!C:C=20),0))"},
            {"Watch", "B2", "=MATCH(1,(Data!A:A=2)*(Data!C:C=10),0)"},
            {"Watch", "B3", "=MATCH(1,(Report!A:A>0)*(Report!A:A<100),0)"},
        };
        for (const auto& c : cells) {
            on(c[0]);
            set(c[1], c[2]);
        }
        on("Data");
    }
    int indexOf(const char* name) const {
        for (int i = 0; i < doc().sheets.size(); ++i)
            if (doc().sheets[i].name == QString::fromUtf8(name))
                return i;
        return -1;
    }
    QUuid id(const char* name) const { return doc().sheets[indexOf(name)].id; }
    void on(const char* name) {
        auto action = state().action();
        state().selection.activeSheetIndex = indexOf(name);
    }
    // Every shown text of every sheet, by sheet name and cell.
    std::map<QString, QString> values() const {
        std::map<QString, QString> out;
        for (const Sheet& s : doc().sheets)
            s.forEachStoredCell([&](int row, int col, const Cell& cell) {
                if (!cell.displayValue().isEmpty())
                    out[s.name + u'!' + CellAddress{col, row}.label()] = cell.displayValue();
            });
        return out;
    }
    // The shown texts as they stand after each undo step.
    void mark() { states[undo.done] = values(); }
    std::map<size_t, std::map<QString, QString>> states;
    // Cuts `from` (to `to`) on Data and pastes it at `at` on `sheet`.
    void move(const char* from, const char* to, const char* sheet, const char* at) {
        on("Data");
        select(from, to);
        editor.clipboard().cutCell();
        mark();
        on(sheet);
        paste(at);
    }
};

// Sheet commands and moves of cells, each followed by undo and redo twice,
// leave every sheet as it stood at that point and as a fresh recalculation
// computes it: results that read through a chain of sheets included.
template <typename F> void expectSheetCommandsComputed() {
    struct Case {
        const char* name;
        std::function<void(SheetChain&)> run;
    };
    const Case cases[] = {
        {"delete Data", [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Data"))); }},
        {"delete Report", [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Report"))); }},
        {"add sheet", [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().addNewSheet()); }},
        {"rename Other to Sheet 6",
         [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Other"), QStringLiteral("Sheet 6"))); }},
        {"rename Report",
         [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Report"), QStringLiteral("Sums"))); }},
        {"duplicate Report", [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().duplicateSheet(f.id("Report"))); }},
        {"move Data last", [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().moveSheet(f.id("Data"), 4)); }},
        {"move Chain first", [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().moveSheet(f.id("Chain"), 0)); }},
        {"move Watch between Data and Chain",
         [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().moveSheet(f.id("Watch"), 1)); }},
        {"drag Other before Report",
         [](SheetChain& f) {
             EXPECT_TRUE(f.editor.sheetTabs().beginDrag(f.id("Other")));
             EXPECT_TRUE(f.editor.sheetTabs().dragEnter(f.id("Chain")));
             EXPECT_TRUE(f.editor.sheetTabs().endDrag(f.id("Report")));
         }},
        {"delete Chain", [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Chain"))); }},
        {"rename Chain", [](SheetChain& f) { EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Chain"), QStringLiteral("Links"))); }},
        // A row of one sheet of a range of sheets moves that sheet's cells
        // only: the range keeps reading A1 of each.
        {"insert a row on Report",
         [](SheetChain& f) {
             f.on("Report");
             f.select("A1");
             f.editor.rowsAndColumns().insertRowAbove();
             EXPECT_EQ(f.sheet(f.indexOf("Watch")).cellAt(7, 0).formula(), u"SUM(Data:Chain!A1)");
             f.set("A1", "7");
         }},
        {"delete a row on Data",
         [](SheetChain& f) {
             f.select("A1");
             f.editor.rowsAndColumns().deleteSelectedRow();
         }},
        {"cut one cell, paste on its sheet", [](SheetChain& f) { f.move("C1", nullptr, "Data", "E2"); }},
        {"cut one cell, paste over a filled one", [](SheetChain& f) { f.move("C1", nullptr, "Data", "E1"); }},
        {"cut a range, paste on its sheet", [](SheetChain& f) { f.move("C1", "C3", "Data", "E2"); }},
        {"cut a range, paste over filled cells", [](SheetChain& f) { f.move("C1", "C3", "Data", "A1"); }},
        {"cut one cell, paste on another sheet", [](SheetChain& f) { f.move("C1", nullptr, "Other", "D1"); }},
        {"cut a range, paste on another sheet", [](SheetChain& f) { f.move("C1", "C3", "Other", "D1"); }},
        {"cut a range, paste over another sheet's cells",
         [](SheetChain& f) { f.move("C1", "C3", "Other", "B1"); }},
        {"cut and paste on a sheet nothing reads",
         [](SheetChain& f) {
             f.on("Watch");
             f.select("A1", "B3");
             f.editor.clipboard().cutCell();
             f.paste("D5");
         }},
        {"delete a column on Data",
         [](SheetChain& f) {
             f.select("B1");
             f.editor.rowsAndColumns().deleteSelectedColumn();
         }},
        {"insert a column on Data",
         [](SheetChain& f) {
             f.select("A1");
             f.editor.rowsAndColumns().insertColumnLeft();
         }},
        {"subtotals on a copy of Data",
         [](SheetChain& f) {
             const std::optional<QUuid> copy = f.editor.sheetTabs().duplicateSheet(f.id("Data"));
             ASSERT_TRUE(copy);
             f.editor.sheetTabs().selectSheet(*copy);
             f.select("C1");
             f.editor.dataTools().subtotalsOnAppear();
             {
                 auto action = f.state().action();
                 f.state().dataTools.stGroupByCol = 2;
                 f.state().dataTools.stSubtotalCols = QSet<int>{2};
             }
             EXPECT_TRUE(f.editor.dataTools().performSubtotals());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("typed")));
        const size_t steps = f.undo.done;
        f.mark();
        c.run(f);
        ASSERT_GT(f.undo.done, steps) << "the command made no undo step";
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("done")));
        f.mark();
        const size_t done = f.undo.done;
        // Each step undone and redone, twice: every sheet as it stood there.
        const auto expectState = [&](const char* when) {
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QString::fromUtf8(when)));
            if (const auto s = f.states.find(f.undo.done); s != f.states.end()) {
                EXPECT_EQ(f.values(), s->second) << when << " at step " << f.undo.done;
            }
        };
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            while (f.undo.done > steps) {
                ASSERT_TRUE(f.undo.undo());
                ASSERT_NO_FATAL_FAILURE(expectState("undone"));
            }
            while (f.undo.done < done) {
                ASSERT_TRUE(f.undo.redo());
                ASSERT_NO_FATAL_FAILURE(expectState("redone"));
            }
        }
        // The calculators are in step: a later entry reaches every reader.
        if (f.indexOf("Data") >= 0) {
            f.on("Data");
            f.set("A2", "40");
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("then typed")));
        }

    }
}

TEST(UndoRecalculation, SheetCommandsAndMovesKeepEverySheetComputed) {
    expectSheetCommandsComputed<SheetChain>();
}

// The chain with a sheet that reads it through INDIRECT, which names cells
// no formula writes, and Watch reading that sheet.
struct IndirectChain : SheetChain {
    IndirectChain() {
        binding.modify([](LumeraDocument& d) { d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Pull"), 6, 2)); });
        const char* cells[][3] = {{"Pull", "A1", "=INDIRECT(\"Chain!A1\")*2"},
                                  {"Pull", "A2", "=SUM(INDIRECT(\"Report!A1:A3\"))+INDIRECT(\"Data!C1\")"},
                                  {"Pull", "A3", "=INDIRECT(\"A1\")+INDIRECT(\"Other!B2\")"},
                                  {"Watch", "A10", "=SUM(Pull!A1:A3)"}};
        for (const auto& [sheet, ref, text] : cells) {
            on(sheet);
            set(ref, text);
        }
        on("Data");
    }
};

TEST(UndoRecalculation, IndirectFollowsSheetCommandsAndMoves) {
    {
        IndirectChain f;
        // Chain!A1 = 20; Report!A1:A3 = 6, 14, 60; Data!C1 = 10; Other!B2 = 15.
        EXPECT_EQ(f.sheet(f.indexOf("Watch")).cellAt(9, 0).displayValue(), u"185");
    }
    expectSheetCommandsComputed<IndirectChain>();
}

// The example of the report: deleting Data turns Report's formulas into
// #REF!, and Chain, two sheets away, follows.
TEST(UndoRecalculation, DeletingASheetReachesFormulasTwoSheetsAway) {
    SheetChain f;
    const int chain = f.indexOf("Chain");
    EXPECT_EQ(f.sheet(chain).cellAt(0, 0).displayValue(), u"20"); // 6 + 14
    ASSERT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Data")));
    const int moved = f.indexOf("Chain");
    EXPECT_EQ(f.sheet(moved).cellAt(0, 0).displayValue(), u"#REF!");
    EXPECT_EQ(f.sheet(moved).cellAt(1, 0).displayValue(), u"#REF!");
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.sheet(chain).cellAt(0, 0).displayValue(), u"20");
}


// Sum adds up Jan (1), Feb (2) and Mar (4) through ranges of sheets; Apr (100)
// stands after them. Each sheet command gives the figures LibreOffice gives
// for the same command: a deleted end moves inward, a moved sheet counts
// where it now stands between the ends, a sheet added between them joins,
// renames follow. Undo brings back 7, 6, 3, 3 and redo the figures, twice.
TEST(UndoRecalculation, RangesOfSheetsFollowSheetCommands) {
    struct Months : SheetChain {
        Months() {
            binding.modify([](LumeraDocument& d) {
                d.sheets.clear();
                for (const char* name : {"Sum", "Jan", "Feb", "Mar", "Apr"})
                    d.sheets.append(LumeraDocument::newSheet(QString::fromUtf8(name), 8, 3));
            });
            const char* cells[][3] = {{"Jan", "B5", "1"},
                                      {"Feb", "B5", "2"},
                                      {"Mar", "B5", "4"},
                                      {"Apr", "B5", "100"},
                                      {"Sum", "A1", "=SUM(Jan:Mar!B5)"},
                                      {"Sum", "A2", "=SUM(Feb:Mar!B5)"},
                                      {"Sum", "A3", "=SUM(Jan:Feb!B5)"},
                                      {"Sum", "A4", "=COUNT(Jan:Mar!B5)"}};
            for (const auto& [sheet, ref, text] : cells) {
                on(sheet);
                set(ref, text);
            }
        }
        QString sums() const {
            QStringList out;
            for (int row = 0; row < 4; ++row)
                out << sheet(indexOf("Sum")).cellAt(row, 0).displayValue();
            return out.join(u' ');
        }
        // A new sheet holding 1000 in B5, moved to `index`.
        void insertAt(int index) {
            const std::optional<QUuid> added = editor.sheetTabs().addNewSheet();
            ASSERT_TRUE(added);
            set("B5", "1000");
            if (index < doc().sheets.size() - 1) {
                ASSERT_TRUE(editor.sheetTabs().moveSheet(*added, index));
            }
        }
    };
    const struct {
        const char* name;
        std::function<void(Months&)> run;
        const char* sums;
    } cases[] = {
        {"delete Jan", [](Months& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Jan"))); }, "6 6 2 2"},
        {"delete Mar", [](Months& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Mar"))); }, "3 2 3 2"},
        {"delete Feb", [](Months& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Feb"))); }, "5 4 1 2"},
        {"move Mar before Jan", [](Months& f) { EXPECT_TRUE(f.editor.sheetTabs().moveSheet(f.id("Mar"), 1)); }, "5 7 3 2"},
        {"move Jan last", [](Months& f) { EXPECT_TRUE(f.editor.sheetTabs().moveSheet(f.id("Jan"), 4)); }, "105 6 107 3"},
        {"move Apr between Jan and Feb",
         [](Months& f) { EXPECT_TRUE(f.editor.sheetTabs().moveSheet(f.id("Apr"), 2)); }, "107 6 103 4"},
        {"move Feb last", [](Months& f) { EXPECT_TRUE(f.editor.sheetTabs().moveSheet(f.id("Feb"), 4)); }, "5 106 107 2"},
        {"rename Jan and Mar",
         [](Months& f) {
             EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Jan"), QStringLiteral("X")));
             EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Mar"), QStringLiteral("Q1")));
             EXPECT_EQ(f.sheet(0).cellAt(0, 0).formula(), u"SUM(X:'Q1'!B5)");
         },
         "7 6 3 3"},
        {"insert before Jan", [](Months& f) { f.insertAt(1); }, "7 6 3 3"},
        {"insert between Jan and Feb", [](Months& f) { f.insertAt(2); }, "1007 6 1003 4"},
        {"insert after Mar", [](Months& f) { f.insertAt(4); }, "7 6 3 3"},
        {"add a sheet last", [](Months& f) { f.insertAt(5); }, "7 6 3 3"},
        {"duplicate Jan", [](Months& f) { EXPECT_TRUE(f.editor.sheetTabs().duplicateSheet(f.id("Jan"))); }, "8 6 4 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Months f;
        ASSERT_EQ(f.sums(), u"7 6 3 3");
        const size_t steps = f.undo.done;
        c.run(f);
        EXPECT_EQ(f.sums(), QString::fromUtf8(c.sums));
        const size_t done = f.undo.done;
        for (int round = 0; round < 2; ++round) {
            while (f.undo.done > steps)
                ASSERT_TRUE(f.undo.undo());
            EXPECT_EQ(f.sums(), u"7 6 3 3");
            while (f.undo.done < done)
                ASSERT_TRUE(f.undo.redo());
            EXPECT_EQ(f.sums(), QString::fromUtf8(c.sums));
        }
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("redone")));
    }
    // Sheets named as cells, typed without quotes: the end deleted moves in.
    Months f;
    EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Jan"), QStringLiteral("Q1")));
    EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Feb"), QStringLiteral("Q2")));
    f.on("Sum");
    f.set("A5", "=SUM(Q1:Q2!B5)");
    EXPECT_EQ(f.sheet(0).cellAt(4, 0).displayValue(), u"3");
    EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Q1")));
    EXPECT_EQ(f.sheet(0).cellAt(4, 0).formula(), u"SUM('Q2'!B5)");
    EXPECT_EQ(f.sheet(0).cellAt(4, 0).displayValue(), u"2");
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.sheet(0).cellAt(4, 0).displayValue(), u"3");
}

} // namespace

// Summary!A1 spills a function of Data!A1:A5 and B1 sums A1:A10. Deleting
// row 1 or column A takes the spill's formula; the undo puts it back with its
// spilled cells, which belong to the formula again: the spill and the sum
// read as before, never #SPILL! over values the step put back.
TEST(UndoRecalculation, TheUndoOfDeletingASpillsOwnRowOrColumnSpillsAgain) {
    const char* spills[] = {"=SORT(Data!A1:A5,1,-1)", "=UNIQUE(Data!A1:A5)", "=FILTER(Data!A1:A5,Data!A1:A5>15)",
                            "=SEQUENCE(5,1,Data!A1)", "=TRANSPOSE(TRANSPOSE(Data!A1:A5))", "=Data!A1:A5*2"};
    for (const char* spill : spills) {
        for (const bool row : {true, false}) {
            SCOPED_TRACE(std::string(spill) + (row ? " delete row" : " delete column"));
            ClipboardEditor f(nullptr, 8, 4);
            for (int r = 0; r < 5; ++r)
                f.set(QByteArray("A" + QByteArray::number(r + 1)).constData(), QByteArray::number(10 * (r + 1)).constData());
            f.binding.modify([](LumeraDocument& d) { d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Summary"), 12, 4)); });
            {
                auto action = f.state().action();
                f.state().selection.activeSheetIndex = 1;
            }
            f.set("A1", spill);
            f.set("B1", "=SUM(A1:A10)");
            const auto shown = [&] {
                QStringList out;
                for (int r = 0; r < 6; ++r)
                    out << f.sheet(1).cellAt(r, 0).displayValue();
                return out.join(u' ') + QStringLiteral(" | ") + f.sheet(1).cellAt(0, 1).displayValue();
            };
            const QString before = shown();
            ASSERT_FALSE(before.contains(u'#')) << before.toStdString();
            f.select("A1");
            row ? f.editor.rowsAndColumns().deleteSelectedRow() : f.editor.rowsAndColumns().deleteSelectedColumn();
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("deleted")));
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(f.undo.undo());
                EXPECT_EQ(shown(), before);
                ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
                ASSERT_TRUE(f.undo.redo());
                ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("redone")));
            }
            ASSERT_TRUE(f.undo.undo());
            // The spill follows its source afterwards.
            {
                auto action = f.state().action();
                f.state().selection.activeSheetIndex = 0;
            }
            f.set("A3", "35");
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("then typed")));
        }
    }
}
