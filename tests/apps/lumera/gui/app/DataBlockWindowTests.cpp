// The data commands from one cell of a ledger, and the header menu, through
// the clicks and keys of a real window: a header, data, blank rows, a Total
// row and a second sheet reading the Total.
#include "GridWindowDriver.h"
#include "dialogs/DialogFrame.h"
#include "dialogs/DialogHost.h"
#include "io/DocumentIO.h"
#include "model/CellTextFormatter.h"
#include "support/DataBlockScenarios.h"
#include "support/MenuPath.h"
#include "tools/ToolInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

namespace {

Cell typed(const QString& text) {
    Cell cell;
    if (text.startsWith(u'='))
        cell.setFormula(text.mid(1));
    else
        cell.setValue(text);
    return cell;
}

// `rows` from A1 of a sheet "Data", and a sheet "Summary" whose A1 is `summary`.
LumeraDocument ledgerBook(const QList<QStringList>& rows, const QString& summary) {
    Sheet data(QStringLiteral("Data"), 100, 26);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                data.setCell(r, c, typed(rows[r][c]));
    Sheet report(QStringLiteral("Summary"), 10, 5);
    report.setCell(0, 0, typed(summary));
    return LumeraDocument(QList<Sheet>{data, report});
}

// Region, Item, Amount, Code over eight lines (one without a region), two
// blank rows and a Total at row 12.
LumeraDocument ledger() {
    return ledgerBook(ledgerRows(), QStringLiteral("=Data!C12"));
}

struct Window : GridWindowDriver {
    using GridWindowDriver::GridWindowDriver;
    // The scenario's sheets, its cell or range selected with the mouse.
    explicit Window(const DataBlockScenario& s) : GridWindowDriver(ledgerBook(s.rows, s.summary)) {
        if (s.end)
            drag(s.anchor.col, s.anchor.row, s.end->col, s.end->row);
        else
            click(s.anchor.col, s.anchor.row);
    }

