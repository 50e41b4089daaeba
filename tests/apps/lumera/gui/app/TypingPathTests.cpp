// Typing and pointing through the real widgets of a window: the grid, its
// in-cell field and the formula bar all hand their keys to the editor first.
#include "app/DocumentWindow.h"
#include "app/FloatingNote.h"
#include "app/FormulaBar.h"
#include "app/SheetTabStrip.h"
#include "dialogs/FindBar.h"
#include "formula/FormulaAssistViews.h"
#include "formula/FormulaAutocompleteList.h"
#include "editor/EditorController.h"
#include "grid/CellTextMeasure.h"
#include "grid/GridCellEditor.h"
#include "grid/GridPalette.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QUndoStack>

namespace {

struct Window {
    explicit Window(LumeraDocument doc = LumeraDocument(QList<Sheet>{Sheet(QStringLiteral("S"), 500, 26)}))
        : window(nullptr, std::move(doc), {}, std::nullopt, QStringLiteral("Untitled")) {
        window.resize(1000, 700);
        EXPECT_TRUE(showActive(&window));
        grid()->setFocus();
    }
    DocumentWindow window;
    EditorState& state() { return window.editor()->state(); }
    GridView* grid() { return window.grid(); }
    const Sheet& sheet(int index = 0) { return window.document().sheets[index]; }
    void select(CellAddress cell) {
        auto action = state().action();
        state().selection.selectedCell = cell;
        state().selection.selectionEnd = std::nullopt;
    }
    QString selection() {
        const OptionalAddress a = state().selection.selectedCell();
        const OptionalAddress b = state().selection.selectionEnd();
        return (a ? a->label() : QStringLiteral("none")) + (b ? QStringLiteral(":") + b->label() : QString());
    }
    QPoint centre(int col, int row) {
        return grid()->viewportRect(col, row, grid()->geometry().cellRect(col, row)).center().toPoint();
    }
    // The widget that has the keyboard once pending focus moves have run.
    QWidget* keyboard() {
        QApplication::processEvents();
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    // Types into whichever widget has the keyboard, as a user does.
    void type(const QString& text) {
        for (QChar c : text)
            QTest::keyClicks(keyboard(), QString(c));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(keyboard(), k, m); }
    void drag(QPoint from, QPoint to) {
        QWidget* v = grid()->viewport();
        QTest::mousePress(v, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), v->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(v, &move);
        QTest::mouseRelease(v, Qt::LeftButton, {}, to);
    }
    QString formula(int col, int row, int sheetIndex = 0) { return sheet(sheetIndex).cellAt(row, col).formula(); }
    QString value(int col, int row, int sheetIndex = 0) { return sheet(sheetIndex).cellAt(row, col).value(); }
    // Clicks the tab of the sheet at `index` as a user does.
    void clickTab(int index) {
        SheetTabStrip* tabs = window.sheetTabs();
        const std::optional<QRectF> r = tabs->tabRect(sheet(index).id);
        ASSERT_TRUE(r);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, r->center().toPoint());
    }
};

LumeraDocument twoSheets(const QString& second = QStringLiteral("Sheet2")) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("Sheet1"), 50, 10), Sheet(second, 50, 10)});
    doc.sheets[1].cellPtr(1, 0)->setValue(QStringLiteral("7"));
    doc.sheets[1].cellPtr(4, 2)->setValue(QStringLiteral("keep"));
    return doc;
}

} // namespace

TEST(TypingPath, ATableTypedWithTabAndReturn) {
    Window w;
    w.select(CellAddress{0, 0});
    w.type("Item");
    w.key(Qt::Key_Tab);
    w.type("Qty");
    w.key(Qt::Key_Return); // the next row starts under the row's first cell
    w.type("Pear");
    w.key(Qt::Key_Tab);
    w.type("7");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.value(0, 0), QStringLiteral("Item"));
    EXPECT_EQ(w.value(1, 0), QStringLiteral("Qty"));
    EXPECT_EQ(w.value(0, 1), QStringLiteral("Pear"));
    EXPECT_EQ(w.value(1, 1), QStringLiteral("7"));
    EXPECT_EQ(w.selection(), QStringLiteral("A3"));
    // Return without a run of Tabs moves straight down.
    w.select(CellAddress{2, 0});
    w.type("x");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.selection(), QStringLiteral("C2"));
    // Return on a cell chosen by a click moves down; it opens no editor.
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.centre(3, 4));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.selection(), QStringLiteral("D6"));
    EXPECT_FALSE(w.state().editing.editingCell());
}

// A long table typed row by row, as a user fills a sheet: Tab between the
// cells, Return at each row's end, formulas among the numbers, the window
// scrolling and painting as it goes. Every cell holds what was typed and every
// formula its result.
TEST(TypingPath, ALongTableTypedRowByRow) {
    Window w;
    w.select(CellAddress{0, 0});
    constexpr int kRows = 60;
    for (int r = 1; r <= kRows; ++r) {
        const QString n = QString::number(r);
        const QStringList cells{"Item " + n, n, QString::number(r % 7 + 1), "=B" + n + "*C" + n,
                                "=SUM(D$1:D" + n + ")", r % 5 == 0 ? "=E" + n + "/A1" : "note " + n};
        for (int c = 0; c < cells.size(); ++c) {
            w.type(cells[c]);
            w.key(c + 1 < cells.size() ? Qt::Key_Tab : Qt::Key_Return);
        }
        QApplication::processEvents(); // paints and scrolls as the table grows
        ASSERT_EQ(w.selection(), "A" + QString::number(r + 1)) << "after row " << r;
    }
    double total = 0;
    for (int r = 1; r <= kRows; ++r) {
        const int row = r - 1;
        total += double(r) * (r % 7 + 1);
        EXPECT_EQ(w.value(0, row), "Item " + QString::number(r));
        EXPECT_EQ(w.formula(3, row), "B" + QString::number(r) + "*C" + QString::number(r));
        EXPECT_EQ(w.sheet().cellAt(row, 3).displayValue(), QString::number(r * (r % 7 + 1)));
        EXPECT_EQ(w.sheet().cellAt(row, 4).displayValue(), QString::number(total));
        if (r % 5 == 0) {
            EXPECT_EQ(w.sheet().cellAt(row, 5).displayValue(), u"#VALUE!") << "a sum over a text";
        }
    }
    EXPECT_FALSE(w.state().editing.editingCell());
    EXPECT_FALSE(w.window.grab().isNull());
}

TEST(TypingPath, ClicksAndDragsWhileAFormulaIsTypedPoint) {
    Window w;
    w.select(CellAddress{2, 1});
    w.type("=");
    ASSERT_EQ(w.state().editing.formulaMode(), FormulaEntryMode::Enter);
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.centre(0, 1));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=A2"));
    EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{2, 1}));
    EXPECT_EQ(w.keyboard(), w.grid()->editField()); // the keyboard stays in the text
    w.type("+SUM(");
    w.drag(w.centre(0, 3), w.centre(1, 5));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=A2+SUM(A4:B6"));
    w.type(")");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(2, 1), QStringLiteral("A2+SUM(A4:B6)"));
    EXPECT_TRUE(w.value(0, 1).isEmpty()); // the pointed cell was never written
    EXPECT_EQ(w.selection(), QStringLiteral("C3"));
}

