/*
 * Runs the filter and validation pop-ups against a real editor over a sheet of 10 rows and 3
 * columns. A test builds a menu from the editor, triggers entries or clicks rows, then reads the
 * outcome back from the view state, the sheet or the undo stack. A menu shown with popUp is
 * deleted after it closes, so it is held in a QPointer that turns null; a menu that is never shown
 * is deleted by the test. Filter choices live in view state and leave the undo stack alone, while
 * a validation choice is an edit.
 */
#include "grid/CellPopupMenus.h"
#include "editor/EditorController.h"
#include "support/GuiTestEnvironment.h"
#include "editor/Preferences.h"
#include "editor/UndoStackAdapter.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWidgetAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

struct Editor {
    // Puts one text in each row of column A from the top, so the list must fit the sheet's ten
    // rows. CellAddress takes the column first, then the row.
    explicit Editor(const QStringList& columnA)
        : binding(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 10, 3)})),
          adapter(&stack),
          editor(binding, &adapter, &preferences, QLocale(QLocale::English, QLocale::UnitedStates)) {
        for (int row = 0; row < columnA.size(); ++row)
            editor.values().setCellValue(CellAddress{0, row}, columnA[row]);
        // Drops whatever filling the cells left on the stack, so count() starts at 0 for the test.
        stack.clear();
    }
    // Entries as shown: "-" a divider, "[x] " before a checked entry.
    static QStringList entries(QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : (a->isChecked() ? "[x] " : "") + a->text());
        return list;
    }
    // Matches the text exactly, without the "[x] " that entries() adds, and gives null when no
    // action has it.
    QAction* entry(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    const Sheet& sheet() const { return binding.document().sheets[0]; }

    // The order of these members matters: settings needs the path from dir, preferences needs
    // settings, adapter needs the stack, and editor needs all of them. Destruction runs backwards,
    // so the editor goes before anything it points to.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    Preferences preferences{&settings};
    DocumentBinding binding;
    QUndoStack stack;
    UndoStackAdapter adapter;
    EditorController editor;
    QWidget parent;
};

// The filter pop-up as shown: its actions, then the rows of its value list
// ("[x] " before a checked one).
QStringList filterEntries(QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions())
        if (!qobject_cast<QWidgetAction*>(a))
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The value list is a widget inside the menu, so its rows are read from the model. A menu
    // without the list yields its actions alone.
    const QListView* values = menu->findChild<QListView*>(QStringLiteral("filterValues"));
    for (int row = 0; values && row < values->model()->rowCount(); ++row) {
        const QModelIndex index = values->model()->index(row, 0);
        list << (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? "[x] " : "") + index.data().toString();
    }
    return list;
}

// Clicks the list row showing `text`, as a user does.
bool clickValue(QMenu* menu, const QString& text) {
    QListView* values = menu->findChild<QListView*>(QStringLiteral("filterValues"));
    // The search starts at the first row and stops at one exact hit, case included. A row that the
    // search field has filtered out of the model is not found.
    const QModelIndexList found = values->model()->match(values->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                         Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    // visualRect is in viewport coordinates, so a row scrolled out of view has to be brought in
    // before its centre can be clicked.
    values->scrollTo(found.first());
    QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, values->visualRect(found.first()).center());
    return true;
}

