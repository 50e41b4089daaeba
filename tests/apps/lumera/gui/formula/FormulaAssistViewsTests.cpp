/*
 * Drives the function browser, the arguments panel and the autocomplete list together through one
 * editor controller, so that a click or key press is followed through shared editor state to the
 * text of a cell. Each test builds its own window, then opens a view by writing a state flag, by
 * editing text or by calling insertFunction. The views must answer such a write at once, because
 * most checks come straight after it without running the event loop. Picking in the browser opens
 * the panel, and inserting from the panel writes the formula and closes it.
 */
#include "editor/DocumentBinding.h"
#include "editor/EditorController.h"
#include "grid/EditorGridHost.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"
#include "support/QtPrinters.h"
#include "formula/FormulaAssistViews.h"
#include "formula/FormulaAutocompleteList.h"
#include "formula/FunctionArgumentsPanel.h"
#include "formula/InsertFunctionBrowser.h"
#include "editor/Preferences.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The reference must be well formed, since the parse result is dereferenced directly. Columns and
// rows count from zero, so B7 becomes {1, 6}.
CellAddress at(const char* ref) {
    const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
    return {p->col, p->row};
}

// An editor window in miniature: a body holding a grid area, the formula
// assistance placed over them, and B2:B6 holding 1 to 5.
struct Window {
    // The order of these members matters: each one is built from those above it and destroyed
    // before them. The settings file lies in dir, preferences points at settings, and the views go
    // away while the editor and the body still exist.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    Preferences preferences{&settings};
    DocumentBinding binding{LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 6, 5)})};
    EditorController editor{binding, nullptr, &preferences, QLocale::c()};
    QWidget body;
    EditorGridHost* gridHost = new EditorGridHost(&editor, &body);
    QWidget* grid = gridHost->view();
    QPushButton* fx = new QPushButton(QStringLiteral("fx"), &body);
    FormulaAssistViews views{editor, &body, grid};

    Window() {
        auto* layout = new QVBoxLayout(&body);
        layout->addWidget(fx);
        layout->addWidget(grid, 1);
        body.resize(900, 600);
        views.setInsertFunctionButton(fx);
        // r is the row as written in a reference and the stored row is one less, so B2 gets 1 and
        // B6 gets 5. The sums expected below rest on these values.
        for (int r = 2; r <= 6; ++r)
            editor.values().setCellValue(CellAddress{1, r - 1}, QString::number(r - 1));
        showActive(&body);
    }

    EditorState& state() { return editor.state(); }
    // Reads through the binding on every call, so a check made after an insert sees the new
    // contents. It looks at the first sheet only.
    const Cell& cell(const char* ref) {
        return binding.document().sheets[0].cellAt(at(ref).row, at(ref).col);
    }
    // The action object lives to the end of the method, so both halves of the selection are
    // assigned within one action. Passing the same reference twice still sets a selection end, and
    // this moves the target: with C1 to C1 selected, an insert writes to C2.
    void select(const char* anchor, const char* end) {
        auto action = state().action();
        state().selection.selectedCell = at(anchor);
        state().selection.selectionEnd = at(end);
    }
    QLineEdit* search() { return views.browser()->findChild<QLineEdit*>(); }
    QList<QLineEdit*> fields() { return views.panel()->findChildren<QLineEdit*>(); }
    QPushButton* panelButton(const QString& text) {
        for (auto* b : views.panel()->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Clicks the row of the owner's list whose function name matches exactly. Nothing is scrolled,
    // so the row has to lie in the visible part of the list.
    static void clickRow(QWidget* owner, const QString& name) {
        auto* view = owner->findChild<QListView*>();
        // Lets pending layout work finish first, as visualRect is of use only once the rows have
        // been placed.
        QCoreApplication::processEvents();
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex index = view->model()->index(r, 0);
            // The name is the part before the bracket, so asking for SUM does not stop at SUMIF.
            if (index.data().toString().section(u'(', 0, 0) == name) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
};

} // namespace

TEST(FormulaAssistViews, BrowseSumIntoThePanelAndInsert) {
    Window w;
    w.select("B2", "B6");
    w.state().functions.showInsertFunction = true;
    ASSERT_TRUE(w.views.browser()->isVisible());
    QTest::keyClicks(w.search(), "sum");
    EXPECT_EQ(w.state().functions.functionSearchText(), "sum");
    // The search matches inside names as well as at their start, which brings in DSUM beside the
    // four names that begin with SUM.
    EXPECT_EQ(w.views.browser()->filteredFunctions().size(), 5);

    Window::clickRow(w.views.browser(), "SUM");
    EXPECT_FALSE(w.state().functions.showInsertFunction());
    EXPECT_FALSE(w.views.browser()->isVisible());
    FunctionArgumentsPanel* panel = w.views.panel();
    ASSERT_TRUE(panel->isVisible());
    // The selected range fills the first argument by itself, so the panel opens with the second
    // one, index 1, waiting for input.
    EXPECT_EQ(w.fields()[0]->text(), "B2:B6");
    EXPECT_EQ(panel->activeIndex(), 1);
    EXPECT_EQ(panel->formulaPreview(), "=SUM(B2:B6)");
    // Over the grid's top-right corner, inset 16.
    EXPECT_EQ(panel->geometry().topRight(), QPoint(w.grid->width() - 16 - 1, 16));

    QTest::mouseClick(w.panelButton("Insert"), Qt::LeftButton);
    // The formula goes below the selected range and is stored without the equals sign that the
    // preview shows. 1 + 2 + 3 + 4 + 5 gives 15.
    EXPECT_EQ(w.cell("B7").formula(), "SUM(B2:B6)");
    EXPECT_EQ(w.cell("B7").displayValue(), "15");
    EXPECT_FALSE(panel->isVisible());

    // Each opening starts with an empty search.
    w.state().functions.showInsertFunction = true;
    EXPECT_EQ(w.search()->text(), "");
    EXPECT_EQ(w.state().functions.functionSearchText(), "");
    QTest::keyClick(w.views.browser(), Qt::Key_Escape);
    EXPECT_FALSE(w.state().functions.showInsertFunction());
}

TEST(FormulaAssistViews, TabKeepsTheActiveArgumentAClickMovesIt) {
    Window w;
    w.select("D1", "D1");
    w.editor.functions().insertFunction(*FunctionCatalogue::find(u"IF"));
    ASSERT_TRUE(w.views.panel()->isVisible());
    QList<QLineEdit*> fields = w.fields();
    // The click makes argument 0 active. The Tab that follows moves only the keyboard focus, so
    // text typed in field 1 and cells picked in the grid go to different arguments.
    QTest::mouseClick(fields[0], Qt::LeftButton);
    QTest::keyClick(fields[0], Qt::Key_Tab);
    QTest::keyClicks(fields[1], "1");
    EXPECT_EQ(w.state().functions.functionArgsValues(), QStringList({"", "1", ""}));
    // The grid's click goes to the first argument still.
    w.editor.functions().functionArgsCellSelect(at("A1"), std::nullopt);
    EXPECT_EQ(fields[0]->text(), "A1");
    QTest::mouseClick(fields[1], Qt::LeftButton);
    // With an end address the pick becomes a range, and it replaces the "1" typed earlier instead
    // of adding to it.
    w.editor.functions().functionArgsCellSelect(at("B2"), at("B3"));
    EXPECT_EQ(fields[1]->text(), "B2:B3");
    EXPECT_EQ(w.state().functions.functionArgsValues(), QStringList({"A1", "B2:B3", ""}));

    // Escape in the panel closes it and keeps the values.
    QTest::keyClick(fields[1], Qt::Key_Escape);
    EXPECT_FALSE(w.views.panel()->isVisible());
    EXPECT_EQ(w.state().functions.functionArgsValues(), QStringList({"A1", "B2:B3", ""}));
}

TEST(FormulaAssistViews, ReturnInThePanelNeedsTheFirstArgument) {
    Window w;
    w.select("C1", "C1");
    w.editor.functions().insertFunction(*FunctionCatalogue::find(u"SUM"));
    QLineEdit* first = w.fields()[0];
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(w.views.panel()->isVisible());
    EXPECT_FALSE(w.cell("C2").hasFormula());
    QTest::keyClicks(first, "B2:B3");
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_FALSE(w.views.panel()->isVisible());
    // B2 and B3 hold 1 and 2.
    EXPECT_EQ(w.cell("C2").displayValue(), "3");
}

TEST(FormulaAssistViews, TheGridsReturnAndEscapeReachTheSameOperations) {
    Window w;
    w.select("C1", "C1");
    w.editor.functions().insertFunction(*FunctionCatalogue::find(u"SUM"));
    // The callbacks are called directly in place of key presses and clicks in the grid, so this
    // covers their wiring to the panel's operations and not the grid's own key handling.
    const GridCallbacks& grid = w.gridHost->callbacks();
    grid.onCommitFunctionArgs(); // number1 empty: nothing is written
    EXPECT_TRUE(w.views.panel()->isVisible());
    EXPECT_FALSE(w.cell("C2").hasFormula());

    grid.onFunctionArgCellSelect(at("B2"), at("B4"));
    EXPECT_EQ(w.fields()[0]->text(), "B2:B4");
    grid.onCancelFunctionArgs();
    EXPECT_FALSE(w.views.panel()->isVisible());
    EXPECT_EQ(w.state().functions.functionArgsValues(), QStringList({"B2:B4", "", ""}));

    // The first opening cleared the selection end: now C1 itself is the target.
    w.editor.functions().insertFunction(*FunctionCatalogue::find(u"SUM"));
    grid.onFunctionArgCellSelect(at("B2"), at("B4"));
    grid.onCommitFunctionArgs();
    EXPECT_FALSE(w.views.panel()->isVisible());
    // B2 to B4 hold 1, 2 and 3.
    EXPECT_EQ(w.cell("C1").displayValue(), "6");
}

TEST(FormulaAssistViews, TheAutocompleteListFollowsTheFormulaTextWhileEditing) {
    Window w;
    FormulaAutocompleteList* list = w.views.autocompleteList();
    w.state().editing.formulaBarText = QStringLiteral("=av");
    EXPECT_FALSE(list->isVisible()); // neither editing nor focused
    // Setting the editing cell is enough to bring the list up for text that was already there.
    w.state().editing.editingCell = at("B7");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->pos(), QPoint(80, 2));
    EXPECT_EQ(list->suggestions().size(), 3);
    Window::clickRow(list, "AVERAGE");
    // Applying a suggestion replaces the partial name "av" and adds the opening bracket. No
    // partial name is left at the end, so the list hides.
    EXPECT_EQ(w.state().editing.formulaBarText(), "=AVERAGE(");
    EXPECT_FALSE(list->isVisible());
    // Only the name being typed at the end counts: "su" brings the list back although a finished
    // call stands before it.
    w.state().editing.formulaBarText = QStringLiteral("=AVERAGE(B2:B6)+su");
    EXPECT_TRUE(list->isVisible());
    // Either an editing cell or a focused formula bar keeps the list up. Without both it hides,
    // though the text still has suggestions.
    w.state().editing.editingCell = std::nullopt;
    EXPECT_FALSE(list->isVisible());
    w.state().editing.formulaBarFocused = true;
    EXPECT_TRUE(list->isVisible());
}

