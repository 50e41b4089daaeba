/*
 * Drives a spreadsheet window through its menu items and key presses and checks what changes in
 * the document, the editor state, the undo stack and the clipboard. Each test builds its own
 * window over the same two-cell sheet, so nothing carries over between tests. Keyboard focus
 * decides where a command lands, so tests that send keys show and activate the window first and
 * put the focus back after a find field or dialog has taken it. The menu layout and the enabled
 * items are checked without showing the window.
 */
#include "dialogs/DialogHost.h"
#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "app/FormulaBar.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"
#include "editor/Preferences.h"
#include "app/PreferencesWindow.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

// A1 holds 2 and B1 gets the formula A1*3 but no result, so B1 reads 6 only once the window has
// recalculated. Cells are addressed row first: (0, 1) is B1.
LumeraDocument sheetWithFormula() {
    Sheet sheet(QStringLiteral("Sheet 1"), 30, 10);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("2"));
    sheet.cellPtr(0, 1)->setFormula(QStringLiteral("A1*3"));
    sheet.columnWidths.insert(0, 20);
    return LumeraDocument(QList<Sheet>{sheet});
}

// Builds the window but leaves it hidden, so a test can look at it before its first show. The
// accessors go to the live document and state each time, so they see the latest edit.
struct Window {
    Window() : window(nullptr, sheetWithFormula(), {}, std::nullopt, QStringLiteral("Untitled")) {}
    bool show() { return showActive(&window); }
    EditorState& state() { return window.editor()->state(); }
    const Sheet& sheet() const { return window.document().sheets[0]; }
    // Finds an action by object name anywhere below the window. An unknown name gives null, and
    // the callers use the result unchecked, so renaming an action means changing it here too.
    QAction* action(const char* name) { return window.findChild<QAction*>(QString::fromLatin1(name)); }
    void select(CellAddress from, std::optional<CellAddress> to = {}) {
        // Kept in a local so that it lives until both selection writes are done; as an unnamed
        // temporary it would be gone before the first one.
        auto action = state().action();
        state().selection.selectedCell = from;
        // Left out, the second address resets the end, so a single-cell selection doesn't keep the
        // range of an earlier one.
        state().selection.selectionEnd = to;
    }
    DocumentWindow window;
};

// A menu as its entries read: "-" for a divider, else the title and its
// shortcuts ("Merge Cells|Ctrl+Shift+M").
QStringList entries(QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) {
        // Dividers are actions in the menu's list too, so they are sorted out before their text is
        // read.
        if (a->isSeparator()) {
            list << QStringLiteral("-");
            continue;
        }
        QString entry = a->text();
        // Shortcuts come primary first, so their order counts: Redo must read
        // "&Redo|Ctrl+Shift+Z|Ctrl+Y". toString() defaults to the portable form, which keeps the
        // text the same on each platform and in each language.
        for (const QKeySequence& k : a->shortcuts())
            entry += u'|' + k.toString();
        list << entry;
    }
    return list;
}

