// What each undo takes back, as the window shows it: the sheet its step
// changed comes to the front, drawn with its own widths and selection; a sort
// that moved nothing is the step Ctrl+Z takes back; Return after a row typed
// with Tab goes back to its first column; auto-fit leaves merged titles out.
#include "GridWindowDriver.h"

#include "app/TbIconButton.h"

#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

namespace {

// Narrow's columns hold three or four characters, Wide's twenty.
LumeraDocument narrowAndWide() {
    Sheet narrow(QStringLiteral("Narrow"), 20, 8);
    Sheet wide(QStringLiteral("Wide"), 20, 8);
    for (int c = 0; c < 8; ++c) {
        narrow.columnWidths.insert(c, 3.5);
        narrow.cellPtr(0, c)->setValue(QString::number(100 + c));
        wide.columnWidths.insert(c, 20);
        wide.cellPtr(0, c)->setValue(QStringLiteral("A wider heading %1").arg(c));
    }
    return LumeraDocument(QList<Sheet>{narrow, wide});
}

struct UndoWindow : GridWindowDriver {
    using GridWindowDriver::GridWindowDriver;
    int active() { return editor().state().selection.activeSheetIndex(); }
    // The widths the grid draws columns A to H with.
    QList<double> drawn() {
        QApplication::processEvents();
        QList<double> widths;
        for (int c = 0; c < 8; ++c)
            widths << grid()->geometry().cellRect(c, 0).width();
        return widths;
    }
    // What the grid draws of the sheet at `index` shown afresh.
    QList<double> drawnAfresh(int index) {
        const int back = active();
        clickTab(index == 0 ? 1 : 0);
        clickTab(index);
        const QList<double> widths = drawn();
        clickTab(back);
        return widths;
    }
    QString undoText() {
        QAction* undo = window.findChild<QAction*>(QStringLiteral("actionUndo"));
        return undo ? undo->text() : QString();
    }
};

} // namespace

// On Narrow a column deleted, Ctrl+PgDown to Wide, Ctrl+Z: Narrow shows with
// its own widths (Wide never takes them), and Ctrl+Y likewise.
TEST(UndoShowsItsSheetWindow, UndoAndRedoShowTheirSheetWithItsOwnWidths) {
    UndoWindow w(narrowAndWide());
    const QList<double> narrow = w.drawn();
    const QList<double> wide = w.drawnAfresh(1);
    ASSERT_GT(wide[0], 2 * narrow[0]);
    w.click(2, 0);
    w.trigger("actionDeleteColumn");
    EXPECT_EQ(w.doc().sheets[0].cellAt(0, 2).displayValue(), u"103");
    w.key(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(w.active(), 1);
    EXPECT_EQ(w.drawn(), wide);

    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.active(), 0);
    EXPECT_EQ(w.doc().sheets[0].cellAt(0, 2).displayValue(), u"102");
    EXPECT_EQ(w.drawn(), narrow);
    EXPECT_EQ(w.drawnAfresh(1), wide);
    EXPECT_EQ(w.drawnAfresh(0), narrow);

    w.key(Qt::Key_PageDown, Qt::ControlModifier);
    w.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w.active(), 0);
    EXPECT_EQ(w.doc().sheets[0].cellAt(0, 2).displayValue(), u"103");
    EXPECT_EQ(w.drawn(), w.drawnAfresh(0));
    EXPECT_EQ(w.drawnAfresh(1), wide);

    // The toolbar's Undo and the Edit menu's Redo take the same way.
    w.key(Qt::Key_PageDown, Qt::ControlModifier);
    for (TbIconButton* b : w.window.findChildren<TbIconButton*>())
        if (b->toolTip().startsWith(u"Undo"))
            b->click();
    EXPECT_EQ(w.active(), 0);
    EXPECT_EQ(w.drawn(), narrow);
    w.key(Qt::Key_PageDown, Qt::ControlModifier);
    w.trigger("actionRedo");
    EXPECT_EQ(w.active(), 0);
    EXPECT_EQ(w.doc().sheets[0].cellAt(0, 2).displayValue(), u"103");
    EXPECT_EQ(w.drawnAfresh(1), wide);
}

