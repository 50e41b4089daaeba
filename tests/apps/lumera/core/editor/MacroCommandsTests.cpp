/*
 * Runs macro scripts against a small sheet and checks the cells, the output lines and the undo
 * steps they leave. A script goes into the macro state, executeMacro runs it, and its log lines
 * and errors are added to the output. The cell writes of a run form one undo step, even when the
 * run fails, and a run that writes nothing adds none. Formulas are computed when the script asks
 * for it and again at the end of the run.
 */
#include "EditorFixture.h"

#include "support/CoreApplication.h"

#include <gtest/gtest.h>

namespace {

// Macro lists this base first, and bases are constructed in that order, so the application exists
// before the editor fixture is built.
struct WithApplication {
    WithApplication() { ensureCoreApplication(); }
};

// The runs get a time limit they cannot reach: each script here ends by
// itself, and a busy machine must not stop it early.
struct Macro : WithApplication, EditorFixture {
    Macro() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet1"), 20, 26)})) {
        editor.macros().setLimits(std::chrono::minutes(10), ScriptEngine::kDefaultMemoryBudget);
    }
    MacroState& macros() { return state().macros; }
    // Runs `script` and returns the lines it added to the output.
    QStringList run(const QString& script) {
        // The output grows across runs, so the lines already there are skipped. This holds only
        // while no old lines are dropped; the test that overflows the output reads it directly.
        const qsizetype before = macros().macroOutput().lines().size();
        {
            // The inner block ends the action before the macro starts, so the run does not happen
            // inside it.
            auto action = state().action();
            macros().macroScript = script;
        }
        editor.macros().executeMacro();
        return macros().macroOutput().lines().mid(before);
    }
    QString shown(int row, int col) const { return sheet().cellAt(row, col).displayValue(); }
};

TEST(MacroCommands, TheExampleFillsAColumnAsOneUndoStep) {
    Macro f;
    f.editor.macros().macroEditorOnAppear();
    EXPECT_EQ(f.macros().macroScript(), MacroCommands::exampleScript());
    // Pins the length of the example, so an edit that adds or removes characters must change this
    // number too.
    EXPECT_EQ(MacroCommands::exampleScript().size(), 167);
    const quint64 generation = f.binding.editGeneration();
    const int changes = f.doc().changeCount;

    f.editor.macros().executeMacro();
    EXPECT_EQ(f.macros().macroOutput().lines(), QStringList{"Filled 10 rows in column A"});
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(f.shown(r, 0), QString::number(r + 1));
    EXPECT_EQ(f.sheet().cellAt(0, 0).kind(), CellKind::Number);
    EXPECT_GT(f.binding.editGeneration(), generation);
    // Ten cells are written, but the document counts one change.
    EXPECT_EQ(f.doc().changeCount, changes + 1);
    EXPECT_EQ(f.undo.steps.size(), 1u);
    EXPECT_FALSE(f.macros().macroRunning());

    // A second run adds a second line; one undo empties what one run wrote.
    f.editor.macros().executeMacro();
    EXPECT_EQ(f.macros().macroOutput().lines().size(), 2);
    // The second run wrote the same ten values over the first. The first undo therefore brings
    // back the first run's numbers, and only the second empties the column.
    ASSERT_TRUE(f.undo.undo());
    ASSERT_TRUE(f.undo.undo());
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(f.shown(r, 0), QString());

    // An emptied script comes back as the example; Clear Output empties the panel.
    {
        auto action = f.state().action();
        f.macros().macroScript = QString();
    }
    f.editor.macros().executeMacro();
    // An empty script adds no line, so the count stays at 2. A script of blanks does run and
    // reports that it had no output.
    EXPECT_EQ(f.macros().macroOutput().lines().size(), 2);
    f.editor.macros().macroEditorOnAppear();
    EXPECT_EQ(f.macros().macroScript(), MacroCommands::exampleScript());
    f.editor.macros().clearOutput();
    EXPECT_TRUE(f.macros().macroOutput().isEmpty());
}

