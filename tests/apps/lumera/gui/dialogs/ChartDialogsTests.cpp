/*
 * Opens the chart insert and edit dialogs over a small sheet, works them with clicks and keys as a
 * user would, and checks the charts that end up on the sheet. A test selects a range, presents a
 * dialog, finds its widgets by object name and then reads the sheet's chart list. The insert
 * dialog adds its chart on confirmation, while the edit dialog changes the sheet's chart as the
 * user goes and needs editingChartId set before it is presented. The object names and the starting
 * values of the dialogs are therefore part of what is tested.
 */
#include "DialogTestWindow.h"
#include "charts/LumeraChartView.h"
#include "dialogs/ChartEditDialog.h"
#include "dialogs/ChartInsertDialog.h"
#include "dialogs/DialogFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

namespace {

// Fills its sheet on construction, so each test, or each round of a loop, that makes a new one
// starts with the same cells and no charts from before.
struct ChartDialogWindow : DialogTestWindow {
    ChartDialogWindow() {
        // A header row and four rows of two numbers in A1:C5.
        const char* rows[][3] = {{"", "North", "South"}, {"Q1", "10", "7"}, {"Q2", "12", "8"}, {"Q3", "9", "6"},
                                 {"Q4", "11", "9"}};
        // The array is indexed by row first, but set takes the column first. The empty corner A1
        // is skipped.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (*rows[r][c])
                    set(c, r, QString::fromUtf8(rows[r][c]));
    }
    // Selects from one corner to the other, and the corners may come in either order. The action
    // is held in a variable so that it lives until both ends are set.
    void select(const char* from, const char* to) {
        auto action = state().action();
        state().selection.selectedCell = addressOf(from);
        state().selection.selectionEnd = addressOf(to);
    }
    // Turns a reference into zero-based indexes, so "B2" becomes column 1, row 1. The parse result
    // is used unchecked: ref has to be a valid cell reference.
    static CellAddress addressOf(const char* ref) {
        const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        return {p->col, p->row};
    }
    // Returns the sheet's live list, not a copy, so what is read through it follows later edits.
    // Copy a chart to compare it with a later state.
    const QList<EmbeddedChart>& charts() { return sheet().charts; }
};

} // namespace

// The same range is selected from either corner, and both ways must give the same text, data range
// and anchor.
TEST(ChartInsertDialog, InsertsABarChartNextToTheRange) {
    for (const auto& [from, to] : {std::pair{"B2", "D6"}, std::pair{"D6", "B2"}}) {
        SCOPED_TRACE(from);
        ChartDialogWindow f;
        f.select(from, to);
        QDialog* dialog = f.present(PresentedSheet::ChartInsert);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->width(), 480);
        EXPECT_GE(dialog->height(), 560);
        EXPECT_EQ(f.child<QLabel>(dialog, "chartRangeText")->text(), "B2:D6");
        EXPECT_TRUE(f.child<LumeraChartView>(dialog, "chartPreview"));
        // Return on the dialog itself confirms, without a click on the Insert button.
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_TRUE(f.closed());
        ASSERT_EQ(f.charts().size(), 1);
        const EmbeddedChart& c = f.charts()[0];
        EXPECT_EQ(c.chartType, ChartType::Bar);
        EXPECT_EQ(c.title, "Chart");
        // The corners are zero-based: B2 is (1, 1) and D6 is (3, 5), whichever of them was
        // selected first.
        EXPECT_EQ(QRect(QPoint(c.dataStartCol, c.dataStartRow), QPoint(c.dataEndCol, c.dataEndRow)),
                  QRect(QPoint(1, 1), QPoint(3, 5)));
        // The data ends in column D, index 3, so anchoring at 5 leaves column E free between them.
        // The anchor row is the first row of the range.
        EXPECT_EQ(c.anchorCol, 5); // F2
        EXPECT_EQ(c.anchorRow, 1);
        EXPECT_EQ(c.widthCols, 8);
        EXPECT_EQ(c.heightRows, 15);
        EXPECT_EQ(c.colorPalette, defaultChartPalette());
        EXPECT_TRUE(c.hasHeaderRow && c.hasCategoryColumn && c.showLegend && c.showGridLines);
        // The new chart is on the sheet but not selected.
        EXPECT_FALSE(f.state().charts.selectedChartId());
    }
}