// A header clicked or dragged over while a formula is typed points at whole
// columns or rows, as a cell click points at the cell: nothing is committed
// and the heading under the click keeps its text.
TEST(TypingPath, HeadersClickedWhileAFormulaIsTypedPointAtWholeColumnsAndRows) {
    Window w;
    w.window.editor()->values().setCellValue({1, 0}, QStringLiteral("Qty"));
    w.window.editor()->values().setCellValue({1, 1}, QStringLiteral("4"));
    w.window.editor()->values().setCellValue({1, 2}, QStringLiteral("6"));
    const GridGeometry& g = w.grid()->geometry();
    const auto columnHeader = [&](int col) { return QPoint(w.centre(col, 0).x(), int(g.headerHeight() / 2)); };
    const auto rowHeader = [&](int row) { return QPoint(int(g.rowHeaderWidth() / 2), w.centre(0, row).y()); };

    w.select(CellAddress{4, 1});
    w.type("=SUM(");
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, columnHeader(1));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(B:B"));
    EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{4, 1}));
    EXPECT_EQ(w.keyboard(), w.grid()->editField());
    w.type(")");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(4, 1), QStringLiteral("SUM(B:B)"));
    EXPECT_EQ(w.value(1, 0), QStringLiteral("Qty"));
    EXPECT_EQ(w.sheet().cellAt(1, 4).computedValue(), QStringLiteral("10"));

    // Return without the closing parenthesis closes the call.
    w.select(CellAddress{7, 1});
    w.type("=SUM(");
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, columnHeader(1));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(7, 1), QStringLiteral("SUM(B:B)"));
    EXPECT_EQ(w.sheet().cellAt(1, 7).computedValue(), QStringLiteral("10"));
    EXPECT_EQ(w.value(1, 0), QStringLiteral("Qty"));

    // A drag over headers B to D points at B:D; a second click replaces it.
    w.select(CellAddress{5, 1});
    w.type("=COUNTA(");
    w.drag(columnHeader(1), columnHeader(3));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=COUNTA(B:D"));
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, columnHeader(2));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=COUNTA(C:C"));
    w.drag(columnHeader(1), columnHeader(3));
    w.type(")");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(5, 1), QStringLiteral("COUNTA(B:D)"));

    // Rows: one header, then a drag over three.
    w.select(CellAddress{6, 5});
    w.type("=SUM(");
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, rowHeader(1));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(2:2"));
    w.type(",");
    w.drag(rowHeader(2), rowHeader(4));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(2:2,3:5"));
    // The corner points at every row.
    w.type(",");
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {},
                      QPoint(int(g.rowHeaderWidth() / 2), int(g.headerHeight() / 2)));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(2:2,3:5,1:1048576"));
    w.key(Qt::Key_Escape);
    EXPECT_TRUE(w.formula(6, 5).isEmpty());

    // Outside a formula a header click selects its column, as ever.
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, columnHeader(1));
    EXPECT_EQ(w.selection().left(3), QStringLiteral("B1:"));
}

TEST(TypingPath, ArrowsPointInEntryAndMoveTheCaretInEdit) {
    Window w;
    w.select(CellAddress{2, 1});
    w.type("=");
    w.key(Qt::Key_Left);
    w.key(Qt::Key_Left);
    w.type("*");
    w.key(Qt::Key_Left);
    w.key(Qt::Key_Up, Qt::ShiftModifier);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(2, 1), QStringLiteral("A2*B2:B1"));

    // F2 edits by hand: the arrows move the caret, not the pointer.
    w.select(CellAddress{2, 1});
    w.key(Qt::Key_F2);
    ASSERT_EQ(w.state().editing.formulaMode(), FormulaEntryMode::Edit);
    w.key(Qt::Key_Home);
    w.key(Qt::Key_Right);
    w.type("-");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(2, 1), QStringLiteral("-A2*B2:B1"));
}

TEST(TypingPath, TheFormulaBarTypesPointsAndCancels) {
    Window w;
    w.select(CellAddress{3, 0});
    QLineEdit* field = w.window.formulaBar()->formulaField();
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus();
    w.type("=");
    EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{3, 0}));
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.centre(0, 2));
    EXPECT_EQ(field->text(), QStringLiteral("=A3"));
    EXPECT_EQ(w.keyboard(), field);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(3, 0), QStringLiteral("A3"));
    EXPECT_FALSE(w.state().editing.editingCell());

    // Backspace and Escape belong to the text: the cell keeps its content.
    field->setFocus();
    w.key(Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("=A"));
    w.key(Qt::Key_Escape);
    EXPECT_EQ(field->text(), QStringLiteral("=A3"));
    EXPECT_EQ(w.formula(3, 0), QStringLiteral("A3"));
}

// A text longer than a field shows whole (a file's 10 MB cell) shows a part:
// the bar what lies around its caret, the text's end, with the keyboard and
// without, though it edits the whole text; the in-cell field its tail, where
// typing goes on; an edit there keeps the rest of the text.
TEST(TypingPath, LongTextsShowAPartAndSurviveReEditing) {
    Window w;
    const QString longText = QString(40000, u'x') + QStringLiteral("END");
    w.window.editor()->values().setCellValue(CellAddress{0, 2}, longText);
    w.select(CellAddress{0, 2});
    WindowedLineEdit* field = w.window.formulaBar()->formulaField();
    EXPECT_TRUE(longText.endsWith(field->text()));
    EXPECT_GT(field->text().size(), field->width() / QFontInfo(field->font()).pixelSize());
    EXPECT_LT(field->text().size(), 32767);
    field->setFocus();
    EXPECT_TRUE(longText.endsWith(field->text()));
    EXPECT_LT(field->text().size(), 32767);
    EXPECT_EQ(field->wholeText(), longText);
    w.grid()->setFocus();
    w.key(Qt::Key_F2);
    ASSERT_NE(w.grid()->editField(), nullptr);
    // The in-cell field is one line: its tail, as much as a few of its
    // widths can show (the caret's blink paints no more).
    const QString tail = w.grid()->editField()->text();
    EXPECT_TRUE(longText.endsWith(tail));
    EXPECT_GT(tail.size(), 4 * w.grid()->editField()->width() / QFontInfo(w.grid()->editField()->font()).pixelSize());
    EXPECT_LT(tail.size(), 32767);
    w.key(Qt::Key_End);
    w.type("X");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.value(0, 2), longText + u'X');
}

