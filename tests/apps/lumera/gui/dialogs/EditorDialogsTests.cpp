/*
 * Drives the comment, size and paste special dialogs with keys and clicks and checks what reaches
 * the sheet or the state. Each test opens a dialog through the shared window, finds its widgets by
 * object name, and ends it with a button, Return or Escape. After each new opening the widgets are
 * looked up again, so no pointer from an earlier dialog is used.
 */
#include "dialogs/DialogFrame.h"
#include "DialogTestWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using Window = DialogTestWindow;

TEST(EditorDialogs, CommentCountsGraphemesSavesDeletesAndEscapeStoresNothing) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.state().selection.selectedCell = CellAddress{1, 1};
    // B2 has no comment, so this leftover text must be dropped on opening: the field starts empty
    // and the count at 0.
    w.state().dialogs.commentEditorText = QStringLiteral("left from another cell");
    QDialog* d = w.present(PresentedSheet::CommentEditor);
    ASSERT_NE(d, nullptr);
    auto* text = w.child<QPlainTextEdit>(d, "commentText");
    EXPECT_EQ(text->toPlainText(), QString());
    EXPECT_EQ(w.child<QLabel>(d, "commentCount")->text(), QStringLiteral("0 characters"));
    // The delete button does not exist at all while the cell has no comment, so the lookup gives
    // null.
    EXPECT_EQ(w.child<QPushButton>(d, "commentDelete"), nullptr);
    EXPECT_EQ(d->findChild<DialogFrame*>()->subtitleLabel()->text(), QStringLiteral("Cell B2"));

    // Three emoji held together by two zero-width joiners are 8 UTF-16 units but one grapheme, so
    // a count by string length would show 8 here.
    text->setPlainText(QStringLiteral("👨‍👩‍👧"));
    EXPECT_EQ(w.child<QLabel>(d, "commentCount")->text(), QStringLiteral("1 characters"));
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());
    EXPECT_TRUE(w.sheet().cellComments.isEmpty());

    d = w.present(PresentedSheet::CommentEditor);
    text = w.child<QPlainTextEdit>(d, "commentText");
    // Blanks are text like any other: three spaces are counted and stored, not trimmed or taken
    // for an empty comment.
    text->setPlainText(QStringLiteral("   "));
    EXPECT_EQ(w.child<QLabel>(d, "commentCount")->text(), QStringLiteral("3 characters"));
    QTest::mouseClick(d->findChild<DialogFrame*>()->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    // The key "1,1" is the zero-based address of B2.
    EXPECT_EQ(w.sheet().cellComments.value(QStringLiteral("1,1")), QStringLiteral("   "));
    EXPECT_TRUE(w.window.isModified());

    d = w.present(PresentedSheet::CommentEditor);
    auto* remove = w.child<QPushButton>(d, "commentDelete");
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    EXPECT_TRUE(w.sheet().cellComments.isEmpty());
}

// A file's comment of 100,010 characters in one paragraph: the editor shows
// its head and says so under it; Ctrl+End goes to the end of what it shows,
// and what is typed there is saved in that place, with the rest kept. The
// same length in lines is edited whole: Ctrl+End reaches its end.
TEST(EditorDialogs, ALongCommentIsEditedWholeOrSaysItShowsItsHead) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // Stores the comment through the editor's own command before it presents the dialog, so the
    // dialog starts from a saved comment and not from text typed into it.
    const auto open = [&](const QString& comment) {
        w.state().selection.selectedCell = CellAddress{1, 1};
        w.state().dialogs.commentEditorText = comment;
        w.editor().comments().saveComment();
        return w.present(PresentedSheet::CommentEditor);
    };
    // Returns what the sheet holds for B2 after the confirm button was clicked. That click closes
    // the dialog, so its widgets must not be used after this call.
    const auto typeAtTheEnd = [&](QDialog* d, const QString& typed) {
        auto* text = w.child<QPlainTextEdit>(d, "commentText");
        text->setFocus();
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text, typed);
        QTest::mouseClick(d->findChild<DialogFrame*>()->confirmButton(), Qt::LeftButton);
        return w.sheet().cellComments.value(QStringLiteral("1,1"));
    };

    const QString paragraph = QStringLiteral("head") + QString(100'006, u'c');
    QDialog* d = open(paragraph);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(w.child<QPlainTextEdit>(d, "commentText")->toPlainText(), paragraph.left(32767));
    auto* note = w.child<QLabel>(d, "commentPartNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("The editor shows the first 32,767 of the comment's 100,010 characters; "
                                           "the rest is kept as it is."));
    EXPECT_EQ(w.child<QLabel>(d, "commentCount")->text(), QStringLiteral("100010 characters"));
    // The X lands at index 32,767, just behind the shown head, and the 67,243 characters that were
    // not shown follow it unchanged.
    EXPECT_EQ(typeAtTheEnd(d, QStringLiteral("X")), paragraph.left(32767) + u'X' + paragraph.mid(32767));
    EXPECT_TRUE(w.closed());

    // 1,000 lines of 99 letters and a line break make 100,000 characters. The text is about as
    // long as the one above, but no paragraph is longer than 99. It ends with a break, so Ctrl+End
    // stands on an empty last line and the typed word follows that break.
    QString lines;
    for (int i = 0; i < 1000; ++i)
        lines += QString(99, QChar(u'a' + i % 26)) + u'\n';
    d = open(lines);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(w.child<QPlainTextEdit>(d, "commentText")->toPlainText(), lines);
    EXPECT_FALSE(w.child<QLabel>(d, "commentPartNote")->isVisible());
    EXPECT_EQ(typeAtTheEnd(d, QStringLiteral("end")), lines + QStringLiteral("end"));
}

