/*
 * Drives the sheet and workbook protection dialogs through menu actions, keys and mouse clicks,
 * then checks both what the dialogs show and what the document holds. Each test builds its own
 * Window and makes it active before anything is typed. choose() opens a dialog and stores it in d,
 * which frame(), type() and message() then read, so it has to succeed first. select() and
 * typeInCell() work on the grid instead, to show which cells still take text once the sheet is
 * protected.
 */
#include "../dialogs/DialogTestWindow.h"
#include "grid/GridView.h"
#include "tools/ToolDialogFrame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

namespace {

struct Window : DialogTestWindow {
    // Set by choose() and null until then; frame() dereferences it unchecked, which is why the
    // tests assert on choose() before going on.
    QDialog* d = nullptr;
    // Opens a dialog the way a user does: its menu item.
    QDialog* choose(const char* action) {
        // The window has the keyboard back once a dialog closed.
        waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == &window; });
        QAction* item = window.findChild<QAction*>(QString::fromLatin1(action));
        // A missing or disabled item returns before d is touched, so d then still holds whatever
        // an earlier call stored.
        if (!item || !item->isEnabled())
            return nullptr;
        item->trigger();
        d = window.dialogs()->dialog();
        if (d) {
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // cannot compile in a function that returns a pointer.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        }
        return d && d->isVisible() ? d : nullptr;
    }
    ToolDialogFrame* frame() { return d->findChild<ToolDialogFrame*>(); }
    // Appends to what the field holds instead of replacing it. The ASSERT leaves only this helper,
    // so the calling test carries on after a missing field.
    void type(const char* field, const QString& text) {
        QLineEdit* edit = child<QLineEdit>(d, field);
        ASSERT_NE(edit, nullptr) << field;
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // A hidden label yields an empty string, so comparing with the expected text also proves that
    // the message is on screen.
    QString message() {
        QLabel* label = frame()->messageLabel();
        return label->isVisible() ? label->text() : QString();
    }
    // Without a second address the selection end is reset, leaving a single cell selected.
    // Addresses are column first: {1, 4} is B5.
    void select(CellAddress from, std::optional<CellAddress> to = {}) {
        auto action = state().action();
        state().selection.selectedCell = from;
        state().selection.selectionEnd = to;
    }
    // Types into the selected cell of the grid and presses Return.
    void typeInCell(CellAddress at, const QString& text) {
        select(at);
        window.grid()->setFocus();
        // The first character goes to the grid and the rest to its edit field once that has the
        // focus: "yes" is sent as "y", then "es". The result of the wait is ignored, so the
        // remaining keys are sent even if the focus never moves.
        QTest::keyClicks(window.grid(), text.left(1));
        waitUntil([&] { return QApplication::focusWidget() == window.grid()->editField(); });
        QTest::keyClicks(window.grid()->editField(), text.mid(1));
        QTest::keyClick(window.grid()->editField(), Qt::Key_Return);
    }
    // Looked up afresh on each call and null when there is no such box, so a test can wait for it
    // to appear and to go away.
    QMessageBox* notice() { return window.findChild<QMessageBox*>(QStringLiteral("protectionNotice")); }
};

} // namespace

TEST(ProtectionDialogs, ANewSheetsDialogThenAMismatchThenProtect) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_NE(w.choose("actionProtectSheet"), nullptr);
    EXPECT_EQ(w.d->width(), 420);
    EXPECT_EQ(w.frame()->titleLabel()->text(), QStringLiteral("Protect Sheet"));
    EXPECT_EQ(w.frame()->confirmButton()->text(), QStringLiteral("Protect"));
    // An unprotected sheet offers nothing to unprotect, so neither the button nor the current
    // password field exists.
    EXPECT_EQ(w.child<QPushButton>(w.d, "unprotectSheet"), nullptr);
    EXPECT_EQ(w.child<QLineEdit>(w.d, "protectCurrentPassword"), nullptr);
    for (const char* field : {"protectPassword", "protectConfirmPassword"}) {
        QLineEdit* edit = w.child<QLineEdit>(w.d, field);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    }
    for (const char* on : {"allowSelectLockedCells", "allowSelectUnlockedCells"})
        EXPECT_TRUE(w.child<QCheckBox>(w.d, on)->isChecked()) << on;
    for (const char* off : {"allowFormatCells", "allowFormatColumns", "allowFormatRows", "allowInsertRows",
                            "allowDeleteRows", "allowSort", "allowAutoFilter"})
        EXPECT_FALSE(w.child<QCheckBox>(w.d, off)->isChecked()) << off;

    w.type("protectPassword", QStringLiteral("abc"));
    // Differs from the password in case only, so the comparison must be case-sensitive.
    w.type("protectConfirmPassword", QStringLiteral("ABC"));
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(w.message(), QStringLiteral("Passwords do not match."));
    EXPECT_EQ(w.frame()->messageLabel()->palette().color(QPalette::WindowText), QColor(0xD7, 0x26, 0x1E));
    EXPECT_FALSE(w.sheet().isProtected);
    EXPECT_FALSE(w.closed());

    QLineEdit* confirm = w.child<QLineEdit>(w.d, "protectConfirmPassword");
    // type() appends, so without this the field would hold "ABCabc" and still not match.
    confirm->clear();
    w.type("protectConfirmPassword", QStringLiteral("abc"));
    // A click on the box itself, as a check box takes it.
    QCheckBox* sort = w.child<QCheckBox>(w.d, "allowSort");
    // QTest clicks the centre by default, which on a wide check box can lie beyond the label,
    // where a click toggles nothing.
    QTest::mouseClick(sort, Qt::LeftButton, {}, QPoint(8, sort->height() / 2));
    EXPECT_TRUE(sort->isChecked());
    QTest::keyClick(confirm, Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    EXPECT_TRUE(w.sheet().isProtected);
    EXPECT_TRUE(w.sheet().protectionOptions.allowSort);
    // Must hold before the next line dereferences the password.
    ASSERT_TRUE(w.sheet().protectionPassword);
    EXPECT_TRUE(w.sheet().protectionPassword->verify(QStringLiteral("abc")));
    EXPECT_EQ(w.window.undoStack()->undoText(), QStringLiteral("Protect Sheet"));
}

