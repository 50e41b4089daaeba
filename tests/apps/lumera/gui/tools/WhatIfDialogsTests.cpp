/*
 * Drives the Goal Seek, Solver and Scenario Manager dialogs through their widgets and checks what
 * the user sees against what the document holds. Each test fills a few cells, opens a dialog,
 * types and confirms, then reads the result label, the cell texts and, where it matters, the undo
 * stack. The expected numbers follow from small formulas that can be solved by hand. Events are
 * run after most confirmations, because the dialog may update or rebuild its rows only then.
 */
#include "ToolDialogTestWindow.h"
#include "tools/ToolDialogFrame.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

namespace {

struct Window : ToolDialogTestWindow {
    // A2 = 3 and B2 = A2*2, as a new user would set them up.
    void twoCells() {
        set(0, 1, QStringLiteral("3"));
        set(1, 1, QStringLiteral("=A2*2"));
    }
};

// The colour at the left middle of a widget as drawn.
QColor drawnAt(QWidget* w, int x) {
    // The widget is rendered afresh into an image, so the colour includes its style sheet and
    // background, which its palette need not show. x counts pixels of that image.
    const QImage image = w->grab().toImage();
    return image.pixelColor(x, image.height() / 2);
}

// Margins are used instead of one exact colour, so blending does not matter. For example 46,158,79
// passes, as 158 is above 86 and above 99, while white and greys fail.
bool greenish(const QColor& c) {
    return c.green() > c.red() + 40 && c.green() > c.blue() + 20;
}

// The wide margin over blue keeps pale tints and greys out: 230,140,30 passes, and 255,250,240
// fails already against green.
bool orangeish(const QColor& c) {
    return c.red() > c.green() + 40 && c.red() > c.blue() + 100;
}

// One window serves all three dialogs in turn, so each must close fully on Escape before the next
// is opened.
TEST(WhatIfDialogs, FramesHaveTheirSizesAndEscapeChangesNothing) {
    struct Case {
        PresentedSheet sheet;
        const char* title;
        int width;
        const char* cancel;
        const char* confirm;
    };
    const Case cases[] = {
        {PresentedSheet::GoalSeek, "Goal Seek", 360, "Cancel", "Seek"},
        {PresentedSheet::Solver, "Solver", 480, "Close", "Solve"},
        {PresentedSheet::ScenarioManager, "Scenario Manager", 480, "Close", "Add"},
    };
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.twoCells();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_NE(w.open(c.sheet), nullptr);
        EXPECT_EQ(w.frame()->titleLabel()->text(), QString::fromLatin1(c.title));
        EXPECT_EQ(w.d->width(), c.width);
        EXPECT_EQ(w.frame()->cancelButton()->text(), QString::fromLatin1(c.cancel));
        EXPECT_EQ(w.frame()->confirmButton()->text(), QString::fromLatin1(c.confirm));
        // Taken once the dialog is open, so the comparison after Escape covers only what closing
        // it does.
        const int steps = w.window.undoStack()->count();
        QTest::keyClick(w.d, Qt::Key_Escape);
        EXPECT_TRUE(w.closed());
        EXPECT_EQ(w.window.undoStack()->count(), steps);
        // B2 still shows 3*2 = 6, so neither cell was touched.
        EXPECT_EQ(w.text(1, 1), QStringLiteral("6"));
    }
    ASSERT_NE(w.open(PresentedSheet::Solver), nullptr);
    // Only the Solver has its opening height pinned here; the table above compares widths.
    EXPECT_EQ(w.d->height(), 500);
}

