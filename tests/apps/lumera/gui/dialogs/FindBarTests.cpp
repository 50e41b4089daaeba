/*
 * Works the find bar with keys and clicks and checks its count, the selected cell and the texts in
 * the sheet. Typing in the find field searches at once; the matches set the count and the
 * selection, and the buttons step through them or replace them. The tests fill their cells before
 * they type, since the expected counts and positions follow from those cells. Where positions in
 * the bar are compared, pending events are run first so that the layout has settled.
 */
#include "DialogTestWindow.h"
#include "dialogs/FindBar.h"
#include "grid/GridView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>

namespace {

struct Window : DialogTestWindow {
    FindBar* bar() { return window.findBar(); }
    QLineEdit* field() { return bar()->findField(); }
    // A hidden label reads as an empty string, so an expected empty count means that no count is
    // shown.
    QString count() { return bar()->countLabel()->isVisible() ? bar()->countLabel()->text() : QString(); }
    // Looks only below the bar. It hides the base's two-argument form, which therefore has to be
    // called by its full name.
    template <typename T> T* child(const char* name) { return DialogTestWindow::child<T>(bar(), name); }
    void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    // Takes UTF-8 literals. The base's version for QString is hidden by this one and must be named
    // in full here.
    void set(int col, int row, const char* text) { DialogTestWindow::set(col, row, QString::fromUtf8(text)); }
    OptionalAddress selected() { return state().selection.selectedCell(); }
};

TEST(FindBar, CountsStepsAndWrapsThroughTheMatches) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The rows are filled out of order on purpose, so the order of the matches can only come from
    // their place in the sheet: A2, C2, A5, A8, B8.
    for (int row : {4, 1, 7})
        w.set(0, row, "pear");
    w.set(2, 1, "Pear tree");
    w.set(1, 7, "spear");
    w.set(3, 3, "apple");
    EXPECT_FALSE(w.bar()->isVisible());
    QTest::keyClick(w.window.grid(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w.bar()->isVisible());
    EXPECT_TRUE(w.field()->hasFocus());
    EXPECT_EQ(w.count(), QString());
    EXPECT_FALSE(w.child<QToolButton>("findNext")->isEnabled());

    QTest::keyClicks(w.field(), QStringLiteral("pear"));
    EXPECT_EQ(w.count(), QStringLiteral("1 of 5"));
    EXPECT_EQ(w.selected(), (CellAddress{0, 1})); // row by row, left to right
    for (int i = 0; i < 4; ++i)
        w.click("findNext");
    EXPECT_EQ(w.count(), QStringLiteral("5 of 5"));
    EXPECT_EQ(w.selected(), (CellAddress{1, 7}));
    w.click("findNext");
    EXPECT_EQ(w.count(), QStringLiteral("1 of 5"));
    w.click("findPrevious");
    EXPECT_EQ(w.count(), QStringLiteral("5 of 5"));
    // Return in the find field steps forward like the next button, wrapping from the fifth match
    // to the first.
    QTest::keyClick(w.field(), Qt::Key_Return);
    EXPECT_EQ(w.count(), QStringLiteral("1 of 5"));

    // An option searches again and makes the first match current.
    w.click("findNext");
    // Case drops "Pear tree" and leaves four. The step just before moved off the first match, so
    // the return to 1 is seen.
    w.click("findMatchCase");
    EXPECT_TRUE(w.state().find.findMatchCase());
    EXPECT_EQ(w.count(), QStringLiteral("1 of 4"));
    EXPECT_EQ(w.selected(), (CellAddress{0, 1}));
    w.click("findMatchCase");
    // With case ignored again, only the three cells that are exactly "pear" remain; "Pear tree"
    // and "spear" merely contain it.
    w.click("findEntireCell");
    EXPECT_EQ(w.count(), QStringLiteral("1 of 3"));

    // Nothing found: the selection stays and the count is dimmed.
    w.state().selection.selectedCell = CellAddress{4, 9};
    // The field now holds "pears", which no cell has.
    QTest::keyClicks(w.field(), QStringLiteral("s"));
    EXPECT_EQ(w.count(), QStringLiteral("No matches"));
    EXPECT_LT(w.bar()->countLabel()->palette().color(QPalette::WindowText).alphaF(), 0.99);
    EXPECT_EQ(w.selected(), (CellAddress{4, 9}));
    EXPECT_FALSE(w.child<QToolButton>("findPrevious")->isEnabled());
}

// Typing in Find changes its count ("No matches", "1 of 12"), never where
// the fields stand: a click meant for Replace lands in Replace.
TEST(FindBar, TheFieldsStayWhereTheyAreWhileFindIsTypedIn) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // Rows 0, 3, 6 and 9 hold "Race" and the other eight "Regatta". Typing up to "R", "Regatta"
    // and "Regattax" thus gives 12, 8 and no matches, three counts of different length.
    for (int row = 0; row < 12; ++row)
        w.set(0, row, row % 3 ? "Regatta" : "Race");
    QTest::keyClick(w.window.grid(), Qt::Key_H, Qt::ControlModifier);
    QLineEdit* replace = w.bar()->replaceField();
    ASSERT_TRUE(replace->isVisible());
    // The layout is settled by pending events; geometry read before they run could still change
    // without any typing.
    QApplication::processEvents();
    const QRect before(replace->mapTo(w.bar(), QPoint(0, 0)), replace->size());
    const int findWidth = w.field()->width();
    QStringList counts;
    for (const QString& typed : {QStringLiteral("R"), QStringLiteral("egatta"), QStringLiteral("x")}) {
        QTest::keyClicks(w.field(), typed);
        QApplication::processEvents();
        counts << w.count();
        EXPECT_EQ(QRect(replace->mapTo(w.bar(), QPoint(0, 0)), replace->size()), before) << w.count().toStdString();
        EXPECT_EQ(w.field()->width(), findWidth);
    }
    EXPECT_EQ(counts, (QStringList{"1 of 12", "1 of 8", "No matches"}));
    // Takes the "x" off again, which leaves "Regatta" in the field.
    QTest::keyClick(w.field(), Qt::Key_Backspace);
    QTest::mouseClick(replace, Qt::LeftButton, {}, before.center() - before.topLeft());
    // The keys go to whatever has the focus, not to the replace field by name, so they show where
    // the click really put it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Race"));
    EXPECT_EQ(w.field()->text(), u"Regatta");
    EXPECT_EQ(replace->text(), u"Race");
}