TEST(EditorMenuBar, TheMenusListTheirItemsShortcutsAndDividers) {
    Window w;
    QMenuBar* bar = w.window.menuBar();
    QStringList titles;
    for (QAction* a : bar->actions())
        titles << a->text();
    EXPECT_EQ(titles,
              QStringList({"&File", "&Edit", "&View", "&Cell", "&Insert", "&Data", "&Tools", "F&ormat"}));

    // Whole lists are compared, so an added, moved or renamed item, a changed mnemonic or a
    // missing divider fails the test until its entry here is changed as well.
    const std::pair<const char*, QStringList> menus[] = {
        {"fileMenu",
         {"&New|Ctrl+N", "&Open…|Ctrl+O", "-", "&Save|Ctrl+S", "Save &As…|Ctrl+Shift+S",
          "Export as PDF…|Ctrl+Shift+E", "&Close|Ctrl+W", "-", "Pre&ferences…|Ctrl+,", "-", "&Quit|Ctrl+Q"}},
        {"editMenu",
         {"&Undo|Ctrl+Z", "&Redo|Ctrl+Shift+Z|Ctrl+Y", "-", "Cu&t|Ctrl+X", "&Copy|Ctrl+C", "&Paste|Ctrl+V",
          "Select &All|Ctrl+A", "-", "Find…|Ctrl+F"}},
        {"viewMenu", {"Zoom In|Ctrl++|Ctrl+=", "Zoom Out|Ctrl+-", "Actual Size|Ctrl+0"}},
        {"cellMenu",
         {"Insert Row Above|Ctrl+Shift+R", "Insert Column Left|Ctrl+Shift+C", "-", "Delete Row",
          "Delete Column", "-", "Merge Cells|Ctrl+Shift+M"}},
        {"insertMenu", {"Function…|Ctrl+Shift+F", "-", "Sparkline…"}},
        {"dataMenu",
         {"Sort Ascending", "Sort Descending", "-", "Auto Filter|Ctrl+Shift+L", "Calculate Now|F9", "-",
          "Insert Chart…",
          "Goal Seek…", "Protect Sheet…", "Remove Duplicates…", "Text to Columns…", "Subtotals…",
          "Data Validation…", "-",
          "Workbook Protection…", "Data Consolidation…", "Pivot Table…", "Name Manager…", "-",
          "Scenario Manager…", "Solver…"}},
        {"toolsMenu", {"Macro Editor…|Ctrl+Alt+M"}},
        {"formatMenu", {"Number…", "Currency…", "Percentage…", "-", "Conditional Formatting…", "-", "Locked"}},
    };
    for (const auto& [name, expected] : menus) {
        SCOPED_TRACE(name);
        QMenu* menu = w.window.findChild<QMenu*>(QString::fromLatin1(name));
        // A missing menu ends the whole test, as the next line would dereference null; the trace
        // above tells which menu it was.
        ASSERT_TRUE(menu);
        EXPECT_EQ(entries(menu), expected);
    }
}

// Qt treats a sequence held by two enabled shortcuts in the same context as ambiguous and triggers
// neither, so a duplicate would silently kill both commands.
TEST(EditorMenuBar, NoKeySequenceIsBoundTwiceInAWindow) {
    Window w;
    ASSERT_TRUE(w.show());
    QHash<QKeySequence, QStringList> owners;
    // Takes in every action below the window, not just those in the menus. One without shortcuts
    // adds nothing to the map.
    for (QAction* a : w.window.findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts())
            owners[k] << a->objectName() + u':' + a->text();
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1)
            << it.key().toString().toStdString() << ": " << it.value().join(u", ").toStdString();
}

TEST(EditorMenuBar, DialogItemsAreEnabledOnceTheirDialogIsRegistered) {
    Window w;
    const std::pair<const char*, PresentedSheet> items[] = {
        {"actionGoalSeek", PresentedSheet::GoalSeek},
        {"actionSolver", PresentedSheet::Solver},
        {"actionScenarioManager", PresentedSheet::ScenarioManager},
        {"actionProtectSheet", PresentedSheet::ProtectSheet},
        {"actionWorkbookProtection", PresentedSheet::WorkbookProtect},
        {"actionSparkline", PresentedSheet::Sparkline},
        {"actionSubtotals", PresentedSheet::Subtotals},
        {"actionTextToColumns", PresentedSheet::TextToColumns},
        {"actionMacroEditor", PresentedSheet::MacroEditor},
    };
    DialogHost* dialogs = w.window.dialogs();
    // Compares with hasContent() rather than with true, so the check holds whichever dialogs are
    // registered at this point.
    for (const auto& [name, sheet] : items)
        EXPECT_EQ(w.action(name)->isEnabled(), dialogs->hasContent(sheet)) << name;
    EXPECT_TRUE(w.action("actionMergeCells")->isEnabled());
    EXPECT_TRUE(w.action("actionInsertFunction")->isEnabled());
    // Registering a dialog not built yet enables its item.
    for (const auto& [name, sheet] : items) {
        // Looks for the first dialog still without content; if all have some, the loop ends
        // without registering anything.
        if (dialogs->hasContent(sheet))
            continue;
        // Nothing is refreshed between this call and the check, so the registration itself has to
        // enable the item.
        dialogs->registerContent(sheet, {[](QWidget* parent) { return new QWidget(parent); }, {}});
        EXPECT_TRUE(w.action(name)->isEnabled()) << name;
        break;
    }
}