// A long formula typed key by key into a cell: the field keeps only the tail
// it can show as the text grows, and so do the bar and its expanded editor
// while the keyboard is elsewhere; nothing typed is lost, a click in the bar
// lands where it points, and Return commits the whole formula.
TEST(TypingPath, ALongFormulaTypedInACellKeepsEveryKey) {
    Window w;
    w.window.editor()->values().setCellValue(CellAddress{1, 0}, QStringLiteral("2"));
    QString formula = QStringLiteral("=B1");
    while (formula.size() < 2000)
        formula += QStringLiteral("+B1");
    w.select(CellAddress{0, 0});
    w.type("=");
    GridCellEditor* cell = w.grid()->editField();
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, formula.mid(1));
    EXPECT_EQ(w.state().editing.formulaBarText(), formula);
    EXPECT_LT(cell->text().size(), formula.size() / 2);
    EXPECT_TRUE(formula.endsWith(cell->text()));
    // Undo takes back the whole typed run, by Ctrl+Z and by the Edit menu, and
    // redo puts it back, though the field let go of its head while typing.
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("="));
    EXPECT_EQ(cell->text(), QStringLiteral("="));
    w.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w.state().editing.formulaBarText(), formula);
    auto* undo = w.window.findChild<QAction*>(QStringLiteral("actionUndo"));
    auto* redo = w.window.findChild<QAction*>(QStringLiteral("actionRedo"));
    ASSERT_TRUE(undo && redo);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("="));
    ASSERT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(w.state().editing.formulaBarText(), formula);
    EXPECT_TRUE(formula.endsWith(cell->text()));
    EXPECT_EQ(cell->wholeCaret(), formula.size());
    QLineEdit* bar = w.window.formulaBar()->formulaField();
    EXPECT_LT(bar->text().size(), formula.size() / 2);
    EXPECT_TRUE(formula.endsWith(bar->text()));
    QTest::mouseClick(w.window.formulaBar()->expandButton(), Qt::LeftButton);
    const QString head = w.window.formulaBar()->expandedEditor()->toPlainText();
    EXPECT_FALSE(head.isEmpty());
    EXPECT_LT(head.size(), formula.size());
    EXPECT_TRUE(formula.startsWith(head));
    QTest::mouseClick(w.window.formulaBar()->expandButton(), Qt::LeftButton);

    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
    EXPECT_EQ(w.window.formulaBar()->formulaField()->wholeText(), formula);
    QTest::keyClicks(bar, QStringLiteral("+1"));
    EXPECT_EQ(w.state().editing.formulaBarText(), formula + QStringLiteral("+1"));
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_EQ(w.formula(0, 0), formula.mid(1) + QStringLiteral("+1"));
    EXPECT_EQ(w.sheet().cellAt(0, 0).computedValue(), QString::number(2 * formula.count(QStringLiteral("B1")) + 1));
}

// The formula bar edits a formula of 30,000 characters as it edits a short
// one, though it holds only a window of it around the caret: typing at both
// ends, Home, End and Shift, undo and redo, copy, select all and paste act on
// the whole text; Escape gives the formula back; a click on a cell points at
// the caret, on its sheet and on another; the autocomplete list completes at
// the end; Return commits all.
TEST(TypingPath, TheBarEditsALongFormulaAsAShortOne) {
    for (const int length : {40, 30000}) {
        SCOPED_TRACE(length);
        Window w(twoSheets());
        for (int row = 0; row < 3; ++row)
            w.window.editor()->values().setCellValue(CellAddress{1, row}, QString::number(row + 1));
        QString formula = QStringLiteral("=B1");
        while (formula.size() < length)
            formula += QStringLiteral("+B1");
        w.window.editor()->values().setCellValue(CellAddress{0, 0}, formula);
        w.select(CellAddress{0, 0});
        WindowedLineEdit* bar = w.window.formulaBar()->formulaField();
        const QString& text = w.state().editing.formulaBarText();
        const auto startInBar = [&] {
            QTest::mouseClick(bar, Qt::LeftButton);
            bar->setFocus();
            ASSERT_EQ(w.keyboard(), bar);
        };
        startInBar();
        w.key(Qt::Key_End);
        w.type("+B2");
        EXPECT_EQ(text, formula + "+B2");
        EXPECT_LT(bar->text().size(), 4000); // a window, however long the text
        // A click in the bar edits the formula by hand: the arrows move the caret.
        QTest::mouseClick(bar, Qt::LeftButton);
        w.key(Qt::Key_Home);
        w.key(Qt::Key_Right);
        w.type("(");
        w.key(Qt::Key_End);
        w.type(")");
        const QString edited = "=(" + formula.mid(1) + "+B2)";
        EXPECT_EQ(text, edited);
        // Undo and redo within the bar.
        w.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text, "=(" + formula.mid(1) + "+B2");
        w.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text, formula + "+B2");
        w.key(Qt::Key_Y, Qt::ControlModifier);
        w.key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(text, edited);
        // Shift with Home, select all, copy and paste: the whole text.
        w.key(Qt::Key_End);
        w.key(Qt::Key_Home, Qt::ShiftModifier);
        w.key(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), edited);
        QTest::mouseClick(bar, Qt::LeftButton);
        w.key(Qt::Key_End);
        w.key(Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(bar->wholeSelectedText(), QStringLiteral(")"));
        w.key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(bar->wholeSelectedText(), edited);
        QGuiApplication::clipboard()->setText(QStringLiteral("=B3*2"));
        w.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(text, QStringLiteral("=B3*2"));
        w.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text, edited);
        // Escape gives back the formula the cell holds.
        w.key(Qt::Key_Escape);
        EXPECT_EQ(text, formula);
        EXPECT_EQ(w.formula(0, 0), formula.mid(1));

        // A click on a cell after an operator points where the caret is.
        startInBar();
        w.key(Qt::Key_End);
        w.type("+");
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.centre(1, 2));
        EXPECT_EQ(text, formula + "+B3");
        EXPECT_EQ(w.keyboard(), bar);
        EXPECT_EQ(bar->wholeCaret(), text.size());
        w.type("*2+su");
        auto* list = w.window.findChild<FormulaAutocompleteList*>();
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->isVisible());
        ASSERT_FALSE(list->suggestions().isEmpty());
        const QString first = list->suggestions().first().name;
        w.key(Qt::Key_Down);
        w.key(Qt::Key_Tab);
        EXPECT_EQ(text, formula + "+B3*2+" + first + "(");
        EXPECT_EQ(bar->wholeCaret(), text.size());
        w.type("B1)");
        w.key(Qt::Key_Return);
        const QString committed = formula + "+B3*2+" + first + "(B1)";
        EXPECT_EQ(w.formula(0, 0), committed.mid(1));

        // A sheet tab after an operator shows that sheet for pointing.
        w.select(CellAddress{0, 0});
        startInBar();
        w.key(Qt::Key_End);
        w.type("-");
        w.clickTab(1);
        ASSERT_EQ(w.state().selection.activeSheetIndex(), 1);
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.centre(0, 1));
        EXPECT_EQ(text, committed + "-Sheet2!A2");
        EXPECT_EQ(bar->wholeCaret(), text.size());
        w.key(Qt::Key_Return);
        EXPECT_EQ(w.state().selection.activeSheetIndex(), 0);
        EXPECT_EQ(w.formula(0, 0), committed.mid(1) + "-Sheet2!A2");
    }
}

TEST(TypingPath, SheetKeysAndTheLastUsedCell) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("One"), 500, 26), Sheet(QStringLiteral("Two"), 500, 26)});
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("1"));
    doc.sheets[0].cellPtr(1, 1)->setValue(QStringLiteral("2"));
    Window w(std::move(doc));
    w.select(CellAddress{0, 0});
    w.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.selection(), QStringLiteral("B2"));
    w.key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w.state().selection.activeSheetIndex(), 1);
    w.key(Qt::Key_PageDown, Qt::ControlModifier); // no sheet after the last
    EXPECT_EQ(w.state().selection.activeSheetIndex(), 1);
    w.key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w.state().selection.activeSheetIndex(), 0);
}

TEST(TypingPath, SelectAllLeavesTheViewWhereItIs) {
    Window w;
    w.select(CellAddress{0, 0});
    w.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.selection(), QStringLiteral("A1:Z500"));
    EXPECT_EQ(w.grid()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(w.grid()->horizontalScrollBar()->value(), 0);
    // Extending the selection with the keyboard still brings its moving corner into view.
    w.select(CellAddress{0, 0});
    w.key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_GT(w.grid()->verticalScrollBar()->value(), 0);
}