// With a range selected the first count says "in the selection": the
// fields beside it stood where they stay from the start.
TEST(FindBar, TheFieldsStayWhereTheyAreWhenASelectionIsCounted) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    for (int row = 0; row < 4; ++row)
        w.set(0, row, "Race");
    {
        // Both ends of the range A1:B4 are set within one action, which ends before the bar is
        // opened.
        auto action = w.state().action();
        w.state().selection.selectedCell = CellAddress{0, 0};
        w.state().selection.selectionEnd = CellAddress{1, 3};
    }
    QTest::keyClick(w.window.grid(), Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    auto* next = w.child<QToolButton>("findNext");
    const QPoint before = next->mapTo(w.bar(), QPoint(0, 0));
    QTest::keyClicks(w.field(), QStringLiteral("Ra"));
    QApplication::processEvents();
    EXPECT_EQ(w.count(), QStringLiteral("1 of 4 in the selection"));
    EXPECT_EQ(next->mapTo(w.bar(), QPoint(0, 0)), before);
}

TEST(FindBar, SearchesPlainTextNotPatterns) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.set(0, 0, "axb");
    w.set(0, 1, "a.b*");
    w.bar()->showFind(false);
    // Read as a regular expression, "a.b*" would match "axb" as well; as plain text it is found in
    // A2 alone.
    QTest::keyClicks(w.field(), QStringLiteral("a.b*"));
    EXPECT_EQ(w.count(), QStringLiteral("1 of 1"));
    EXPECT_EQ(w.selected(), (CellAddress{0, 1}));
}

