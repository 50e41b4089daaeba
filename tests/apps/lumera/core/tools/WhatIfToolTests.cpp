/*
 * Checks goal seeking, solving, scenario cell lists and trial writes on small one-sheet workbooks,
 * by the exact messages, trial counts and cell texts they leave. The fixture types the cells in
 * and calculates once. Its two run helpers first turn the typed input into a plan, hand back a
 * refusal as an ordinary result, and otherwise run the plan through a WhatIfCells over the same
 * document. Trial writes therefore land in the workbook the test reads afterwards, and a second
 * run on it starts from what the first one left.
 */
#include "formula/WorkbookCalculator.h"
#include "model/LumeraDocument.h"
#include "tools/GoalSeek.h"
#include "tools/ScenarioCells.h"
#include "tools/Solver.h"
#include "tools/WhatIfCells.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// A workbook of one sheet with cells typed in as a user would, calculated once.
struct Workbook {
    // 40 rows by 10 columns, so A41 is the first cell below the sheet and J its last column. The
    // out-of-range cases further down depend on this size.
    LumeraDocument doc{QList<Sheet>{LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 40, 10)}};
    WorkbookCalculator calc;

    // The calculation comes after the last cell is set, so a formula may refer to a cell listed
    // after it. Each reference must parse: the result is dereferenced without a check.
    explicit Workbook(const QList<std::pair<const char*, const char*>>& cells) {
        for (const auto& [ref, text] : cells) {
            const CellPosition at = *LumeraDocument::parseCellRef(QString::fromUtf8(ref));
            Cell cell;
            cell.setValue(QString::fromUtf8(text));
            doc.sheets[0].setCell(at.row, at.col, cell);
        }
        calc.recalculateAll(doc);
    }
    const Cell& cell(const char* ref) const {
        const CellPosition at = *LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        return doc.sheets[0].cellAt(at.row, at.col);
    }
    QString shown(const char* ref) const { return cell(ref).displayValue(); }

    // The plan is either a ready Result, which is a refusal, or a Plan to run. Planning is given
    // only the sheet, and the WhatIfCells that writes trials is made after the refusal has
    // returned.
    GoalSeek::Result seek(const QString& set, const QString& to, const QString& changing) {
        const auto planned = GoalSeek::plan(doc.sheets[0], {set, to, changing});
        if (const auto* refused = std::get_if<GoalSeek::Result>(&planned))
            return *refused;
        WhatIfCells cells(doc, 0, calc);
        return GoalSeek::run(cells, std::get<GoalSeek::Plan>(planned));
    }

    // A refusal is a bare text here, unlike in goal seeking. It is wrapped as an unsolved result,
    // so tests compare one message field whether the input was refused or the search ran.
    Solver::Result solve(const QString& objective, Solver::Goal goal, const QString& variables,
                         const QList<SolverConstraint>& constraints = {}, const QString& target = {}) {
        const auto planned = Solver::plan(doc.sheets[0], {objective, goal, target, variables, constraints});
        if (const auto* refused = std::get_if<QString>(&planned))
            return Solver::Result{*refused, false, 0};
        WhatIfCells cells(doc, 0, calc);
        return Solver::run(cells, std::get<Solver::Plan>(planned));
    }
};

// The value may be left out for "int", which has no right-hand side.
SolverConstraint constraint(const char* cell, const char* op, const char* value = "") {
    SolverConstraint c;
    c.cellRef = QString::fromUtf8(cell);
    c.op = QString::fromUtf8(op);
    c.value = QString::fromUtf8(value);
    return c;
}