TEST(TypingPath, TheCopyOutlineRingsTheBlockOnItsOwnSheetUntilPasted) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("One"), 50, 10), Sheet(QStringLiteral("Two"), 50, 10)});
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("1"));
    Window w(std::move(doc));
    {
        auto action = w.state().action();
        w.state().selection.selectedCell = CellAddress{0, 0};
        w.state().selection.selectionEnd = CellAddress{1, 2};
    }
    w.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(w.grid()->record().copiedRangeOrigin, (CellAddress{0, 0}));
    EXPECT_EQ(w.grid()->record().copiedRangeEnd, (CellAddress{1, 2}));
    w.key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_FALSE(w.grid()->record().copiedRangeOrigin); // not on the other sheet
    w.key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w.grid()->record().copiedRangeEnd, (CellAddress{1, 2}));
    w.select(CellAddress{4, 4});
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.value(4, 4), QStringLiteral("1"));
    EXPECT_FALSE(w.grid()->record().copiedRangeOrigin);
    EXPECT_FALSE(w.grid()->record().copiedRangeEnd);
}

TEST(TypingPath, TheToolbarNamesTheFontACellIsDrawnIn) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("S"), 10, 5)});
    doc.sheets[0].cellPtr(1, 0)->editFormat([](CellFormat& f) { f.fontName = QStringLiteral("No Such Font Xq"); });
    Window w(std::move(doc));
    const QString drawn = QFontInfo(QApplication::font()).family();
    w.select(CellAddress{0, 0});
    EXPECT_EQ(w.state().view.selectedFont(), drawn);
    w.select(CellAddress{0, 1}); // a font the system lacks is drawn in the application's
    EXPECT_EQ(w.state().view.selectedFont(), drawn);
    // A save names the same font as the workbook's default.
    EXPECT_EQ(w.window.document().defaultFontName, drawn);
}

// A workbook that names its default font (most cells of other programs'
// files have none of their own) shows it for those cells, as the grid draws
// them; a cell with a font of its own shows that one.
TEST(TypingPath, TheToolbarNamesTheWorkbooksFontForCellsWithoutOne) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("S"), 10, 5)});
    doc.defaultFontName = QStringLiteral("Calibri");
    doc.defaultFontSize = 11;
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("12345678"));
    doc.sheets[0].cellPtr(1, 0)->editFormat([](CellFormat& f) { f.fontName = QStringLiteral("DejaVu Serif"); });
    Window w(std::move(doc));
    const QString calibri = CellTextMeasure::drawnFamily(QStringLiteral("Calibri"));
    w.select(CellAddress{0, 0});
    EXPECT_EQ(w.state().view.selectedFont(), calibri);
    EXPECT_EQ(w.grid()->record().defaultFontName.value_or(QString()), "Calibri");
    w.select(CellAddress{0, 1});
    EXPECT_EQ(w.state().view.selectedFont(), "DejaVu Serif");
    w.select(CellAddress{0, 2}); // an empty cell
    EXPECT_EQ(w.state().view.selectedFont(), calibri);
    EXPECT_EQ(w.window.document().defaultFontName.value_or(QString()), "Calibri");
}

TEST(TypingPath, AFormulaPointsAtAnotherSheetAndCommitsOnItsOwn) {
    for (const bool inBar : {false, true}) {
        SCOPED_TRACE(inBar ? "formula bar" : "in-cell field");
        Window w(twoSheets());
        w.select(CellAddress{2, 4});
        if (inBar) {
            QLineEdit* field = w.window.formulaBar()->formulaField();
            QTest::mouseClick(field, Qt::LeftButton);
            field->setFocus();
        }
        w.type("=1+");
        w.clickTab(1);
        EXPECT_EQ(w.state().selection.activeSheetIndex(), 1);
        EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{2, 4})); // still typing
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.centre(0, 1));
        EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=1+Sheet2!A2"));
        // No field covers the other sheet's cell: the keyboard is in the formula bar.
        EXPECT_EQ(w.keyboard(), w.window.formulaBar()->formulaField());
        w.type("*2");
        w.key(Qt::Key_Return);
        EXPECT_EQ(w.state().selection.activeSheetIndex(), 0); // its sheet shows again
        EXPECT_EQ(w.formula(2, 4, 0), QStringLiteral("1+Sheet2!A2*2"));
        EXPECT_EQ(w.sheet(0).cellAt(4, 2).displayValue(), QStringLiteral("15"));
        EXPECT_EQ(w.value(2, 4, 1), QStringLiteral("keep")); // the other sheet's cell is untouched
        EXPECT_FALSE(w.state().editing.editingCell());
        EXPECT_EQ(w.selection(), inBar ? QStringLiteral("C5") : QStringLiteral("C6")); // Return in the cell moves on
        // One undo step takes the formula back.
        w.window.undoStack()->undo();
        EXPECT_TRUE(w.formula(2, 4, 0).isEmpty());
        EXPECT_EQ(w.value(2, 4, 1), QStringLiteral("keep"));
    }
}

TEST(TypingPath, APointedSheetWithSpacesIsQuotedAndPlainTextCommitsBeforeTheSwitch) {
    Window w(twoSheets(QStringLiteral("My Sheet")));
    w.select(CellAddress{0, 0});
    w.type("=");
    w.clickTab(1);
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.centre(0, 1));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("='My Sheet'!A2"));
    w.key(Qt::Key_Escape); // cancelling shows the edit's sheet again, unchanged
    EXPECT_EQ(w.state().selection.activeSheetIndex(), 0);
    EXPECT_TRUE(w.formula(0, 0).isEmpty());

    // A plain text is committed on its own sheet before the other shows.
    w.grid()->setFocus();
    w.select(CellAddress{2, 4});
    w.type("note");
    w.clickTab(1);
    EXPECT_EQ(w.state().selection.activeSheetIndex(), 1);
    EXPECT_FALSE(w.state().editing.editingCell());
    EXPECT_EQ(w.value(2, 4, 0), QStringLiteral("note"));
    EXPECT_EQ(w.value(2, 4, 1), QStringLiteral("keep"));
}

TEST(TypingPath, AutocompleteTakesTheHighlightedFunctionOnlyWhenMovedTo) {
    Window w;
    w.select(CellAddress{0, 0});
    w.type("=SU");
    const QList<const FunctionDef*> offered = w.window.editor()->functions().autocompleteSuggestions();
    ASSERT_GE(offered.size(), 2);
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{0, 0})); // the entry goes on
    EXPECT_EQ(w.state().editing.formulaBarText(), u'=' + offered[1]->name + u'(');
    w.key(Qt::Key_Escape);

    // Without a highlight moved by the user, Return commits what was typed.
    w.select(CellAddress{0, 2});
    w.type("=SU");
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.state().editing.editingCell());
    EXPECT_EQ(w.formula(0, 2), QStringLiteral("SU"));
}

TEST(TypingPath, TheArgumentsPanelTakesTheKeysAsItOpens) {
    Window w;
    w.select(CellAddress{1, 1});
    EditorController& editor = *w.window.editor();
    const FunctionDef* sum = FunctionCatalogue::find(u"SUM");
    ASSERT_TRUE(sum);
    editor.functions().insertFunction(*sum);
    w.type("4");
    EXPECT_EQ(w.state().functions.functionArgsValues().value(0), QStringLiteral("4"));
    EXPECT_FALSE(w.state().editing.editingCell()); // nothing went into the grid
    EXPECT_TRUE(w.value(1, 1).isEmpty());
}

