// A ledger with a filter on, and one that reaches the grid's last cell, worked
// through the keys, clicks and menus of a real window: nothing is written
// into the rows the filter hides, and no command costs the selection's area.
#include "GridWindowDriver.h"
#include "app/FormulaBar.h"
#include "app/SheetTabStrip.h"
#include "dialogs/DialogHost.h"
#include "dialogs/FindBar.h"
#include "editor/FormatCommands.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUndoStack>

namespace {

// A header, eight regions with amounts and notes, two blank rows, a Total
// row, and a summary sheet reading the Total. Summary!D1:E4 hold numbers and
// formulas to paste from.
LumeraDocument ledger(int rows = 40, int cols = 26) {
    Sheet sheet(QStringLiteral("Ledger"), rows, cols);
    const char* header[] = {"Region", "Item", "Amount", "Note"};
    for (int c = 0; c < 4; ++c)
        sheet.cellPtr(0, c)->setValue(QString::fromLatin1(header[c]));
    const char* regions[] = {"East", "West", "North", "South", "East", "West", "North", "South"};
    for (int i = 0; i < 8; ++i) {
        sheet.cellPtr(1 + i, 0)->setValue(QString::fromLatin1(regions[i]));
        sheet.cellPtr(1 + i, 1)->setValue(QStringLiteral("i%1").arg(i + 1));
        sheet.cellPtr(1 + i, 2)->setValue(QString::number(10 * (i + 1)));
        sheet.cellPtr(1 + i, 3)->setValue(QStringLiteral("n%1").arg(i + 2));
    }
    sheet.cellPtr(11, 0)->setValue(QStringLiteral("Total"));
    sheet.cellPtr(11, 2)->setFormula(QStringLiteral("SUM(C2:C9)"));
    Sheet summary(QStringLiteral("Summary"), 20, 10);
    summary.cellPtr(0, 0)->setValue(QStringLiteral("Ledger total"));
    summary.cellPtr(0, 1)->setFormula(QStringLiteral("Ledger!C12"));
    for (int i = 0; i < 4; ++i) {
        summary.cellPtr(i, 3)->setValue(QString::number(i + 1));
        summary.cellPtr(i, 4)->setFormula(QStringLiteral("D%1*10").arg(i + 1));
    }
    return LumeraDocument(QList<Sheet>{sheet, summary});
}

struct Window : GridWindowDriver {
    using GridWindowDriver::GridWindowDriver;

