// The cell being typed in keeps what was typed, and only it: every way out of
// it (the name box, a click, a sheet tab, Find, a dialog) first commits the
// entry into that cell, or goes nowhere when the cell's rule refuses it, and
// no other cell changes. A click or a tab while a formula is typed points.
#include "app/DocumentWindow.h"
#include "app/FloatingNote.h"
#include "app/FormulaBar.h"
#include "app/SheetTabStrip.h"
#include "dialogs/DialogHost.h"
#include "dialogs/FindBar.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QUndoStack>
#include <functional>

namespace {

// "Main": B3 holds 1 (whole numbers 1 to 10 only, when `ruled`), A4 "paper",
// C2 "ink", D2 5; "Two": A2 "two"; "My sheet": B3 "mine".
LumeraDocument workbook(bool ruled) {
    Sheet main(QStringLiteral("Main"), 30, 8);
    main.cellPtr(2, 1)->setValue(QStringLiteral("1"));
    main.cellPtr(3, 0)->setValue(QStringLiteral("paper"));
    main.cellPtr(1, 2)->setValue(QStringLiteral("ink"));
    main.cellPtr(1, 3)->setValue(QStringLiteral("5"));
    if (ruled) {
        DataValidationRule rule;
        rule.validationType.kind = ValidationType::Kind::WholeNumber;
        rule.validationType.min = 1;
        rule.validationType.max = 10;
        rule.startCol = rule.endCol = 1;
        rule.startRow = rule.endRow = 2;
        main.dataValidations = {rule};
    }
    Sheet two(QStringLiteral("Two"), 30, 8);
    two.cellPtr(1, 0)->setValue(QStringLiteral("two"));
    Sheet mine(QStringLiteral("My sheet"), 30, 8);
    mine.cellPtr(2, 1)->setValue(QStringLiteral("mine"));
    return LumeraDocument(QList<Sheet>{main, two, mine});
}

struct Window {
    explicit Window(bool ruled = false)
        : window(nullptr, workbook(ruled), {}, std::nullopt, QStringLiteral("Untitled")) {
        window.resize(1100, 700);
        EXPECT_TRUE(showActive(&window));
        window.grid()->setFocus();
        // The rule's alert is answered here: each refusal is counted.
        state().answerInvalidEntries = [this](const QList<EntryValidation::Violation>&) {
            ++refusals;
            return false;
        };
    }
    DocumentWindow window;
    int refusals = 0;

    EditorState& state() { return window.editor()->state(); }
    GridView* grid() { return window.grid(); }
    const Sheet& sheet(int index = 0) { return window.document().sheets[index]; }
    QString value(int col, int row, int index = 0) { return sheet(index).cellAt(row, col).value(); }
    QString current() { return state().selection.selectedCell()->label(); }
    QWidget* keyboard() {
        QApplication::processEvents();
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClicks(keyboard(), QString(c));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(keyboard(), k, m); }
    void click(int col, int row) {
        const QPoint at = grid()->viewportRect(col, row, grid()->geometry().cellRect(col, row)).center().toPoint();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    void nameBox(const QString& text) {
        QLineEdit* box = window.formulaBar()->nameBox();
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }
    void clickTab(int index) {
        SheetTabStrip* tabs = window.sheetTabs();
        const std::optional<QRectF> r = tabs->tabRect(sheet(index).id);
        ASSERT_TRUE(r);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, r->center().toPoint());
        QApplication::processEvents();
    }
    // Every cell of every sheet but Main!B3, as raw text and formula.
    QMap<QString, QString> otherCells() {
        QMap<QString, QString> cells;
        for (const Sheet& s : window.document().sheets)
            s.forEachStoredCell([&](int row, int col, const Cell& cell) {
                if (s.name == u"Main" && row == 2 && col == 1)
                    return;
                if (!cell.value().isEmpty() || cell.hasFormula())
                    cells.insert(s.name + u'!' + CellAddress{col, row}.label(), cell.value() + u'|' + cell.formula());
            });
        return cells;
    }
};

} // namespace

