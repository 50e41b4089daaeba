/*
 * Drives a complete document window to check its formula bar, name box and status bar. A test
 * selects a cell through the editor state or types into a field, then compares the widgets with
 * the state and the document, so both directions are covered. Most tests show and activate the
 * window first, because keyboard focus and visibility depend on it. Addresses come in two orders:
 * CellAddress and select take the column first, while cellPtr and cellAt take the row first.
 */
#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "app/EditorStatusBar.h"
#include "app/FormulaBar.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>
#include <QUndoStack>

namespace {

// A1 5, A2 7, A3 =SUM(A1:A3) shown as 12, B1 text on a sheet of `rows` x `cols`.
LumeraDocument sampleDocument(int rows = 500, int cols = 26) {
    Sheet sheet(QStringLiteral("Data"), rows, cols);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("5"));
    sheet.cellPtr(1, 0)->setValue(QStringLiteral("7"));
    // The formula is stored without its "=", which the bar puts in front when it shows the cell.
    sheet.cellPtr(2, 0)->setFormula(QStringLiteral("SUM(A1:A3)"));
    sheet.cellPtr(2, 0)->setValue(QStringLiteral("12"));
    sheet.cellPtr(0, 1)->setValue(QStringLiteral("text"));
    return LumeraDocument(QList<Sheet>{sheet});
}

struct Window {
    explicit Window(LumeraDocument doc = sampleDocument())
        : window(nullptr, std::move(doc), {}, std::nullopt, QStringLiteral("Untitled")) {}
    DocumentWindow window;
    EditorState& state() { return window.editor()->state(); }
    FormulaBar* bar() { return window.formulaBar(); }
    // Leaving out the end clears any earlier range, so the selection is then the one cell.
    void select(int col, int row, OptionalAddress end = std::nullopt) {
        auto action = state().action();
        state().selection.selectedCell = CellAddress{col, row};
        state().selection.selectionEnd = end;
    }
};

} // namespace

TEST(FormulaBar, OpensOnA1AndShowsTheSelectedCellsRawTextWithoutUndoSteps) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    EXPECT_GE(w.window.minimumWidth(), 900);
    EXPECT_GE(w.window.minimumHeight(), 600);
    EXPECT_EQ(w.bar()->nameBox()->text(), QStringLiteral("A1"));
    EXPECT_EQ(w.bar()->formulaField()->text(), QStringLiteral("5"));

    w.select(0, 2);
    // The raw formula is shown, not the 12 that the grid displays.
    EXPECT_EQ(w.bar()->formulaField()->text(), QStringLiteral("=SUM(A1:A3)"));
    EXPECT_EQ(w.bar()->nameBox()->text(), QStringLiteral("A3"));
    // While the name box is edited a selection leaves its text alone.
    {
        auto action = w.state().action();
        w.state().editing.nameBoxEditing = true;
    }
    // Moves to B1: the formula field follows, but the name box keeps A3 because its editing flag
    // is set.
    w.select(1, 0);
    EXPECT_EQ(w.bar()->formulaField()->text(), QStringLiteral("text"));
    EXPECT_EQ(w.bar()->nameBox()->text(), QStringLiteral("A3"));
    // Clearing the selection changes nothing.
    {
        auto action = w.state().action();
        w.state().selection.selectedCell = std::nullopt;
    }
    EXPECT_EQ(w.bar()->formulaField()->text(), QStringLiteral("text"));
    // Selecting cells and filling the bar are not edits, so neither may leave an undo step or mark
    // the document as modified.
    EXPECT_EQ(w.window.undoStack()->count(), 0);
    EXPECT_FALSE(w.window.isModified());
}

