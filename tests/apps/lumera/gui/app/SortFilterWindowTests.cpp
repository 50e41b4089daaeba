// Sorting, the auto filter and borders through the clicks and keys of a real window.
#include "../../core/io/XlsxFixture.h"
#include "GridWindowDriver.h"
#include "app/EditorStatusBar.h"
#include "app/SheetTabStrip.h"
#include "dialogs/DialogFrame.h"
#include "dialogs/DialogHost.h"
#include "grid/GridPainter.h"
#include "io/DocumentIO.h"
#include "model/RowFilter.h"

#include <QClipboard>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

struct Window : GridWindowDriver {
    using GridWindowDriver::GridWindowDriver;

    // A format-bar menu entry by its text.
    void command(const QString& text) {
        for (QAction* a : window.findChildren<QAction*>())
            if (a->text() == text) {
                a->trigger();
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no command " << text.toStdString();
    }
    QDialog* sortDialog() {
        command(QStringLiteral("Custom Sort…"));
        QDialog* d = window.dialogs()->dialog();
        return d && d->isVisible() ? d : nullptr;
    }
    QStringList items(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    QStringList column(int col, int first, int last) {
        QStringList out;
        for (int row = first; row <= last; ++row)
            out << shown(col, row);
        return out;
    }
    QMessageBox* refusal() {
        QMessageBox* box = nullptr;
        waitUntil([&] { return (box = window.findChild<QMessageBox*>(QStringLiteral("commandRefusal"))); });
        return box;
    }
    // Turns the auto filter on over the table around the cell and shows only
    // the rows holding `value` in column `col`.
    void filterTo(int cellCol, int cellRow, int col, const QString& value) {
        click(cellCol, cellRow);
        key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        auto action = editor().state().action();
        editor().filters().toggleFilterValue(col, value);
    }
};

// A title, a header row, four regions, and a total and an average below them.
LumeraDocument salesBook() {
    Sheet sheet(QStringLiteral("S"), 100, 26);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("Sales by region"));
    sheet.cellPtr(1, 0)->setValue(QStringLiteral("Region"));
    sheet.cellPtr(1, 1)->setValue(QStringLiteral("Amount"));
    const char* regions[] = {"West", "East", "North", "South"};
    const char* amounts[] = {"40", "10", "30", "20"};
    for (int i = 0; i < 4; ++i) {
        sheet.cellPtr(2 + i, 0)->setValue(QString::fromLatin1(regions[i]));
        sheet.cellPtr(2 + i, 1)->setValue(QString::fromLatin1(amounts[i]));
    }
    sheet.cellPtr(6, 0)->setValue(QStringLiteral("Total"));
    sheet.cellPtr(6, 1)->setFormula(QStringLiteral("SUM(B3:B6)"));
    sheet.cellPtr(7, 0)->setValue(QStringLiteral("Average"));
    sheet.cellPtr(7, 1)->setFormula(QStringLiteral("AVERAGE(B3:B6)"));
    return LumeraDocument(QList<Sheet>{sheet});
}

// A header, five orders, an empty row, and a total and an average below.
LumeraDocument ordersBook() {
    Sheet sheet(QStringLiteral("Orders"), 100, 26);
    const char* rows[][2] = {{"Region", "Amount"}, {"West", "40"}, {"East", "10"},
                             {"North", "30"}, {"South", "20"}, {"Centre", "50"}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 2; ++c)
            sheet.cellPtr(r, c)->setValue(QString::fromLatin1(rows[r][c]));
    sheet.cellPtr(7, 0)->setValue(QStringLiteral("Total"));
    sheet.cellPtr(7, 1)->setFormula(QStringLiteral("SUM(B2:B6)"));
    sheet.cellPtr(8, 0)->setValue(QStringLiteral("Average"));
    sheet.cellPtr(8, 1)->setFormula(QStringLiteral("AVERAGE(B2:B6)"));
    return LumeraDocument(QList<Sheet>{sheet});
}

// A header whose second cell is a rate, five rows of East and West, and a
// second sheet with rows the first sheet's filter would hide.
LumeraDocument regionsBook() {
    Sheet sheet(QStringLiteral("Regions"), 100, 26);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("Region"));
    sheet.cellPtr(0, 1)->setValue(QStringLiteral("0.2"));
    const char* regions[] = {"East", "West", "East", "West", "East"};
    for (int i = 0; i < 5; ++i) {
        sheet.cellPtr(1 + i, 0)->setValue(QString::fromLatin1(regions[i]));
        sheet.cellPtr(1 + i, 1)->setValue(QString::number(10 * (i + 1)));
        sheet.cellPtr(1 + i, 2)->setFormula(QStringLiteral("B%1*2").arg(i + 2));
    }
    Sheet other(QStringLiteral("Other"), 100, 26);
    for (int r = 0; r < 5; ++r)
        other.cellPtr(r, 0)->setValue(QStringLiteral("West"));
    return LumeraDocument(QList<Sheet>{sheet, other});
}

} // namespace