TEST(CellPopupMenus, TheFilterPopUpListsSearchesAndTogglesTheColumnsValues) {
    // "Apple" and "apple" are one value, listed as the first of them.
    Editor e({"Name", "pear", "Apple", "", "pear", "apple", "fig", "R&D\tx", "apricot"});
    ASSERT_TRUE(showActive(&e.parent));
    QPointer<QMenu> menu = CellPopupMenus::filterMenu(e.editor, 0, &e.parent);
    EXPECT_EQ(menu->title(), QStringLiteral("Filter"));
    // The header "Name" is left out, the two pears merge, and a blank cell becomes "(empty)" at
    // the end. The order ignores case, and the tab in "R&D\tx" is shown as four spaces.
    EXPECT_EQ(filterEntries(menu),
              QStringList({"Show All", "-", "Apple", "apricot", "fig", "pear", "R&D    x", "(empty)"}));
    CellPopupMenus::popUp(menu);
    ASSERT_TRUE(waitUntil([&] { return menu && menu->isVisible(); }));

    // A click on a row chooses its value and leaves the pop-up open for more.
    ASSERT_TRUE(clickValue(menu, QStringLiteral("pear")));
    // The filter stores lower-case keys, not the shown text: the next row clicked reads "R&D    x"
    // but is kept as "r&d\tx".
    EXPECT_EQ(e.editor.state().view.autoFilterValues().value(0), QSet<QString>{"pear"});
    ASSERT_TRUE(clickValue(menu, QStringLiteral("R&D    x"))); // the value itself, not its shown text
    EXPECT_EQ(e.editor.state().view.autoFilterValues().value(0), (QSet<QString>{"pear", "r&d\tx"}));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(filterEntries(menu),
              QStringList({"Show All", "-", "Apple", "apricot", "fig", "[x] pear", "[x] R&D    x", "(empty)"}));

    // Typing narrows the list without regard to case; Space toggles the row in focus.
    QLineEdit* search = menu->findChild<QLineEdit*>(QStringLiteral("filterSearch"));
    // Focus arrives through the event loop, so the test waits for it before it types.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == search; })) << "typing goes to the search";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AP"));
    EXPECT_EQ(filterEntries(menu), QStringList({"Show All", "-", "Apple", "apricot"}));
    QListView* values = menu->findChild<QListView*>(QStringLiteral("filterValues"));
    values->setFocus();
    // Row 1 counts within the narrowed list of Apple and apricot, so this is apricot.
    values->setCurrentIndex(values->model()->index(1, 0));
    QTest::keyClick(values, Qt::Key_Space);
    EXPECT_EQ(e.editor.state().view.autoFilterValues().value(0), (QSet<QString>{"pear", "r&d\tx", "apricot"}));
    ASSERT_TRUE(clickValue(menu, QStringLiteral("apricot")));
    // A value hidden by the search cannot be clicked but stays chosen, as the next check shows
    // with "pear" still in the set.
    ASSERT_TRUE(clickValue(menu, QStringLiteral("pear")) == false); // hidden by the search
    EXPECT_EQ(e.editor.state().view.autoFilterValues().value(0), (QSet<QString>{"pear", "r&d\tx"}));

    menu->actions().first()->trigger(); // Show All
    EXPECT_TRUE(e.editor.state().view.autoFilterValues().isEmpty());
    EXPECT_EQ(e.stack.count(), 0); // filtering is no edit
    menu->close();
    EXPECT_TRUE(waitUntil([&] { return menu.isNull(); }));

    // Opened again, the list shows the column's filter as it now stands.
    e.editor.filters().toggleFilterValue(0, QStringLiteral("fig"));
    menu = CellPopupMenus::filterMenu(e.editor, 0, &e.parent);
    EXPECT_EQ(filterEntries(menu),
              QStringList({"Show All", "-", "Apple", "apricot", "[x] fig", "pear", "R&D    x", "(empty)"}));
    delete menu;

    // With nothing under the header there are no value rows at all, not even "(empty)" for the
    // blank rows further down.
    Editor header({"Only a header"});
    menu = CellPopupMenus::filterMenu(header.editor, 0, &header.parent);
    EXPECT_EQ(filterEntries(menu), QStringList({"Show All", "-"}));
    delete menu;
}

TEST(CellPopupMenus, TheValidationMenuChecksTheShownValueAndCommitsAChoice) {
    // The two cells differ only in case. The filter would treat them as one value, but here "no"
    // in the second row leaves the choice "No" unchecked.
    Editor e({"No", "no"});
    const ValidationChoices::Choices choices{{"Yes", "No", "=1+1"}, {}};
    QMenu* menu = CellPopupMenus::validationMenu(e.editor, {0, 0}, choices, &e.parent);
    EXPECT_EQ(menu->title(), QStringLiteral("Validation"));
    EXPECT_EQ(Editor::entries(menu), QStringList({"Yes", "[x] No", "=1+1"}));
    QMenu* lower = CellPopupMenus::validationMenu(e.editor, {0, 1}, choices, &e.parent);
    EXPECT_EQ(Editor::entries(lower), QStringList({"Yes", "No", "=1+1"}));
    // Row index 50 lies past the ten rows; the menu is still built, with nothing checked.
    QMenu* outside = CellPopupMenus::validationMenu(e.editor, {0, 50}, choices, &e.parent);
    EXPECT_EQ(Editor::entries(outside), QStringList({"Yes", "No", "=1+1"}));

    // One choice makes one undo step, and undoing it brings the old value back.
    e.entry(menu, QStringLiteral("Yes"))->trigger();
    EXPECT_EQ(e.sheet().cellAt(0, 0).displayValue(), QStringLiteral("Yes"));
    EXPECT_EQ(e.stack.count(), 1);
    e.stack.undo();
    EXPECT_EQ(e.sheet().cellAt(0, 0).displayValue(), QStringLiteral("No"));

    // A choice is committed as plain text, so "=1+1" is not turned into a formula showing 2. Note
    // that cellAt takes the row first, unlike CellAddress.
    e.entry(lower, QStringLiteral("=1+1"))->trigger();
    EXPECT_FALSE(e.sheet().cellAt(1, 0).hasFormula());
    EXPECT_EQ(e.sheet().cellAt(1, 0).displayValue(), QStringLiteral("=1+1"));

    // The checked value is committed again, not taken back.
    QMenu* again = CellPopupMenus::validationMenu(e.editor, {0, 1}, choices, &e.parent);
    e.entry(again, QStringLiteral("=1+1"))->trigger();
    EXPECT_EQ(e.sheet().cellAt(1, 0).displayValue(), QStringLiteral("=1+1"));
    // None of these four was popped up, so closing never deletes them.
    for (QMenu* m : {menu, lower, outside, again})
        delete m;
}

TEST(CellPopupMenus, AMenuShownAtThePointerIsDeletedWhenItCloses) {
    Editor e({"Name", "a"});
    ASSERT_TRUE(showActive(&e.parent));
    QPointer<QMenu> menu = CellPopupMenus::filterMenu(e.editor, 0, &e.parent);
    CellPopupMenus::popUp(menu);
    EXPECT_TRUE(waitUntil([&] { return menu && menu->isVisible(); }));
    menu->close();
    // The wait allows for a deletion that happens only after close() has returned.
    EXPECT_TRUE(waitUntil([&] { return menu.isNull(); }));
}

} // namespace
