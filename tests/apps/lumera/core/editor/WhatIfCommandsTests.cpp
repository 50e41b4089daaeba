/*
 * Drives goal seek, the solver and the scenario manager through the editor and checks both the
 * cells and the messages left in the what-if state. A test types cells, fills the form fields
 * inside a short block that holds an action object, and calls the command once that block has
 * ended. Results are read back as displayed text, so a formula cell also proves that recalculation
 * took place. Undo steps are counted just before a command and compared just after it, because
 * typing adds to the same history.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

struct WhatIf : EditorFixture {
    WhatIf()
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("One"), 30, 6),
                                        LumeraDocument::newSheet(QStringLiteral("Two"), 30, 6)})) {}
    // Makes the given sheet active before writing and leaves it active afterwards. Commands that
    // follow therefore act on the sheet last typed into, and a call without an index goes back to
    // the first sheet.
    void type(const char* ref, const char* text, int sheetIndex = 0) {
        {
            // This block ends before setCellValue runs, so the sheet switch is finished by the
            // time the value is written.
            auto action = state().action();
            state().selection.activeSheetIndex = sheetIndex;
        }
        editor.values().setCellValue(addressOf(ref), QString::fromUtf8(text));
    }
    QString shown(const char* ref, int sheetIndex = 0) const {
        const CellAddress at = addressOf(ref);
        return sheet(sheetIndex).cellAt(at.row, at.col).displayValue();
    }
    // Fields of this state are assigned with = and read by calling them, as in w().gsResult().
    WhatIfState& w() { return state().whatIf; }
    WhatIfCommands& cmd() { return editor.whatIf(); }
    void activate(int index) {
        auto action = state().action();
        state().selection.activeSheetIndex = index;
    }
    // Fills in the form and saves it. The scenario takes the values the cells hold at that moment,
    // so type them first.
    void scenario(const char* name, const char* cells) {
        {
            auto action = state().action();
            w().scenarioName = QString::fromUtf8(name);
            w().scenarioChangingCells = QString::fromUtf8(cells);
        }
        cmd().saveScenario();
    }
    void protect(int index) {
        binding.modify([&](LumeraDocument& d) { d.sheets[index].isProtected = true; });
    }
};

TEST(WhatIfCommands, GoalSeekIsOneUndoStepThatMarksTheWorkbookEdited) {
    WhatIf f;
    f.type("A2", "3");
    f.type("B2", "=A2*2");
    {
        auto action = f.state().action();
        f.w().gsTargetCell = QStringLiteral("B2");
        f.w().gsTargetValue = QStringLiteral("10");
        f.w().gsChangingCell = QStringLiteral("A2");
    }
    // Taken after the setup, so that only the goal seek can account for a higher generation and
    // the one extra step.
    const quint64 generation = f.binding.editGeneration();
    const size_t steps = f.undo.steps.size();
    f.cmd().performGoalSeek();
    EXPECT_EQ(f.w().gsResult(), u"Found solution: 5.000000");
    EXPECT_TRUE(f.w().gsFound());
    EXPECT_EQ(f.shown("A2"), u"5"); // the last step lands on the target of a linear formula
    EXPECT_GT(f.binding.editGeneration(), generation);
    EXPECT_EQ(f.undo.steps.size(), steps + 1);
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.shown("A2"), u"3");
    EXPECT_EQ(f.shown("B2"), u"6");
    ASSERT_TRUE(f.undo.redo());
    EXPECT_EQ(f.shown("B2"), u"10");

    // Opening again clears the result and keeps the fields.
    f.cmd().goalSeekOnAppear();
    EXPECT_TRUE(f.w().gsResult().isEmpty());
    EXPECT_EQ(f.w().gsTargetCell(), u"B2");

    // A locked cell of a protected sheet is not changed.
    f.protect(0);
    // The fields kept above still ask for B2 = 10 by changing A2. A2 already holds 5 from the
    // redo, so it is the message that tells a refusal from a new solution.
    f.cmd().performGoalSeek();
    EXPECT_EQ(f.w().gsResult(), u"The sheet is protected: its locked cells cannot be changed.");
    EXPECT_EQ(f.shown("A2"), u"5");
}

TEST(WhatIfCommands, SolverRunIsOneUndoStep) {
    WhatIf f;
    f.type("A1", "0");
    f.type("B1", "=A1");
    {
        auto action = f.state().action();
        f.w().solverObjectiveCell = QStringLiteral("B1");
        f.w().solverVariableCells = QStringLiteral("A1");
    }
    f.cmd().addSolverConstraint();
    // Stops the test here if no row was added, since rows[0] is indexed below.
    ASSERT_EQ(f.w().solverConstraints().size(), 1);
    EXPECT_EQ(f.w().solverConstraints()[0].op, u"<=");
    {
        auto action = f.state().action();
        f.w().solverConstraints.update([](QList<SolverConstraint>& rows) {
            rows[0].cellRef = QStringLiteral("A1");
            rows[0].value = QStringLiteral("10");
        });
    }
    const size_t steps = f.undo.steps.size();
    f.cmd().runSolver();
    // B1 equals A1 and A1 may not exceed 10, so maximising from 0 ends at 10. The test sets no
    // direction and relies on the default.
    EXPECT_EQ(f.w().solverResultMessage(), u"Solution found. Objective = 10");
    EXPECT_TRUE(f.w().solverSolved());
    EXPECT_FALSE(f.w().solverRunning());
    EXPECT_EQ(f.shown("A1"), u"10");
    EXPECT_EQ(f.undo.steps.size(), steps + 1);
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.shown("A1"), u"0");
    EXPECT_EQ(f.shown("B1"), u"0");

    f.cmd().removeSolverConstraint(0);
    EXPECT_TRUE(f.w().solverConstraints().isEmpty());
    // "No feasible solution found." is no solution.
    f.type("B1", "word");
    // The objective cell now holds text, which gives no number to optimise. The flag was true
    // after the first run, so this run has to clear it.
    f.cmd().runSolver();
    EXPECT_EQ(f.w().solverResultMessage(), u"No feasible solution found.");
    EXPECT_FALSE(f.w().solverSolved());
}

TEST(WhatIfCommands, ScenariosShowAndRestoreIntoTheirOwnSheets) {
    WhatIf f;
    f.type("A1", "1");
    f.type("A2", "2");
    f.type("B1", "=A1+A2");
    f.type("C1", "=A1*10");
    f.activate(0);
    f.scenario("Low", "A1, A2");
    f.type("A1", "100");
    f.type("A2", "200");
    // The leading space and the lower-case a1 are accepted: both references count. C1 is listed
    // although it holds a formula, for the check after Show.
    f.scenario("High", " a1, C1");
    // Puts 1 and 2 back, so that Show has something to change and these become the values to
    // restore.
    f.type("A1", "1");
    f.type("A2", "2");
    ASSERT_EQ(f.doc().scenarios.size(), 2);
    EXPECT_EQ(f.doc().scenarios[1].changingCells.size(), 2);
    EXPECT_TRUE(f.w().scenarioName().isEmpty());
    EXPECT_TRUE(f.w().scenarioChangingCells().isEmpty());

    // High writes A1; the formula in C1 stays.
    const size_t steps = f.undo.steps.size();
    f.cmd().applyScenario(f.doc().scenarios[1].id);
    EXPECT_EQ(f.undo.steps.size(), steps + 1);
    EXPECT_EQ(f.shown("A1"), u"100");
    EXPECT_EQ(f.sheet().cellAt(0, 2).formula(), u"A1*10");
    EXPECT_EQ(f.shown("C1"), u"1000");
    EXPECT_TRUE(f.cmd().hasOriginalValues());

    // Low then reaches A2, not recorded yet: its value before Low is kept.
    f.cmd().applyScenario(f.doc().scenarios[0].id);
    // A1 was recorded as 1 before High, and A2 as 2 before Low.
    EXPECT_EQ(f.shown("A1"), u"1");
    EXPECT_EQ(f.shown("A2"), u"2");
    f.type("A2", "55");
    // High does not list A2, so the typed 55 stays and B1 is 100 + 55 = 155.
    f.cmd().applyScenario(f.doc().scenarios[1].id);
    EXPECT_EQ(f.shown("B1"), u"155");

    // On the other sheet, Show records that sheet's cells too.
    f.type("A1", "7", 1);
    // Typing the 7 made the second sheet active, and Show writes to the active sheet although the
    // scenario was saved on the first.
    f.cmd().applyScenario(f.doc().scenarios[1].id);
    EXPECT_EQ(f.shown("A1", 1), u"100");

    // Restore from the second sheet puts each sheet's values back.
    f.cmd().restoreOriginalValues();
    EXPECT_EQ(f.shown("A1"), u"1");
    // The value recorded first wins: 2, not the 55 typed between two Shows.
    EXPECT_EQ(f.shown("A2"), u"2");
    EXPECT_EQ(f.shown("B1"), u"3");
    EXPECT_EQ(f.shown("A1", 1), u"7");
    EXPECT_FALSE(f.cmd().hasOriginalValues());
    // One step takes the whole restore back.
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.shown("A1"), u"100");
    EXPECT_EQ(f.shown("A1", 1), u"100");
}

TEST(WhatIfCommands, ScenarioFormAndList) {
    WhatIf f;
    {
        auto action = f.state().action();
        // The selection runs backwards, from B2 up to A1; the list still comes out row by row from
        // the top left.
        f.state().selection.selectedCell = addressOf("B2");
        f.state().selection.selectionEnd = addressOf("A1");
    }
    f.cmd().scenarioManagerOnAppear();
    EXPECT_EQ(f.w().scenarioChangingCells(), u"A1,B1,A2,B2");
    {
        auto action = f.state().action();
        f.state().selection.selectionEnd = std::nullopt;
    }
    f.cmd().scenarioManagerOnAppear();
    EXPECT_EQ(f.w().scenarioChangingCells(), u"B2");
    {
        auto action = f.state().action();
        f.state().selection.selectedCell = std::nullopt;
    }
    f.cmd().scenarioManagerOnAppear();
    EXPECT_TRUE(f.w().scenarioChangingCells().isEmpty());

    // Two scenarios may share a name; references that name no cell are left out.
    f.scenario(" ", "A0, Sheet2!B3");
    // A blank name or a list without valid cells does not stop the save, so both scenarios are
    // stored.
    f.scenario(" ", "A1");
    ASSERT_EQ(f.doc().scenarios.size(), 2);
    EXPECT_TRUE(f.doc().scenarios[0].changingCells.isEmpty());
    EXPECT_EQ(f.doc().scenarios[0].sheetId, f.sheet(0).id);
    // Showing a scenario without cells writes nothing and records nothing.
    f.cmd().applyScenario(f.doc().scenarios[0].id);
    EXPECT_FALSE(f.cmd().hasOriginalValues());

    f.cmd().applyScenario(f.doc().scenarios[1].id);
    f.cmd().deleteScenario(f.doc().scenarios[1].id);
    EXPECT_EQ(f.doc().scenarios.size(), 1);
    // The recorded values outlive the scenario whose Show recorded them.
    EXPECT_TRUE(f.cmd().hasOriginalValues());
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.doc().scenarios.size(), 2);

    // Show on a protected sheet is refused with its reason.
    f.protect(0);
    // Restore is the command called here. When refused it leaves a message and keeps the recorded
    // values, so they are still there for a later restore.
    f.cmd().restoreOriginalValues();
    EXPECT_FALSE(f.w().scenarioMessage().isEmpty());
    EXPECT_TRUE(f.cmd().hasOriginalValues());
}

} // namespace