TEST(TypingPath, TheInsertFunctionBrowserOpensWithAnEmptySearch) {
    Window w;
    {
        auto action = w.state().action();
        w.state().functions.functionSearchText = QStringLiteral("VLOOK");
    }
    QTest::mouseClick(w.window.formulaBar()->insertFunctionButton(), Qt::LeftButton);
    EXPECT_TRUE(w.state().functions.showInsertFunction());
    EXPECT_TRUE(w.state().functions.functionSearchText().isEmpty());
    auto* search = w.keyboard();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(search));
    EXPECT_TRUE(static_cast<QLineEdit*>(search)->text().isEmpty());
}

TEST(TypingPath, EscapeInTheReplaceFieldClosesTheFindBar) {
    Window w;
    w.key(Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(w.state().find.showReplaceBar());
    auto* replace = w.window.findBar()->findChild<QLineEdit*>(QStringLiteral("replaceField"));
    ASSERT_TRUE(replace);
    replace->setFocus();
    w.type("x");
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.state().find.showFindBar());
}

TEST(TypingPath, CtrlHomeScrollsBackPastFrozenPanes) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("S"), 500, 60)});
    doc.sheets[0].frozenRows = 2;
    doc.sheets[0].frozenColumns = 1;
    Window w(std::move(doc));
    w.select(CellAddress{0, 0});
    w.grid()->setScrollOffset(QPointF(900, 3000));
    ASSERT_GT(w.grid()->verticalScrollBar()->value(), 0);
    w.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.selection(), QStringLiteral("A1"));
    EXPECT_EQ(w.grid()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(w.grid()->horizontalScrollBar()->value(), 0);
}

TEST(TypingPath, TheNameBoxSelectsRangesAndNamesAndSaysWhyItDidNot) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("S"), 50, 10), Sheet(QStringLiteral("T"), 50, 10)});
    NamedRange totals;
    totals.name = QStringLiteral("Totals");
    totals.sheetName = QStringLiteral("T");
    totals.startCol = 1;
    totals.startRow = 2;
    totals.endCol = 2;
    totals.endRow = 5;
    totals.workbookScope = true;
    doc.namedRanges = {totals};
    Window w(std::move(doc));
    QLineEdit* box = w.window.formulaBar()->nameBox();
    const auto go = [&](const char* text) {
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, QString::fromUtf8(text));
        QTest::keyClick(box, Qt::Key_Return);
    };
    go("A1:B3");
    EXPECT_EQ(w.selection(), QStringLiteral("A1:B3"));
    go("c7");
    EXPECT_EQ(w.selection(), QStringLiteral("C7"));
    go("totals");
    EXPECT_EQ(w.state().selection.activeSheetIndex(), 1);
    EXPECT_EQ(w.selection(), QStringLiteral("B3:C6"));
    go("A1:B3:C4");
    EXPECT_EQ(w.selection(), QStringLiteral("B3:C6")); // nothing changed
    FloatingNote* note = w.window.formulaBar()->nameBoxNote();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("A1:B3:C4")));
    EXPECT_EQ(box->text(), QStringLiteral("B3"));
    go("B2");
    EXPECT_FALSE(note->isVisible());
}

// The name box to a cell of a row the filter hides goes nowhere else: it
// says why, and what is typed next lands in the cell that was current.
TEST(TypingPath, TheNameBoxToACellTheFilterHidesSaysSo) {
    Window w;
    EditorController& editor = *w.window.editor();
    const char* regions[] = {"Region", "East", "West", "East", "West", "East"};
    for (int row = 0; row < 6; ++row)
        editor.values().setCellValue({0, row}, QString::fromUtf8(regions[row]));
    w.select(CellAddress{0, 1});
    editor.panes().toggleAutoFilter();
    {
        auto action = w.state().action();
        editor.filters().toggleFilterValue(0, QStringLiteral("East"));
    }
    const std::optional<RowFilter::Active> filter = editor.access().activeRowFilter();
    ASSERT_TRUE(filter);
    ASSERT_TRUE(filter->hides(4));
    ASSERT_FALSE(filter->hides(1));
    w.select(CellAddress{15, 3});

    QLineEdit* box = w.window.formulaBar()->nameBox();
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("P5"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.selection(), QStringLiteral("P4"));
    FloatingNote* note = w.window.formulaBar()->nameBoxNote();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("hidden")));
    w.key(Qt::Key_Escape);
    w.grid()->setFocus();
    w.type("x");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.value(15, 3), QStringLiteral("x"));
    for (int row : {1, 4})
        EXPECT_TRUE(w.value(15, row).isEmpty()) << row;

    // A shown cell is gone to.
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("P6"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.selection(), QStringLiteral("P6"));
}

TEST(TypingPath, ShiftWithHomeAndEndExtendsTheSelection) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("One"), 50, 10)});
    doc.sheets[0].cellPtr(5, 3)->setValue(QStringLiteral("1")); // D6: the last used cell
    Window w(std::move(doc));
    struct Case {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        const char* selection;
    };
    const Case cases[] = {
        // The selection keeps its anchor B3 and reaches to the cell the key goes to.
        {Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_End, "B3:D6"},
        {Qt::ShiftModifier, Qt::Key_End, "B3:D6"},
        {Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Home, "B3:A1"},
        {Qt::ShiftModifier, Qt::Key_Home, "B3:A1"},
        {Qt::ControlModifier, Qt::Key_End, "D6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        w.select(CellAddress{1, 2});
        w.key(c.key, c.modifiers);
        EXPECT_EQ(w.selection(), QString::fromUtf8(c.selection)); // anchor:end
    }
}

namespace {

QPoint columnHeaderAt(Window& w, int col) {
    return QPoint(w.centre(col, 0).x(), int(w.grid()->geometry().headerHeight() / 2));
}

void click(Window& w, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, modifiers, at);
}

} // namespace