    QDialog* dialog() {
        QDialog* d = window.dialogs()->dialog();
        return d && d->isVisible() ? d : nullptr;
    }
    template <typename T> T* child(const char* name) {
        QDialog* d = dialog();
        return d ? d->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void confirm() {
        auto* frame = dialog()->findChild<DialogFrame*>();
        ASSERT_NE(frame, nullptr);
        QTest::mouseClick(frame->confirmButton(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QStringList column(int col, int first, int last) {
        QStringList out;
        for (int row = first; row <= last; ++row)
            out << shown(col, row);
        return out;
    }
    QString summary() { return window.document().sheets[1].cellAt(0, 0).displayValue(); }
    // Saves to XLSX and opens the file again.
    LumeraDocument saved() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.xlsx"));
        EXPECT_TRUE(window.saveTo(path, DocumentType::Xlsx));
        Result<LumeraDocument> reopened = DocumentIO::openFile(path);
        EXPECT_TRUE(reopened.ok());
        return reopened.ok() ? reopened.take() : LumeraDocument();
    }
    // A right click on a column header (col >= 0) or a row header, then the
    // menu item at `path` ("Cell Background/Light Blue").
    void headerMenu(int col, int row, const QString& path) {
        const GridGeometry& g = grid()->geometry();
        const QPoint at = col >= 0 ? QPoint(centre(col, 0).x(), int(g.headerHeight() / 2))
                                   : QPoint(int(g.rowHeaderWidth() / 2), centre(0, row).y());
        QWidget* v = grid()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, v->mapToGlobal(at));
        QApplication::sendEvent(v, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* found = menuAction(menu, path);
        ASSERT_NE(found, nullptr) << path.toStdString();
        found->trigger();
        menu->close();
        QApplication::processEvents();
    }
};

// Answers the question about data beside the selection whenever its box
// shows, as a user would: Return (its default button) to extend, its
// Current Selection button, or Escape; and keeps the texts it showed.
struct QuestionAnswerer {
    explicit QuestionAnswerer(DataBesideAnswer answer) : answer(answer) {
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start(5);
    }
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("dataBesideQuestion") || !box->isVisible())
            return;
        texts << box->informativeText();
        switch (answer) {
        case DataBesideAnswer::Extend:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case DataBesideAnswer::Selection:
            box->findChild<QPushButton*>(QStringLiteral("currentSelection"))->click();
            break;
        case DataBesideAnswer::Cancel:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        }
    }
    DataBesideAnswer answer;
    QStringList texts;
    QTimer timer;
};

} // namespace

// The commands that move rows from each entry point (menu, toolbar, the sort
// dialog, Subtotals) and each shape of selection made with the mouse: the
// question when data lies beside the selection, answered with the keyboard
// or its buttons, and no line split unless the user kept to the selection.
TEST(DataBlockWindow, CommandsThatMoveRowsKeepEveryLineWhole) {
    using Entry = RowMoveCase::Entry;
    using Shape = RowMoveCase::Shape;
    for (const RowMoveCase& c : rowMoveCases()) {
        SCOPED_TRACE(rowMoveCaseName(c).toStdString());
        LumeraDocument book = ledgerBook(rowMoveLedger(), rowMoveSummaryTotal());
        book.sheets[1].setCell(0, 1, typed(rowMoveSummaryEast()));
        Window w(book);
        if (c.shape == Shape::FilterOn) {
            w.click(0, 1);
            w.trigger("actionAutoFilter");
            auto action = w.editor().state().action();
            w.editor().filters().toggleFilterValue(0, QStringLiteral("East"));
            w.editor().filters().toggleFilterValue(0, QStringLiteral("West"));
        }
        const GridGeometry& g = w.grid()->geometry();
        QWidget* v = w.grid()->viewport();
        switch (c.shape) {
        case Shape::OneCell:
            w.click(2, 2);
            break;
        case Shape::PartOfColumn:
        case Shape::FilterOn:
            w.drag(2, 1, 2, 8);
            break;
        case Shape::ColumnHeader:
            QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(w.centre(2, 0).x(), int(g.headerHeight() / 2)));
            break;
        case Shape::SeveralColumns:
            w.drag(1, 1, 2, 8);
            break;
        case Shape::WholeBlock:
            w.drag(0, 0, 3, 8);
            break;
        case Shape::WholeRows:
            QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(int(g.rowHeaderWidth() / 2), w.centre(0, 0).y()));
            QTest::mouseClick(v, Qt::LeftButton, Qt::ShiftModifier,
                              QPoint(int(g.rowHeaderWidth() / 2), w.centre(0, 8).y()));
            break;
        }
        QApplication::processEvents();
        QuestionAnswerer answerer(c.answer);
        const auto toolbar = [&](const QString& text) {
            for (QAction* a : w.window.findChildren<QAction*>()) {
                if (a->text() == text) {
                    a->trigger();
                    QApplication::processEvents();
                    return;
                }
            }
            ADD_FAILURE() << text.toStdString();
        };
        switch (c.entry) {
        case Entry::QuickAscending:
            w.trigger("actionSortAscending");
            break;
        case Entry::QuickDescending:
            toolbar(QStringLiteral("Sort Z to A"));
            break;
        case Entry::SortDialog:
            toolbar(QStringLiteral("Custom Sort…"));
            if (c.answer != DataBesideAnswer::Cancel) {
                ASSERT_NE(w.dialog(), nullptr);
                w.confirm();
            }
            break;
        case Entry::Subtotals:
            w.trigger("actionSubtotals");
            if (c.answer != DataBesideAnswer::Cancel) {
                ASSERT_NE(w.dialog(), nullptr);
                QCheckBox* amount = w.child<QCheckBox>("stColumn2");
                ASSERT_NE(amount, nullptr);
                if (!amount->isChecked())
                    QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(8, amount->height() / 2));
                w.confirm();
            }
            break;
        }
        EXPECT_EQ(w.dialog(), nullptr);
        if (c.asked.isNull()) {
            EXPECT_TRUE(answerer.texts.isEmpty());
        } else {
            ASSERT_EQ(answerer.texts.size(), 1);
            EXPECT_TRUE(answerer.texts[0].contains(QStringLiteral("to A1:D9")));
            EXPECT_TRUE(answerer.texts[0].contains(u'(' + ToolInput::rangeText(c.asked) + u')'));
        }
        const std::optional<RowFilter::Active> filter = w.editor().access().activeRowFilter();
        EXPECT_EQ(rowMoveProblems(w.window.document(), c, [&](int row) { return filter && filter->hides(row); })
                      .join(QStringLiteral("; "))
                      .toStdString(),
                  "");
    }
}