// Both sorts keep to the selected rows, or to the block around one cell: the
// header and the totals below an empty row stay where they are.
TEST(SortFilterWindow, SortsTakeTheSelectedRowsOrTheBlockAroundTheCell) {
    Window w(ordersBook());
    const QStringList totals{"", "Total", "Average"};
    w.drag(0, 1, 1, 5); // A2:B6, the orders without their header
    w.trigger("actionSortAscending");
    EXPECT_EQ(w.column(0, 0, 8), QStringList({"Region", "Centre", "East", "North", "South", "West"}) + totals);
    EXPECT_EQ(w.formula(1, 7), QStringLiteral("SUM(B2:B6)"));
    EXPECT_EQ(w.shown(1, 7), QStringLiteral("150"));

    w.click(1, 3); // one cell: the block A1:B6, its header guessed
    w.trigger("actionSortDescending");
    EXPECT_EQ(w.column(1, 0, 8), QStringList({"Amount", "50", "40", "30", "20", "10", "", "150", "30"}));
    EXPECT_EQ(w.formula(1, 8), QStringLiteral("AVERAGE(B2:B6)"));

    w.click(0, 2);
    w.editor().state().sort.sortHasHeader = true;
    w.editor().state().sort.sortKey1Col = 0;
    QDialog* d = w.sortDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(w.items(d->findChild<QComboBox*>(QStringLiteral("sortKey1Col"))), (QStringList{"Region", "Amount"}));
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_EQ(w.column(0, 0, 8), QStringList({"Region", "Centre", "East", "North", "South", "West"}) + totals);
    EXPECT_EQ(w.formula(1, 7), QStringLiteral("SUM(B2:B6)"));
    EXPECT_EQ(w.shown(1, 7), QStringLiteral("150"));
}

// Under a filter the status bar counts, Delete clears, Fill Down fills and
// Copy copies the rows it shows; pasted formulas read the rows they land on.
TEST(SortFilterWindow, CommandsOverAFilteredRangeActOnTheRowsItShows) {
    Window w(regionsBook());
    w.filterTo(0, 1, 0, QStringLiteral("East")); // rows 2, 4 and 6 shown
    EditorStatusBar* bar = w.window.editorStatusBar();
    w.drag(1, 1, 1, 5); // B2:B6
    EXPECT_EQ(bar->selectionText(),
              QStringLiteral("Sum: 90.00    Average: 30.00    Count: 3    Numerical Count: 3    Min: 10.00    Max: 50.00"));

    w.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("10\n30\n50\n"));
    w.drag(2, 1, 2, 5); // C2:C6, formulas
    w.key(Qt::Key_C, Qt::ControlModifier);
    w.click(2, 9); // C10, below the filtered rows
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.formula(2, 9), QStringLiteral("B10*2"));
    EXPECT_EQ(w.formula(2, 10), QStringLiteral("B11*2"));
    EXPECT_EQ(w.formula(2, 11), QStringLiteral("B12*2"));
    EXPECT_FALSE(w.sheet().cellAt(12, 2).hasFormula());

    w.type(3, 1, QStringLiteral("x"));
    w.drag(3, 1, 3, 5); // D2:D6
    w.key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w.column(3, 1, 5), QStringList({"x", "", "x", "", "x"}));

    w.drag(1, 1, 1, 5);
    w.key(Qt::Key_Delete);
    EXPECT_EQ(w.column(1, 1, 5), QStringList({"", "20", "", "40", ""}));
}