TEST(EditorMenuBar, KeysReachTheFocusedEditorsCallbacks) {
    Window w;
    // Gives the macro editor a bare widget before any key is sent, because its item is enabled
    // only with content and Ctrl+Alt+M below has to open something.
    w.window.dialogs()->registerContent(PresentedSheet::MacroEditor,
                                        {[](QWidget* parent) { return new QWidget(parent); }, {}});
    ASSERT_TRUE(w.show());
    GridView* grid = w.window.grid();
    ASSERT_EQ(QApplication::focusWidget(), grid);

    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w.state().find.showFindBar());
    // Opening the find bar moves the focus to its field, so this key goes to whatever holds the
    // focus now; the same shortcut closes the bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier); // from the find field
    EXPECT_FALSE(w.state().find.showFindBar());
    grid->setFocus();

    QTest::keyClick(grid, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.state().view.autoFilterEnabled());

    w.select({1, 1}, CellAddress{2, 2});
    QTest::keyClick(grid, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.sheet().mergedRegions, (QList<MergedRegion>{{1, 1, 2, 2}}));

    // Zoom In has two shortcuts and both are pressed: 1.0 goes to 1.1, then 1.2. Ctrl+- takes it
    // back to 1.1, and Ctrl+0 sets exactly 1.0, hence the plain comparison there.
    QTest::keyClick(grid, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(w.state().view.zoomLevel(), 1.2);
    QTest::keyClick(grid, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(w.state().view.zoomLevel(), 1.1);
    QTest::keyClick(grid, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(w.state().view.zoomLevel(), 1.0);

    QTest::keyClick(grid, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w.state().dialogs.presentedSheet(), PresentedSheet::MacroEditor);
    // Escape goes to the dialog itself, which must be closed and the grid focused again before the
    // next grid shortcut.
    QTest::keyClick(w.window.dialogs()->dialog(), Qt::Key_Escape);
    grid->setFocus();

    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.state().functions.showInsertFunction());
}

TEST(EditorMenuBar, CtrlShiftCInTheGridInsertsAColumnAndCopiesNothing) {
    Window w;
    ASSERT_TRUE(w.show());
    // A known text on the clipboard shows whether Ctrl+Shift+C was also taken as Ctrl+C, which
    // would replace it with A1's value.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    w.select({0, 0});
    const int columns = w.sheet().columnCount();
    QTest::keyClick(w.window.grid(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.sheet().columnCount(), columns + 1);
    EXPECT_EQ(w.sheet().cellAt(0, 1).displayValue(), QStringLiteral("2")); // A1 moved right
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    const int rows = w.sheet().rowCount();
    QTest::keyClick(w.window.grid(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.sheet().rowCount(), rows + 1);
}

TEST(EditorMenuBar, UndoInTheFormulaFieldUndoesItsTextOnly) {
    Window w;
    ASSERT_TRUE(w.show());
    w.window.editor()->values().setCellValue({2, 2}, QStringLiteral("kept"));
    // Read after the cell edit, so an unchanged index later proves that the undo stayed inside the
    // field and left that edit alone.
    const int steps = w.window.undoStack()->index();
    QLineEdit* field = w.window.formulaBar()->formulaField();
    field->setFocus();
    const QString before = field->text();
    // The line edit joins letters typed in a row into one undo step, so a single Ctrl+Z removes
    // all of "abc".
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), before);
    EXPECT_EQ(w.window.undoStack()->index(), steps);
    EXPECT_EQ(w.sheet().cellAt(2, 2).displayValue(), QStringLiteral("kept"));

    // The menu item does the same while the field holds the keyboard.
    QTest::keyClicks(field, QStringLiteral("xy"));
    w.action("actionUndo")->trigger();
    EXPECT_EQ(field->text(), before);
    EXPECT_EQ(w.window.undoStack()->index(), steps);

    // Without a text field it undoes the window's last step.
    w.window.grid()->setFocus();
    // The same item now reaches the window's undo stack, whose last step is the "kept" edit, and
    // C3 is empty again.
    w.action("actionUndo")->trigger();
    EXPECT_EQ(w.sheet().cellAt(2, 2).displayValue(), QString());
}

TEST(EditorMenuBar, CommandsActOnTheFocusedWindowOnly) {
    Window a, b;
    ASSERT_TRUE(a.show());
    ASSERT_TRUE(b.show());
    // Showing b made it the active window, so a is activated again before its item is triggered.
    ASSERT_TRUE(showActive(&a.window));
    a.action("actionZoomIn")->trigger();
    EXPECT_DOUBLE_EQ(a.state().view.zoomLevel(), 1.1);
    EXPECT_EQ(b.state().view.zoomLevel(), 1.0);
    ASSERT_TRUE(showActive(&b.window));
    a.action("actionZoomIn")->trigger(); // the item follows the keyboard, not its menu bar
    EXPECT_DOUBLE_EQ(b.state().view.zoomLevel(), 1.1);
    EXPECT_DOUBLE_EQ(a.state().view.zoomLevel(), 1.1);

    // With the preferences holding the keyboard, no item changes anything.
    QTemporaryDir dir;
    // Keeps the preferences in a temporary file, away from the user's own. The directory,
    // settings, preferences and window are declared in this order because each uses the one before
    // it and they are destroyed in reverse.
    QSettings settings(dir.filePath(QStringLiteral("p.ini")), QSettings::IniFormat);
    Preferences preferences(&settings);
    PreferencesWindow prefs(preferences);
    ASSERT_TRUE(showActive(&prefs));
    // Taken before the sweep and compared at the end, to catch a document edit that none of the
    // state checks would show.
    const quint64 generation = a.window.binding()->editGeneration();
    for (QMenu* menu : a.window.menuBar()->findChildren<QMenu*>()) {
        // The sweep leaves out these two menus, which hold items such as Quit, Close and Undo;
        // Find and Export as PDF are triggered singly below.
        if (menu->objectName() == u"fileMenu" || menu->objectName() == u"editMenu")
            continue;
        for (QAction* action : menu->actions())
            action->trigger();
    }
    a.action("actionFind")->trigger();
    a.action("actionExportPDF")->trigger();
    EXPECT_DOUBLE_EQ(a.state().view.zoomLevel(), 1.1);
    EXPECT_FALSE(a.state().find.showFindBar());
    EXPECT_FALSE(a.state().view.autoFilterEnabled());
    EXPECT_FALSE(a.state().functions.showInsertFunction());
    EXPECT_FALSE(a.state().dialogs.presentedSheet().has_value());
    EXPECT_EQ(a.window.binding()->editGeneration(), generation);
}

TEST(EditorWindowWiring, ActionsAreFilledAndTheSheetLoadedOnFirstShowOnly) {
    Window w;
    w.state().editorActions.zoomIn(); // not shown yet: a no-op
    EXPECT_EQ(w.state().view.zoomLevel(), 1.0);
    ASSERT_TRUE(w.show());
    // Recalculated right after the first frame, which shows the values as they came.
    EXPECT_TRUE(waitUntil([&] { return w.sheet().cellAt(0, 1).displayValue() == QStringLiteral("6"); }));
    EXPECT_FALSE(w.window.isModified()); // the recalculation is no edit
    w.state().editorActions.zoomIn();
    EXPECT_DOUBLE_EQ(w.state().view.zoomLevel(), 1.1);
    w.state().editorActions.printSheet();

    w.window.hide();
    // Changes column A from 20 to 40 in the document while the window is hidden. The view's own
    // widths are read afterwards, so a second load on the next show would be seen as a difference.
    w.window.editor()->binding().modify([](LumeraDocument& d) { d.sheets[0].columnWidths.insert(0, 40); });
    const QMap<int, double> widths = w.state().view.columnWidths();
    ASSERT_TRUE(w.show());
    EXPECT_EQ(w.state().view.columnWidths(), widths); // nothing reloaded
    w.state().editorActions.zoomIn();                 // filled once: one step per call
    EXPECT_DOUBLE_EQ(w.state().view.zoomLevel(), 1.2);
}

} // namespace