    const Sheet& summary() { return window.document().sheets[1]; }
    QString summaryTotal() { return summary().cellAt(0, 1).displayValue(); }
    QStringList column(int col, int first, int last) {
        QStringList out;
        for (int row = first; row <= last; ++row)
            out << shown(col, row);
        return out;
    }
    // The auto filter on over the ledger, showing East and North: rows 2, 4,
    // 6 and 8 (1-based) are shown, 3, 5, 7 and 9 hidden.
    void filterEastAndNorth() {
        click(0, 0);
        key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        auto action = editor().state().action();
        editor().filters().toggleFilterValue(0, QStringLiteral("East"));
        editor().filters().toggleFilterValue(0, QStringLiteral("North"));
    }
    bool rowShown(int row) { return editor().sheetView().filteredRowVisible(row); }
    QMessageBox* refusal() {
        QMessageBox* box = nullptr;
        waitUntil([&] { return (box = window.findChild<QMessageBox*>(QStringLiteral("commandRefusal"))); });
        return box;
    }
    // Closes the box as its OK button does; the grid has the keyboard again.
    void dismiss(QMessageBox* box) {
        QPointer<QMessageBox> kept(box);
        box->accept();
        waitUntil([&] { return kept.isNull(); });
        QApplication::setActiveWindow(&window);
        grid()->setFocus();
    }
    // Drags the fill handle of the selection to the cell (col, row).
    void dragFillHandle(int col, int row) {
        const CellPosition end =
            editor().state().selection.selectionEnd().value_or(*editor().state().selection.selectedCell());
        QWidget* v = grid()->viewport();
        const QPoint handle =
            grid()
                ->viewportRect(end.col, end.row, grid()->geometry().cellRect(end.col, end.row))
                .bottomRight()
                .toPoint();
        ASSERT_TRUE(grid()->hitTest(handle).fillHandle);
        const QPoint to = centre(col, row);
        QTest::mousePress(v, Qt::LeftButton, {}, handle);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), v->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v, &move);
        QTest::mouseRelease(v, Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }
    // Types into the current cell, each key to the widget that has the keyboard.
    void typeHere(const QString& text) {
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
};

// Paste, Paste Special and a paste of another program's text put one row on
// each row the filter shows; a cut block cannot be moved round hidden rows.
TEST(FilteredLedgerWindow, PastesWriteTheShownRowsOnly) {
    Window w(ledger());
    w.filterEastAndNorth();
    w.clickTab(1);
    w.drag(3, 0, 3, 3); // Summary!D1:D4: 1, 2, 3, 4
    w.key(Qt::Key_C, Qt::ControlModifier);
    w.clickTab(0);
    w.click(2, 1); // C2
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.column(2, 1, 8), QStringList({"1", "20", "2", "40", "3", "60", "4", "80"}));
    EXPECT_EQ(w.shown(2, 11), QStringLiteral("210"));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("210"));
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.shown(2, 11), QStringLiteral("360"));

    // Formulas land one to a shown row and read the row they land on.
    w.clickTab(1);
    w.drag(4, 0, 4, 3); // Summary!E1:E4, =D1*10 ..
    w.key(Qt::Key_C, Qt::ControlModifier);
    w.clickTab(0);
    w.click(4, 1); // E2
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.formula(4, 1), QStringLiteral("D2*10"));
    EXPECT_EQ(w.formula(4, 3), QStringLiteral("D4*10"));
    EXPECT_EQ(w.formula(4, 7), QStringLiteral("D8*10"));
    EXPECT_TRUE(w.sheet().cellAt(2, 4).isDefault());
    EXPECT_TRUE(w.sheet().cellAt(8, 4).isDefault());

    // Paste Special's values over the notes: the hidden notes stay.
    w.click(3, 1); // D2
    w.key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QDialog* d = w.window.dialogs()->dialog();
    ASSERT_TRUE(d && d->isVisible());
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("pasteValues")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.column(3, 1, 8), QStringList({"10", "n3", "20", "n5", "30", "n7", "40", "n9"}));

    // Another program's lines, one to each shown row.
    QApplication::clipboard()->setText(QStringLiteral("x\ny\n"));
    w.click(1, 1); // B2
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.column(1, 1, 4), QStringList({"x", "i2", "y", "i4"}));

    // A cut block moves whole: onto filtered rows it is refused and stays
    // on the clipboard for a paste where no row is hidden.
    w.clickTab(1);
    w.drag(3, 0, 3, 1); // Summary!D1:D2
    w.key(Qt::Key_X, Qt::ControlModifier);
    w.clickTab(0);
    w.click(2, 1);
    w.key(Qt::Key_V, Qt::ControlModifier);
    QMessageBox* box = w.refusal();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(QStringLiteral("filter hides"))) << box->text().toStdString();
    w.dismiss(box);
    EXPECT_EQ(w.column(2, 1, 2), QStringList({"10", "20"}));
    w.click(5, 14); // F15, below the table
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.column(5, 14, 15), QStringList({"1", "2"}));
    EXPECT_EQ(w.shown(2, 11), QStringLiteral("360"));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("360"));
}

// The fill handle fills the rows the filter shows, as Ctrl+D does; the rows
// it hides keep their regions and the totals stay.
TEST(FilteredLedgerWindow, TheFillHandleFillsTheShownRowsAsFillDownDoes) {
    Window w(ledger());
    w.filterEastAndNorth();
    w.click(0, 1);          // A2, East
    w.dragFillHandle(0, 8); // down to A9
    EXPECT_EQ(w.column(0, 1, 8),
              QStringList({"East", "West", "East", "South", "East", "West", "East", "South"}));

    // A formula moves by the row it lands on.
    w.type(4, 1, QStringLiteral("=C2*2"));
    w.click(4, 1);
    w.dragFillHandle(4, 8);
    EXPECT_EQ(w.formula(4, 7), QStringLiteral("C8*2"));
    EXPECT_EQ(w.shown(4, 5), QStringLiteral("100"));
    EXPECT_TRUE(w.sheet().cellAt(2, 4).isDefault());
    EXPECT_TRUE(w.sheet().cellAt(8, 4).isDefault());

    // Ctrl+D over the same rows writes the same cells.
    w.type(5, 1, QStringLiteral("ok"));
    w.drag(5, 1, 5, 8);
    w.key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w.column(5, 1, 8), QStringList({"ok", "", "ok", "", "ok", "", "ok", ""}));
    EXPECT_EQ(w.shown(2, 11), QStringLiteral("360"));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("360"));
}