// Each data command's cell or range, selected with the mouse, finds its block.
TEST(DataBlockWindow, TheScenariosFindTheirBlocks) {
    for (const DataBlockScenario& s : dataBlockScenarios()) {
        SCOPED_TRACE(s.name);
        Window w(s);
        const std::optional<DataBlock> block = w.editor().access().dataBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->rect(), s.block);
        EXPECT_EQ(block->hasHeader(w.sheet()), s.header);
    }
}

// A quick sort from one cell of a text column keeps the header on top, and
// the Total and Average below the empty row read the same rows as before.
TEST(DataBlockWindow, QuickSortFromATextCellKeepsTheHeaderAndTheTotals) {
    Window w(dataBlockScenario(DataBlockScenario::Command::SortAscending)); // A3
    w.trigger("actionSortAscending");
    EXPECT_EQ(w.column(0, 0, 5), (QStringList{"Name", "Ann", "Bob", "Cy", "Dan", "Eve"}));
    EXPECT_EQ(w.column(1, 6, 8), (QStringList{"", "150", "30"}));
    EXPECT_EQ(w.summary(), QStringLiteral("150"));
    const LumeraDocument reopened = w.saved();
    ASSERT_EQ(reopened.sheets.size(), 2);
    EXPECT_EQ(reopened.sheets[0].cellAt(0, 0).displayValue(), QStringLiteral("Name"));
    EXPECT_EQ(reopened.sheets[0].cellAt(7, 1).displayValue(), QStringLiteral("150"));
}

// Subtotals from one cell: the block's rows are grouped, lines without a
// region have their own subtotal, last, and the blank rows and the Total stay below
// it, their formula following the Total's row.
TEST(DataBlockWindow, SubtotalsFromOneCellKeepToTheBlock) {
    Window w(dataBlockScenario(DataBlockScenario::Command::Subtotals)); // B4
    w.trigger("actionSubtotals");
    ASSERT_NE(w.dialog(), nullptr);
    QComboBox* groupBy = w.child<QComboBox>("stGroupByCol");
    ASSERT_NE(groupBy, nullptr);
    EXPECT_EQ(groupBy->count(), 4);
    // The group proposed is the current cell's column, the Amount beside it
    // is ticked; the user groups by Region instead.
    EXPECT_EQ(groupBy->currentText(), QStringLiteral("Item"));
    QCheckBox* amount = w.child<QCheckBox>("stColumn2");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), QStringLiteral("Amount"));
    ASSERT_TRUE(amount->isChecked());
    groupBy->setFocus();
    QTest::keyClick(groupBy, Qt::Key_Home);
    EXPECT_EQ(groupBy->currentText(), QStringLiteral("Region"));
    w.confirm();
    EXPECT_EQ(w.dialog(), nullptr);
    EXPECT_EQ(w.column(0, 0, 4), (QStringList{"Region", "East", "East", "East", "East SUM"}));
    EXPECT_EQ(w.column(0, 11, 12), (QStringList{"", "(empty) SUM"}));
    EXPECT_EQ(w.column(2, 1, 4), (QStringList{"10", "25", "35", "70"}));
    EXPECT_EQ(w.column(2, 11, 12), (QStringList{"5", "5"}));
    EXPECT_EQ(w.shown(0, 13), QStringLiteral("Grand SUM"));
    EXPECT_EQ(w.shown(2, 13), QStringLiteral("180"));
    EXPECT_EQ(w.column(0, 14, 16), (QStringList{"", "", "Total"}));
    EXPECT_EQ(w.formula(2, 16), QStringLiteral("SUM(C2:C12)"));
    EXPECT_EQ(w.window.document().sheets[1].cellAt(0, 0).formula(), QStringLiteral("Data!C17"));
    EXPECT_EQ(w.summary(), w.shown(2, 16));
    w.window.undoStack()->undo();
    EXPECT_EQ(w.shown(2, 11), QStringLiteral("180"));
    EXPECT_EQ(w.summary(), QStringLiteral("180"));
}