// The filter belongs to its sheet: the other sheet shows every row and no
// buttons; and a header cell's value shows whole beside its button.
TEST(SortFilterWindow, TheFilterStaysOnItsSheetAndItsButtonsLeaveHeaderValuesWhole) {
    Window w(regionsBook());
    w.click(7, 20); // away, so no selection covers the header
    const GridGeometry& g = w.grid()->geometry();
    // The width of the dark pixels in B1, left of its filter button when it has one.
    const auto inkWidth = [&](bool button) {
        const QImage image = w.grid()->viewport()->grab().toImage();
        const QRectF cell = w.grid()->viewportRect(1, 0, g.cellRect(1, 0));
        const int right = int(cell.right() - (button ? GridPainter::filterButtonWidth * g.zoom() : 0)) - 1;
        int left = -1, last = -1;
        for (int x = int(cell.left()) + 2; x < right; ++x)
            for (int y = int(cell.top()) + 2; y < int(cell.bottom()) - 1; ++y)
                if (qGray(image.pixel(x, y)) < 110) {
                    left = left < 0 ? x : left;
                    last = x;
                }
        return left < 0 ? 0 : last - left + 1;
    };
    w.grid()->setFocus();
    w.filterTo(0, 1, 0, QStringLiteral("East"));
    QApplication::processEvents();
    w.click(7, 20);
    const int withButton = inkWidth(true);
    EXPECT_EQ(g.rowHeight(2), 0); // West hidden on this sheet
    EXPECT_EQ(w.editor().access().autoFilterRange(), (RowFilter::Range{0, 5, 0, 2}));

    w.clickTab(1);
    ASSERT_EQ(w.editor().state().selection.activeSheetIndex(), 1);
    for (int r = 0; r < 5; ++r)
        EXPECT_GT(w.grid()->geometry().rowHeight(r), 0) << r;
    EXPECT_FALSE(w.grid()->record().autoFilterEnabled);
    QAction* filter = w.window.findChild<QAction*>(QStringLiteral("autoFilterAction"));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->text(), QStringLiteral("Auto Filter"));

    w.clickTab(0);
    EXPECT_EQ(w.grid()->geometry().rowHeight(2), 0);
    w.click(0, 1);
    w.key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier); // off
    w.click(7, 20);
    EXPECT_GT(withButton, 0);
    EXPECT_EQ(withButton, inkWidth(false)); // the whole "0.2", as without the filter
}

TEST(SortFilterWindow, TheSortDialogSortsTheSelectedRowsByHeaderNamedKeys) {
    Window w(salesBook());
    w.drag(0, 1, 1, 5); // A2:B6, the header and the four regions
    QDialog* d = w.sortDialog();
    ASSERT_TRUE(d);
    auto* key1 = d->findChild<QComboBox*>(QStringLiteral("sortKey1Col"));
    auto* key2 = d->findChild<QComboBox*>(QStringLiteral("sortKey2Col"));
    // The selection's columns, named by its header row; by letter without one.
    EXPECT_EQ(w.items(key1), (QStringList{"Region", "Amount"}));
    EXPECT_EQ(w.items(key2), (QStringList{"(None)", "Region", "Amount"}));
    auto* header = d->findChild<QCheckBox*>(QStringLiteral("sortHasHeader"));
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(8, header->height() / 2));
    EXPECT_EQ(w.items(key1), (QStringList{"A", "B"}));
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(8, header->height() / 2));
    EXPECT_EQ(w.items(key1), (QStringList{"Region", "Amount"}));

    key1->setFocus();
    QTest::keyClick(key1, Qt::Key_Down); // Amount
    EXPECT_EQ(key1->currentText(), QStringLiteral("Amount"));
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(w.column(0, 0, 7), (QStringList{"Sales by region", "Region", "East", "South", "North", "West", "Total",
                                              "Average"}));
    // The rows below the selection stayed, and their formulas read the same rows.
    EXPECT_EQ(w.formula(1, 6), QStringLiteral("SUM(B3:B6)"));
    EXPECT_EQ(w.shown(1, 6), QStringLiteral("100"));
    EXPECT_EQ(w.formula(1, 7), QStringLiteral("AVERAGE(B3:B6)"));
    EXPECT_EQ(w.shown(1, 7), QStringLiteral("25"));
}

TEST(SortFilterWindow, TheSortDialogRefusesRowsCutThroughMergedCellsAsTheQuickSortDoes) {
    Sheet sheet(QStringLiteral("S"), 100, 26);
    const char* values[] = {"Key", "3", "1", "2", "5"};
    for (int r = 0; r < 5; ++r)
        sheet.cellPtr(r, 0)->setValue(QString::fromLatin1(values[r]));
    sheet.cellPtr(1, 1)->setValue(QStringLiteral("merged"));
    // B2:B3 would pair rows 4 and 5 into a block of the same height, though
    // nothing joins them: their keys 2 and 5 would travel together.
    sheet.mergedRegions.append(MergedRegion{1, 1, 1, 2});
    Window w(LumeraDocument(QList<Sheet>{sheet}));
    w.click(0, 1);
    QDialog* d = w.sortDialog();
    ASSERT_TRUE(d);
    QTest::keyClick(d, Qt::Key_Return);
    QMessageBox* box = w.refusal();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(QStringLiteral("merged cells"))) << box->text().toStdString();
    EXPECT_EQ(w.column(0, 0, 4), (QStringList{"Key", "3", "1", "2", "5"}));
    EXPECT_EQ(w.shown(1, 1), QStringLiteral("merged"));
    QTest::keyClick(box, Qt::Key_Return);
}