// The tester's steps: B3 typed in without Return, the name box to A4, then a
// click elsewhere. B3 keeps 77 and A4 its "paper"; typing after the jump
// goes into the cell jumped to.
TEST(EntryEndsWindow, TheNameBoxCommitsTheCellBeingTypedInBeforeItJumps) {
    Window w;
    w.click(1, 2);
    w.type(QStringLiteral("77"));
    w.nameBox(QStringLiteral("A4"));
    EXPECT_EQ(w.current(), u"A4");
    EXPECT_FALSE(w.state().editing.editingCell());
    EXPECT_EQ(w.value(1, 2), u"77");
    EXPECT_EQ(w.state().editing.formulaBarText(), u"paper");
    EXPECT_EQ(w.keyboard(), w.grid());
    w.click(4, 6);
    EXPECT_EQ(w.value(1, 2), u"77");
    EXPECT_EQ(w.value(0, 3), u"paper");

    // Typing after a jump is the new cell's entry.
    w.click(1, 2);
    w.type(QStringLiteral("5"));
    w.nameBox(QStringLiteral("C2"));
    w.type(QStringLiteral("x"));
    EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{2, 1}));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.value(1, 2), u"5");
    EXPECT_EQ(w.value(2, 1), u"x");
    EXPECT_EQ(w.value(0, 3), u"paper");
    // Each entry is its own undo step.
    w.window.undoStack()->undo();
    EXPECT_EQ(w.value(2, 1), u"ink");
    EXPECT_EQ(w.value(1, 2), u"5");
}

// The name box goes to another sheet's cells, quoted or not, and says why it
// does not go to what is no cell of a sheet there.
TEST(EntryEndsWindow, TheNameBoxGoesToCellsOfOtherSheets) {
    Window w;
    const struct {
        const char* typed;
        int sheet;
        const char* selection;
    } jumps[] = {{"Two!A2", 1, "A2"}, {"'My sheet'!B3", 2, "B3"}, {"main!c2:d3", 0, "C2"}, {"two!$B$4", 1, "B4"}};
    for (const auto& j : jumps) {
        SCOPED_TRACE(j.typed);
        w.nameBox(QString::fromUtf8(j.typed));
        EXPECT_EQ(w.state().selection.activeSheetIndex(), j.sheet);
        EXPECT_EQ(w.current(), QString::fromUtf8(j.selection));
    }
    EXPECT_EQ(w.state().editing.formulaBarText(), u""); // Two!B4 is empty
    QStringList notes;
    for (const char* nonsense : {"Three!A1", "Two!Total", "Two!A1:B2:C3"}) {
        SCOPED_TRACE(nonsense);
        w.nameBox(QString::fromUtf8(nonsense));
        EXPECT_EQ(w.state().selection.activeSheetIndex(), 1);
        EXPECT_EQ(w.current(), u"B4");
        FloatingNote* note = w.window.formulaBar()->nameBoxNote();
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->isVisible());
        notes << note->text();
    }
    EXPECT_EQ(notes[0], u"The workbook has no sheet named “Three”.");
    EXPECT_EQ(notes[1], u"“Total” is not a cell or a range of the sheet “Two”.");
}