// Delete Row takes the selected rows the filter shows and lands on a shown
// row; the filter's block moves up with its rows, so the Total stays shown.
TEST(FilteredLedgerWindow, DeleteRowTakesTheSelectedShownRows) {
    Window w(ledger());
    w.filterEastAndNorth();
    w.drag(0, 1, 2, 5); // A2:C6: shown rows 2, 4 and 6, hidden 3 and 5
    w.trigger("actionDeleteRow");
    EXPECT_EQ(w.column(0, 1, 5), QStringList({"West", "South", "West", "North", "South"}));
    EXPECT_EQ(w.formula(2, 8), QStringLiteral("SUM(C2:C6)"));
    EXPECT_EQ(w.shown(2, 8), QStringLiteral("270"));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("270"));
    EXPECT_TRUE(w.rowShown(8)); // the Total

    // The current cell is the North that followed, shown; typing goes there.
    const CellPosition current = *w.editor().state().selection.selectedCell();
    EXPECT_EQ(current.row, 4);
    EXPECT_TRUE(w.rowShown(current.row));
    // Return after an amount goes on to the next row shown, a blank one.
    w.click(2, 4);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("75"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.shown(2, 4), QStringLiteral("75"));
    EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{2, 6}));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("275"));
    w.click(0, 4);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.shown(0, 4), QStringLiteral("7"));

    // One undo brings the three rows back (after the two typed cells').
    for (int i = 0; i < 3; ++i)
        w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.column(0, 1, 8),
              QStringList({"East", "West", "North", "South", "East", "West", "North", "South"}));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("360"));
    EXPECT_TRUE(w.rowShown(w.editor().state().selection.selectedCell()->row));
}

// The arrow keys pass over the rows the filter hides and the columns the
// user hides, extending a selection too, as the grid shows none of them.
TEST(FilteredLedgerWindow, ArrowKeysPassOverHiddenRowsAndColumns) {
    Window w(ledger());
    w.filterEastAndNorth();
    const auto current = [&] { return *w.editor().state().selection.selectedCell(); };
    w.click(1, 1);
    w.key(Qt::Key_Down);
    EXPECT_EQ(current(), (CellAddress{1, 3}));
    w.key(Qt::Key_Down);
    EXPECT_EQ(current(), (CellAddress{1, 5}));
    w.key(Qt::Key_Up);
    EXPECT_EQ(current(), (CellAddress{1, 3}));
    w.key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w.editor().state().selection.selectionEnd(), (CellAddress{1, 5}));
    {
        auto action = w.editor().state().action();
        w.editor().state().view.hiddenColumns = QSet<int>{2};
    }
    w.click(1, 3);
    w.key(Qt::Key_Right);
    EXPECT_EQ(current(), (CellAddress{3, 3}));
    w.key(Qt::Key_Left);
    EXPECT_EQ(current(), (CellAddress{1, 3}));
    // Return with no edit goes on to the next row shown, too.
    w.key(Qt::Key_Return);
    EXPECT_EQ(current(), (CellAddress{1, 5}));
    // Up from the first row the filter shows reaches the header.
    w.click(1, 1);
    w.key(Qt::Key_Up);
    EXPECT_EQ(current(), (CellAddress{1, 0}));
}