TEST(GoalSeek, BisectsTypedCellsToTheWantedValue) {
    Workbook w({{"A2", "3"}, {"B2", "=A2*2"}});
    const GoalSeek::Result r = w.seek("B2", "10", "A2");
    EXPECT_EQ(r.outcome, GoalSeek::Outcome::Found);
    // 44 halvings come within the tolerance; one step along the line lands on 5.
    EXPECT_EQ(r.trials, 45);
    // The message rounds to six decimals and would read the same for 4.99999999. The cell's full
    // text is what shows that the last step landed on 5.
    EXPECT_EQ(w.shown("A2"), u"5");
    EXPECT_EQ(w.shown("B2"), u"10");
    EXPECT_EQ(r.message, u"Found solution: 5.000000");
    // The trial is a typed number, as a commit stores it.
    EXPECT_TRUE(w.cell("A2").content().isNumber());

    Workbook square({{"A1", "1"}, {"B1", "=A1*A1"}});
    // References are taken in lower case and with dollar signs, and still name B1 and A1.
    const GoalSeek::Result s = square.seek("b1", "2", "$A$1");
    EXPECT_EQ(s.trials, 46);
    EXPECT_EQ(square.shown("A1"), u"1.4142135623730951"); // the last step comes closer on a curve too
    EXPECT_EQ(s.message, u"Found solution: 1.414214");

    // Already there at the first trial, 0.
    Workbook zero({{"A1", "7"}, {"B1", "=A1+5"}});
    // The search begins at 0, not at the 7 in the cell: 0 + 5 is the target at once, while 7 would
    // give 12.
    const GoalSeek::Result z = zero.seek("B1", "5", "A1");
    EXPECT_EQ(z.trials, 1);
    EXPECT_EQ(z.message, u"Found solution: 0.000000");
    EXPECT_EQ(zero.shown("A1"), u"0");
}

TEST(GoalSeek, ErrorsLeadBackAndAFallingCellIsSearchedDownward) {
    // A loan's rate: trials of huge rates overflow the payment to an error,
    // which must turn the search back, not count as 0.
    Workbook loan({{"B1", "200000"}, {"B2", "0.05"}, {"B3", "30"}, {"B4", "=PMT(B2/12,B3*12,-B1)"}});
    // At exactly 6% the monthly payment is about 1199.10, so the wanted rate lies just above 0.06.
    // The prefix checks allow more digits, but a payment shown as 1199.999 would fail.
    const GoalSeek::Result rate = loan.seek("B4", "1200", "B2");
    EXPECT_EQ(rate.outcome, GoalSeek::Outcome::Found);
    EXPECT_TRUE(rate.message.startsWith(u"Found solution: 0.060")) << rate.message.toStdString();
    EXPECT_TRUE(loan.shown("B2").startsWith(u"0.060")) << loan.shown("B2").toStdString();
    EXPECT_TRUE(loan.shown("B4").startsWith(u"1200")) << loan.shown("B4").toStdString();

    // A set cell that falls as the changing cell rises is searched downward
    // once the rising search finds nothing.
    Workbook falling({{"A1", "1"}, {"B1", "=-A1"}});
    const GoalSeek::Result down = falling.seek("B1", "5", "A1");
    EXPECT_EQ(down.outcome, GoalSeek::Outcome::Found);
    EXPECT_EQ(down.message, u"Found solution: -5.000000");
    // More than one search's worth of trials: the rising search uses up its whole allowance before
    // the falling one begins.
    EXPECT_GT(down.trials, GoalSeek::kMaxTrials);
    EXPECT_NEAR(falling.cell("B1").shownValue().numberValue(), 5, GoalSeek::kTolerance);

}

