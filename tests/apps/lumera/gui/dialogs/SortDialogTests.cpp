#include "dialogs/DialogFrame.h"
#include "DialogTestWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QUndoStack>

namespace {

struct Window : DialogTestWindow {
    QDialog* d = nullptr;
    QDialog* open() { return d = present(PresentedSheet::Sort); }
    QComboBox* combo(const char* name) { return child<QComboBox>(d, name); }
    void choose(const char* name, const QString& label) {
        QComboBox* box = combo(name);
        const int index = box->findText(label);
        ASSERT_GE(index, 0) << name << " " << label.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    QStringList column(int col) {
        QStringList out;
        for (int row = 0; row < 5; ++row)
            out << text(col, row);
        return out;
    }
};

TEST(SortDialog, KeysFromThePickersSortBelowTheHeaderAndEscapeDoesNot) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    const char* names[] = {"N", "10", "9", "100"};
    for (int row = 0; row < 4; ++row)
        w.set(0, row, QString::fromLatin1(names[row]));
    // A text as a file may hold it: a number with a separator is no number.
    w.window.modify([](LumeraDocument& d) { d.sheets[0].cellPtr(4, 0)->setText(QStringLiteral("1,000")); });
    w.set(1, 2, QStringLiteral("=A3*2"));
    w.set(2, 0, QStringLiteral("Empty")); // a column of the block with nothing below its header

    ASSERT_NE(w.open(), nullptr);
    EXPECT_EQ(w.d->findChild<DialogFrame*>()->titleLabel()->text(), QStringLiteral("Sort"));
    EXPECT_TRUE(w.child<QCheckBox>(w.d, "sortHasHeader")->isChecked());
    // Keys are named by the header row; a column with an empty header by its letter.
    EXPECT_EQ(w.combo("sortKey1Col")->itemText(0), QStringLiteral("N"));
    EXPECT_EQ(w.combo("sortKey1Col")->itemText(1), QStringLiteral("Column B"));
    // One cell selected: the columns of the block around it.
    EXPECT_EQ(w.combo("sortKey1Col")->count(), 3);
    EXPECT_EQ(w.combo("sortKey2Col")->currentText(), QStringLiteral("(None)"));

    // Key 1 on an empty column ties every row, key 2 is dropped, key 3 decides.
    w.choose("sortKey1Col", QStringLiteral("Empty"));
    w.choose("sortKey2Col", QStringLiteral("Column B"));
    w.choose("sortKey2Col", QStringLiteral("(None)"));
    w.choose("sortKey3Col", QStringLiteral("N"));
    EXPECT_EQ(w.state().sort.sortKey1Col(), 2);
    EXPECT_EQ(w.state().sort.sortKey2Col(), -1);
    EXPECT_EQ(w.state().sort.sortKey3Col(), 0);
    const int steps = w.window.undoStack()->count();
    QTest::mouseClick(w.d->findChild<DialogFrame*>()->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.column(0), (QStringList{"N", "9", "10", "100", "1,000"}));
    // The formula moved up a row with its cell and follows it.
    EXPECT_EQ(w.sheet().cellAt(1, 1).formula(), QStringLiteral("A2*2"));
    EXPECT_EQ(w.text(1, 1), QStringLiteral("18"));
    EXPECT_EQ(w.window.undoStack()->count(), steps + 1);

    // Escape keeps the changed settings and sorts nothing.
    ASSERT_NE(w.open(), nullptr);
    EXPECT_EQ(w.combo("sortKey3Col")->currentText(), QStringLiteral("N"));
    w.choose("sortKey3Asc", QStringLiteral("Z to A"));
    w.child<QCheckBox>(w.d, "sortCaseSensitive")->click();
    QTest::keyClick(w.d, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());
    EXPECT_FALSE(w.state().sort.sortKey3Asc());
    EXPECT_TRUE(w.state().sort.sortCaseSensitive());
    EXPECT_EQ(w.column(0), (QStringList{"N", "9", "10", "100", "1,000"}));

    // Each opening puts key 1 on the current cell's column. Return sorts;
    // without the header row "N" is sorted too, its "Empty" before the rows
    // whose key 1 is empty (they go last), those by key 3.
    ASSERT_NE(w.open(), nullptr);
    EXPECT_EQ(w.state().sort.sortKey1Col(), w.state().selection.selectedCell()->col);
    w.choose("sortKey1Col", QStringLiteral("Empty"));
    w.child<QCheckBox>(w.d, "sortHasHeader")->click();
    QTest::keyClick(w.d, Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.column(0), (QStringList{"N", "1,000", "100", "10", "9"}));
}

} // namespace

namespace {

// The dialog starts from the block's header guess, as the quick sort takes
// it: a block of numbers has no header and its first row is sorted too; a
// text over numbers is a header again.
TEST(SortDialog, TheHeaderSwitchStartsFromTheBlocksGuess) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    const char* numbers[] = {"30", "10", "20"};
    for (int row = 0; row < 3; ++row)
        w.set(0, row, QString::fromLatin1(numbers[row]));
    w.state().sort.sortHasHeader = true; // left from an earlier sort
    ASSERT_NE(w.open(), nullptr);
    EXPECT_FALSE(w.child<QCheckBox>(w.d, "sortHasHeader")->isChecked());
    EXPECT_EQ(w.combo("sortKey1Col")->itemText(0), QStringLiteral("A"));
    QTest::keyClick(w.d, Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.column(0).mid(0, 3), (QStringList{"10", "20", "30"}));

    w.set(0, 0, QStringLiteral("N"));
    ASSERT_NE(w.open(), nullptr);
    EXPECT_TRUE(w.child<QCheckBox>(w.d, "sortHasHeader")->isChecked());
    QTest::keyClick(w.d, Qt::Key_Escape);
}

TEST(SortDialog, AProtectedSheetSaysWhySortIsOff) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.set(0, 0, QStringLiteral("2"));
    w.set(0, 1, QStringLiteral("1"));
    w.window.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    // Two numbers: no header guessed, so both rows would move and Sort is off.
    ASSERT_NE(w.open(), nullptr);
    auto* sort = w.d->findChild<DialogFrame*>()->confirmButton();
    EXPECT_FALSE(w.child<QCheckBox>(w.d, "sortHasHeader")->isChecked());
    EXPECT_FALSE(sort->isEnabled());
    w.child<QCheckBox>(w.d, "sortHasHeader")->click(); // one row below a header: nothing to sort, nothing refused
    EXPECT_TRUE(sort->isEnabled());
    w.child<QCheckBox>(w.d, "sortHasHeader")->click();
    EXPECT_FALSE(sort->isEnabled());
    EXPECT_TRUE(w.child<QLabel>(w.d, "sortBlocker")->isVisible());
    QTest::keyClick(w.d, Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(w.text(0, 0), QStringLiteral("2"));
}

} // namespace