TEST(FindBar, OpensClosesAndKeepsWhatEachWayShould) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.set(1, 1, "kiwi");
    w.set(1, 3, "kiwi");
    QTest::keyClick(w.window.grid(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(w.bar()->isVisible());
    EXPECT_TRUE(w.bar()->replaceField()->isVisible());
    // The button that reveals the replace row is hidden while that row is already there.
    EXPECT_FALSE(w.child<QToolButton>("findShowReplace")->isVisible());
    EXPECT_TRUE(w.field()->hasFocus());
    QTest::keyClicks(w.field(), QStringLiteral("kiwi"));
    w.click("findNext");
    ASSERT_EQ(w.count(), QStringLiteral("2 of 2"));

    // Ctrl+F twice hides and shows the bar as it was, without a new search.
    w.state().selection.selectedCell = CellAddress{4, 4};
    QTest::keyClick(w.field(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(w.bar()->isVisible());
    EXPECT_TRUE(w.window.grid()->hasFocus());
    QTest::keyClick(w.window.grid(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w.bar()->isVisible());
    EXPECT_EQ(w.field()->text(), QStringLiteral("kiwi"));
    EXPECT_EQ(w.field()->selectedText(), QStringLiteral("kiwi"));
    EXPECT_EQ(w.count(), QStringLiteral("2 of 2"));
    EXPECT_EQ(w.selected(), (CellAddress{4, 4}));

    // Typing after opening goes into the find field, never into the cell.
    QTest::keyClicks(w.field(), QStringLiteral("zz"));
    EXPECT_EQ(w.field()->text(), QStringLiteral("zz"));
    EXPECT_EQ(w.text(4, 4), QString());

    // Escape clears the text and keeps the replace row for the next opening.
    QTest::keyClick(w.field(), Qt::Key_Escape);
    EXPECT_FALSE(w.bar()->isVisible());
    EXPECT_TRUE(w.state().find.findText().isEmpty());
    EXPECT_TRUE(w.state().find.findMatches().isEmpty());
    EXPECT_TRUE(w.window.grid()->hasFocus());
    w.state().editorActions.toggleFind();
    ASSERT_TRUE(w.bar()->isVisible());
    EXPECT_EQ(w.field()->text(), QString());
    EXPECT_TRUE(w.bar()->replaceField()->isVisible());

    // The close button hides the replace row too.
    w.click("findClose");
    EXPECT_FALSE(w.bar()->isVisible());
    w.state().editorActions.toggleFind();
    EXPECT_FALSE(w.bar()->replaceField()->isVisible());
    w.click("findShowReplace");
    EXPECT_TRUE(w.bar()->replaceField()->isVisible());
}

TEST(FindBar, ReplacesOneAndAllAndOneUndoRestoresAll) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.set(0, 0, "ax");
    w.set(0, 1, "bx");
    w.set(0, 2, "cx");
    w.set(0, 3, "x");
    w.bar()->showFind(true);
    QTest::keyClicks(w.field(), QStringLiteral("x"));
    ASSERT_EQ(w.count(), QStringLiteral("1 of 4"));
    // The replacement has no "x" in it, so a replaced cell is no longer a match and the total
    // shrinks with each step below.
    QTest::keyClicks(w.bar()->replaceField(), QStringLiteral("y"));
    EXPECT_EQ(w.state().find.replaceText(), QStringLiteral("y"));

    // Return in the replace field replaces the current match, then steps
    // past the first of what remains.
    QTest::keyClick(w.bar()->replaceField(), Qt::Key_Return);
    EXPECT_EQ(w.text(0, 0), QStringLiteral("ay"));
    // A1 is done, leaving A2, A3 and A4. A2 is stepped over, which makes A3 the second of three.
    EXPECT_EQ(w.selected(), (CellAddress{0, 2}));
    EXPECT_EQ(w.count(), QStringLiteral("2 of 3"));

    // Replace replaces the current match only; the first remaining one
    // becomes current.
    w.click("replaceOne");
    EXPECT_EQ(w.text(0, 2), QStringLiteral("cy"));
    EXPECT_EQ(w.text(0, 1), QStringLiteral("bx"));
    // With A3 gone, A2 and A4 remain and the current match goes back up to A2.
    EXPECT_EQ(w.count(), QStringLiteral("1 of 2"));

    // Two cells are about to change, yet the stack may grow by one step only, so that a single
    // undo restores both.
    const int steps = w.window.undoStack()->count();
    w.click("replaceAll");
    EXPECT_EQ(w.text(0, 1), QStringLiteral("by"));
    EXPECT_EQ(w.text(0, 3), QStringLiteral("y"));
    EXPECT_EQ(w.count(), QStringLiteral("2 cells replaced"));
    EXPECT_FALSE(w.child<QPushButton>("replaceAll")->isEnabled());
    EXPECT_EQ(w.window.undoStack()->count(), steps + 1);
    // A line edit takes Ctrl+Z for its own text, so the grid gets the focus and the key.
    w.window.grid()->setFocus();
    QTest::keyClick(w.window.grid(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.text(0, 1), QStringLiteral("bx"));
    EXPECT_EQ(w.text(0, 3), QStringLiteral("x"));
    EXPECT_EQ(w.count(), QStringLiteral("1 of 2")); // the matches follow the undo
}

} // namespace