namespace {

// One way out of the cell being typed in, and whether it went its way; while
// a formula is typed, a click and a tab point instead (`pointed` says so).
struct Path {
    const char* name;
    std::function<void(Window&)> take;
    std::function<bool(Window&)> went;
    std::function<bool(Window&)> pointed;
};

const Path paths[] = {
    {"name box", [](Window& w) { w.nameBox(QStringLiteral("E7")); },
     [](Window& w) { return w.current() == u"E7"; }, {}},
    {"click", [](Window& w) { w.click(4, 6); }, [](Window& w) { return w.current() == u"E7"; },
     [](Window& w) { return w.state().editing.formulaBarText() == u"=1+E7"; }},
    {"sheet tab", [](Window& w) { w.clickTab(1); },
     [](Window& w) { return w.state().selection.activeSheetIndex() == 1; },
     [](Window& w) {
         return w.state().selection.activeSheetIndex() == 1 && w.state().editing.formulaBarText() == u"=1+D2";
     }},
    {"find",
     [](Window& w) {
         w.key(Qt::Key_F, Qt::ControlModifier);
         if (w.window.findBar()->isVisible())
             w.type(QStringLiteral("paper"));
     },
     [](Window& w) { return w.window.findBar()->isVisible() && w.current() == u"A4"; }, {}},
    {"dialog",
     [](Window& w) {
         w.window.findChild<QAction*>(QStringLiteral("actionNameManager"))->trigger();
         QApplication::processEvents();
     },
     [](Window& w) { return w.window.dialogs()->dialog() != nullptr; }, {}},
};

} // namespace

// Each way out, after a plain entry, a refused one and a formula pointed at a
// cell: the plain entry is committed where it was typed, the refused one
// stays open with nothing moved, the formula is pointed further or committed;
// no other cell changes.
TEST(EntryEndsWindow, EveryWayOutEndsTheEntryInItsOwnCellOnly) {
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        {
            SCOPED_TRACE("typed");
            Window w;
            const QMap<QString, QString> before = w.otherCells();
            w.click(1, 2);
            w.type(QStringLiteral("77"));
            path.take(w);
            EXPECT_TRUE(path.went(w));
            EXPECT_FALSE(w.state().editing.editingCell());
            EXPECT_EQ(w.value(1, 2), u"77");
            EXPECT_EQ(w.otherCells(), before);
        }
        {
            SCOPED_TRACE("refused");
            Window w(true);
            const QMap<QString, QString> before = w.otherCells();
            w.click(1, 2);
            w.type(QStringLiteral("77"));
            w.key(Qt::Key_Return); // refused: the entry stays open
            ASSERT_EQ(w.refusals, 1);
            path.take(w);
            EXPECT_FALSE(path.went(w));
            EXPECT_EQ(w.refusals, 2); // the way out asked again
            EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{1, 2}));
            EXPECT_EQ(w.state().editing.formulaBarText(), u"77");
            EXPECT_EQ(w.state().selection.activeSheetIndex(), 0);
            EXPECT_EQ(w.current(), u"B3");
            EXPECT_EQ(w.value(1, 2), u"1");
            EXPECT_EQ(w.otherCells(), before);
            // Escape gives the entry up; the way out then goes.
            w.grid()->setFocus();
            w.key(Qt::Key_Escape);
            EXPECT_FALSE(w.state().editing.editingCell());
            EXPECT_EQ(w.value(1, 2), u"1");
        }
        {
            SCOPED_TRACE("formula pointed");
            Window w;
            const QMap<QString, QString> before = w.otherCells();
            w.click(1, 2);
            w.type(QStringLiteral("=1+"));
            w.click(3, 1); // points at D2
            ASSERT_EQ(w.state().editing.formulaBarText(), u"=1+D2");
            ASSERT_EQ(w.current(), u"B3");
            path.take(w);
            if (path.pointed) {
                EXPECT_TRUE(path.pointed(w)) << w.state().editing.formulaBarText().toStdString();
                EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{1, 2}));
                EXPECT_EQ(w.sheet(0).cellAt(2, 1).formula(), u""); // nothing committed yet
            } else {
                EXPECT_TRUE(path.went(w));
                EXPECT_FALSE(w.state().editing.editingCell());
                EXPECT_EQ(w.sheet(0).cellAt(2, 1).formula(), u"1+D2");
                EXPECT_EQ(w.sheet(0).cellAt(2, 1).displayValue(), u"6");
            }
            EXPECT_EQ(w.otherCells(), before);
        }
    }
}