TEST(SortFilterWindow, BothSortsCollateAccentedLettersBesideTheirBase) {
    const QStringList words{"Zebra", QStringLiteral("Éclair"), "apple", "Eagle", "fig"};
    const QStringList sorted{"apple", "Eagle", QStringLiteral("Éclair"), "fig", "Zebra"};
    Window w;
    for (int r = 0; r < words.size(); ++r)
        w.type(0, r, words[r]);
    w.click(0, 0);
    w.trigger("actionSortAscending");
    EXPECT_EQ(w.column(0, 0, 4), sorted);

    for (int r = 0; r < words.size(); ++r)
        w.type(1, r, words[r]);
    w.click(1, 0);
    w.editor().state().sort.sortHasHeader = false;
    w.editor().state().sort.sortKey1Col = 1;
    QDialog* d = w.sortDialog();
    ASSERT_TRUE(d);
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_EQ(w.column(1, 0, 4), sorted);
}

TEST(SortFilterWindow, TheAutoFilterWorksOnTheTableUnderItsTitleAndListsValuesAsShown) {
    Sheet sheet(QStringLiteral("S"), 100, 26);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("Quarterly report"));
    sheet.cellPtr(2, 0)->setValue(QStringLiteral("Region"));
    sheet.cellPtr(2, 1)->setValue(QStringLiteral("Amount"));
    CellFormat dollars;
    dollars.numberFormatId = 44;
    dollars.numberFormat = QStringLiteral("$#,##0.00");
    const char* regions[] = {"East", "West", "East"};
    const char* amounts[] = {"1200", "75.5", "1200"};
    for (int i = 0; i < 3; ++i) {
        sheet.cellPtr(3 + i, 0)->setValue(QString::fromLatin1(regions[i]));
        sheet.cellPtr(3 + i, 1)->setValue(QString::fromLatin1(amounts[i]));
        sheet.cellPtr(3 + i, 1)->setFormat(dollars);
    }
    Window w(LumeraDocument(QList<Sheet>{sheet}));
    w.click(1, 4);
    w.key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(w.editor().state().view.autoFilterEnabled());
    const std::optional<RowFilter::Range> range = w.editor().access().autoFilterRange();
    ASSERT_TRUE(range);
    EXPECT_EQ(*range, (RowFilter::Range{2, 5, 0, 1}));

    // The ▾ of the Amount header lists the amounts as the cells show them.
    const QRectF amount = w.grid()->viewportRect(1, 2, w.grid()->geometry().cellRect(1, 2));
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {},
                      QPoint(int(amount.right()) - 4, int(amount.center().y())));
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = w.grid()->findChild<QMenu*>(QStringLiteral("filterMenu"))); }));
    auto* list = menu->findChild<QListView*>(QStringLiteral("filterValues"));
    ASSERT_TRUE(list);
    QStringList listed;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        listed << list->model()->index(i, 0).data().toString();
    EXPECT_EQ(listed, (QStringList{"$75.50", "$1,200.00"}));
    // Choosing one hides the other rows of the table only; the title stays.
    list->model()->setData(list->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    menu->close();
    QApplication::processEvents();
    SheetViewCommands& view = w.editor().sheetView();
    EXPECT_TRUE(view.filteredRowVisible(0));
    EXPECT_TRUE(view.filteredRowVisible(2));
    EXPECT_TRUE(view.filteredRowVisible(3));
    EXPECT_FALSE(view.filteredRowVisible(4));
    EXPECT_TRUE(view.filteredRowVisible(5));

    // A selected range is filtered as given.
    QApplication::setActiveWindow(&w.window); // back from the pop-up
    w.click(4, 10);
    w.grid()->setFocus();
    w.key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(w.editor().state().view.autoFilterEnabled());
    w.drag(0, 3, 1, 4);
    w.key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.editor().access().autoFilterRange(), (RowFilter::Range{3, 4, 0, 1}));
}