// Walks one dialog through a successful seek, a refused one, an undo and a reopening. B2 is A2*2,
// so a target of 10 must give A2 = 5.
TEST(WhatIfDialogs, GoalSeekFromTheKeyboardShowsTheOutcomeAndUndoes) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.twoCells();
    ASSERT_NE(w.open(PresentedSheet::GoalSeek), nullptr);
    // The result block exists from the start and is merely hidden, which lets the same pointer be
    // checked again after the seek.
    QWidget* block = w.child<QWidget>(w.d, "gsResultBlock");
    EXPECT_FALSE(block->isVisible());
    w.type("gsTargetCell", QStringLiteral("B2"));
    w.type("gsTargetValue", QStringLiteral("10"));
    w.type("gsChangingCell", QStringLiteral("A2"));
    // Both figures are read after the typing, so any change in them comes from the seek alone.
    const int steps = w.window.undoStack()->count();
    const int height = w.d->height();
    QTest::keyClick(w.field("gsChangingCell"), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.closed());
    // The dialog grows to show the result.
    EXPECT_GT(w.d->height(), height + 20);
    QLabel* result = w.child<QLabel>(w.d, "gsResult");
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(result->text(), QStringLiteral("Found solution: 5.000000"));
    EXPECT_TRUE(greenish(drawnAt(result, 3))) << drawnAt(result, 3).name().toStdString();
    EXPECT_EQ(w.text(0, 1), QStringLiteral("5"));
    // The seek is a single undo step, however many values it tried on the way.
    EXPECT_EQ(w.window.undoStack()->count(), steps + 1);
    EXPECT_TRUE(w.window.isWindowModified());

    // A wanted value that is no number: orange, and nothing written.
    w.field("gsTargetValue")->clear();
    // The field was cleared first, since type() adds to what is there. A decimal comma is not read
    // as 1.5 here but refused.
    w.type("gsTargetValue", QStringLiteral("1,5"));
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(result->text(), QStringLiteral("Invalid input. Use cell references like A1, B2."));
    EXPECT_TRUE(orangeish(drawnAt(result, 3))) << drawnAt(result, 3).name().toStdString();
    // Still the one step from the first seek, so the refused input wrote nothing to the document.
    EXPECT_EQ(w.window.undoStack()->count(), steps + 1);

    QTest::keyClick(w.d, Qt::Key_Escape);
    // That one step takes A2 from 5 back to 3.
    w.window.undoStack()->undo();
    EXPECT_EQ(w.text(0, 1), QStringLiteral("3"));
    // Reopened: the fields as they were, no result.
    ASSERT_NE(w.open(PresentedSheet::GoalSeek), nullptr);
    // The typed references outlive the dialog, while the outcome of the last seek does not.
    EXPECT_EQ(w.field("gsTargetCell")->text(), QStringLiteral("B2"));
    EXPECT_FALSE(w.child<QWidget>(w.d, "gsResultBlock")->isVisible());
}

// Seeks through a financial function, where no simple division gives the answer, then tries two
// changing cells that must be refused.
TEST(WhatIfDialogs, GoalSeekFindsALoansRateAndSaysWhatIsOutOfRange) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.set(1, 0, QStringLiteral("200000"));
    w.set(1, 1, QStringLiteral("0.05"));
    w.set(1, 2, QStringLiteral("30"));
    // B1 is the amount, B2 the yearly rate and B3 the years, giving 30*12 = 360 monthly payments.
    // The minus before B1 makes the payment positive. At 5% it is about 1073.64 and at 6% about
    // 1199.10, so 1200 needs a rate just above 6%.
    w.set(1, 3, QStringLiteral("=PMT(B2/12,B3*12,-B1)"));
    ASSERT_NE(w.open(PresentedSheet::GoalSeek), nullptr);
    w.type("gsTargetCell", QStringLiteral("B4"));
    w.type("gsTargetValue", QStringLiteral("1200"));
    w.type("gsChangingCell", QStringLiteral("B2"));
    QTest::keyClick(w.field("gsChangingCell"), Qt::Key_Return);
    QCoreApplication::processEvents();
    QLabel* result = w.child<QLabel>(w.d, "gsResult");
    // Only the leading digits are compared, which leaves the seek free to stop at slightly
    // different later digits.
    EXPECT_TRUE(result->text().startsWith(u"Found solution: 0.060")) << result->text().toStdString();
    EXPECT_TRUE(greenish(drawnAt(result, 3))) << drawnAt(result, 3).name().toStdString();
    EXPECT_TRUE(w.text(1, 1).startsWith(u"0.060")) << w.text(1, 1).toStdString();

    // A reference past the grid is out of range; one naming a sheet says so.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("XFE1"), QStringLiteral("Changing cell out of range.")},
        {QStringLiteral("S!B2"), QStringLiteral("S!B2 names a sheet. Use a reference on this sheet, like A2.")},
    };
    // The dialog stays open between the cases and reuses one result label. XFE is column 24*676 +
    // 6*26 + 5 = 16385, one more than 2^14.
    for (const auto& [changing, message] : cases) {
        w.field("gsChangingCell")->clear();
        w.type("gsChangingCell", changing);
        QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(result->text(), message);
        EXPECT_TRUE(result->isVisible());
        EXPECT_TRUE(orangeish(drawnAt(result, 3))) << drawnAt(result, 3).name().toStdString();
    }
}

