// Entry into a selected range, the name box, formatting the whole sheet,
// Replace All's count, auto-fit, an undone sort and edits read through
// INDIRECT, through the clicks and keys of a real window.
#include "GridWindowDriver.h"
#include "app/FormulaBar.h"
#include "dialogs/DialogHost.h"
#include "dialogs/FindBar.h"
#include "formula/WorkbookCalculator.h"
#include "io/DocumentIO.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

struct Window : GridWindowDriver {
    using GridWindowDriver::GridWindowDriver;

    QString current() { return editor().state().selection.selectedCell()->label(); }
    QRect range() {
        const std::optional<SelectionRange> r = editor().access().selectionRange();
        return r ? QRect(QPoint(r->minCol, r->minRow), QPoint(r->maxCol, r->maxRow)) : QRect();
    }
    void typeKeys(const QString& text) {
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    // The workbook as an XLSX save writes it, read back without a recalculation.
    std::optional<LumeraDocument> saved() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.xlsx"));
        if (!window.saveTo(path, DocumentType::Xlsx))
            return std::nullopt;
        Result<LumeraDocument> reopened = DocumentIO::openFile(path);
        return reopened.ok() ? std::optional(reopened.take()) : std::nullopt;
    }
    void nameBox(const QString& text) {
        QLineEdit* box = window.formulaBar()->nameBox();
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }
};

} // namespace

// E2:F3 selected, 1 Return, 2 Return, 3 Tab: each entry lands in the range,
// the current cell goes round it, and the drawn range stays E2:F3.
TEST(EntryAndUndoWindow, ReturnAndTabKeepTypingInsideTheSelectedRange) {
    Window w;
    w.drag(4, 1, 5, 2);
    const QRect selected(QPoint(4, 1), QPoint(5, 2));
    ASSERT_EQ(w.range(), selected);
    const struct {
        const char* typed;
        Qt::Key key;
        const char* next;
    } steps[] = {{"1", Qt::Key_Return, "E3"}, {"2", Qt::Key_Return, "F2"}, {"3", Qt::Key_Tab, "E3"},
                 {"4", Qt::Key_Tab, "F3"},    {"5", Qt::Key_Tab, "E2"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        w.typeKeys(QString::fromLatin1(step.typed));
        w.key(step.key);
        QApplication::processEvents();
        EXPECT_EQ(w.current(), QString::fromLatin1(step.next));
        EXPECT_EQ(w.range(), selected);
    }
    EXPECT_EQ(w.shown(4, 1), u"1");
    EXPECT_EQ(w.shown(4, 2), u"4"); // E3 typed over: 2, then 4
    EXPECT_EQ(w.shown(5, 1), u"3");
    EXPECT_EQ(w.shown(5, 2), u"5");
    EXPECT_TRUE(w.shown(6, 1).isEmpty());
    EXPECT_TRUE(w.shown(4, 3).isEmpty());
    // Delete clears the range drawn, nothing beside it.
    w.key(Qt::Key_Delete);
    for (int row = 1; row <= 2; ++row)
        for (int col = 4; col <= 5; ++col)
            EXPECT_TRUE(w.shown(col, row).isEmpty());
}

TEST(EntryAndUndoWindow, TheNameBoxSelectsWholeColumnsAndRows) {
    Window w;
    w.nameBox(QStringLiteral("B:D"));
    EXPECT_EQ(w.range(), QRect(QPoint(1, 0), QPoint(3, w.sheet().rowCount() - 1)));
    EXPECT_EQ(w.current(), QStringLiteral("B1"));
    w.nameBox(QStringLiteral("3:5"));
    EXPECT_EQ(w.range(), QRect(QPoint(0, 2), QPoint(w.sheet().columnCount() - 1, 4)));
}

// Ctrl+A then Ctrl+B: a cell typed far right of the laid-out columns later
// shows bold too.
TEST(EntryAndUndoWindow, BoldOnTheWholeSheetReachesEveryColumn) {
    Window w(LumeraDocument(QList<Sheet>{Sheet(QStringLiteral("S"), 30, 26)}));
    w.click(1, 1);
    w.key(Qt::Key_A, Qt::ControlModifier);
    w.key(Qt::Key_B, Qt::ControlModifier);
    w.nameBox(QStringLiteral("AB10"));
    w.typeKeys(QStringLiteral("9"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.sheet().cellAt(9, 27).displayValue(), u"9");
    EXPECT_TRUE(w.sheet().formatAt(9, 27).isBold);
    EXPECT_TRUE(w.sheet().formatAt(0, 0).isBold);
}

TEST(EntryAndUndoWindow, ReplaceAllInASelectionSaysHowManyCellsItReplaced) {
    Sheet sheet(QStringLiteral("S"), 20, 5);
    for (int row = 0; row < 6; ++row)
        sheet.cellPtr(row, 0)->setValue(QStringLiteral("pear"));
    Window w(LumeraDocument(QList<Sheet>{sheet}));
    w.drag(0, 1, 0, 3); // A2:A4
    w.key(Qt::Key_H, Qt::ControlModifier);
    FindBar* bar = w.window.findBar();
    QTest::keyClicks(bar->findField(), QStringLiteral("pear"));
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("1 of 3 in the selection"));
    QTest::keyClicks(bar->replaceField(), QStringLiteral("plum"));
    auto* all = bar->findChild<QPushButton*>(QStringLiteral("replaceAll"));
    ASSERT_TRUE(all);
    QTest::mouseClick(all, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("3 cells replaced in the selection"));
    EXPECT_EQ(w.shown(0, 0), u"pear");
    EXPECT_EQ(w.shown(0, 2), u"plum");
    // Searching again counts matches again.
    QTest::keyClick(bar->findField(), Qt::Key_Backspace);
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("No matches in the selection"));
}