TEST(FormulaBar, NameBoxJumpsOnlyToReadableReferencesWithinTheSheetsLimits) {
    // An expected cell of {3, 3} means the text is refused and the selection stays on D4. XFD is
    // 24*676 + 6*26 + 4 = 16384, so column index 16383 is the last one accepted and XFE is
    // refused; likewise A1048577 is one row past the limit of 1048576. The size of the present
    // grid does not limit a jump.
    struct Case {
        const char* typed;
        CellAddress expected;
    };
    // The selection starts on D4 with a range to F6; the grid is 500 x 26.
    const Case cases[] = {
        {"  b12  ", {1, 11}},  {"$C$3", {2, 2}}, {"XFD999999", {16383, 999998}}, {"B", {3, 3}},
        {"12", {3, 3}},        {"B0", {3, 3}},   {"", {3, 3}},                   {"é1", {3, 3}},
        {"ZZZ999999", {3, 3}}, {"\tc5", {2, 4}}, {"A1048577", {3, 3}},           {"XFE1", {3, 3}},
    };
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    QLineEdit* box = w.bar()->nameBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Sets the range again for the next case, since a jump drops it and a refusal keeps it.
        // That is how the two are told apart below.
        w.select(3, 3, CellAddress{5, 5});
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(w.state().editing.nameBoxEditing());
        EXPECT_EQ(box->text(), QStringLiteral("D4"));
        box->selectAll();
        // Empties the box first, so the case with the empty text really commits nothing.
        QTest::keyClick(box, Qt::Key_Backspace);
        // Inserted as text and not typed as keys, because a Tab key could move the focus instead
        // of reaching the box.
        box->insert(QString::fromUtf8(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(w.state().selection.selectedCell(), OptionalAddress(c.expected));
        // Derived from the expected cell, so a case that jumps to D4 itself would be taken for a
        // refusal.
        const bool jumped = !(c.expected == CellAddress{3, 3});
        EXPECT_EQ(w.state().selection.selectionEnd().has_value(), !jumped);
        EXPECT_FALSE(w.state().editing.nameBoxEditing());
        // The box ends on the normal form of the address: "  b12  " becomes B12, and refused text
        // gives way to D4.
        EXPECT_EQ(box->text(), LumeraDocument::cellLabel(c.expected.col, c.expected.row));
    }
    // Escape ends the editing and shows the selection again.
    QTest::mouseClick(box, Qt::LeftButton);
    // The last case in the table is a refusal, so the selection is still D4 here. A jumping case
    // added at the end would change the text expected below.
    QTest::keyClicks(box, QStringLiteral("Q9"));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(w.state().editing.nameBoxEditing());
    EXPECT_EQ(box->text(), QStringLiteral("D4"));
}

TEST(FormulaBar, NameBoxGrowsASheetWithoutCellsToReachTheCell) {
    // Not shown: the grid would grow the sheet to fill the window.
    Window w(LumeraDocument(QList<Sheet>{Sheet(QStringLiteral("Empty"), 0, 0)}));
    // Makes sure that nothing has grown the sheet before the jump does.
    ASSERT_EQ(w.window.document().sheets[0].rowCount(), 0);
    QLineEdit* box = w.bar()->nameBox();
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("B2"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.state().selection.selectedCell(), OptionalAddress(CellAddress{1, 1}));
    EXPECT_EQ(box->text(), QStringLiteral("B2"));
    // Growing the sheet to reach a cell is not an edit by the user, so the document stays
    // unmodified.
    EXPECT_FALSE(w.window.isModified());
}

TEST(FormulaBar, AfterAJumpTheGridHasTheKeyboardAndShowsTheCell) {
    Window w; // 500 x 26
    w.window.resize(1000, 700);
    ASSERT_TRUE(showActive(&w.window));
    GridView* grid = w.window.grid();
    QLineEdit* box = w.bar()->nameBox();
    // AG is the 33rd column and lies past the 26 there are, row 900 lies past the 500, and C3 is
    // inside the sheet but has to be scrolled back to.
    for (const char* typed : {"AG20", "B900", "C3"}) {
        SCOPED_TRACE(typed);
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, QString::fromUtf8(typed));
        QTest::keyClick(box, Qt::Key_Return);
        // Lets pending events run before the focus and the scroll position are read.
        QApplication::processEvents();
        const OptionalAddress cell = w.state().selection.selectedCell();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->label(), QString::fromUtf8(typed)); // reached, not clamped
        EXPECT_TRUE(grid->hasFocus());
        // The geometry gives the cell in sheet coordinates; viewportRect turns that into the place
        // where it is drawn, which must lie wholly inside the viewport.
        const QRectF at = grid->viewportRect(cell->col, cell->row, grid->geometry().cellRect(cell->col, cell->row));
        EXPECT_TRUE(QRectF(grid->viewport()->rect()).contains(at)) << "the cell shows";
        // The next typing goes into the cell.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        // The focus widget is asked for again, since the first key may have opened an editor that
        // now holds the keyboard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(w.window.document().sheets[0].cellAt(cell->row, cell->col).value(), QStringLiteral("7"));
    }
    // Escape gives the keyboard back too; past the limits a note says why.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(grid->hasFocus());
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("A1048577"));
    QTest::keyClick(box, Qt::Key_Return);
    auto* note = w.window.findChild<QWidget*>(QStringLiteral("nameBoxNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    // Unlike after Escape, the keyboard stays in the box, so the refused address can be corrected
    // at once.
    EXPECT_TRUE(box->hasFocus());
}

TEST(FormulaBar, ReturnCommitsToTheSelectedCellOnlyAndUndoRedoFollow) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // Selects D1 with a range to E3, to show that a commit fills the one cell and not the range.
    w.select(3, 0, CellAddress{4, 2});
    QLineEdit* field = w.bar()->formulaField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("=A1*A2"));
    // The state follows the typing before anything is committed to the cell.
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=A1*A2"));
    QTest::keyClick(field, Qt::Key_Return);
    const Sheet& sheet = w.window.document().sheets[0];
    EXPECT_EQ(sheet.cellAt(0, 3).formula(), QStringLiteral("A1*A2"));
    // 5 * 7 from A1 and A2, worked out by the commit itself.
    EXPECT_EQ(sheet.cellAt(0, 3).computedValue(), QStringLiteral("35"));
    EXPECT_TRUE(sheet.cellAt(1, 3).isEmpty());
    EXPECT_TRUE(sheet.cellAt(0, 4).isEmpty());
    EXPECT_EQ(w.state().selection.selectionEnd(), OptionalAddress(CellAddress{4, 2}));
    EXPECT_TRUE(w.window.isModified());

    // Undo from the grid through the Edit menu's keys; the bar follows the cell.
    w.window.grid()->setFocus();
    // Sent to the grid because a line edit handles Ctrl+Z itself, as undo of its own typing.
    QTest::keyClick(w.window.grid(), Qt::Key_Z, Qt::ControlModifier);
    // The sheet is fetched from the document again, so nothing here relies on the reference taken
    // before the undo.
    EXPECT_TRUE(w.window.document().sheets[0].cellAt(0, 3).isEmpty());
    EXPECT_EQ(field->text(), QString());
    QTest::keyClick(w.window.grid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.window.document().sheets[0].cellAt(0, 3).formula(), QStringLiteral("A1*A2"));
    EXPECT_EQ(field->text(), QStringLiteral("=A1*A2"));
}

