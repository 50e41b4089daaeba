// What the tool dialogs hold is shown whole on this platform's fonts: no line
// cut, nothing left below the fold of a form that could have grown.
#include "ToolDialogTestWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Adds two measurements to the shared dialog window: whether one widget is unclipped, and how far
// the form still scrolls. The tests use them together, since a form may fit while a label in it is
// cut.
struct Window : ToolDialogTestWindow {
    // Shown whole: no part of the widget is clipped by the dialog or its form.
    ::testing::AssertionResult whole(QWidget* w) {
        // Qt lays widgets out from posted events, and handling one may post another, so the queue
        // is run twice before any size is read.
        QApplication::processEvents();
        QApplication::processEvents();
        // A null pointer ends here too, so a child that was not found is reported as a failure and
        // not dereferenced.
        if (!w || !w->isVisible())
            return ::testing::AssertionFailure() << "not shown";
        // The visible region leaves out what a parent or the scroll area clips. A 300x40 label
        // with its last 10 pixels below the viewport gives 300x30 and fails.
        const QRect seen = w->visibleRegion().boundingRect();
        if (seen.size() != w->size())
            return ::testing::AssertionFailure() << w->objectName().toStdString() << " shows " << seen.width() << "x"
                                                 << seen.height() << " of " << w->width() << "x" << w->height();
        return ::testing::AssertionSuccess();
    }
    // The scroll bar's maximum is the number of pixels by which the form outgrows its viewport, so
    // 0 means that all of it fits. With no form found the answer is -1, which keeps a wait for 0
    // from passing by mistake.
    int hiddenBelowTheFold() {
        auto* area = d->findChild<QScrollArea*>(QStringLiteral("toolForm"));
        return area ? area->verticalScrollBar()->maximum() : -1;
    }
};

} // namespace

TEST(ToolDialogLayout, GoalSeekShowsAWrappedResultWhole) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.set(0, 1, QStringLiteral("3"));
    w.set(1, 1, QStringLiteral("=A2*2"));
    ASSERT_NE(w.open(PresentedSheet::GoalSeek), nullptr);
    w.type("gsTargetCell", QStringLiteral("B2"));
    // B2 is A2*2, so this would need A2 = 49999999.5, which the seek is expected not to reach from
    // 3. The long refusal is what makes the label wrap.
    w.type("gsTargetValue", QStringLiteral("99999999"));
    w.type("gsChangingCell", QStringLiteral("A2"));
    QTest::keyClick(w.field("gsChangingCell"), Qt::Key_Return);
    auto* result = w.child<QLabel>(w.d, "gsResult");
    ASSERT_TRUE(result->text().startsWith(QStringLiteral("No solution was found"))); // out of reach
    // The dialog may grow only after the message has been laid out, so the fit is waited for
    // before the label is measured.
    ASSERT_TRUE(waitUntil([&] { return w.hiddenBelowTheFold() == 0; }));
    EXPECT_TRUE(w.whole(result));
}

TEST(ToolDialogLayout, TheSolverIsResizableAndShowsFiveConstraintRows) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_NE(w.open(PresentedSheet::Solver), nullptr);
    EXPECT_GE(w.d->width(), 480);
    EXPECT_GE(w.d->height(), 500);
    // A dialog of fixed size would have a maximum equal to its size, so maxima above the opening
    // 480x500 show that it can be enlarged.
    EXPECT_GT(w.d->maximumHeight(), 500);
    EXPECT_GT(w.d->maximumWidth(), 480);
    for (int i = 0; i < 5; ++i) {
        // The button is looked up again for each click, because adding a row may rebuild the form
        // and replace it.
        QTest::mouseClick(w.child<QToolButton>(w.d, "solverAddConstraint"), Qt::LeftButton);
        QApplication::processEvents();
    }
    QList<QWidget*> rows = w.d->findChildren<QWidget*>(QStringLiteral("solverConstraintRow"));
    // Rows replaced by a rebuild can still be children of the dialog while hidden. Counting them
    // would give more than the five rows that are on show.
    rows.removeIf([](QWidget* row) { return !row->isVisibleTo(row->window()); }); // rows of earlier builds
    ASSERT_EQ(rows.size(), 5);
    ASSERT_TRUE(waitUntil([&] { return w.hiddenBelowTheFold() == 0; }));
    for (QWidget* row : rows)
        EXPECT_TRUE(w.whole(row));
    EXPECT_TRUE(w.whole(w.frame()->confirmButton()));
}

TEST(ToolDialogLayout, ProtectSheetShowsItsMismatchMessageWhole) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_NE(w.open(PresentedSheet::ProtectSheet), nullptr);
    w.type("protectPassword", QStringLiteral("one"));
    w.type("protectConfirmPassword", QStringLiteral("two"));
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    QLabel* message = w.frame()->messageLabel();
    ASSERT_EQ(message->text(), QStringLiteral("Passwords do not match."));
    // Both conditions are polled together, because showing the message takes room from the form
    // and the dialog may need several rounds of events to settle.
    ASSERT_TRUE(waitUntil([&] { return w.whole(message) && w.hiddenBelowTheFold() == 0; }));
    for (QCheckBox* box : w.d->findChildren<QCheckBox*>())
        EXPECT_TRUE(w.whole(box)) << box->text().toStdString();
}

TEST(ToolDialogLayout, ConsolidationRangeLabelsAreNotCut) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_NE(w.open(PresentedSheet::DataConsolidation), nullptr);
    for (int i = 0; i < 10; ++i) {
        QTest::mouseClick(w.child<QPushButton>(w.d, "dcAddRange"), Qt::LeftButton);
        QApplication::processEvents();
    }
    // The count keeps the test from passing when the loop below matches no label at all.
    int labels = 0;
    for (QLabel* label : w.d->findChildren<QLabel*>()) {
        if (!label->text().startsWith(QStringLiteral("Range ")) || !label->isVisible())
            continue;
        ++labels;
        // A label too narrow for its text cuts it while staying fully visible itself, so whole()
        // would not notice. The room inside the label is compared with the width of the text
        // instead.
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
    EXPECT_GE(labels, 10);
}