// The pivot dialog proposes the block around the cell, so the Total row is no
// data line of the pivot.
TEST(DataBlockWindow, PivotFromOneCellProposesItsBlock) {
    Window w(dataBlockScenario(DataBlockScenario::Command::PivotTable)); // B4
    w.trigger("actionPivotTable");
    ASSERT_NE(w.dialog(), nullptr);
    QLineEdit* source = w.child<QLineEdit>("ptSourceRange");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->text(), QStringLiteral("A1:D9"));
    QComboBox* rowField = w.child<QComboBox>("ptRowField");
    ASSERT_NE(rowField, nullptr);
    EXPECT_EQ(rowField->count(), 4);
    w.confirm();
    ASSERT_EQ(w.window.document().sheets.size(), 3);
    const Sheet& pivot = w.window.document().sheets[2];
    for (int r = 0; r < 10; ++r)
        EXPECT_NE(pivot.cellAt(r, 0).displayValue(), QStringLiteral("Total")) << r;
}

// "Expand the selection" changes only the cells of the block it names: the
// notes and their copy beyond empty columns keep their rows.
TEST(DataBlockWindow, RemoveDuplicatesExpandedChangesOnlyTheBlock) {
    Window w(dataBlockScenario(DataBlockScenario::Command::RemoveDuplicates)); // A1:B9
    w.trigger("actionRemoveDuplicates");
    ASSERT_NE(w.dialog(), nullptr);
    QRadioButton* expand = w.child<QRadioButton>("rdExpand");
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->text(), QStringLiteral("Expand the selection to A1:C9"));
    EXPECT_TRUE(expand->isChecked());
    w.confirm();
    EXPECT_EQ(w.child<QLabel>("rdResult")->text(),
              QStringLiteral("4 duplicate row(s) removed, 4 unique row(s) remain."));
    // The duplicates' cells go and the block's columns close up below them:
    // the Total comes up under the data, still reading it.
    EXPECT_EQ(w.column(0, 1, 8), (QStringList{"ann", "bob", "cy", "dan", "", "Total", "", ""}));
    EXPECT_EQ(w.column(4, 1, 8), (QStringList{"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"}));
    EXPECT_EQ(w.column(6, 1, 8), (QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}));
    EXPECT_EQ(w.formula(1, 6), QStringLiteral("SUM(B2:B5)"));
    EXPECT_EQ(w.shown(1, 6), QStringLiteral("10"));
    EXPECT_EQ(w.summary(), QStringLiteral("10"));
}

// After a click on a column's header, Remove Duplicates offers the column's
// data block, not the rows laid out below it: the blank rows above the
// Total are no duplicates of each other.
TEST(DataBlockWindow, RemoveDuplicatesFromAColumnHeaderOffersItsBlock) {
    Window w(ledger());
    const GridGeometry& g = w.grid()->geometry();
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, QPoint(w.centre(2, 0).x(), int(g.headerHeight() / 2)));
    w.trigger("actionRemoveDuplicates");
    ASSERT_NE(w.dialog(), nullptr);
    QRadioButton* expand = w.child<QRadioButton>("rdExpand");
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->text(), QStringLiteral("Expand the selection to A1:D9"));
    EXPECT_EQ(w.child<QRadioButton>("rdKeepSelection")->text(),
              QStringLiteral("Continue with the selected cells (C1:C9)"));
    w.confirm();
    EXPECT_EQ(w.child<QLabel>("rdResult")->text(),
              QStringLiteral("0 duplicate row(s) removed, 8 unique row(s) remain."));
    EXPECT_EQ(w.column(0, 11, 11), QStringList{QStringLiteral("Total")});
}