TEST(FormulaBar, ExpandedEditorTakesLineBreaksAndTheButtonSwitches) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    QToolButton* expand = w.bar()->expandButton();
    EXPECT_EQ(expand->toolTip(), QStringLiteral("Expand Formula Bar"));
    EXPECT_EQ(expand->accessibleName(), QStringLiteral("Expand formula bar"));
    QTest::mouseClick(expand, Qt::LeftButton);
    EXPECT_EQ(expand->toolTip(), QStringLiteral("Collapse Formula Bar"));
    EXPECT_EQ(expand->accessibleName(), QStringLiteral("Collapse formula bar"));
    QPlainTextEdit* editor = w.bar()->expandedEditor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_FALSE(w.bar()->formulaField()->isVisible());
    editor->setFocus();
    // Puts the cursor behind the "5" of A1, so that the break and the "x" are appended to it.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("x"));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("5\nx"));
    // Return only added a line to the text in progress; the cell keeps its value until there is a
    // commit.
    EXPECT_EQ(w.window.document().sheets[0].cellAt(0, 0).value(), QStringLiteral("5"));
    QTest::mouseClick(expand, Qt::LeftButton);
    EXPECT_TRUE(w.bar()->formulaField()->isVisible());
    // The single-line field keeps the line break in its text, so switching back loses nothing of
    // the entry.
    EXPECT_EQ(w.bar()->formulaField()->text(), QStringLiteral("5\nx"));
    EXPECT_EQ(w.bar()->accessibleName(), QStringLiteral("Formula bar"));
    EXPECT_EQ(w.bar()->nameBox()->accessibleName(), QStringLiteral("Cell reference"));
    EXPECT_EQ(w.bar()->insertFunctionButton()->accessibleName(), QStringLiteral("Insert Function"));
}