// A click on a filter button opens its menu and keeps the selection.
TEST(FilteredLedgerWindow, AFilterButtonLeavesTheSelectionAlone) {
    Window w(ledger());
    w.filterEastAndNorth();
    w.drag(1, 1, 2, 3); // B2:C4
    const QRectF region = w.grid()->viewportRect(0, 0, w.grid()->geometry().cellRect(0, 0));
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {},
                      QPoint(int(region.right()) - 4, int(region.center().y())));
    QMenu* menu = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (menu = w.grid()->findChild<QMenu*>(QStringLiteral("filterMenu"))); }));
    menu->close();
    EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{1, 1}));
    EXPECT_EQ(w.editor().state().selection.selectionEnd(), (CellAddress{2, 3}));
}

// One value in the grid's last cell: the whole sheet selected is copied,
// cleared and formatted at the cost of what it holds.
TEST(FilteredLedgerWindow, WholeSheetCommandsCostWhatTheSheetHolds) {
    LumeraDocument doc = ledger(kMaxRows, kMaxColumns);
    doc.sheets[0].cellPtr(kMaxRows - 1, kMaxColumns - 1)->setValue(QStringLiteral("end"));
    Window w(std::move(doc));
    w.click(0, 0);
    w.key(Qt::Key_A, Qt::ControlModifier);
    w.key(Qt::Key_C, Qt::ControlModifier);
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Region\tItem\tAmount\tNote\nEast\ti1\t10\tn2\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\tend\n")));

    // Bold makes the sheet's columns bold: every cell shows it, and no
    // empty cell is made for it.
    w.key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(w.sheet().formatAt(1, 0).isBold);
    EXPECT_TRUE(w.sheet().formatAt(kMaxRows - 1, kMaxColumns - 1).isBold);
    EXPECT_TRUE(w.sheet().formatAt(20, 20).isBold);
    EXPECT_TRUE(w.sheet().cellAt(20, 20).isDefault());

    w.key(Qt::Key_Delete);
    EXPECT_EQ(w.shown(0, 1), QString());
    EXPECT_EQ(w.shown(kMaxColumns - 1, kMaxRows - 1), QString());
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("0"));
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.shown(kMaxColumns - 1, kMaxRows - 1), QStringLiteral("end"));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("360"));

    // Cut and paste the whole sheet onto the summary: it arrives whole.
    w.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.shown(2, 1), QString());
    w.clickTab(1);
    w.click(0, 0);
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.summary().cellAt(kMaxRows - 1, kMaxColumns - 1).displayValue(), QStringLiteral("end"));
    EXPECT_EQ(w.summary().cellAt(11, 2).displayValue(), QStringLiteral("360"));
}

// After a jump from the name box, the next cell the keys reach is scrolled into view.
TEST(FilteredLedgerWindow, TheViewFollowsTheCurrentCellAfterANameBoxJump) {
    Window w(ledger());
    QLineEdit* box = w.window.formulaBar()->nameBox();
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("B900"));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{1, 899}));
    EXPECT_TRUE(w.inView(1, 899));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.shown(1, 899), QStringLiteral("5"));
    EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{1, 900}));
    EXPECT_TRUE(w.inView(1, 900));
    w.key(Qt::Key_Return);
    EXPECT_TRUE(w.inView(1, 901));
}

// Goal seek on the ledger's Total, a sum: the amount lands on the value
// that makes the Total exact, and the summary reads it.
TEST(FilteredLedgerWindow, GoalSeekLandsOnTheTargetOfALinearFormula) {
    Window w(ledger());
    w.trigger("actionGoalSeek");
    QDialog* d = w.window.dialogs()->dialog();
    ASSERT_TRUE(d && d->isVisible());
    const auto type = [&](const char* name, const QString& text) {
        QLineEdit* field = d->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_TRUE(field) << name;
        field->setFocus();
        QTest::keyClicks(field, text);
    };
    type("gsTargetCell", QStringLiteral("C12"));
    type("gsTargetValue", QStringLiteral("400"));
    type("gsChangingCell", QStringLiteral("C2"));
    QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("gsChangingCell")), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("gsResult"))->text(),
              QStringLiteral("Found solution: 50.000000"));
    EXPECT_EQ(w.shown(2, 1), QStringLiteral("50"));
    EXPECT_EQ(w.shown(2, 11), QStringLiteral("400"));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("400"));
}

} // namespace