TEST(GoalSeek, UnreachableTargetsFindNoSolutionAndRestoreTheCell) {
    struct Case {
        const char* formula;
        const char* target;
    };
    // ROUND jumps over its target: just below 2.5 it gives 2 and from 2.5 it gives 3. Halving
    // closes in on that step but never gets nearer than 0.5.
    const Case cases[] = {
        {"=A1^2+1", "0"},    // its least value is 1
        {"=5", "10"},        // stays below
        {"=50", "10"},       // stays above
        {"=SQRT(A1)", "-3"}, // errors on one side, above on the other
        {"=ROUND(A1,0)", "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Workbook w({{"A1", "4"}, {"B1", c.formula}});
        const QString before = w.shown("B1");
        const GoalSeek::Result r = w.seek("B1", QString::fromUtf8(c.target), "A1");
        EXPECT_EQ(r.outcome, GoalSeek::Outcome::NotFound);
        EXPECT_EQ(r.trials, 2 * GoalSeek::kMaxTrials); // rising, then falling
        EXPECT_TRUE(r.message.startsWith(u"No solution was found")) << r.message.toStdString();
        // The comparison is case-sensitive. The failure text has "found" in lower case, so only
        // the capitalised wording of a success would trip this.
        EXPECT_FALSE(r.message.contains(u"Found")); // shown as a failure
        EXPECT_EQ(w.shown("A1"), u"4");
        // Putting the changing cell back is not enough: its dependents must be recalculated too,
        // or B1 would still show the last trial's result.
        EXPECT_EQ(w.shown("B1"), before);
    }
}

TEST(GoalSeek, ATrialNearTheTargetIsAnApproximation) {
    // A step a millionth high: no trial hits 0.5 within 1e-8, one lands 1e-7 away.
    Workbook w({{"A1", "1"}, {"B1", "=IF(A1<3,0.5+1E-7,10)"}});
    const GoalSeek::Result r = w.seek("B1", "0.5", "A1");
    EXPECT_EQ(r.outcome, GoalSeek::Outcome::Approximate);
    EXPECT_TRUE(r.message.startsWith(u"Approximate solution: ")) << r.message.toStdString();
    EXPECT_TRUE(r.message.endsWith(u" (may not be exact)"));
    // An approximation leaves its trial in the cell, where a failed search puts the old value
    // back. Only values below 3 read 0.5000001; from 3 on the formula gives 10.
    EXPECT_LT(w.cell("A1").content().numberValue(), 3);
    EXPECT_EQ(w.shown("B1"), u"0.5000001");
}

TEST(GoalSeek, ANonNumberIsNeverAHit) {
    // The error counts as 0 for the direction, but 0 = 0 is no solution.
    Workbook w({{"A1", "1"}, {"B1", "=1/0"}});
    const GoalSeek::Result r = w.seek("B1", "0", "A1");
    EXPECT_EQ(r.outcome, GoalSeek::Outcome::NoNumber);
    EXPECT_EQ(r.trials, 2 * GoalSeek::kMaxTrials);
    EXPECT_FALSE(r.message.contains(u"Found"));
    // No trial showed a number: the changing cell is as it was.
    EXPECT_EQ(w.shown("A1"), u"1");

    Workbook word({{"A1", "1"}, {"B1", "=IF(A1>0,\"up\",0)"}});
    const GoalSeek::Result mixed = word.seek("B1", "0", "A1");
    // Trials at or below 0 read 0: the first one is a hit.
    EXPECT_EQ(mixed.outcome, GoalSeek::Outcome::Found);
}

TEST(GoalSeek, RefusesBeforeAnyWrite) {
    struct Case {
        const char *set, *to, *changing, *message;
    };
    // Numbers are taken strictly: blanks around them and a decimal comma are refused. A0 is no
    // reference at all, while A41 is one that this sheet lacks. XFE follows XFD, the grid's last
    // column, and 1048577 follows its last row. A row number too long to read counts as invalid,
    // not as out of range.
    const Case cases[] = {
        {"B2", " 10", "A2", "Invalid input. Use cell references like A1, B2."},
        {"B2", "10 ", "A2", "Invalid input. Use cell references like A1, B2."},
        {"B2", "1,5", "A2", "Invalid input. Use cell references like A1, B2."},
        {"B2", "", "A2", "Invalid input. Use cell references like A1, B2."},
        {"", "10", "A2", "Invalid input. Use cell references like A1, B2."},
        {"B2", "10", "A0", "Invalid input. Use cell references like A1, B2."},
        {"B2", "10", "A41", "Changing cell out of range."},
        {"B41", "10", "A2", "Target cell out of range."},
        // Past the grid's limits is still a reference, only out of range.
        {"B2", "10", "XFE1", "Changing cell out of range."},
        {"B2", "10", "A1048577", "Changing cell out of range."},
        {"ABCD2", "10", "A2", "Target cell out of range."},
        {"B2", "10", "A99999999999999999999", "Invalid input. Use cell references like A1, B2."},
        {"Sheet1!B2", "10", "A2", "Sheet1!B2 names a sheet. Use a reference on this sheet, like B2."},
        {"B2", "10", "Sheet1!A2", "Sheet1!A2 names a sheet. Use a reference on this sheet, like A2."},
        {"A2", "10", "B2", "The changing cell holds a formula. Goal Seek changes a cell that holds a value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + "|" + c.to + "|" + c.changing);
        Workbook w({{"A2", "3"}, {"B2", "=A2*2"}});
        const GoalSeek::Result r = w.seek(c.set, c.to, c.changing);
        EXPECT_EQ(r.outcome, GoalSeek::Outcome::Refused);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(w.shown("A2"), u"3");
        EXPECT_EQ(w.shown("B2"), u"6");
    }
    // An exponent is a number: 1e3 is 1000.
    Workbook w({{"A2", "3"}, {"B2", "=A2*2"}});
    EXPECT_EQ(w.seek("B2", "1e3", "A2").message, u"Found solution: 500.000000");
}

TEST(Solver, MovesVariablesTowardTheGoal) {
    {
        Workbook w({{"A1", "0"}, {"B1", "=A1"}});
        // Nothing bounds A1, so the run goes as far as its steps carry it, 500 from the start, and
        // still counts as solved.
        const Solver::Result r = w.solve("B1", Solver::Goal::Max, "A1");
        EXPECT_EQ(r.message, u"Solution found. Objective = 500");
        EXPECT_TRUE(r.solved);
        EXPECT_EQ(w.shown("A1"), u"500");
        // Each run starts from the cells as they are.
        EXPECT_EQ(w.solve("B1", Solver::Goal::Min, "A1").message, u"Solution found. Objective = 0");
        // The start point decides the end of an unbounded run: from the 500 left in the first
        // workbook Min ends at 0, from 0 it ends at -500.
        Workbook fresh({{"A1", "0"}, {"B1", "=A1"}});
        EXPECT_EQ(fresh.solve("B1", Solver::Goal::Min, "A1").message, u"Solution found. Objective = -500");
        EXPECT_EQ(fresh.shown("A1"), u"-500");
    }
    {
        Workbook w({{"A1", "0"}, {"B1", "=A1"}});
        // The bound itself is allowed, and the search must land on it exactly, not stop a step
        // short.
        EXPECT_EQ(w.solve("B1", Solver::Goal::Max, "A1", {constraint("A1", "<=", "10")}).message,
                  u"Solution found. Objective = 10");
        EXPECT_EQ(w.shown("A1"), u"10");
    }
    {
        Workbook w({{"A1", "0"}, {"B1", "=A1*2"}});
        const Solver::Result r = w.solve("B1", Solver::Goal::Value, "A1", {}, "7");
        EXPECT_EQ(r.message, u"Solution found. Objective = 7");
        EXPECT_EQ(w.shown("A1"), u"3.5");
    }
    {
        Workbook w({{"A1", "0"}, {"B1", "=A1*A1"}});
        // A square cannot go below 0, so -4 is out of reach. The nearest value is kept in the cell
        // and reported with the target, but the run does not count as solved.
        const Solver::Result r = w.solve("B1", Solver::Goal::Value, "A1", {}, "-4");
        EXPECT_EQ(r.message, u"Best solution: objective = 0 (target was -4)");
        EXPECT_FALSE(r.solved);
        EXPECT_EQ(w.shown("A1"), u"0");
    }
    {
        Workbook w({{"A1", "0"}, {"B1", "=A1"}});
        // Both constraints hold together: the largest whole number not above 2.5 is 2. The second
        // names the cell in lower case and must still apply to A1.
        w.solve("B1", Solver::Goal::Max, "A1", {constraint("A1", "<=", "2.5"), constraint("a1", "int")});
        EXPECT_EQ(w.shown("A1"), u"2");
    }
    {
        Workbook w({{"A1", "0"}, {"A2", "0"}, {"B1", "=(A1-3)^2+(A2+2)^2"}});
        EXPECT_EQ(w.solve("B1", Solver::Goal::Min, "A1,A2").message, u"Solution found. Objective = 0");
        EXPECT_EQ(w.shown("A1"), u"3");
        EXPECT_EQ(w.shown("A2"), u"-2");
    }
    {
        Workbook w({{"A1", "1"}, {"A2", "1"}, {"C1", "=A1+A2"}, {"B1", "=A1*A2"}});
        // The limit is on a formula cell, so it has to be judged on recalculated values. It also
        // makes uneven pairs tempting places to stop: at 9 and 1 the product is 9, raising either
        // breaks the limit and lowering either makes the product smaller. Only 5 and 5 give 25.
        EXPECT_EQ(w.solve("B1", Solver::Goal::Max, "A1,A2", {constraint("C1", "<=", "10")}).message,
                  u"Solution found. Objective = 25");
    }
}

TEST(Solver, AnInfeasibleEndPutsTheVariablesBack) {
    // Every trial from 20 breaks A1 <= 10: the start point is no solution.
    Workbook w({{"A1", "20"}, {"B1", "=A1"}});
    EXPECT_EQ(w.solve("B1", Solver::Goal::Max, "A1", {constraint("A1", "<=", "10")}).message,
              u"No feasible solution found.");
    EXPECT_EQ(w.shown("A1"), u"20");
    // The same run can be repeated because the first one put 20 back, so it again starts outside
    // the limit.
    EXPECT_FALSE(w.solve("B1", Solver::Goal::Max, "A1", {constraint("A1", "<=", "10")}).solved);

    // An objective that never reads as a number; a word in a variable comes back as typed.
    Workbook word({{"A1", "abc"}, {"B1", "word"}});
    EXPECT_EQ(word.solve("B1", Solver::Goal::Max, "A1").message, u"No feasible solution found.");
    EXPECT_EQ(word.shown("A1"), u"abc");
    // The text alone would not tell whether the content came back as the same kind of value.
    EXPECT_TRUE(word.cell("A1").content().isText());
}

TEST(Solver, RangesOfVariablesAreSearched) {
    // The lowest point is 0, at A1 = 3 and A2 = -2. Naming the variables as a range must lead
    // there just as the list "A1,A2" does.
    Workbook w({{"A1", "0"}, {"A2", "0"}, {"B1", "=(A1-3)^2+(A2+2)^2"}});
    EXPECT_EQ(w.solve("B1", Solver::Goal::Min, "A1:A2").message, u"Solution found. Objective = 0");
    EXPECT_EQ(w.shown("A1"), u"3");
    EXPECT_EQ(w.shown("A2"), u"-2");
}

TEST(Solver, WritesVariablesExactly) {
    // A whole number of seven digits stays whole; a fraction keeps every digit.
    Workbook w({{"A1", "1234567"}, {"B1", "=A1"}});
    // A1 already sits on its limit, so the best value is the starting one. Written with six
    // significant digits it would come back as 1.23457e+06.
    w.solve("B1", Solver::Goal::Max, "A1", {constraint("A1", "<=", "1234567")});
    EXPECT_EQ(w.shown("A1"), u"1234567");
    // Whole numbers are shown without decimals, others with six.
    EXPECT_EQ(Solver::messageNumber(1000000), u"1000000");
    EXPECT_EQ(Solver::messageNumber(2.5), u"2.500000");
    EXPECT_EQ(Solver::messageNumber(-12), u"-12");
}

TEST(Solver, ReadsVariablesAndRefusesWhatItCannotUse) {
    Workbook w({{"B2", "1"}, {"B3", "1"}, {"B4", "1"}, {"C1", "=SUM(B2:B4)"}, {"D1", "=B2"}});
    const auto planned = Solver::plan(w.doc.sheets[0], {"C1", Solver::Goal::Max, {}, " b2, B3,,b4 ", {}});
    ASSERT_TRUE(std::holds_alternative<Solver::Plan>(planned));
    // Positions are zero-based with the column first, so {1, 2} is B3. Setting and reading sheet
    // cells takes the row first.
    const QList<CellPosition> expected{{1, 1}, {1, 2}, {1, 3}};
    EXPECT_EQ(std::get<Solver::Plan>(planned).variables, expected);

    struct Case {
        const char *objective, *variables, *message;
    };
    // A blank between commas is a variable with an empty name and is refused, while nothing
    // between commas is skipped, so ",," leaves no variables. A1:A1000 is over the 200-cell limit
    // too, but the range check speaks first. With both fields blank the objective is reported. A
    // sheet name is repeated in capitals for a variable and as typed for the objective.
    const Case cases[] = {
        {"C1", "B2,X", "Invalid variable cell: X"},
        {"C1", "B2, ,", "Invalid variable cell: "},
        {"C1", "B2:", "Invalid variable cell: B2:"},
        {"C1", "B2:C3:D4", "Invalid variable cell: B2:C3:D4"},
        {"C1", "XFE1", "Variable cell out of range: XFE1"},
        {"C1", "B2:B41", "Variable cell out of range: B2:B41"},
        {"C1", "A1:A1000", "Variable cell out of range: A1:A1000"},
        {"C1", "Sheet1!B2", "SHEET1!B2 names a sheet. Use a reference on this sheet, like A1:A3."},
        {"C1", ",,", "Enter the variable cells to change, like A1 or A1:A3."},
        {"C1", "", "Enter the variable cells to change, like A1 or A1:A3."},
        {"XFE1", "B2", "Objective cell out of range."},
        {"Sheet1!C1", "B2", "Sheet1!C1 names a sheet. Use a reference on this sheet, like B1."},
        {" ", " ", "Invalid objective cell reference."},
        {"C1", "B2,D1", "Variable cell D1 holds a formula. The solver changes cells that hold values."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variables);
        EXPECT_EQ(w.solve(c.objective, Solver::Goal::Max, c.variables).message, QString::fromUtf8(c.message));
        EXPECT_EQ(w.shown("B2"), u"1");
    }
    // Ranges name their cells row by row, in the order typed.
    const auto ranged = Solver::plan(w.doc.sheets[0], {"C1", Solver::Goal::Max, {}, "b2:b3, $B$4", {}});
    ASSERT_TRUE(std::holds_alternative<Solver::Plan>(ranged));
    EXPECT_EQ(std::get<Solver::Plan>(ranged).variables, expected);
    const auto block = Solver::plan(w.doc.sheets[0], {"C1", Solver::Goal::Max, {}, "F2:E1", {}});
    ASSERT_TRUE(std::holds_alternative<Solver::Plan>(block));
    // The corners may be typed in either order: F2:E1 is read as E1:F2 and gives E1, F1, E2, F2.
    EXPECT_EQ(std::get<Solver::Plan>(block).variables, (QList<CellPosition>{{4, 0}, {5, 0}, {4, 1}, {5, 1}}));
    // 10 columns by 30 rows are 300 cells, all on the sheet, so only the count can be refused.
    const auto many = Solver::plan(w.doc.sheets[0], {"C1", Solver::Goal::Max, {}, "A1:J30", {}});
    ASSERT_TRUE(std::holds_alternative<QString>(many));
    EXPECT_EQ(std::get<QString>(many), u"Too many variable cells: the solver changes at most 200.");

    // Constraints that cannot be read take no part.
    const auto loose = Solver::plan(w.doc.sheets[0], {"C1", Solver::Goal::Max, {}, "B2",
                                                      {constraint("B2", "<=", ""), constraint("B2", "<=", "5 "),
                                                       constraint("Z99", "<=", "5"), constraint("C1", "int"),
                                                       constraint("B2", "<>", "1"), constraint("B2", ">=", "1")}});
    ASSERT_TRUE(std::holds_alternative<Solver::Plan>(loose));
    // Only the last constraint remains. The others have an empty value, a trailing blank, a cell
    // off the sheet, "int" on a cell that is not a variable, and an operator that is not accepted.
    EXPECT_EQ(std::get<Solver::Plan>(loose).constraints.size(), 1);
}

TEST(ScenarioCells, KeysLabelsAndCapture) {
    // Pieces are trimmed and put in capitals, and empty ones dropped. Dollar signs stay part of
    // the key. Only commas separate, so "A1 B2" remains one key.
    EXPECT_EQ(ScenarioCells::keys(u" a1, $b$2,, C3 "), (QStringList{"A1", "$B$2", "C3"}));
    EXPECT_EQ(ScenarioCells::keys(u",A1 B2,"), (QStringList{"A1 B2"}));
    Workbook w({{"A1", "5"}, {"B2", "x"}, {"C3", "=A1*2"}});
    const QMap<QString, QString> values =
        ScenarioCells::capture(w.doc.sheets[0], ScenarioCells::keys(u" a1, $b$2,, C3, A0, Sheet2!B3, A, Z99"));
    // A QMap sorts its keys, and "$" comes before letters. A0, the other sheet's B3, the bare A
    // and the off-sheet Z99 are left out without an error.
    EXPECT_EQ(values.keys(), (QStringList{"$B$2", "A1", "C3"}));
    EXPECT_EQ(values.value("A1"), u"5");
    EXPECT_EQ(ScenarioCells::countText(values.size()), u"3 changing cells");
    EXPECT_EQ(ScenarioCells::countText(1), u"1 changing cell");
    EXPECT_EQ(ScenarioCells::countText(0), u"0 changing cells");
    // Built from two points, a QRect includes both corners, with x as the column and y as the row.
    // Labels run row by row.
    EXPECT_EQ(ScenarioCells::selectionLabels(QRect(QPoint(0, 0), QPoint(1, 1))), u"A1,B1,A2,B2");
    // The whole grid would need 17,179,869,184 labels, so such a selection gives none.
    EXPECT_TRUE(ScenarioCells::selectionLabels(QRect(0, 0, 16384, 1048576)).isEmpty());
}

TEST(WhatIfCells, TrialsGiveTheResultsOfAFullRecalculation) {
    // Only the dependents are recalculated per trial; a fresh full pass agrees.
    Workbook w({{"A1", "1"}, {"B1", "=A1*3"}, {"C1", "=B1+A2"}, {"A2", "4"}, {"D1", "=SUM(A1:C1)"}});
    // One object serves all the trials, so a result left stale by an earlier text would show in a
    // later one.
    WhatIfCells cells(w.doc, 0, w.calc);
    for (const char* text : {"2", "-7.25", "1e3", "abc", "=A2"}) {
        SCOPED_TRACE(text);
        cells.write({{CellPosition{0, 0}, QString::fromUtf8(text)}});
        // The copy is taken after the write, so both sides hold the same inputs and differ only in
        // how they were calculated. For "2" that is B1 = 6, C1 = 10 and D1 = 18. D1 depends on A1
        // directly and through B1 and C1, so it must be recalculated after both.
        LumeraDocument fresh = w.doc;
        WorkbookCalculator full;
        full.recalculateAll(fresh);
        for (const char* ref : {"A1", "B1", "C1", "D1"}) {
            const CellPosition at = *LumeraDocument::parseCellRef(QString::fromUtf8(ref));
            EXPECT_EQ(w.shown(ref), fresh.sheets[0].cellAt(at.row, at.col).displayValue()) << ref;
        }
    }
    // "=A2" is written as text, never as a formula.
    EXPECT_FALSE(w.cell("A1").hasFormula());
    EXPECT_EQ(w.shown("A1"), u"=A2");
}

TEST(WhatIfCells, NumbersUnderAnyLocale) {
    // Copied into a string because the next setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so the skip has nothing to restore. German writes
    // a decimal comma, and C functions that follow the locale would read "3.5" as 3 and print 3,5.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    Workbook w({{"A1", "1"}, {"B1", "=A1*A1"}});
    EXPECT_EQ(w.seek("B1", "2", "A1").message, u"Found solution: 1.414214");
    EXPECT_EQ(w.shown("A1"), u"1.4142135623730951");
    Workbook s({{"A1", "0"}, {"B1", "=A1*2"}});
    s.solve("B1", Solver::Goal::Value, "A1", {}, "7");
    EXPECT_EQ(s.shown("A1"), u"3.5");
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are EXPECTs, which carry on after a failure and so still reach this line.
    std::setlocale(LC_ALL, before.c_str());
}

} // namespace