// A right click on a header selects that column or row, and its menu acts on
// it, not on the current cell elsewhere.
TEST(DataBlockWindow, AHeadersMenuActsOnTheHeaderClicked) {
    Window w(ledger());
    w.click(0, 1); // A2
    w.headerMenu(3, -1, QStringLiteral("Delete Column")); // D, the codes
    EXPECT_EQ(w.column(0, 0, 1), (QStringList{"Region", "West"}));
    EXPECT_EQ(w.column(3, 0, 1), (QStringList{"", ""}));
    EXPECT_EQ(w.shown(2, 0), QStringLiteral("Amount"));
    EXPECT_EQ(w.editor().state().selection.selectedCell(), (CellAddress{3, 0}));

    w.click(0, 1);
    w.headerMenu(1, -1, QStringLiteral("Cell Background/Light Blue")); // B
    EXPECT_EQ(w.sheet().formatAt(4, 1).fillColor, QStringLiteral("E3F2FD"));
    EXPECT_EQ(w.sheet().formatAt(kMaxRows - 1, 1).fillColor, QStringLiteral("E3F2FD"));
    EXPECT_FALSE(w.sheet().formatAt(1, 0).fillColor.has_value());

    w.click(1, 5);
    w.headerMenu(-1, 2, QStringLiteral("Delete Row")); // row 3, East ink
    EXPECT_EQ(w.column(1, 1, 3), (QStringList{"pens", "tape", "pads"}));
    EXPECT_EQ(w.formula(2, 10), QStringLiteral("SUM(C2:C8)"));
    EXPECT_EQ(w.summary(), QStringLiteral("170"));

    w.click(0, 1);
    w.headerMenu(2, -1, QStringLiteral("Insert Column Left")); // left of C
    EXPECT_EQ(w.column(2, 0, 1), (QStringList{"", ""}));
    EXPECT_EQ(w.shown(3, 0), QStringLiteral("Amount"));
    EXPECT_EQ(w.window.document().sheets[1].cellAt(0, 0).formula(), QStringLiteral("Data!D11"));
}

namespace {

// A ledger of rates and percentages: SKU, Qty, Rate (four decimals), Share
// (a percentage), Amount (cents), typed in out of SKU order.
LumeraDocument ratesLedger() {
    const QList<QStringList> rows{{"Date", "SKU", "Qty", "Rate", "Share", "Amount"},
                                  {"45663", "B-2", "3", "1.0832", "0.125", "0.125"},
                                  {"45664", "A-1", "1", "1.0801", "0.137", "0.25"},
                                  {"45665", "B-2", "2", "1.0799", "0.131", "19.99"},
                                  {"45666", "A-1", "2", "1.0805", "0.131", "0.1"},
                                  {"45667", "A-1", "2", "1.0833", "0.2", "0.2"}};
    LumeraDocument doc = ledgerBook(rows, QStringLiteral("=Data!F2"));
    const std::pair<int, const char*> formats[] = {{0, "m/d/yyyy"}, {3, "0.0000"}, {4, "0.0%"}, {5, "#,##0.00"}};
    for (int r = 1; r < rows.size(); ++r)
        for (const auto& [col, code] : formats) {
            CellFormat format;
            format.numberFormat = QString::fromLatin1(code);
            doc.sheets[0].cellPtr(r, col)->setFormat(format);
        }
    return doc;
}

// What a cell of the window's sheet shows under its format.
QString looks(const Sheet& sheet, int col, int row) {
    return CellTextFormatter::current().cellText(sheet.cellAt(row, col));
}

} // namespace

// A click on the SKU header, Subtotals from the Data menu and Expand
// Selection: the dialog proposes the SKU as the group and the amounts
// beside it (not the dates, the rates or the shares); the sums are the exact results,
// shown in each column's format, and a save keeps them whole.
TEST(DataBlockWindow, SubtotalsFromAHeaderClickProposeItsColumnAndWriteExactResults) {
    Window w(ratesLedger());
    const GridGeometry& g = w.grid()->geometry();
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, QPoint(w.centre(1, 0).x(), int(g.headerHeight() / 2)));
    QuestionAnswerer answerer(DataBesideAnswer::Extend);
    w.trigger("actionSubtotals");
    ASSERT_NE(w.dialog(), nullptr);
    EXPECT_EQ(answerer.texts.size(), 1);
    EXPECT_EQ(w.child<QComboBox>("stGroupByCol")->currentText(), QStringLiteral("SKU"));
    for (int col = 0; col < 6; ++col) {
        QCheckBox* box = w.child<QCheckBox>(QStringLiteral("stColumn%1").arg(col).toLatin1().constData());
        ASSERT_NE(box, nullptr) << col;
        // The rates and the shares, shown as percentages, are no amounts.
        EXPECT_EQ(box->isChecked(), col == 2 || col == 5) << col;
    }
    // The user ticks the rates all the same.
    w.child<QCheckBox>("stColumn3")->click();
    w.confirm();
    EXPECT_EQ(w.dialog(), nullptr);
    // A-1 (three lines), its average, B-2 (two lines), its average, the grand row.
    EXPECT_EQ(w.column(1, 1, 7), (QStringList{"A-1", "A-1", "A-1", "A-1 SUM", "B-2", "B-2", "B-2 SUM"}));
    const Sheet& data = w.sheet();
    // Independent: each sum correctly rounded.
    const auto total = [](std::initializer_list<double> values) {
        long double sum = 0;
        for (double v : values)
            sum += (long double)v;
        return double(sum);
    };
    struct Expected {
        int col;
        int row;
        double value;
        const char* shown;
    };
    const Expected expected[] = {
        {3, 4, total({1.0801, 1.0805, 1.0833}), "3.2439"},
        {5, 4, total({0.25, 0.1, 0.2}), "0.55"},
        {3, 7, total({1.0832, 1.0799}), "2.1631"},
        {5, 8, total({0.125, 0.25, 19.99, 0.1, 0.2}), "20.67"},
        {2, 8, 10.0, "10"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE((CellAddress{e.col, e.row}.label().toStdString()));
        EXPECT_EQ(data.cellAt(e.row, e.col).number(), e.value);
        EXPECT_EQ(looks(data, e.col, e.row), QString::fromLatin1(e.shown));
    }
    for (int row : {4, 7, 8})
        EXPECT_TRUE(data.cellAt(row, 4).isEmpty()) << row;
    const LumeraDocument reopened = w.saved();
    for (const Expected& e : expected)
        EXPECT_EQ(reopened.sheets[0].cellAt(e.row, e.col).number(), e.value);
}