// Whatever hides the current cell's row (a filter, a name-box jump onto it)
// moves it to the first shown cell of the selection, or of the filtered
// block: what is typed next lands where it is seen.
TEST(FilteredLedgerWindow, TheCurrentCellMovesOffRowsTheFilterHides) {
    Window w(ledger());
    const auto current = [&] { return *w.editor().state().selection.selectedCell(); };
    w.click(0, 0);
    w.key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    w.drag(2, 2, 2, 5); // C3:C6, from a West line
    {
        auto action = w.editor().state().action();
        w.editor().filters().toggleFilterValue(0, QStringLiteral("East"));
        w.editor().filters().toggleFilterValue(0, QStringLiteral("North"));
    }
    EXPECT_EQ(current(), (CellAddress{2, 3})); // C4, North
    EXPECT_EQ(w.editor().state().selection.selectionEnd(), (CellAddress{2, 5}));
    w.typeHere(QStringLiteral("777"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.shown(2, 2), QStringLiteral("20"));
    EXPECT_EQ(w.shown(2, 3), QStringLiteral("777"));
    EXPECT_EQ(w.summaryTotal(), QString::number(360 - 30 + 777));

    // The name box's range whose first cell is hidden.
    QLineEdit* box = w.window.formulaBar()->nameBox();
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClicks(box, QStringLiteral("D3:D6"));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(current(), (CellAddress{3, 3}));
    EXPECT_EQ(w.editor().state().selection.selectionEnd(), (CellAddress{3, 5}));

    // One cell whose row a new choice hides: the block's first shown row.
    w.click(2, 5); // C6, East
    {
        auto action = w.editor().state().action();
        w.editor().filters().toggleFilterValue(0, QStringLiteral("East"));
    }
    EXPECT_EQ(current(), (CellAddress{2, 3}));
    EXPECT_TRUE(w.inView(2, 3));
}

// A click in the name box selects its text: what is typed replaces it.
TEST(FilteredLedgerWindow, AClickInTheNameBoxSelectsItsText) {
    Window w(ledger());
    w.click(0, 4);
    QLineEdit* box = w.window.formulaBar()->nameBox();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2 + 3, box->height() / 2));
    EXPECT_EQ(box->selectedText(), QStringLiteral("A5"));
    QTest::keyClicks(box, QStringLiteral("E5"));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{4, 4}));
}

// Insert Row Above under the filter makes a row it shows, with the current
// cell in it, whatever is typed there; a new choice filters it anew.
TEST(FilteredLedgerWindow, ARowInsertedUnderTheFilterShowsWithTheCurrentCellInIt) {
    Window w(ledger());
    w.filterEastAndNorth();
    w.click(0, 3); // A4, North
    w.trigger("actionInsertRowAbove");
    EXPECT_TRUE(w.rowShown(3));
    EXPECT_GT(w.grid()->geometry().rowHeight(3), 0);
    EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{0, 3}));
    for (const char* text : {"West", "i9"}) {
        w.typeHere(QString::fromLatin1(text));
        w.key(Qt::Key_Tab);
    }
    w.typeHere(QStringLiteral("5"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.column(0, 3, 4), QStringList({"West", "North"}));
    EXPECT_EQ(w.shown(2, 3), QStringLiteral("5"));
    EXPECT_TRUE(w.rowShown(3));
    EXPECT_EQ(w.formula(2, 12), QStringLiteral("SUM(C2:C10)"));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("365"));
    {
        auto action = w.editor().state().action();
        w.editor().filters().toggleFilterValue(0, QStringLiteral("North"));
    }
    EXPECT_FALSE(w.rowShown(3));
}

