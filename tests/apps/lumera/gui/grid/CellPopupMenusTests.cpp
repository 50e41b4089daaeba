#include "grid/CellPopupMenus.h"
#include "editor/EditorController.h"
#include "support/GuiTestEnvironment.h"
#include "editor/Preferences.h"
#include "editor/UndoStackAdapter.h"

#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

struct Editor {
    explicit Editor(const QStringList& columnA)
        : binding(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 10, 3)})),
          adapter(&stack),
          editor(binding, &adapter, &preferences, QLocale(QLocale::English, QLocale::UnitedStates)) {
        for (int row = 0; row < columnA.size(); ++row)
            editor.values().setCellValue(CellAddress{0, row}, columnA[row]);
        stack.clear();
    }
    // Entries as shown: "-" a divider, "[x] " before a checked entry.
    static QStringList entries(QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : (a->isChecked() ? "[x] " : "") + a->text());
        return list;
    }
    QAction* entry(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    const Sheet& sheet() const { return binding.document().sheets[0]; }

    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    Preferences preferences{&settings};
    DocumentBinding binding;
    QUndoStack stack;
    UndoStackAdapter adapter;
    EditorController editor;
    QWidget parent;
};

TEST(CellPopupMenus, TheFilterMenuListsAndTogglesTheColumnsValues) {
    Editor e({"Name", "pear", "Apple", "", "pear", "apple", "fig", "R&D\tx"});
    QMenu* menu = CellPopupMenus::filterMenu(e.editor, 0, &e.parent);
    EXPECT_EQ(menu->title(), QStringLiteral("Filter"));
    EXPECT_EQ(Editor::entries(menu),
              QStringList({"Show All", "-", "Apple", "apple", "fig", "pear", "R&&D    x"}));
    e.entry(menu, QStringLiteral("pear"))->trigger();
    EXPECT_EQ(e.editor.state().view.autoFilterValues().value(0), QSet<QString>{"pear"});
    delete menu;

    menu = CellPopupMenus::filterMenu(e.editor, 0, &e.parent);
    EXPECT_EQ(Editor::entries(menu),
              QStringList({"Show All", "-", "Apple", "apple", "fig", "[x] pear", "R&&D    x"}));
    e.entry(menu, QStringLiteral("R&&D    x"))->trigger(); // the value itself, not its shown text
    EXPECT_EQ(e.editor.state().view.autoFilterValues().value(0), (QSet<QString>{"pear", "R&D\tx"}));
    e.entry(menu, QStringLiteral("Show All"))->trigger();
    EXPECT_TRUE(e.editor.state().view.autoFilterValues().isEmpty());
    EXPECT_EQ(e.stack.count(), 0); // filtering is no edit
    delete menu;

    Editor header({"Only a header"});
    menu = CellPopupMenus::filterMenu(header.editor, 0, &header.parent);
    EXPECT_EQ(Editor::entries(menu), QStringList({"Show All", "-"}));
    delete menu;
}

TEST(CellPopupMenus, TheValidationMenuChecksTheShownValueAndCommitsAChoice) {
    Editor e({"No", "no"});
    const QStringList choices{"Yes", "No", "=1+1"};
    QMenu* menu = CellPopupMenus::validationMenu(e.editor, {0, 0}, choices, &e.parent);
    EXPECT_EQ(menu->title(), QStringLiteral("Validation"));
    EXPECT_EQ(Editor::entries(menu), QStringList({"Yes", "[x] No", "=1+1"}));
    QMenu* lower = CellPopupMenus::validationMenu(e.editor, {0, 1}, choices, &e.parent);
    EXPECT_EQ(Editor::entries(lower), QStringList({"Yes", "No", "=1+1"}));
    QMenu* outside = CellPopupMenus::validationMenu(e.editor, {0, 50}, choices, &e.parent);
    EXPECT_EQ(Editor::entries(outside), QStringList({"Yes", "No", "=1+1"}));

    e.entry(menu, QStringLiteral("Yes"))->trigger();
    EXPECT_EQ(e.sheet().cellAt(0, 0).displayValue(), QStringLiteral("Yes"));
    EXPECT_EQ(e.stack.count(), 1);
    e.stack.undo();
    EXPECT_EQ(e.sheet().cellAt(0, 0).displayValue(), QStringLiteral("No"));

    e.entry(lower, QStringLiteral("=1+1"))->trigger();
    EXPECT_FALSE(e.sheet().cellAt(1, 0).hasFormula());
    EXPECT_EQ(e.sheet().cellAt(1, 0).displayValue(), QStringLiteral("=1+1"));

    // The checked value is committed again, not taken back.
    QMenu* again = CellPopupMenus::validationMenu(e.editor, {0, 1}, choices, &e.parent);
    e.entry(again, QStringLiteral("=1+1"))->trigger();
    EXPECT_EQ(e.sheet().cellAt(1, 0).displayValue(), QStringLiteral("=1+1"));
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
    EXPECT_TRUE(waitUntil([&] { return menu.isNull(); }));
}

} // namespace
