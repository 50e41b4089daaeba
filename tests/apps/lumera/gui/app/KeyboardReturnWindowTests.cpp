// After a question over the window is answered, the keys go where they were:
// the arrows, typing and Ctrl+S reach the grid without a click, whether the
// question was answered by mouse or by keys, and whatever platform hands the
// window its focus (or none, as offscreen and a bare X display do).
#include "GridWindowDriver.h"

#include "app/FormulaBar.h"
#include "dialogs/DialogHost.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

LumeraDocument readByAnother() {
    Sheet data(QStringLiteral("Data"), 100, 26);
    data.cellPtr(0, 0)->setValue(QStringLiteral("5"));
    Sheet report(QStringLiteral("Report"), 100, 26);
    report.cellPtr(0, 0)->setFormula(QStringLiteral("Data!A1+1"));
    return LumeraDocument({data, report});
}

// A key as the platform hands it: to the window that has the focus, and in
// it to the widget that holds the keyboard.
void press(Qt::Key key) {
    QWindow* focused = QGuiApplication::focusWindow();
    ASSERT_TRUE(focused) << "no window takes the keys";
    const QString text = key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(key)) : QString();
    QTest::sendKeyEvent(QTest::Click, focused, key, text, Qt::NoModifier);
    QApplication::processEvents();
}

} // namespace

TEST(KeyboardReturn, AfterTheDeleteSheetQuestionTheKeysReachTheGrid) {
    enum class Answer { DeleteByMouse, DeleteByKeys, CancelByEscape };
    for (const Answer answer : {Answer::DeleteByMouse, Answer::DeleteByKeys, Answer::CancelByEscape}) {
        SCOPED_TRACE(int(answer));
        GridWindowDriver w(readByAnother());
        w.click(1, 2);
        SheetTabStrip* strip = w.window.sheetTabs();
        const QPoint p = strip->tabRect(w.doc().sheets[0].id)->center().toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, strip->mapToGlobal(p));
        QApplication::sendEvent(strip, &event);
        QMenu* menu = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        QAction* remove = menu->findChild<QAction*>(QStringLiteral("deleteSheetAction"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        QMessageBox* box = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (box = w.window.findChild<QMessageBox*>(QStringLiteral("deleteSheetQuestion"))) &&
                   box->isVisible();
        }));
        auto* anyway = box->findChild<QPushButton*>(QStringLiteral("deleteSheetAnyway"));
        switch (answer) {
        case Answer::DeleteByMouse:
            QTest::mouseClick(anyway, Qt::LeftButton);
            break;
        case Answer::DeleteByKeys:
            anyway->setFocus(Qt::TabFocusReason);
            QTest::keyClick(anyway, Qt::Key_Space);
            break;
        case Answer::CancelByEscape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        }
        QApplication::processEvents();
        EXPECT_EQ(w.doc().sheets.size(), answer == Answer::CancelByEscape ? 2 : 1);

        // No click and no activation by the test: the window has the keys.
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == w.window.windowHandle(); }));
        EXPECT_EQ(QApplication::focusWidget(), w.grid());
        const CellAddress before = *w.editor().state().selection.selectedCell();
        press(Qt::Key_Down);
        EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{before.col, before.row + 1}));
        press(Qt::Key_4);
        press(Qt::Key_2);
        press(Qt::Key_Return);
        EXPECT_EQ(w.shown(before.col, before.row + 1), u"42");
    }
}

// A dialog of the window hands the keys back as a question does: to the
// formula bar that had them when it opened, to the grid when that is gone.
TEST(KeyboardReturn, AWindowDialogGivesTheKeysBackToWhereTheyWere) {
    GridWindowDriver w;
    w.click(0, 0);
    QWidget* holder = w.window.formulaBar()->formulaField();
    holder->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == holder; }));
    EditorState& s = w.editor().state();
    {
        auto action = s.action();
        s.dialogs.presentedSheet = PresentedSheet::ColumnWidth;
    }
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = w.window.dialogs()->dialog()) && dialog->isVisible(); }));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == w.window.windowHandle(); }));
    EXPECT_EQ(QApplication::focusWidget(), holder);
}