TEST(FormulaAssistViews, APanelFieldTakesTheKeyboardAndInsertGivesItBack) {
    Window w;
    w.select("D1", "D1");
    w.editor.functions().insertFunction(*FunctionCatalogue::find(u"VLOOKUP"));
    ASSERT_TRUE(w.views.panel()->isVisible());
    QList<QLineEdit*> fields = w.fields();
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[2]->placeholderText(), "required");
    EXPECT_EQ(fields[3]->placeholderText(), "optional"); // the function runs without it
    // Skips field 1 on purpose, to leave a gap between two filled arguments.
    for (int i : {0, 2}) {
        QTest::mouseClick(fields[i], Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), fields[i]);
        // Types into whichever widget holds the focus and not into the field by name, so keys that
        // still went to the grid would show up as a failure.
        QTest::keyClicks(QApplication::focusWidget(), i == 0 ? "A1" : "2");
    }
    EXPECT_EQ(w.state().functions.functionArgsValues(), QStringList({"A1", "", "2", ""}));
    EXPECT_TRUE(w.cell("D1").isEmpty());
    // Taken before the click, while the panel is still open on its target.
    const CellAddress target = w.state().functions.functionArgsTargetCell().value_or(CellAddress{});
    QTest::mouseClick(w.panelButton("Insert"), Qt::LeftButton);
    // The empty second argument keeps its comma so that 2 stays in third place, while the empty
    // last argument is dropped.
    EXPECT_EQ(w.binding.document().sheets[0].cellAt(target.row, target.col).formula(), "VLOOKUP(A1,,2)");
    EXPECT_EQ(QApplication::focusWidget(), w.grid);
}