TEST(WhatIfDialogs, SolverReadsARangeOfVariableCells) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.set(4, 0, QStringLiteral("0"));
    w.set(4, 1, QStringLiteral("0"));
    // The sum of squares starts at 9 + 4 = 13 and has its lowest value, 0, at E1 = 3 and E2 = -2.
    w.set(0, 0, QStringLiteral("=(E1-3)^2+(E2+2)^2"));
    ASSERT_NE(w.open(PresentedSheet::Solver), nullptr);
    w.type("solverObjectiveCell", QStringLiteral("A1"));
    QTest::mouseClick(w.child<QPushButton>(w.d, "solverGoal_min"), Qt::LeftButton);
    // A lone comma is enough text for Solve to run but names no cell, so the user gets a hint and
    // not a solution.
    w.type("solverVariableCells", QStringLiteral(","));
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QLabel* result = w.child<QLabel>(w.d, "solverResult");
    EXPECT_EQ(result->text(), QStringLiteral("Enter the variable cells to change, like A1 or A1:A3."));
    w.field("solverVariableCells")->clear();
    // Both cells of the range must be varied to reach 0: with E1 alone the objective could fall no
    // lower than 2^2 = 4.
    w.type("solverVariableCells", QStringLiteral("E1:E2"));
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(result->text(), QStringLiteral("Solution found. Objective = 0"));
    EXPECT_EQ(w.text(4, 0), QStringLiteral("3"));
    EXPECT_EQ(w.text(4, 1), QStringLiteral("-2"));
}