// A formula edited by hand (F2) points where its caret follows an operator:
// the reference goes in at the caret, before what follows it, and nothing is
// committed to the cell or written under the click.
TEST(TypingPath, AClickInAFormulaEditedByHandPointsAfterAnOperator) {
    Window w;
    EditorController& editor = *w.window.editor();
    for (int row = 1; row <= 4; ++row) {
        editor.values().setCellValue({1, row}, QString::number(row));
        editor.values().setCellValue({2, row}, QString::number(10 * row));
    }
    editor.values().setCellValue({4, 0}, QStringLiteral("=SUM(B2:B3)"));

    // At the end: "=SUM(B2:B3," and the C header, then ")" and Return.
    w.select(CellAddress{4, 0});
    w.key(Qt::Key_F2);
    ASSERT_EQ(w.state().editing.formulaMode(), FormulaEntryMode::Edit);
    w.key(Qt::Key_End);
    w.key(Qt::Key_Backspace);
    w.type(",");
    click(w, columnHeaderAt(w, 2));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(B2:B3,C:C"));
    EXPECT_EQ(w.keyboard(), w.grid()->editField());
    w.type(")");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(4, 0), QStringLiteral("SUM(B2:B3,C:C)"));
    EXPECT_EQ(w.sheet().cellAt(0, 4).computedValue(), QStringLiteral("103"));
    EXPECT_TRUE(w.value(2, 0).isEmpty()); // C1 keeps its (empty) heading

    // Inside: the caret before the closing parenthesis, a cell, then Shift
    // extends it; the parenthesis stays behind the reference.
    w.select(CellAddress{4, 0});
    w.key(Qt::Key_F2);
    w.key(Qt::Key_End);
    w.key(Qt::Key_Left);
    w.type(",");
    click(w, w.centre(1, 1));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(B2:B3,C:C,B2)"));
    click(w, w.centre(1, 4), Qt::ShiftModifier);
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(B2:B3,C:C,B2:B5)"));
    EXPECT_EQ(w.grid()->editField()->wholeText().size() - w.grid()->editField()->wholeCaret(), 1);
    w.type("*2");
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(B2:B3,C:C,B2:B5*2)"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(4, 0), QStringLiteral("SUM(B2:B3,C:C,B2:B5*2)"));

    // The same in the formula bar, edited by hand after a click into it.
    w.select(CellAddress{6, 0});
    QLineEdit* bar = w.window.formulaBar()->formulaField();
    bar->setFocus();
    w.type("=SUM(B2,)");
    QTest::mouseClick(bar, Qt::LeftButton);
    ASSERT_EQ(w.state().editing.formulaMode(), FormulaEntryMode::Edit);
    bar->setCursorPosition(int(bar->text().size()) - 1);
    click(w, w.centre(2, 2));
    EXPECT_EQ(bar->text(), QStringLiteral("=SUM(B2,C3)"));
    EXPECT_EQ(bar->cursorPosition(), bar->text().size() - 1);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.formula(6, 0), QStringLiteral("SUM(B2,C3)"));

    // The caret after no operator: the click ends the edit and selects, as
    // it always did.
    w.select(CellAddress{5, 0});
    w.type("=1+2");
    w.key(Qt::Key_F2);
    ASSERT_EQ(w.state().editing.formulaMode(), FormulaEntryMode::Edit);
    click(w, w.centre(3, 3));
    EXPECT_EQ(w.formula(5, 0), QStringLiteral("1+2"));
    EXPECT_EQ(w.selection(), QStringLiteral("D4"));
}