// Typing on Wide, then on Narrow a sort whose rows are in order already: the
// Edit menu names the sort, and Ctrl+Z takes back the sort, not the typing;
// the next Ctrl+Z shows Wide and takes the typing back there.
TEST(UndoShowsItsSheetWindow, ASortThatMovesNothingIsTheStepUndoTakesBack) {
    UndoWindow w(narrowAndWide());
    w.clickTab(1);
    w.type(0, 5, QStringLiteral("typed"));
    w.clickTab(0);
    for (int r = 1; r <= 3; ++r)
        w.type(0, r, QString::number(r));
    const int steps = w.window.undoStack()->count();
    w.click(0, 1);
    w.trigger("actionSortAscending");
    EXPECT_EQ(w.window.undoStack()->count(), steps + 1);
    EXPECT_EQ(w.undoText(), u"&Undo Sort");
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.active(), 0);
    EXPECT_EQ(w.doc().sheets[1].cellAt(5, 0).displayValue(), u"typed");
    EXPECT_EQ(w.undoText(), u"&Undo Typing");
    w.key(Qt::Key_Z, Qt::ControlModifier); // the 3 typed on Narrow
    w.key(Qt::Key_Z, Qt::ControlModifier);
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.active(), 0);
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.active(), 1);
    EXPECT_TRUE(w.doc().sheets[1].cellAt(5, 0).displayValue().isEmpty());
}

// Each sheet keeps its own selection: Wide is never drawn with Narrow's
// range, also when Narrow is deleted from its tab, and Narrow's comes back
// with the undo.
TEST(UndoShowsItsSheetWindow, EachSheetIsDrawnWithItsOwnSelection) {
    UndoWindow w(narrowAndWide());
    w.drag(1, 2, 3, 8);
    const GridSelection narrowRange = w.grid()->record().selection();
    w.key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w.grid()->record().selection().range(), std::nullopt);
    EXPECT_EQ(w.grid()->record().selectedCell, (CellPosition{0, 0}));
    w.click(4, 4);
    w.key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w.grid()->record().selection().range(), narrowRange.range());
    w.deleteSheetFromTab(0);
    ASSERT_EQ(w.doc().sheets.size(), 1);
    EXPECT_EQ(w.grid()->record().selection().range(), std::nullopt);
    EXPECT_EQ(w.grid()->record().selectedCell, (CellPosition{4, 4}));
    w.key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(w.doc().sheets.size(), 2);
    EXPECT_EQ(w.active(), 0);
    EXPECT_EQ(w.grid()->record().selection().range(), narrowRange.range());
}

// Return after a run of Tabs begins the next row under the run's first
// column, whether the run's cells were typed in or left empty, as in
// LibreOffice ("_" is a Tab, "|" Return). A move other than Tab ends the run.
TEST(UndoShowsItsSheetWindow, ReturnAfterATabRunGoesBackToItsFirstColumn) {
    const struct {
        const char* keys;
        CellAddress after;
    } runs[] = {
        {"d__f|", {0, 2}},    // the report's keys, from A2
        {"g__|", {0, 2}},     // the last cell left empty
        {"__|", {0, 2}},      // nothing typed
        {"h_i_|", {0, 2}},    // both typed in
        {"d__f|__|", {0, 3}}, // a second run from the first's end
        {"_>|", {2, 2}},      // Right ends the run: Return goes down from C2
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.keys);
        UndoWindow w;
        w.click(0, 1);
        for (const char* c = run.keys; *c; ++c) {
            if (*c == '_')
                w.key(Qt::Key_Tab);
            else if (*c == '|')
                w.key(Qt::Key_Return);
            else if (*c == '>')
                w.key(Qt::Key_Right);
            else
                QTest::keyClicks(QApplication::focusWidget(), QString(QChar(*c)));
        }
        EXPECT_EQ(w.editor().state().selection.selectedCell(), run.after);
    }
}

// A double click on column A's border fits it to "M01", not to the title
// merged across A1:D1.
TEST(UndoShowsItsSheetWindow, AutoFitLeavesMergedTitlesOut) {
    Sheet sheet(QStringLiteral("Season"), 20, 6);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("Rowing club: the season's regattas, crews and results"));
    sheet.mergedRegions = {MergedRegion{0, 0, 3, 0}};
    sheet.cellPtr(1, 0)->setValue(QStringLiteral("M01"));
    sheet.cellPtr(2, 0)->setValue(QStringLiteral("M02"));
    UndoWindow w(LumeraDocument(QList<Sheet>{sheet}));
    const GridGeometry& g = w.grid()->geometry();
    const QRectF header = w.grid()->viewportRect(0, 0, g.cellRect(0, 0));
    QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {},
                       QPoint(int(std::lround(header.right())), int(g.headerHeight() / 2)));
    QApplication::processEvents();
    EXPECT_LT(w.grid()->geometry().cellRect(0, 0).width(), 80);
    EXPECT_GE(w.grid()->geometry().cellRect(0, 0).width(), 40);
}