TEST(SortFilterWindow, AllBordersDrawEveryEdgeOfTheBlock) {
    Window w;
    w.drag(1, 1, 2, 2); // B2:C3
    w.command(QStringLiteral("All Borders"));
    w.click(5, 8); // away, so no selection tint lies over the block
    const QImage image = w.grid()->viewport()->grab().toImage();
    const auto darkest = [&](QPointF from, QPointF step) {
        int best = 255;
        for (int i = -1; i <= 1; ++i) {
            const QPoint p = (from + step * i).toPoint();
            if (image.rect().contains(p))
                best = std::min(best, qGray(image.pixel(p)));
        }
        return best;
    };
    const GridGeometry& g = w.grid()->geometry();
    const QRectF b2 = w.grid()->viewportRect(1, 1, g.cellRect(1, 1));
    const QRectF c3 = w.grid()->viewportRect(2, 2, g.cellRect(2, 2));
    const QRectF e6 = w.grid()->viewportRect(4, 5, g.cellRect(4, 5)); // no borders: grid grey
    const struct {
        const char* edge;
        QPointF at;
        QPointF across;
    } edges[] = {
        {"top", {b2.center().x(), b2.top()}, {0, 1}},
        {"left", {b2.left(), b2.center().y()}, {1, 0}},
        {"right", {c3.right(), c3.center().y()}, {1, 0}},
        {"bottom", {c3.center().x(), c3.bottom()}, {0, 1}},
        {"inner", {b2.right(), b2.center().y()}, {1, 0}},
    };
    const int grey = darkest({e6.right(), e6.center().y()}, {1, 0});
    for (const auto& e : edges) {
        SCOPED_TRACE(e.edge);
        EXPECT_LT(darkest(e.at, e.across), 90);
    }
    EXPECT_GT(grey, 150);
}

// A file's auto filter opens as the window's: its buttons on the header, the
// rows it hid hidden; Show All from a button's pop-up shows them again, and a
// save keeps what the window shows.
TEST(SortFilterWindow, AFilesAutoFilterOpensWithItsButtonsAndShowAllShowsItsRows) {
    QString rows = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Region</t></is></c>"
                                  "<c r=\"B1\" t=\"inlineStr\"><is><t>Amount</t></is></c></row>");
    const char* regions[] = {"East", "West", "North", "East"};
    for (int i = 0; i < 4; ++i)
        rows += QStringLiteral("<row r=\"%1\"%2><c r=\"A%1\" t=\"inlineStr\"><is><t>%3</t></is></c>"
                               "<c r=\"B%1\"><v>%4</v></c></row>")
                    .arg(i + 2)
                    .arg(i == 1 || i == 2 ? " hidden=\"1\"" : "")
                    .arg(regions[i])
                    .arg(10 * (i + 1));
    XlsxFixture f;
    f.sheet("<sheetData>" + rows + "</sheetData><autoFilter ref=\"A1:B5\"><filterColumn colId=\"0\"><filters>"
                                   "<filter val=\"East\"/></filters></filterColumn></autoFilter>",
            "Data");
    const QByteArray bytes = f.build();
    Result<LumeraDocument> opened = DocumentIO::open(bytes, QStringLiteral("regions.xlsx"), std::nullopt);
    ASSERT_TRUE(opened);
    Window w(opened.take());
    EXPECT_TRUE(w.grid()->record().autoFilterEnabled);
    EXPECT_EQ(w.grid()->record().autoFilterRange, (RowFilter::Range{0, 4, 0, 1}));
    const GridGeometry& g = w.grid()->geometry();
    EXPECT_EQ(g.rowHeight(2), 0);
    EXPECT_EQ(g.rowHeight(3), 0);
    EXPECT_GT(g.rowHeight(4), 0);
    EXPECT_FALSE(w.window.isModified());

    // The button on the header cell A1 opens the column's pop-up.
    const QRectF a1 = w.grid()->viewportRect(0, 0, g.cellRect(0, 0));
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {},
                      QPoint(int(a1.right()) - GridPainter::filterButtonWidth / 2, int(a1.center().y())));
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    ASSERT_EQ(menu->actions().first()->text(), QStringLiteral("Show All"));
    menu->actions().first()->trigger();
    menu->close();
    QApplication::processEvents();
    for (int r = 1; r <= 4; ++r)
        EXPECT_GT(w.grid()->geometry().rowHeight(r), 0) << r;
    // The sheet keeps the filter with no condition: a save hides nothing.
    ASSERT_TRUE(w.sheet().autoFilter);
    EXPECT_TRUE(w.sheet().autoFilter->choices.isEmpty());
    EXPECT_TRUE(w.window.isModified());
    EXPECT_TRUE(RowFilter::hiddenRows(w.sheet()).isEmpty());
    EXPECT_TRUE(w.sheet().hiddenRows.isEmpty());
}