// Ctrl+arrows pass over the rows the filter hides and stop on shown cells.
TEST(FilteredLedgerWindow, EdgeJumpsStopOnShownCells) {
    Window w(ledger());
    w.filterEastAndNorth();
    const auto current = [&] { return *w.editor().state().selection.selectedCell(); };
    w.click(2, 1); // C2
    struct Jump {
        Qt::Key key;
        CellAddress expected;
    };
    const Jump jumps[] = {{Qt::Key_Down, {2, 7}},  // C8, the last amount shown
                          {Qt::Key_Down, {2, 11}}, // the Total, past the blank rows
                          {Qt::Key_Up, {2, 7}},
                          {Qt::Key_Up, {2, 0}}};
    for (const Jump& j : jumps) {
        w.key(j.key, Qt::ControlModifier);
        EXPECT_EQ(current(), j.expected);
        EXPECT_TRUE(w.rowShown(current().row));
    }
    w.click(0, 1);
    w.key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.editor().state().selection.selectionEnd(), (CellAddress{0, 7}));
}

// A paste under the filter stops at the end of its block and says how many
// values did not fit; the blank rows and the Total below stay. Formatting
// leaves the hidden rows alone as values do.
TEST(FilteredLedgerWindow, PastesAndFormatsKeepToTheShownRowsOfTheBlock) {
    Window w(ledger());
    w.filterEastAndNorth();
    QApplication::clipboard()->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n"));
    w.click(2, 1); // C2
    w.key(Qt::Key_V, Qt::ControlModifier);
    QMessageBox* box = w.refusal();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(QStringLiteral("2 values did not fit"))) << box->text().toStdString();
    w.dismiss(box);
    EXPECT_EQ(w.column(2, 1, 11),
              QStringList({"1", "20", "2", "40", "3", "60", "4", "80", "", "", "210"}));
    EXPECT_EQ(w.formula(2, 11), QStringLiteral("SUM(C2:C9)"));
    EXPECT_EQ(w.summaryTotal(), QStringLiteral("210"));

    // Copied cells likewise.
    w.key(Qt::Key_Z, Qt::ControlModifier);
    w.clickTab(1);
    w.drag(3, 0, 3, 3); // Summary!D1:D4
    w.key(Qt::Key_C, Qt::ControlModifier);
    w.clickTab(0);
    w.click(2, 5); // C6: shown rows 6 and 8 take two, two are left
    w.key(Qt::Key_V, Qt::ControlModifier);
    box = w.refusal();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(QStringLiteral("2 values did not fit"))) << box->text().toStdString();
    w.dismiss(box);
    EXPECT_EQ(w.column(2, 5, 11), QStringList({"1", "60", "2", "80", "", "", "243"}));

    w.drag(1, 1, 1, 8); // B2:B9
    w.key(Qt::Key_B, Qt::ControlModifier);
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(w.sheet().cellAt(row, 1).format().isBold, w.rowShown(row)) << row;
}

// Find brings a match far down into view and makes it the current cell
// alone; with several cells selected, Find and Replace All keep to them and
// the bar says so.
TEST(FilteredLedgerWindow, FindShowsItsMatchAndKeepsToTheSelection) {
    LumeraDocument doc = ledger(20000);
    doc.sheets[0].cellPtr(12000, 1)->setValue(QStringLiteral("far"));
    Window w(std::move(doc));
    w.click(0, 0);
    w.key(Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = w.window.findBar();
    QTest::keyClicks(bar->findField(), QStringLiteral("far"));
    EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{1, 12000}));
    EXPECT_FALSE(w.editor().state().selection.selectionEnd());
    EXPECT_TRUE(w.inView(1, 12000));
    QTest::keyClick(bar->findField(), Qt::Key_Escape);

    w.key(Qt::Key_Home, Qt::ControlModifier);
    w.drag(3, 1, 3, 8); // the notes, D2:D9
    w.key(Qt::Key_H, Qt::ControlModifier);
    QTest::keyClicks(bar->findField(), QStringLiteral("n"));
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("1 of 8 in the selection"));
    EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{3, 1}));
    QTest::keyClicks(bar->findChild<QLineEdit*>(QStringLiteral("replaceField")), QStringLiteral("m"));
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("replaceAll")), Qt::LeftButton);
    EXPECT_EQ(w.column(3, 1, 8), QStringList({"m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"}));
    EXPECT_EQ(w.shown(0, 0), QStringLiteral("Region"));
    EXPECT_EQ(w.shown(0, 3), QStringLiteral("North"));
    EXPECT_EQ(w.shown(3, 0), QStringLiteral("Note"));
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("8 cells replaced in the selection"));
}