TEST(ChartInsertDialog, RefusesRangesOfOneRowOrColumn) {
    // One column, one row and a single cell: each lacks a second column, a second row or both.
    for (const auto& [from, to] : {std::pair{"A1", "A10"}, std::pair{"A1", "J1"}, std::pair{"C3", "C3"}}) {
        SCOPED_TRACE(from + std::string(":") + to);
        ChartDialogWindow f;
        f.select(from, to);
        QDialog* dialog = f.present(PresentedSheet::ChartInsert);
        ASSERT_TRUE(dialog);
        QLabel* range = f.child<QLabel>(dialog, "chartRangeText");
        EXPECT_EQ(range->text(), "Select a range of cells first");
        // Tests for a clearly red text rather than an exact shade, so the theme may tune its
        // colour.
        const QColor red = range->palette().color(QPalette::WindowText);
        EXPECT_GT(red.red(), 200);
        EXPECT_LT(red.green(), 100);
        EXPECT_FALSE(f.child<LumeraChartView>(dialog, "chartPreview"));
        EXPECT_FALSE(f.child<QPushButton>(dialog, "dialogConfirm")->isEnabled());
        // The disabled button stops a click only; Return takes its own way and must insert nothing
        // either.
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_TRUE(f.charts().isEmpty());
    }
}

TEST(ChartInsertDialog, EachOpeningStartsFreshAndInsertsStack) {
    ChartDialogWindow f;
    // This selection stays in place for both openings, so the second dialog differs from the first
    // only in what it might have remembered.
    f.select("A1", "C5");
    QDialog* dialog = f.present(PresentedSheet::ChartInsert);
    ASSERT_TRUE(dialog);
    // A click on a kind reaches the preview at once, before anything is inserted.
    QTest::mouseClick(f.child<QToolButton>(dialog, "chartTypePie"), Qt::LeftButton);
    EXPECT_EQ(f.child<LumeraChartView>(dialog, "chartPreview")->chart().chartType, ChartType::Pie);
    QLineEdit* title = f.child<QLineEdit>(dialog, "chartTitle");
    // With all the text selected, typing replaces the default "Chart" instead of adding to it.
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Sales"));
    f.child<QCheckBox>(dialog, "chartShowLegend")->setChecked(false);
    EXPECT_EQ(f.child<LumeraChartView>(dialog, "chartPreview")->chart().title, "Sales");
    QTest::mouseClick(f.child<QPushButton>(dialog, "dialogConfirm"), Qt::LeftButton);
    ASSERT_EQ(f.charts().size(), 1);
    EXPECT_EQ(f.charts()[0].chartType, ChartType::Pie);
    EXPECT_EQ(f.charts()[0].title, "Sales");

    // The last dialog was left with Pie, "Sales" and no legend. None of that may carry over: Bar,
    // "Chart" and the ticked boxes have to be back.
    dialog = f.present(PresentedSheet::ChartInsert);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(f.child<QToolButton>(dialog, "chartTypeBar")->isChecked());
    EXPECT_EQ(f.child<QLineEdit>(dialog, "chartTitle")->text(), "Chart");
    for (const char* name : {"chartHasHeaderRow", "chartHasCategoryColumn", "chartShowLegend"})
        EXPECT_TRUE(f.child<QCheckBox>(dialog, name)->isChecked()) << name;
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_EQ(f.charts().size(), 2);
    // Both charts come from the same range, so the id is what tells them apart for later edits or
    // deletion.
    EXPECT_NE(f.charts()[0].id, f.charts()[1].id);
    EXPECT_EQ(f.charts()[1].chartType, ChartType::Bar); // appended: drawn on top
}