// A double click on a column's right border fits it to the widest text of
// every row holding something, far below the first thousand rows too.
TEST(EntryAndUndoWindow, AutoFitMeasuresEveryFilledRow) {
    Sheet sheet(QStringLiteral("S"), 20000, 4);
    for (int row = 0; row < 18000; row += 7)
        sheet.cellPtr(row, 1)->setValue(QString::number(row % 90 + 1));
    sheet.cellPtr(18002, 1)->setValue(QStringLiteral("Grand total of every line of the year"));
    Window w(LumeraDocument(QList<Sheet>{sheet}));
    const auto fit = [&] {
        const GridGeometry& g = w.grid()->geometry();
        const QRectF header = w.grid()->viewportRect(1, 0, g.cellRect(1, 0));
        QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {},
                           QPoint(int(std::lround(header.right())), int(g.headerHeight() / 2)));
        QApplication::processEvents();
        return w.grid()->geometry().cellRect(1, 0).width();
    };
    EXPECT_GT(fit(), 180);
    w.editor().values().setCellValue({1, 18002}, QStringLiteral("7"));
    EXPECT_LT(fit(), 60);
}

// Data's sort puts 4 into B2, which Report reads; Ctrl+Z puts 1 back and
// Report shows 1 again, in the window and in the saved file.
TEST(EntryAndUndoWindow, AnUndoneSortLeavesOtherSheetsComputed) {
    Sheet data(QStringLiteral("Data"), 20, 5);
    const char* rows[][2] = {{"Cat", "Amt"}, {"x", "1"}, {"y", "2"}, {"x", "4"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            data.cellPtr(r, c)->setValue(QString::fromLatin1(rows[r][c]));
    Sheet report(QStringLiteral("Report"), 10, 3);
    report.cellPtr(0, 0)->setFormula(QStringLiteral("SUMIF(Data!A2:A3,\"x\",Data!B2:B3)"));
    report.cellPtr(1, 0)->setFormula(QStringLiteral("Data!B2"));
    LumeraDocument doc(QList<Sheet>{data, report});
    Window w(doc);
    w.editor().values().recalculateAllFormulas(false); // as a file opens
    const auto reportShows = [&] {
        const Sheet& r = w.window.document().sheets[1];
        return r.cellAt(0, 0).displayValue() + u',' + r.cellAt(1, 0).displayValue();
    };
    EXPECT_EQ(reportShows(), u"1,1");
    w.click(1, 2); // B3
    w.trigger("actionSortDescending");
    EXPECT_EQ(w.shown(1, 1), u"4");
    EXPECT_EQ(reportShows(), u"4,4");
    w.key(Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(w.shown(1, 1), u"1");
    EXPECT_EQ(reportShows(), u"1,1");

    const std::optional<LumeraDocument> saved = w.saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->sheets[1].cellAt(0, 0).displayValue(), u"1");
    EXPECT_EQ(saved->sheets[1].cellAt(1, 0).displayValue(), u"1");
}

namespace {

// Data!B2:B6 feeds Mid!A4; Top!A3 reads Mid!A4 only through INDIRECT, and
// Far!A2 sums Top. Data comes first, so its cells are the ones the window shows.
LumeraDocument indirectBook() {
    Sheet data(QStringLiteral("Data"), 20, 4);
    for (int r = 1; r <= 5; ++r)
        data.cellPtr(r, 1)->setValue(QString::number(r));
    Sheet mid(QStringLiteral("Mid"), 6, 2), top(QStringLiteral("Top"), 6, 2), far(QStringLiteral("Far"), 6, 2);
    mid.cellPtr(3, 0)->setFormula(QStringLiteral("SUM(Data!B2:B6)"));
    top.cellPtr(2, 0)->setFormula(QStringLiteral("INDIRECT(\"Mid!A4\")*2"));
    top.cellPtr(3, 0)->setFormula(QStringLiteral("INDIRECT(\"A3\")+1"));
    far.cellPtr(1, 0)->setFormula(QStringLiteral("SUM(Top!A1:A5)"));
    return LumeraDocument(QList<Sheet>{data, mid, top, far});
}

struct IndirectWindow : Window {
    IndirectWindow() : Window(indirectBook()) { editor().values().recalculateAllFormulas(false); }
    QString at(int sheet, int col, int row) { return window.document().sheets[sheet].cellAt(row, col).displayValue(); }
    // Top and Far follow Data's shown numbers, and every sheet equals a fresh
    // calculation of the workbook.
    void expectComputed(const char* when) {
        SCOPED_TRACE(when);
        double sum = 0;
        for (int r = 1; r <= 5; ++r)
            sum += at(0, 1, r).toDouble();
        EXPECT_EQ(at(1, 0, 3), QString::number(sum));
        EXPECT_EQ(at(2, 0, 2), QString::number(2 * sum));
        EXPECT_EQ(at(3, 0, 1), QString::number(4 * sum + 1));
        LumeraDocument fresh = window.document();
        WorkbookCalculator().recalculateAll(fresh);
        for (int s = 0; s < fresh.sheets.size(); ++s)
            window.document().sheets[s].forEachStoredCell([&](int row, int col, const Cell& cell) {
                EXPECT_EQ(cell.displayValue(), fresh.sheets[s].cellAt(row, col).displayValue())
                    << fresh.sheets[s].name.toStdString() << '!' << CellAddress{col, row}.label().toStdString();
            });
    }
    // The step, then Ctrl+Z and Ctrl+Y twice, each followed by the check.
    void expectUndoRedo(const char* step) {
        SCOPED_TRACE(step);
        expectComputed("done");
        for (int round = 0; round < 2; ++round) {
            key(Qt::Key_Z, Qt::ControlModifier);
            expectComputed("undone");
            key(Qt::Key_Y, Qt::ControlModifier);
            expectComputed("redone");
        }
    }
};

} // namespace

// A number typed, pasted, pasted as a value, cut and pasted, or deleted in
// Data reaches Top through INDIRECT, and Far after it, at each step and each
// undo and redo; the saved file holds the values the window shows.
TEST(EntryAndUndoWindow, IndirectReadsWhatIsComputedNow) {
    IndirectWindow w;
    w.expectComputed("opened");
    w.type(1, 2, QStringLiteral("20")); // Data!B3
    w.expectUndoRedo("typed");
    w.click(1, 1); // B2
    w.key(Qt::Key_C, Qt::ControlModifier);
    w.click(1, 3); // B4
    w.key(Qt::Key_V, Qt::ControlModifier);
    w.expectUndoRedo("pasted");
    w.click(1, 2); // B3
    w.key(Qt::Key_C, Qt::ControlModifier);
    w.click(1, 4); // B5
    w.key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QDialog* d = w.window.dialogs()->dialog();
    ASSERT_TRUE(d && d->isVisible());
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("pasteValues")), Qt::LeftButton);
    QApplication::processEvents();
    w.expectUndoRedo("pasted as values");
    w.click(1, 5); // B6
    w.key(Qt::Key_X, Qt::ControlModifier);
    w.click(1, 10); // B11, out of the sum
    w.key(Qt::Key_V, Qt::ControlModifier);
    w.expectUndoRedo("cut and pasted");
    w.click(1, 1); // B2
    w.key(Qt::Key_Delete);
    w.expectUndoRedo("deleted");
    EXPECT_EQ(w.at(2, 0, 2), u"82"); // Data!B2:B6 holds -, 20, 1, 20, -

    const std::optional<LumeraDocument> saved = w.saved();
    ASSERT_TRUE(saved);
    for (int s = 0; s < saved->sheets.size(); ++s)
        w.window.document().sheets[s].forEachStoredCell([&](int row, int col, const Cell& cell) {
            EXPECT_EQ(saved->sheets[s].cellAt(row, col).displayValue(), cell.displayValue())
                << saved->sheets[s].name.toStdString() << '!' << CellAddress{col, row}.label().toStdString();
        });
}