TEST(EditorDialogs, SizeDialogStepsWithTheButtonsAndOkStores) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    QDialog* d = w.present(PresentedSheet::ColumnWidth);
    ASSERT_NE(d, nullptr);
    auto* field = w.child<QLineEdit>(d, "sizeField");
    EXPECT_EQ(field->placeholderText(), QStringLiteral("100 pt"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("25"));
    // The first click takes 25 down to 20. The second leaves it there, so the button does not take
    // a column below 20.
    QTest::mouseClick(w.child<QToolButton>(d, "sizeMinus"), Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("20"));
    QTest::mouseClick(w.child<QToolButton>(d, "sizeMinus"), Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("20"));
    field->clear();
    QTest::keyClicks(field, QStringLiteral("150.5"));
    // Return in the field confirms the dialog as the OK button would, and the fraction is stored
    // unrounded.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.state().view.columnWidths().value(0), 150.5);

    d = w.present(PresentedSheet::ColumnWidth);
    field = w.child<QLineEdit>(d, "sizeField");
    EXPECT_EQ(field->text(), QStringLiteral("150.5"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // Once a width is stored, the hint in the emptied field follows it in place of the 100 shown
    // at first, but without the fraction: 150.5 reads as 150.
    EXPECT_EQ(field->placeholderText(), QStringLiteral("150 pt"));
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());

    d = w.present(PresentedSheet::RowHeight);
    EXPECT_EQ(d->findChild<DialogFrame*>()->subtitleLabel()->text(), QStringLiteral("Row 1"));
    field = w.child<QLineEdit>(d, "sizeField");
    QTest::keyClicks(field, QStringLiteral("12"));
    // A row may go lower than a column: 12 steps down to 10, under the 20 where the column
    // stopped.
    QTest::mouseClick(w.child<QToolButton>(d, "sizeMinus"), Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("10"));
    // Auto fit closes the dialog by itself, and the 10 standing in the field is not what gets
    // stored.
    QTest::mouseClick(w.child<QPushButton>(d, "sizeAutoFit"), Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.sheet().rowHeights.value(0), 18); // 24 pixels, kept in points
}

TEST(EditorDialogs, PasteSpecialPastesTheWindowsOwnCopyOnly) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // Nothing copied: a card closes and changes nothing.
    QDialog* d = w.present(PresentedSheet::PasteSpecial);
    ASSERT_NE(d, nullptr);
    // Taken before the click and compared after it: an equal generation shows that the card
    // committed no edit.
    const quint64 before = w.editor().binding().editGeneration();
    QTest::mouseClick(w.child<QPushButton>(d, "pasteValues"), Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.editor().binding().editGeneration(), before);

    w.editor().values().setCellValue(CellAddress{0, 0}, QStringLiteral("4"));
    w.editor().values().setCellValue(CellAddress{1, 0}, QStringLiteral("=A1*2"));
    w.state().selection.selectedCell = CellAddress{1, 0};
    w.editor().clipboard().copyCell();
    w.state().selection.selectedCell = CellAddress{1, 2};
    d = w.present(PresentedSheet::PasteSpecial);
    // B1 shows 8, from 4 * 2. Pasting values into B3 takes that result and leaves the formula
    // behind.
    QTest::mouseClick(w.child<QPushButton>(d, "pasteValues"), Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    // cellAt takes the row first, so (2, 1) is the same B3 that CellAddress{1, 2} selected.
    const Cell& pasted = w.sheet().cellAt(2, 1);
    EXPECT_EQ(pasted.value(), QStringLiteral("8"));
    EXPECT_FALSE(pasted.hasFormula());

    w.state().selection.selectedCell = CellAddress{1, 3};
    d = w.present(PresentedSheet::PasteSpecial);
    // The copy outlives the first paste and can be used again. From B1 to B4 is three rows down,
    // so A1 in the formula becomes A4.
    QTest::mouseClick(w.child<QPushButton>(d, "pasteFormulas"), Qt::LeftButton);
    EXPECT_EQ(w.sheet().cellAt(3, 1).formula(), QStringLiteral("A4*2"));
}

} // namespace