// A list with gaps: the pop-up lists its blank cells as "(empty)", last, so
// the list can be filtered to its blanks or without them; XLSX and ODS keep
// the choice.
TEST(SortFilterWindow, TheFilterListsBlankCellsAsEmptyAndFilesKeepTheChoice) {
    Sheet sheet(QStringLiteral("S"), 100, 26);
    const char* rows[][2] = {{"Region", "Amount"}, {"East", "10"}, {"", "20"}, {"West", "30"}, {"", "40"}, {"East", "50"}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 2; ++c)
            sheet.cellPtr(r, c)->setValue(QString::fromLatin1(rows[r][c]));
    Window w(LumeraDocument(QList<Sheet>{sheet}));
    w.click(1, 2);
    w.key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(w.editor().state().view.autoFilterEnabled());

    const auto openRegions = [&]() -> QListView* {
        const QRectF a1 = w.grid()->viewportRect(0, 0, w.grid()->geometry().cellRect(0, 0));
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {},
                          QPoint(int(a1.right()) - GridPainter::filterButtonWidth / 2, int(a1.center().y())));
        QMenu* menu = nullptr;
        if (!waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }))
            return nullptr;
        return menu->findChild<QListView*>(QStringLiteral("filterValues"));
    };
    const auto listed = [](QListView* list) {
        QStringList out;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            out << list->model()->index(i, 0).data().toString();
        return out;
    };
    const auto shownRows = [&](const Sheet& s) {
        QList<int> out;
        for (int r = 1; r <= 5; ++r)
            if (RowFilter::rowVisible(s, r, true, s.autoFilter->choices, s.autoFilter->range))
                out << r;
        return out;
    };
    const auto closePopUp = [&] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QApplication::processEvents();
        QApplication::setActiveWindow(&w.window);
    };

    QListView* list = openRegions();
    ASSERT_TRUE(list);
    EXPECT_EQ(listed(list), (QStringList{"East", "West", "(empty)"}));
    list->model()->setData(list->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    closePopUp();
    EXPECT_EQ(w.grid()->geometry().rowHeight(1), 0);
    EXPECT_GT(w.grid()->geometry().rowHeight(2), 0);
    EXPECT_EQ(w.grid()->geometry().rowHeight(3), 0);
    EXPECT_GT(w.grid()->geometry().rowHeight(4), 0);
    ASSERT_TRUE(w.sheet().autoFilter);
    EXPECT_EQ(shownRows(w.sheet()), (QList<int>{2, 4}));

    // Both formats keep "blanks only".
    QTemporaryDir dir;
    for (const auto& [file, type] : {std::pair{"blanks.xlsx", DocumentType::Xlsx}, std::pair{"blanks.ods", DocumentType::Ods}}) {
        SCOPED_TRACE(file);
        const QString path = dir.filePath(QString::fromLatin1(file));
        ASSERT_TRUE(w.window.saveTo(path, type));
        const Result<LumeraDocument> saved = DocumentIO::openFile(path);
        ASSERT_TRUE(saved.ok());
        const Sheet& back = saved.value().sheets[0];
        ASSERT_TRUE(back.autoFilter);
        EXPECT_EQ(back.autoFilter->choices.value(0), QSet<QString>{QString()});
        EXPECT_EQ(shownRows(back), (QList<int>{2, 4}));
    }

    // Without the blanks: every other value chosen.
    list = openRegions();
    ASSERT_TRUE(list);
    for (int i = 0; i < 3; ++i) {
        const bool on = list->model()->index(i, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        list->model()->setData(list->model()->index(i, 0), on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    closePopUp();
    EXPECT_EQ(shownRows(w.sheet()), (QList<int>{1, 3, 5}));
    EXPECT_EQ(w.grid()->geometry().rowHeight(2), 0);
    EXPECT_GT(w.grid()->geometry().rowHeight(5), 0);
    const QString path = dir.filePath(QStringLiteral("noblanks.xlsx"));
    ASSERT_TRUE(w.window.saveTo(path, DocumentType::Xlsx));
    const Result<LumeraDocument> saved = DocumentIO::openFile(path);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(shownRows(saved.value().sheets[0]), (QList<int>{1, 3, 5}));
}