TEST(FormulaAssistViews, DownUpAndTabChooseFromTheAutocompleteList) {
    Window w;
    FormulaAutocompleteList* list = w.views.autocompleteList();
    {
        auto action = w.state().action();
        w.state().selection.selectedCell = at("B7");
    }
    w.grid->setFocus();
    QTest::keyClicks(w.grid, "=");
    // The cell editor may take the focus later than the key press, so the test waits for the
    // change before it asks which widget has it.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != w.grid; }));
    QWidget* field = QApplication::focusWidget();
    QTest::keyClicks(field, "av");
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->suggestions().size(), 3);
    EXPECT_EQ(list->highlightedRow(), -1);
    // Starting from no highlight, four Downs go 0, 1, 2 and stay at 2, the last of three rows; Up
    // then gives 1. A list that wrapped round would end elsewhere.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(field, key);
    EXPECT_EQ(list->highlightedRow(), 1);
    EXPECT_EQ(w.state().editing.formulaBarText(), "=av"); // the arrows did not point
    const QString second = list->suggestions().value(1).name;
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(w.state().editing.formulaBarText(), "=" + second + "(");
    EXPECT_EQ(w.state().editing.editingCell(), at("B7")); // Tab took the suggestion, not the cell
    // Return still commits the cell, list or not.
    QTest::keyClicks(field, "B2:B6)");
    QTest::keyClick(field, Qt::Key_Return);
    // Checks only that some formula was stored, because the function name came from the second
    // place in the list and is not fixed here.
    EXPECT_FALSE(w.cell("B7").formula().isEmpty());
}