TEST(MacroCommands, ReadsAndWritesStayInsideTheSheet) {
    Macro f;
    const quint64 generation = f.binding.editGeneration();
    EXPECT_EQ(f.run(QStringLiteral("   ")), QStringList{MacroCommands::noOutputLine()});
    // Script coordinates put the column first: setCell(0, 20, 'y') means row 20, one past the last
    // row, 19, and not column 20, which exists. Reads outside the sheet give empty text, hence
    // "[]". getRange includes both corners and returns rows of columns, so columns 0 to 1 and rows
    // 0 to 2 give "3x2".
    EXPECT_EQ(f.run(QStringLiteral("setCell(100000, 0, 'x'); setCell(0, 20, 'y'); setCell(-1, 0, 'z');"
                                   "log('[' + getCell(100000, 0) + getCell(-1, 0) + getCell(0, -1) + ']');"
                                   "var a = getRange(0, 0, 1, 2); log(a.length + 'x' + a[0].length)")),
              (QStringList{"[]", "3x2"}));
    // Nothing written: no undo step, not modified.
    EXPECT_TRUE(f.undo.steps.empty());
    EXPECT_EQ(f.binding.editGeneration(), generation);
    EXPECT_EQ(f.sheet().rowCount(), 20);
    EXPECT_EQ(f.sheet().columnCount(), 26);
}

TEST(MacroCommands, FormulasWaitForTheRecalculation) {
    Macro f;
    f.editor.values().setCellValue({0, 0}, QStringLiteral("21"));
    f.editor.values().setCellValue({2, 0}, QStringLiteral("=A1+1"));
    // Before recalculate, a cell reads back as what was just written: "=A1*2" in B1 and "7" in C1.
    // Writing "7" does not remove C1's formula, so recalculating gives 21 * 2 = 42 and 21 + 1 =
    // 22. After A1 becomes 5, B1 still reads 42; the final recalculation makes it 10 and C1 6.
    const QStringList lines = f.run(QStringLiteral(
        "setRef('B1', '=A1*2'); log(cell('B1'));"
        "setRef('C1', '7'); log(cell('C1'));"
        "recalculate(); log(cell('B1') + ' ' + cell('C1'));"
        "setRef('A1', 5); log(cell('B1'));"));
    EXPECT_EQ(lines, (QStringList{"=A1*2", "7", "42 22", "42"}));
    // The run's own recalculation computes what was written last.
    EXPECT_EQ(f.sheet().cellAt(0, 1).formula(), u"A1*2");
    EXPECT_EQ(f.shown(0, 1), u"10");
    EXPECT_EQ(f.sheet().cellAt(0, 2).formula(), u"A1+1");
    EXPECT_EQ(f.shown(0, 2), u"6");
    EXPECT_EQ(f.undo.steps.size(), 3u); // the two typed commits, then the run
    // One undo takes back the whole run: A1 returns to 21, B1 loses its formula and C1 shows 22
    // again.
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.shown(0, 0), u"21");
    EXPECT_FALSE(f.sheet().cellAt(0, 1).hasFormula());
    EXPECT_EQ(f.shown(0, 2), u"22");
}

TEST(MacroCommands, AFailedRunKeepsItsWritesAndRecalculates) {
    Macro f;
    f.editor.values().setCellValue({1, 0}, QStringLiteral("=A1*3"));
    // The oversized range throws after A1 has been written. B1 must still follow to 2 * 3 = 6, so
    // the recalculation cannot depend on the script succeeding.
    const QStringList lines = f.run(QStringLiteral("setRef('A1', 2); log('wrote'); getRange(0, 0, 1e9, 1e9);"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], u"wrote");
    EXPECT_TRUE(lines[1].startsWith(u"Error: RangeError")) << lines[1].toStdString();
    EXPECT_EQ(f.shown(0, 0), u"2");
    EXPECT_EQ(f.shown(0, 1), u"6");
    // One step for the typed formula and one for the failed run.
    EXPECT_EQ(f.undo.steps.size(), 2u);
}