TEST(EditorStatusBar, ShowsSelectionFiguresOrTheCellAndTruncatedZoom) {
    Sheet sheet(QStringLiteral("Data"), 10, 5);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("5"));
    sheet.cellPtr(0, 1)->setValue(QStringLiteral("text"));
    sheet.cellPtr(1, 1)->setValue(QStringLiteral("2"));
    sheet.cellPtr(2, 1)->setValue(QStringLiteral("4"));
    sheet.cellPtr(0, 2)->setValue(QStringLiteral("1,200"));
    Window w(LumeraDocument(QList<Sheet>{sheet}));
    ASSERT_TRUE(showActive(&w.window));
    EditorStatusBar* bar = w.window.editorStatusBar();
    struct Case {
        CellAddress cell;
        OptionalAddress end;
        const char* text;
    };
    // B1:B3 holds a text, 2 and 4: the count is 3, but only two are numbers, so the sum is 6 and
    // the average 3. A1:C1 has 5 as its only number, because "text" and "1,200" are texts. Without
    // any number in the selection the bar names the cell instead, also for an empty one such as
    // D5.
    const Case cases[] = {
        {{0, 0}, std::nullopt, "Sum: 5.00    Average: 5.00    Count: 1    Numerical Count: 1    Min: 5.00    Max: 5.00"},
        {{1, 0}, CellAddress{1, 2},
         "Sum: 6.00    Average: 3.00    Count: 3    Numerical Count: 2    Min: 2.00    Max: 4.00"},
        {{2, 0}, std::nullopt, "Cell: C1"}, // "1,200" is a text
        {{0, 0}, CellAddress{2, 0}, "Sum: 5.00    Average: 5.00    Count: 3    Numerical Count: 1    Min: 5.00    Max: 5.00"},
        {{1, 0}, std::nullopt, "Cell: B1"},
        {{3, 4}, std::nullopt, "Cell: D5"},
    };
    for (const Case& c : cases) {
        w.select(c.cell.col, c.cell.row, c.end);
        EXPECT_EQ(bar->selectionText(), QString::fromLatin1(c.text));
    }
    {
        auto action = w.state().action();
        w.state().selection.selectedCell = std::nullopt;
        w.state().view.zoomLevel = 1.255;
    }
    // With nothing selected the bar falls back to A1, and a zoom of 1.255 shows as 125%.
    EXPECT_EQ(bar->selectionText(), QStringLiteral("Cell: A1"));
    EXPECT_EQ(bar->zoomText(), QStringLiteral("125%"));
    EXPECT_EQ(bar->modeText(), QStringLiteral("Ready"));
    {
        auto action = w.state().action();
        w.state().editing.editingCell = CellAddress{0, 0};
    }
    EXPECT_EQ(bar->modeText(), QStringLiteral("Edit"));
    {
        auto action = w.state().action();
        // The cell from the step before is still being edited, so Point has to win over Edit.
        w.state().editing.formulaMode = FormulaEntryMode::Point;
    }
    EXPECT_EQ(bar->modeText(), QStringLiteral("Point"));
    // The slider writes the zoom within its range.
    bar->zoomSlider()->setValue(bar->zoomSlider()->maximum() + 50);
    // A slider limits a value to its range, so 50 past the maximum ends at the maximum, which is a
    // zoom of 4.
    EXPECT_DOUBLE_EQ(w.state().view.zoomLevel(), 4.0);
}