// Follows the Solver form from empty to solved and back, checking at each stage which controls are
// offered.
TEST(WhatIfDialogs, SolverMaximisesUnderAConstraintRow) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.twoCells();
    ASSERT_NE(w.open(PresentedSheet::Solver), nullptr);
    QPushButton* solve = w.frame()->confirmButton();
    EXPECT_FALSE(solve->isEnabled());
    EXPECT_TRUE(w.child<QLabel>(w.d, "solverNoConstraints")->isVisible());
    EXPECT_FALSE(w.field("solverTargetValue")->isVisible());
    w.type("solverObjectiveCell", QStringLiteral("B2"));
    // The objective alone is not enough; Solve comes on only after the variable cells are filled
    // in as well.
    EXPECT_FALSE(solve->isEnabled());
    // Return does nothing while Solve is off.
    QTest::keyClick(w.field("solverObjectiveCell"), Qt::Key_Return);
    // The stored message is checked as well as the button, because Return could start a run
    // without going through it.
    EXPECT_TRUE(w.state().whatIf.solverResultMessage().isEmpty());
    w.type("solverVariableCells", QStringLiteral("A2"));
    EXPECT_TRUE(solve->isEnabled());

    // "Value of" shows the target field; Max hides it again.
    QTest::mouseClick(w.child<QPushButton>(w.d, "solverGoal_value"), Qt::LeftButton);
    EXPECT_TRUE(w.field("solverTargetValue")->isVisible());
    QTest::mouseClick(w.child<QPushButton>(w.d, "solverGoal_max"), Qt::LeftButton);
    EXPECT_FALSE(w.field("solverTargetValue")->isVisible());
    EXPECT_EQ(w.state().whatIf.solverObjectiveGoal(), QStringLiteral("max"));

    QTest::mouseClick(w.child<QToolButton>(w.d, "solverAddConstraint"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // These pointers are kept on purpose. After the typing the value field is looked up again and
    // must be the same widget, which would fail if each keystroke rebuilt the row.
    QLineEdit* cell = w.child<QLineEdit>(w.d, "solverConstraintCell");
    QLineEdit* value = w.child<QLineEdit>(w.d, "solverConstraintValue");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(w.child<QComboBox>(w.d, "solverConstraintOp")->currentText(), QStringLiteral("<="));
    cell->setFocus();
    QTest::keyClicks(cell, QStringLiteral("A2"));
    value->setFocus();
    QTest::keyClicks(value, QStringLiteral("10"));
    // Typing keeps the row and its focus.
    EXPECT_EQ(w.child<QLineEdit>(w.d, "solverConstraintValue"), value);
    // Return in a constraint field solves as well. With A2 <= 10 the largest A2*2 is 20, so the
    // limit itself is the answer.
    QTest::keyClick(value, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.text(0, 1), QStringLiteral("10"));
    QLabel* result = w.child<QLabel>(w.d, "solverResult");
    EXPECT_EQ(result->text(), QStringLiteral("Solution found. Objective = 20"));
    EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(0x2E, 0x9E, 0x4F));
    w.window.undoStack()->undo();
    EXPECT_EQ(w.text(0, 1), QStringLiteral("3"));

    // "int" hides the limit; the row's minus brings back the empty text.
    QComboBox* op = w.child<QComboBox>(w.d, "solverConstraintOp");
    op->setCurrentIndex(3);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand.
    emit op->activated(3);
    EXPECT_FALSE(w.child<QLineEdit>(w.d, "solverConstraintValue")->isVisible());
    QTest::mouseClick(w.child<QToolButton>(w.d, "solverRemoveConstraint"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.state().whatIf.solverConstraints().isEmpty());
    EXPECT_NE(w.child<QLabel>(w.d, "solverNoConstraints"), nullptr);
}

// Saves a scenario, shows it over other values and restores them, then checks that deleting the
// scenario does not take Restore away.
TEST(WhatIfDialogs, ScenarioManagerAddsShowsAndRestores) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.twoCells();
    // The scenario is to hold 100, so A2 gets that value before the scenario is added.
    w.set(0, 1, QStringLiteral("100"));
    {
        // The object from action() is held to the end of the block, so it spans both changes to
        // the selection.
        auto action = w.state().action();
        // The address is column 0, row 1, which is A2. The dialog fills its changing cells from
        // this selection, so it must be set before opening.
        w.state().selection.selectedCell = CellAddress{0, 1};
        w.state().selection.selectionEnd = std::nullopt;
    }
    ASSERT_NE(w.open(PresentedSheet::ScenarioManager), nullptr);
    EXPECT_NE(w.child<QWidget>(w.d, "scenarioListEmpty"), nullptr);
    EXPECT_EQ(w.field("scenarioChangingCells")->text(), QStringLiteral("A2"));
    EXPECT_TRUE(w.child<QLabel>(w.d, "scenarioNote")->isVisible());
    // Add stays off until the scenario has a name.
    EXPECT_FALSE(w.frame()->confirmButton()->isEnabled());
    w.type("scenarioName", QStringLiteral("High"));
    QTest::keyClick(w.field("scenarioName"), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.editor().document().scenarios.size(), 1);
    EXPECT_FALSE(w.closed());
    // The dialog stays open after adding, with the name emptied for the next scenario.
    EXPECT_TRUE(w.field("scenarioName")->text().isEmpty());
    EXPECT_EQ(w.child<QLabel>(w.d, "scenarioRowCount")->text(), QStringLiteral("1 changing cell"));
    EXPECT_FALSE(w.child<QPushButton>(w.d, "scenarioRestore")->isVisible());

    // A2 now differs from the stored 100, so Show has something to change and Restore something to
    // bring back.
    w.set(0, 1, QStringLiteral("3"));
    QTest::mouseClick(w.child<QPushButton>(w.d, "scenarioShow"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.text(0, 1), QStringLiteral("100"));
    EXPECT_EQ(w.text(1, 1), QStringLiteral("200"));
    QPushButton* restore = w.child<QPushButton>(w.d, "scenarioRestore");
    EXPECT_TRUE(restore->isVisible());
    QTest::mouseClick(restore, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Restore returns the value from just before Show, not the one at the time the scenario was
    // added, and B2 is recalculated to 6.
    EXPECT_EQ(w.text(0, 1), QStringLiteral("3"));
    EXPECT_EQ(w.text(1, 1), QStringLiteral("6"));
    // Looked up afresh, since the button held above may belong to rows that were rebuilt
    // meanwhile.
    EXPECT_FALSE(w.child<QPushButton>(w.d, "scenarioRestore")->isVisible());

    // Show, then delete the scenario: Restore stays offered.
    QTest::mouseClick(w.child<QPushButton>(w.d, "scenarioShow"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The values to go back to must not depend on the scenario still being in the list.
    QTest::mouseClick(w.child<QToolButton>(w.d, "scenarioDelete"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.editor().document().scenarios.isEmpty());
    EXPECT_TRUE(w.child<QPushButton>(w.d, "scenarioRestore")->isVisible());
}

} // namespace