// A script that allocates without end is stopped once the process holds more
// than the budget above what it held at the start, long before the time
// limit: what it wrote stays, as one undo step, and the output says why.
TEST(MacroCommands, ARunPastItsMemoryBudgetStopsAndKeepsItsWrites) {
    Macro f;
    // 64 shifted left by 20 is 67108864 bytes, which the message reports as 64 MB. The script
    // keeps its strings in an array, so garbage collection cannot bring the use down again.
    f.editor.macros().setLimits(std::chrono::seconds(60), qint64(64) << 20);
    const QStringList lines = f.run(QStringLiteral(
        "setRef('A1', 'started'); log('allocating');"
        "var kept = []; for (var i = 0; ; i++) kept.push('x'.repeat(4096) + i);"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], u"allocating");
    EXPECT_EQ(lines[1], u"Error: The macro was stopped after using more than 64 MB of memory.");
    EXPECT_EQ(f.shown(0, 0), u"started");
    EXPECT_EQ(f.undo.steps.size(), 1u);
    EXPECT_FALSE(f.macros().macroRunning());
}

TEST(MacroCommands, LockedCellsOfAProtectedSheetStayAndTheOutputSaysSoOnce) {
    Macro f;
    f.binding.modify([](LumeraDocument& d) {
        Sheet& s = d.sheets[0];
        s.isProtected = true;
        // Unlocks B1 alone; A1 and A2 keep the default, which is locked. Both of their writes are
        // refused, yet the notice appears once.
        s.cellPtr(0, 1)->editFormat([](CellFormat& fmt) { fmt.isLocked = false; });
    });
    const QStringList lines = f.run(QStringLiteral("setRef('A1', 1); setRef('B1', 2); setRef('A2', 3); log('done')"));
    EXPECT_EQ(lines, (QStringList{"The sheet is protected: its locked cells were left unchanged.", "done"}));
    EXPECT_EQ(f.shown(0, 0), QString());
    EXPECT_EQ(f.shown(0, 1), u"2");
    EXPECT_EQ(f.shown(1, 0), QString());
}

TEST(MacroCommands, HostileScriptsLeaveTheSheetConsistent) {
    Macro f;
    // Endless recursion ends as a RangeError inside the script, and the write made before it
    // stays.
    EXPECT_TRUE(f.run(QStringLiteral("function f() { f(); } setRef('A1', 'kept'); f();")).last().startsWith(
        u"Error: RangeError"));
    // The script replaces the global cell function for its own run only. The next run finds the
    // original again and reads "kept" from A1.
    EXPECT_EQ(f.run(QStringLiteral("cell = function () { return 'mine'; }; log(cell('A1'))")), QStringList{"mine"});
    EXPECT_EQ(f.run(QStringLiteral("log(cell('A1'))")), QStringList{"kept"});
    // A million lines exceed what the output holds. It keeps the newest kMaxLines and counts the
    // rest as dropped, so the last line is still 999999.
    f.run(QStringLiteral("for (var i = 0; i < 1000000; i++) log(i);"));
    EXPECT_EQ(f.macros().macroOutput().lines().size(), OutputLines::kMaxLines);
    EXPECT_GT(f.macros().macroOutput().dropped(), 0);
    EXPECT_EQ(f.macros().macroOutput().lines().last(), u"999999");
}

TEST(MacroCommands, WithoutAnActiveSheetTheHandlersDoNothing) {
    Macro f;
    {
        auto action = f.state().action();
        // The document has one sheet, so index 3 names none. The script still runs and logs, but
        // its write goes nowhere and its read gives empty text.
        f.state().selection.activeSheetIndex = 3;
    }
    EXPECT_EQ(f.run(QStringLiteral("setRef('A1', 1); log('[' + cell('A1') + ']')")), QStringList{"[]"});
    EXPECT_EQ(f.doc().sheets[0].cellAt(0, 0).displayValue(), QString());
    EXPECT_TRUE(f.undo.steps.empty());
}

} // namespace