// A sheet tab clicked while a formula is edited by hand, the caret after an
// operator, shows that sheet for pointing, however the edit began: a click
// there writes the sheet's reference at the caret, the entry commits on its
// own sheet, and the other sheet keeps every cell; Escape gives the formula
// and its sheet back. With the caret after no operator the tab commits first.
TEST(TypingPath, ASheetTabClickedInAFormulaEditedByHandPoints) {
    Sheet qty(QStringLiteral("Qty"), 30, 10);
    qty.cellPtr(1, 1)->setNumber(1);
    qty.cellPtr(2, 1)->setNumber(2);
    qty.cellPtr(11, 6)->setFormula(QStringLiteral("SUM(B2:B3)"));
    Sheet two(QStringLiteral("Two"), 20, 8);
    two.cellPtr(0, 2)->setValue(QStringLiteral("Head"));
    two.cellPtr(2, 1)->setNumber(2);
    two.cellPtr(2, 2)->setNumber(5);
    const Sheet twoBefore = two;
    enum class Start { F2, DoubleClick, Bar };
    struct Case {
        Start start;
        const char* edit; // typed after End; \b is Backspace, ← the Left arrow
        bool header;      // the C header rather than B3
        const char* after; // typed once pointed
        const char* formula; // committed; none for Escape
    };
    const Case cases[] = {
        {Start::F2, "\b,", false, ")", "SUM(B2:B3,Two!B3)"},
        {Start::F2, "\b,", true, ")", "SUM(B2:B3,Two!C:C)"},
        {Start::DoubleClick, "\b,", false, ")", "SUM(B2:B3,Two!B3)"},
        {Start::Bar, "\b,", true, ")", "SUM(B2:B3,Two!C:C)"},
        {Start::F2, "+", false, "", "SUM(B2:B3)+Two!B3"},
        {Start::DoubleClick, "&", false, "", "SUM(B2:B3)&Two!B3"},
        {Start::Bar, "*(", false, ")", "SUM(B2:B3)*(Two!B3)"},
        {Start::F2, "←,", false, "*2", "SUM(B2:B3,Two!B3*2)"},
        {Start::DoubleClick, "←,", true, "", "SUM(B2:B3,Two!C:C)"},
        {Start::F2, "\b:", false, "", nullptr},
        {Start::F2, "-", true, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        SCOPED_TRACE(int(c.start));
        Window w(LumeraDocument(QList<Sheet>{qty, two}));
        w.select(CellAddress{6, 11});
        if (c.start == Start::F2) {
            w.key(Qt::Key_F2);
        } else if (c.start == Start::DoubleClick) {
            QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, w.centre(6, 11));
        } else {
            QLineEdit* bar = w.window.formulaBar()->formulaField();
            QTest::mouseClick(bar, Qt::LeftButton);
            bar->setFocus();
        }
        w.key(Qt::Key_End);
        qsizetype tail = 0; // characters after the caret
        for (const QChar ch : QString::fromUtf8(c.edit)) {
            if (ch == u'\b')
                w.key(Qt::Key_Backspace);
            else if (ch == u'←')
                w.key(Qt::Key_Left), ++tail;
            else
                w.type(QString(ch));
        }
        const QString before = w.state().editing.formulaBarText();
        w.clickTab(1);
        ASSERT_EQ(w.state().selection.activeSheetIndex(), 1);
        ASSERT_EQ(w.state().editing.editingCell(), (CellAddress{6, 11})); // still editing
        EXPECT_EQ(w.formula(6, 11), QStringLiteral("SUM(B2:B3)"));
        click(w, c.header ? columnHeaderAt(w, 2) : w.centre(1, 2));
        EXPECT_EQ(w.state().editing.formulaBarText(),
                  before.left(before.size() - tail) + (c.header ? "Two!C:C" : "Two!B3") + before.right(tail));
        w.type(QString::fromUtf8(c.after));
        w.key(c.formula ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_EQ(w.state().selection.activeSheetIndex(), 0);
        EXPECT_FALSE(w.state().editing.editingCell());
        EXPECT_EQ(w.formula(6, 11), QString::fromUtf8(c.formula ? c.formula : "SUM(B2:B3)"));
        for (int row = 0; row < twoBefore.rowCount(); ++row)
            for (int col = 0; col < twoBefore.columnCount(); ++col)
                EXPECT_EQ(w.value(col, row, 1), twoBefore.cellAt(row, col).value()) << row << "," << col;
    }

    // The caret after no operator: the tab commits the entry, then shows the sheet.
    Window w(LumeraDocument(QList<Sheet>{qty, two}));
    w.select(CellAddress{6, 11});
    w.key(Qt::Key_F2);
    w.key(Qt::Key_End);
    w.type("*2");
    w.clickTab(1);
    EXPECT_EQ(w.state().selection.activeSheetIndex(), 1);
    EXPECT_FALSE(w.state().editing.editingCell());
    EXPECT_EQ(w.formula(6, 11), QStringLiteral("SUM(B2:B3)*2"));
    EXPECT_EQ(w.value(1, 2, 1), QStringLiteral("2"));
}

// The outline of the cell being edited belongs to its own sheet: another
// sheet shown for pointing draws none at the same address, before and after a
// click there points, and the edited sheet draws it again once the edit ends.
TEST(TypingPath, AnotherSheetShownForPointingDrawsNoOutlineAtTheEditedAddress) {
    Sheet qty(QStringLiteral("Qty"), 30, 10);
    qty.cellPtr(11, 6)->setFormula(QStringLiteral("SUM(B2:B3)"));
    Window w(LumeraDocument(QList<Sheet>{qty, Sheet(QStringLiteral("Two"), 30, 10)}));
    const GridPalette palette = GridPalette::forWidget(w.grid(), QStringLiteral("D2D2D7"));
    // Pixels of `colour` on the frame of cell (col, row) as drawn now.
    const auto onFrame = [&](int col, int row, const QColor& colour) {
        QApplication::processEvents();
        const QImage image = w.grid()->viewport()->grab().toImage();
        const QRect r = w.grid()->viewportRect(col, row, w.grid()->geometry().cellRect(col, row)).toRect();
        int count = 0;
        for (int x = r.left() - 1; x <= r.right() + 1; ++x)
            for (int y : {r.top() - 1, r.top(), r.top() + 1, r.bottom() - 1, r.bottom(), r.bottom() + 1})
                count += image.pixelColor(x, y).rgb() == colour.rgb();
        return count;
    };
    w.select(CellAddress{6, 11});
    EXPECT_GT(onFrame(6, 11, palette.accent), 20);
    w.key(Qt::Key_F2);
    w.key(Qt::Key_End);
    w.key(Qt::Key_Backspace);
    w.type(",");
    w.clickTab(1);
    ASSERT_EQ(w.state().selection.activeSheetIndex(), 1);
    ASSERT_TRUE(w.state().editing.editingCell());
    EXPECT_EQ(onFrame(6, 11, palette.accent), 0);
    click(w, w.centre(1, 2));
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(B2:B3,Two!B3"));
    EXPECT_GT(onFrame(1, 2, palette.highlightLine), 20);
    EXPECT_EQ(onFrame(6, 11, palette.accent), 0);
    w.key(Qt::Key_Escape);
    ASSERT_EQ(w.state().selection.activeSheetIndex(), 0);
    EXPECT_GT(onFrame(6, 11, palette.accent), 20);
}

// While pointing, Shift+click on a header extends the pointed columns from
// their start, as Shift+click does for cells; Ctrl+click replaces what is
// pointed, for headers as for cells.
TEST(TypingPath, ShiftAndCtrlClicksOnHeadersWhilePointing) {
    Window w;
    w.select(CellAddress{6, 1});
    w.type("=SUM(");
    click(w, columnHeaderAt(w, 1));
    click(w, columnHeaderAt(w, 2), Qt::ShiftModifier);
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(B:C"));
    click(w, columnHeaderAt(w, 3), Qt::ShiftModifier);
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(B:D"));
    click(w, columnHeaderAt(w, 3), Qt::ControlModifier);
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(D:D"));
    click(w, w.centre(0, 2), Qt::ControlModifier);
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(A3"));
    click(w, w.centre(1, 4), Qt::ShiftModifier);
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(A3:B5"));
    w.type(",");
    click(w, columnHeaderAt(w, 4), Qt::ShiftModifier); // nothing pointed since the comma
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=SUM(A3:B5,E:E"));
    w.key(Qt::Key_Escape);
    EXPECT_TRUE(w.formula(6, 1).isEmpty());
    EXPECT_EQ(w.selection(), QStringLiteral("G2"));
}

// The function list takes Tab only while a name is typed: after a pointed
// column ("C:C", whose "C" begins CEILING) Tab ends the entry.
TEST(TypingPath, TabAfterAPointedColumnEndsTheEntry) {
    Window w;
    w.select(CellAddress{0, 0});
    w.type("=SUM(");
    click(w, columnHeaderAt(w, 2));
    EXPECT_TRUE(w.window.editor()->functions().autocompleteSuggestions().isEmpty());
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.formula(0, 0), QStringLiteral("SUM(C:C)"));
    EXPECT_EQ(w.selection(), QStringLiteral("B1"));

    // A name being typed still takes the list's first entry.
    w.type("=CEI");
    ASSERT_FALSE(w.window.editor()->functions().autocompleteSuggestions().isEmpty());
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=CEILING("));
    w.key(Qt::Key_Escape);
}

// Return closes a typed formula only where the closed one means what was
// typed: an empty call or a trailing separator is kept as typed and the cell
// says why, as "=1+" does.
TEST(TypingPath, ReturnClosesOnlyAFinishedFormula) {
    Window w;
    EditorController& editor = *w.window.editor();
    for (int row = 1; row <= 4; ++row)
        editor.values().setCellValue({1, row}, QString::number(10 * row));
    struct Case {
        const char* typed;
        const char* formula;
        bool parses;
    };
    const Case cases[] = {
        {"=1+", "1+", false},
        {"=AVERAGE(B2:B5", "AVERAGE(B2:B5)", true},
        {"=AVERAGE(B2:B5,", "AVERAGE(B2:B5,", false},
        {"=SUM(", "SUM(", false},
        {"=SUM(B2,MAX(", "SUM(B2,MAX(", false},
    };
    int row = 10;
    QString unfinished; // what "=1+" shows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w.select(CellAddress{3, row});
        w.type(QString::fromUtf8(c.typed));
        w.key(Qt::Key_Return);
        EXPECT_FALSE(w.state().editing.editingCell());
        EXPECT_EQ(w.formula(3, row), QString::fromUtf8(c.formula));
        const QString shown = w.sheet().cellAt(row, 3).displayValue();
        if (unfinished.isEmpty())
            unfinished = shown;
        EXPECT_EQ(shown, c.parses ? QStringLiteral("25") : unfinished);
        ++row;
    }
    EXPECT_TRUE(unfinished.startsWith(u'#')) << unfinished.toStdString();

    // "=" alone, typed or left by undoing the rest, is no formula: the cell
    // keeps the text typed.
    for (const bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "undone to =" : "typed");
        w.select(CellAddress{3, row});
        w.type(undone ? "=SUM" : "=");
        for (int i = 0; i < 4 && w.state().editing.formulaBarText() != QStringLiteral("="); ++i)
            w.key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(w.state().editing.formulaBarText(), QStringLiteral("="));
        w.key(Qt::Key_Return);
        EXPECT_FALSE(w.state().editing.editingCell());
        EXPECT_FALSE(w.sheet().cellAt(row, 3).hasFormula());
        EXPECT_EQ(w.value(3, row), QStringLiteral("="));
        EXPECT_EQ(w.sheet().cellAt(row, 3).displayValue(), QStringLiteral("="));
        ++row;
    }
}

// The name box to cells of another sheet that are all hidden (a hidden row,
// a hidden column, a row its filter hides) stays where it is and says why,
// as it does on the sheet shown: nothing typed next reaches that sheet.
TEST(TypingPath, TheNameBoxToHiddenCellsOfAnotherSheetSaysSo) {
    Sheet hid(QStringLiteral("Hid"), 20, 8);
    hid.hiddenRows = {4};
    hid.hiddenColumns.insert(3, true);
    Sheet filt(QStringLiteral("Filt"), 20, 8);
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("Main"), 20, 8), hid, filt});
    Window w(std::move(doc));
    EditorController& editor = *w.window.editor();
    editor.sheetTabs().selectSheet(w.sheet(2).id);
    const char* regions[] = {"Region", "West", "East", "West"};
    for (int row = 0; row < 4; ++row)
        editor.values().setCellValue({0, row}, QString::fromUtf8(regions[row]));
    w.select(CellAddress{0, 1});
    editor.panes().toggleAutoFilter(); // West only: row 3 is filtered out
    {
        auto action = w.state().action();
        editor.filters().toggleFilterValue(0, QStringLiteral("West"));
    }
    ASSERT_TRUE(editor.access().activeRowFilter() && editor.access().activeRowFilter()->hides(2));
    editor.sheetTabs().selectSheet(w.sheet(0).id);
    w.select(CellAddress{1, 1});

    QLineEdit* box = w.window.formulaBar()->nameBox();
    for (const char* typed : {"Hid!A5", "Hid!D2", "Filt!A3"}) {
        SCOPED_TRACE(typed);
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, QString::fromUtf8(typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(w.state().selection.activeSheetIndex(), 0);
        EXPECT_EQ(w.selection(), QStringLiteral("B2"));
        FloatingNote* note = w.window.formulaBar()->nameBoxNote();
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(QStringLiteral("hidden")));
        EXPECT_EQ(w.keyboard(), box); // the text stays to be corrected
        w.type("row 6");
        QTest::keyClick(box, Qt::Key_Escape);
    }
    for (int sheet : {1, 2})
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                EXPECT_NE(w.value(col, row, sheet), QStringLiteral("row 6")) << sheet << row << col;
    EXPECT_TRUE(w.value(1, 1).isEmpty());

    // A shown cell of the other sheet is gone to.
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("Hid!A6"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.state().selection.activeSheetIndex(), 1);
    EXPECT_EQ(w.selection(), QStringLiteral("A6"));
}

// The name box from a sheet that hides rows or columns (hidden in the file,
// a collapsed group, a filter) to a cell of another sheet lands on that cell,
// by the rows and columns the other sheet hides, and what is typed next goes
// there.
TEST(TypingPath, TheNameBoxFromASheetWithHiddenRowsLandsOnTheCellNamed) {
    Sheet hid(QStringLiteral("Hid"), 20, 8);
    hid.hiddenRows = {4};
    hid.hiddenColumns.insert(3, true);
    Sheet grp(QStringLiteral("Grp"), 20, 8);
    grp.outlineGroups.append(OutlineGroup{freshRecordId(), 2, 4, 1, true, 5});
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("Qty"), 20, 8), Sheet(QStringLiteral("Two"), 20, 8), hid, grp,
                                    Sheet(QStringLiteral("Filt"), 20, 8)});
    Window w(std::move(doc));
    EditorController& editor = *w.window.editor();
    editor.sheetTabs().selectSheet(w.sheet(4).id);
    const char* regions[] = {"Region", "West", "West", "West", "East", "West"};
    for (int row = 0; row < 6; ++row)
        editor.values().setCellValue({0, row}, QString::fromUtf8(regions[row]));
    w.select(CellAddress{0, 1});
    editor.panes().toggleAutoFilter(); // West only: row 5 is filtered out
    {
        auto action = w.state().action();
        editor.filters().toggleFilterValue(0, QStringLiteral("West"));
    }
    ASSERT_TRUE(editor.access().activeRowFilter() && editor.access().activeRowFilter()->hides(4));

    QLineEdit* box = w.window.formulaBar()->nameBox();
    const auto jump = [&](const QString& typed) {
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
    };
    struct Target {
        int sheet;
        const char* cell;
    };
    const Target targets[] = {{0, "B5"}, {1, "D2"}, {1, "B5"}, {2, "B6"}, {2, "E2"}, {3, "D7"}, {4, "D4"}};
    for (const int source : {2, 3, 4}) {
        for (const Target& t : targets) {
            if (t.sheet == source)
                continue;
            const QString typed = w.sheet(t.sheet).name + u'!' + QString::fromUtf8(t.cell);
            SCOPED_TRACE(w.sheet(source).name.toStdString() + " to " + typed.toStdString());
            editor.sheetTabs().selectSheet(w.sheet(source).id);
            w.select(CellAddress{1, 1});
            jump(typed);
            EXPECT_EQ(w.state().selection.activeSheetIndex(), t.sheet);
            EXPECT_EQ(w.selection(), QString::fromUtf8(t.cell));
        }
    }

    // What is typed next goes to the cell named.
    editor.sheetTabs().selectSheet(w.sheet(2).id);
    jump(QStringLiteral("Qty!B5"));
    w.type("77");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.value(1, 4, 0), QStringLiteral("77"));
    EXPECT_TRUE(w.value(1, 5, 0).isEmpty());
}