TEST(ChartInsertDialog, ShowsEachTypeWithItsSymbolAndCancelBesideTheTitle) {
    ChartDialogWindow f;
    f.select("A1", "C5");
    QDialog* dialog = f.present(PresentedSheet::ChartInsert);
    ASSERT_TRUE(dialog);
    // Lets pending layout work finish, since the checks below read the widgets' sizes and
    // positions.
    QApplication::processEvents();
    // Every kind shows its own symbol above its name, and every symbol is drawn.
    QSet<QByteArray> symbols;
    // The button's object name is "chartType" followed by the kind's raw name, as in
    // "chartTypePie". A kind added to the table needs a button named this way, and the count of
    // seven below has to grow with it.
    for (const auto& [type, raw] : chartTypeRaw.entries) {
        auto* button = f.child<QToolButton>(dialog, ("chartType" + QString::fromUtf16(raw)).toLatin1().constData());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        const QImage symbol = button->icon().pixmap(16).toImage();
        // Counts the pixels that are more than half opaque. An icon that failed to load or draw
        // would stay near 0.
        int inked = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                inked += qAlpha(symbol.pixel(x, y)) > 128;
        EXPECT_GT(inked, 20) << QString::fromUtf16(raw).toStdString();
        // The raw pixels are copied into the set as a key. Two kinds with the same picture would
        // share one entry and bring the count below seven.
        symbols.insert(QByteArray(reinterpret_cast<const char*>(symbol.constBits()), symbol.sizeInBytes()));
        // The name is shown whole under its symbol.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
    }
    EXPECT_EQ(symbols.size(), 7); // seven different pictures
    // "Cancel" stands in the header row, level with the title; Escape still cancels.
    auto* frame = dialog->findChild<DialogFrame*>();
    QPushButton* cancel = frame->cancelButton();
    // Both rectangles are mapped to the dialog, because positions within different parents can't
    // be compared directly.
    const QRect titleRect(frame->titleLabel()->mapTo(dialog, QPoint()), frame->titleLabel()->size());
    const QRect cancelRect(cancel->mapTo(dialog, QPoint()), cancel->size());
    // The first two checks together mean that the rows of the button and the title overlap; the
    // third puts the button to the right of the title.
    EXPECT_LT(cancelRect.top(), titleRect.bottom());
    EXPECT_GT(cancelRect.bottom(), titleRect.top());
    EXPECT_GT(cancelRect.left(), titleRect.right());
    // Nothing is cut or covered: the preview ends above the Insert button.
    auto* preview = f.child<LumeraChartView>(dialog, "chartPreview");
    // Taken in dialog coordinates, like the lower edge of the preview that it is compared with.
    const int insertTop = f.child<QPushButton>(dialog, "dialogConfirm")->mapTo(dialog, QPoint()).y();
    EXPECT_LE(preview->mapTo(dialog, QPoint(0, preview->height())).y(), insertTop);
    EXPECT_EQ(preview->height(), 200);
    // The title field has its label, which takes the keyboard to it.
    QLabel* label = f.child<QLabel>(dialog, "chartTitleLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Title");
    EXPECT_EQ(label->buddy(), f.child<QLineEdit>(dialog, "chartTitle"));
    EXPECT_TRUE(label->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(f.closed());
    EXPECT_TRUE(f.charts().isEmpty());
}

TEST(ChartEditDialog, OffersWhatEachKindDrawsAndKeepsHiddenSettings) {
    ChartDialogWindow f;
    f.select("A1", "C5");
    // Inserts a chart with the dialog's defaults, to have one to edit.
    QTest::keyClick(f.present(PresentedSheet::ChartInsert), Qt::Key_Return);
    ASSERT_EQ(f.charts().size(), 1);
    // A copy, because the chart in the list changes under the edits below and is compared with
    // this one at the end.
    const EmbeddedChart original = f.charts()[0];
    {
        auto action = f.state().action();
        // Tells the edit dialog which chart to open. The enclosing block ends the action before
        // the dialog is presented.
        f.state().charts.editingChartId = original.id;
    }
    QDialog* dialog = f.present(PresentedSheet::ChartEdit);
    ASSERT_TRUE(dialog);
    QWidget* trend = f.child<QWidget>(dialog, "chartTrendlineSection");
    QWidget* secondary = f.child<QWidget>(dialog, "chartSecondarySection");
    struct Case {
        const char* button;
        bool trendline, secondary;
    };
    // Line and scatter offer the trendline, combo offers the second axis, and the other four offer
    // neither.
    const Case cases[] = {{"chartTypeLine", true, false},      {"chartTypeScatter", true, false},
                          {"chartTypeCombo", false, true},     {"chartTypeBar", false, false},
                          {"chartTypePie", false, false},      {"chartTypeWaterfall", false, false},
                          {"chartTypeArea", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QTest::mouseClick(f.child<QToolButton>(dialog, c.button), Qt::LeftButton);
        // isVisibleTo asks whether the section would show if the dialog did, so the answer doesn't
        // depend on the dialog being on screen.
        EXPECT_EQ(trend->isVisibleTo(dialog), c.trendline);
        EXPECT_EQ(secondary->isVisibleTo(dialog), c.secondary);
    }

    QTest::mouseClick(f.child<QToolButton>(dialog, "chartTypeLine"), Qt::LeftButton);
    // LUMERA_CHART_SHOTS=DIR keeps the dialog as drawn, for looking at.
    if (const QString dir = qEnvironmentVariable("LUMERA_CHART_SHOTS"); !dir.isEmpty()) {
        // Ticked only for the picture and cleared again, because the next check expects the
        // trendline type to be hidden.
        f.child<QCheckBox>(dialog, "chartShowTrendline")->setChecked(true);
        dialog->grab().save(dir + QStringLiteral("/edit-dialog.png"));
        f.child<QCheckBox>(dialog, "chartShowTrendline")->setChecked(false);
    }
    QComboBox* type = f.child<QComboBox>(dialog, "chartTrendlineType");
    EXPECT_FALSE(type->isVisibleTo(dialog));
    f.child<QCheckBox>(dialog, "chartShowTrendline")->setChecked(true);
    EXPECT_TRUE(type->isVisibleTo(dialog));
    type->setCurrentIndex(2);
    // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the user, so it
    // is emitted by hand.
    emit type->activated(2);
    // Pie hides the trendline section. Going there and back shows that hiding it neither clears
    // the setting nor resets the type.
    QTest::mouseClick(f.child<QToolButton>(dialog, "chartTypePie"), Qt::LeftButton);
    QTest::mouseClick(f.child<QToolButton>(dialog, "chartTypeLine"), Qt::LeftButton);
    EXPECT_TRUE(f.charts()[0].showTrendline);
    EXPECT_EQ(f.charts()[0].trendlineType, TrendlineType::MovingAverage);

    // The title reaches the sheet's chart with every keystroke.
    QLineEdit* title = f.child<QLineEdit>(dialog, "chartTitle");
    title->selectAll();
    // Everything is selected, so one Backspace empties the title. An empty title is stored as it
    // is and not replaced by a default.
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_EQ(f.charts()[0].title, "");
    QTest::keyClick(title, 'S');
    EXPECT_EQ(f.charts()[0].title, "S");
    QTest::keyClicks(title, QStringLiteral("ales"));
    EXPECT_EQ(f.charts()[0].title, "Sales");
    EXPECT_EQ(f.child<LumeraChartView>(dialog, "chartPreview")->chart().title, "Sales");

    QTest::keyClick(dialog, Qt::Key_Return); // Done
    EXPECT_TRUE(f.closed());
    ASSERT_EQ(f.charts().size(), 1);
    // The edits touched the kind, title and trendline; the place, size, data range and palette
    // must be as they were.
    const EmbeddedChart& edited = f.charts()[0];
    EXPECT_EQ(edited.anchorCol, original.anchorCol);
    EXPECT_EQ(edited.widthCols, original.widthCols);
    EXPECT_EQ(edited.dataEndRow, original.dataEndRow);
    EXPECT_EQ(edited.colorPalette, original.colorPalette);

    // One undo takes back every edit made in the dialog but not the insertion before it: the list
    // still holds one chart, equal to the copy taken at the start.
    f.window.findChild<QAction*>(QStringLiteral("actionUndo"))->trigger(); // the whole session
    ASSERT_EQ(f.charts().size(), 1);
    EXPECT_EQ(f.charts()[0], original);
}

TEST(ChartEditDialog, EditsOfAChartDeletedMeanwhileAreDropped) {
    ChartDialogWindow f;
    f.select("A1", "C5");
    QTest::keyClick(f.present(PresentedSheet::ChartInsert), Qt::Key_Return);
    // Copied by value, since the chart it comes from is deleted below.
    const QUuid id = f.charts()[0].id;
    {
        auto action = f.state().action();
        f.state().charts.editingChartId = id;
    }
    QDialog* dialog = f.present(PresentedSheet::ChartEdit);
    ASSERT_TRUE(dialog);
    // Removes the chart through the editor while the dialog is still open on it.
    f.editor().charts().deleteChart(id);
    // Typing and a change of kind each try to write to the missing chart. Neither may bring it
    // back, so the list stays empty.
    QTest::keyClicks(f.child<QLineEdit>(dialog, "chartTitle"), QStringLiteral("x"));
    QTest::mouseClick(f.child<QToolButton>(dialog, "chartTypeLine"), Qt::LeftButton);
    EXPECT_TRUE(f.charts().isEmpty());
}