TEST(ProtectionDialogs, TypingIsRefusedWithANoticeAndUnprotectAsksForThePassword) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // Format > Locked off for B2:B5 first.
    w.select(CellAddress{1, 1}, CellAddress{1, 4});
    w.window.findChild<QAction*>(QStringLiteral("actionLocked"))->trigger();
    // cellAt() takes the row first, unlike CellAddress: (4, 1) is B5, the far end of the range, so
    // the whole selection was changed and not just its first cell.
    EXPECT_FALSE(w.sheet().cellAt(4, 1).isLocked());
    ASSERT_NE(w.choose("actionProtectSheet"), nullptr);
    w.type("protectPassword", QStringLiteral("abc"));
    w.type("protectConfirmPassword", QStringLiteral("abc"));
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(w.sheet().isProtected);

    // A1 lies outside the unlocked range and must stay empty; B2, typed into below, lies inside it
    // and takes the text.
    w.typeInCell(CellAddress{0, 0}, QStringLiteral("no"));
    EXPECT_EQ(w.text(0, 0), QString());
    ASSERT_TRUE(waitUntil([&] { return w.notice() && w.notice()->isVisible(); }));
    EXPECT_TRUE(w.notice()->text().contains(QStringLiteral("protected sheet")));
    w.notice()->accept();
    // The notice may outlive accept() for a moment, and typing goes on only once it is gone.
    ASSERT_TRUE(waitUntil([&] { return !w.notice(); }));
    w.typeInCell(CellAddress{1, 1}, QStringLiteral("yes"));
    EXPECT_EQ(w.text(1, 1), QStringLiteral("yes"));

    ASSERT_NE(w.choose("actionProtectSheet"), nullptr);
    QPushButton* unprotect = w.child<QPushButton>(w.d, "unprotectSheet");
    ASSERT_NE(unprotect, nullptr);
    w.type("protectCurrentPassword", QStringLiteral("abd"));
    QTest::mouseClick(unprotect, Qt::LeftButton);
    EXPECT_EQ(w.message(), QStringLiteral("Incorrect password."));
    // A wrong password empties the field, so the right one can be typed next without clearing it
    // first.
    EXPECT_TRUE(w.child<QLineEdit>(w.d, "protectCurrentPassword")->text().isEmpty());
    EXPECT_TRUE(w.sheet().isProtected);
    w.type("protectCurrentPassword", QStringLiteral("abc"));
    QTest::mouseClick(unprotect, Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    EXPECT_FALSE(w.sheet().isProtected);
}

TEST(ProtectionDialogs, WorkbookDialogShowsTheMismatchAsItIsTyped) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_NE(w.choose("actionWorkbookProtection"), nullptr);
    EXPECT_EQ(w.d->width(), 400);
    EXPECT_EQ(w.frame()->titleLabel()->text(), QStringLiteral("Protect Workbook Structure"));
    EXPECT_EQ(w.child<QPushButton>(w.d, "unprotectWorkbook"), nullptr);
    QLabel* mismatch = w.child<QLabel>(w.d, "wbMismatch");
    ASSERT_NE(mismatch, nullptr);
    EXPECT_FALSE(mismatch->isVisible());
    w.type("wbProtectPassword", QStringLiteral("abc"));
    // The confirmation is still empty here, and that already counts as a mismatch.
    EXPECT_TRUE(mismatch->isVisible());
    w.type("wbProtectConfirm", QStringLiteral("ab"));
    EXPECT_TRUE(mismatch->isVisible());
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(w.closed());
    // Completes the "ab" already in the field to "abc", which hides the warning.
    w.type("wbProtectConfirm", QStringLiteral("c"));
    EXPECT_FALSE(mismatch->isVisible());
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    EXPECT_TRUE(w.editor().document().isWorkbookProtected);

    // Now that the structure is protected, the same menu item opens a dialog with an unprotect
    // button and an empty new password field.
    ASSERT_NE(w.choose("actionWorkbookProtection"), nullptr);
    EXPECT_TRUE(w.child<QLineEdit>(w.d, "wbProtectPassword")->text().isEmpty());
    ASSERT_NE(w.child<QPushButton>(w.d, "unprotectWorkbook"), nullptr);
    w.type("wbCurrentPassword", QStringLiteral("abc"));
    QTest::mouseClick(w.child<QPushButton>(w.d, "unprotectWorkbook"), Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    EXPECT_FALSE(w.editor().document().isWorkbookProtected);
}

TEST(ProtectionDialogs, APastedMegabyteIsCutToTheCap) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_NE(w.choose("actionProtectSheet"), nullptr);
    QApplication::clipboard()->setText(QString(1024 * 1024, u'p'));
    QLineEdit* field = w.child<QLineEdit>(w.d, "protectPassword");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text().size(), 255);
    // The cap holds for the dialog's state as well as the visible text: of 1,048,576 pasted
    // characters both keep 255.
    EXPECT_EQ(w.state().protection.protectPassword().size(), 255);
    QTest::keyClick(w.d, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());
    EXPECT_FALSE(w.sheet().isProtected);
    // The clipboard is shared beyond this test, so the large text is not left on it.
    QApplication::clipboard()->clear();
}