// With a list's pop-up open, a click in the name box closes the pop-up and
// the name box takes the address typed next; the cell keeps its value.
TEST(TypingPath, TheNameBoxClickedOverAListsPopUpTakesTheAddress) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("S"), 50, 10)});
    DataValidationRule rule;
    rule.validationType.kind = ValidationType::Kind::List;
    rule.validationType.listValues = {QStringLiteral("East"), QStringLiteral("West")};
    rule.startCol = rule.endCol = 0;
    rule.startRow = rule.endRow = 0;
    doc.sheets[0].dataValidations = {rule};
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("East"));
    Window w(std::move(doc));
    w.select(CellAddress{0, 0});
    const QRectF a1 = w.grid()->viewportRect(0, 0, w.grid()->geometry().cellRect(0, 0));
    click(w, (a1.topRight() + QPointF(-5, 5)).toPoint());
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    // Away from the name box, wherever the pointer left it.
    menu->move(w.grid()->viewport()->mapToGlobal(w.centre(3, 5)));

    // The pop-up has the mouse: the press over the name box reaches it first.
    QLineEdit* box = w.window.formulaBar()->nameBox();
    const QPoint overBox = menu->mapFromGlobal(box->mapToGlobal(box->rect().center()));
    QTest::mouseClick(menu, Qt::LeftButton, {}, overBox);
    ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
    // The window is active again once its pop-up is gone, as a desktop makes it.
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == box; })) << QApplication::focusWidget();
    box->selectAll();
    w.type("C5");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.selection(), QStringLiteral("C5"));
    EXPECT_EQ(w.value(0, 0), QStringLiteral("East"));
    EXPECT_TRUE(w.value(2, 4).isEmpty());
}

// Long and broken formulas typed in a cell and committed with Return: the cell
// takes the formula whole and shows its result, or why it has none (nesting
// past the parser's depth, a token out of place); Return never does nothing.
TEST(TypingPath, LongAndBrokenFormulasCommitAndSayWhy) {
    QString wide = QStringLiteral("=B1");
    while (wide.size() < 40000)
        wide += QStringLiteral("+B1");
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("=") + QString(1100, u'(') + u'1' + QString(1100, u')'), QStringLiteral("nested too deeply")},
        {wide, QString::number(3 * wide.count(QStringLiteral("B1")))},
        {QStringLiteral("=1+*2"), QStringLiteral("#ERROR")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        Window w;
        w.window.editor()->values().setCellValue(CellAddress{1, 0}, QStringLiteral("3"));
        w.select(CellAddress{0, 0});
        w.type("=");
        GridCellEditor* cell = w.grid()->editField();
        ASSERT_NE(cell, nullptr);
        // The rest arrives at once, as a paste or an input method types it.
        QInputMethodEvent commit;
        commit.setCommitString(c.text.mid(1));
        QApplication::sendEvent(cell, &commit);
        ASSERT_EQ(w.state().editing.formulaBarText(), c.text);
        w.key(Qt::Key_Return);
        EXPECT_FALSE(w.state().editing.editingCell());
        EXPECT_EQ(w.formula(0, 0), c.text.mid(1));
        EXPECT_TRUE(w.sheet().cellAt(0, 0).displayValue().contains(c.shown)) << w.sheet().cellAt(0, 0).displayValue().toStdString();
    }
}