// Pivots of the ledger from the Data menu: by the dates the lines run in
// date order and show as dates, the amount (not the month's number) is
// aggregated; the new sheets are named Pivot_1 and Pivot_2.
TEST(DataBlockWindow, PivotHeadingsOrderAndShowAsTheirField) {
    QList<QStringList> rows{{"Date", "Month", "Amount"}};
    const int months[] = {11, 1, 10, 2, 12, 3, 9, 4, 8, 5, 7, 6};
    for (int i = 0; i < 12; ++i)
        rows.append({QString::number(QDate(1899, 12, 30).daysTo(QDate(2025, months[i], 6))),
                     QStringLiteral("=MONTH(A%1)").arg(i + 2), QString::number(months[i]) + QStringLiteral(".25")});
    LumeraDocument doc = ledgerBook(rows, QStringLiteral("=Data!C2"));
    CellFormat date;
    date.numberFormat = QStringLiteral("m/d/yyyy");
    for (int r = 1; r <= 12; ++r)
        doc.sheets[0].cellPtr(r, 0)->setFormat(date);
    Window w(doc);
    w.click(1, 1);
    w.trigger("actionPivotTable");
    ASSERT_NE(w.dialog(), nullptr);
    QComboBox* rowField = w.child<QComboBox>("ptRowField");
    QComboBox* valueField = w.child<QComboBox>("ptValueField");
    // The amount is proposed for the value, not the month's number or the date.
    EXPECT_EQ(valueField->currentText(), QStringLiteral("Amount"));
    // Down the dates proposed: by value, shown as the dates show.
    EXPECT_EQ(rowField->currentText(), QStringLiteral("Date"));
    w.confirm();
    ASSERT_EQ(w.window.document().sheets.size(), 3);
    const Sheet& byMonth = w.window.document().sheets[2];
    EXPECT_EQ(byMonth.name, QStringLiteral("Pivot_1"));
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(looks(byMonth, 0, m), QStringLiteral("%1/6/2025").arg(m)) << m;

    w.clickTab(0);
    w.click(0, 1);
    w.trigger("actionPivotTable");
    ASSERT_NE(w.dialog(), nullptr);
    rowField = w.child<QComboBox>("ptRowField");
    rowField->setCurrentIndex(rowField->findText(QStringLiteral("Date")));
    w.confirm();
    ASSERT_EQ(w.window.document().sheets.size(), 4);
    const Sheet& byDate = w.window.document().sheets[3];
    EXPECT_EQ(byDate.name, QStringLiteral("Pivot_2"));
    EXPECT_EQ(looks(byDate, 0, 1), QStringLiteral("1/6/2025"));
    EXPECT_EQ(looks(byDate, 0, 12), QStringLiteral("12/6/2025"));
}
