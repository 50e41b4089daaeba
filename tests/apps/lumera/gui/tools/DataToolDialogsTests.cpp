/*
 * Works the dialogs for names, pivot tables, consolidation and duplicate removal through their
 * controls, then checks the document, the undo stack and what the dialog says. Pivot and
 * consolidation close when they succeed, while the Name Manager stays open for the next name and
 * duplicate removal stays open to show its count. Refused input leaves the dialog open with a
 * reason and the document unchanged. The dialogs rebuild parts of themselves in the event loop, so
 * several checks first process events and look a control up again instead of keeping an old
 * pointer.
 */
#include "ToolDialogTestWindow.h"
#include "grid/GridView.h"
#include "tools/ToolDialogFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

namespace {

using Window = ToolDialogTestWindow;

TEST(DataToolDialogs, FramesHaveTheirWidthsTitlesAndEscapeChangesNothing) {
    struct Case {
        PresentedSheet sheet;
        const char* title;
        int width;
        const char* confirm;
    };
    const Case cases[] = {
        {PresentedSheet::NameManager, "Name Manager", 440, "Add"},
        {PresentedSheet::PivotTable, "Create Pivot Table", 460, "Create"},
        {PresentedSheet::DataConsolidation, "Data Consolidation", 440, "Consolidate"},
        {PresentedSheet::RemoveDuplicates, "Remove Duplicates", 400, "Remove"},
    };
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The two equal rows give duplicate removal something to delete, so an "x" still in A3 after
    // Escape shows that the tool did not run.
    w.table({{"H"}, {"x"}, {"x"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_NE(w.open(c.sheet), nullptr);
        EXPECT_EQ(w.frame()->titleLabel()->text(), QString::fromLatin1(c.title));
        EXPECT_FALSE(w.frame()->subtitleLabel()->text().isEmpty());
        EXPECT_EQ(w.d->width(), c.width);
        EXPECT_EQ(w.frame()->confirmButton()->text(), QString::fromLatin1(c.confirm));
        // Taken with the dialog already open, so only what Escape does is compared.
        const int steps = w.window.undoStack()->count();
        QTest::keyClick(w.d, Qt::Key_Escape);
        EXPECT_TRUE(w.closed());
        EXPECT_EQ(w.window.undoStack()->count(), steps);
        // Creating a pivot table would add a second sheet, which the cell check alone would not
        // notice.
        EXPECT_EQ(w.window.editor()->document().sheets.size(), 1);
        EXPECT_EQ(w.text(0, 2), QStringLiteral("x"));
    }
}

TEST(DataToolDialogs, NameManagerAddsFromTheKeyboardAndListsTheName) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_NE(w.open(PresentedSheet::NameManager), nullptr);
    EXPECT_NE(w.child<QWidget>(w.d, "nameListEmpty"), nullptr);
    // Return does nothing while Add is off.
    QTest::keyClick(w.child<QLineEdit>(w.d, "nmName"), Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    // With both fields empty Add is off, so the Return above had nothing to confirm and did not
    // close the dialog either.
    EXPECT_FALSE(w.frame()->confirmButton()->isEnabled());

    w.type("nmName", QStringLiteral("Sales"));
    w.type("nmRefersTo", QStringLiteral("a1:c10"));
    EXPECT_TRUE(w.frame()->confirmButton()->isEnabled());
    QTest::keyClick(w.child<QLineEdit>(w.d, "nmRefersTo"), Qt::Key_Return);
    // Lets the dialog rebuild its list before the labels are searched for the new name.
    QCoreApplication::processEvents();
    ASSERT_EQ(w.editor().document().namedRanges.size(), 1);
    EXPECT_FALSE(w.closed());
    // Adding keeps the dialog open and empties the name field, ready for another name.
    EXPECT_TRUE(w.child<QLineEdit>(w.d, "nmName")->text().isEmpty());
    QList<QLabel*> labels = w.d->findChildren<QLabel*>();
    // A workbook name lies on the active sheet, is listed with it, and shows
    // no sheet badge.
    const QString sheet = w.editor().document().namedRanges[0].sheetName.value_or(QString());
    EXPECT_EQ(sheet, w.editor().document().sheets[0].name);
    // Looks for the reference in capitals, though it was typed as a1:c10, with the sheet's name
    // somewhere in the same label. The rest of the label's wording is left open.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
        return l->text().endsWith(u"!A1:C10") && l->text().contains(sheet);
    }));
    // A badge would be a label with the sheet's name as its whole text, so equality is tested here
    // and not contains.
    EXPECT_TRUE(std::none_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == sheet; }));

    // A name that reads as a cell is refused with the reason, the form kept.
    w.type("nmName", QStringLiteral("B2"));
    w.type("nmRefersTo", QStringLiteral("A1:A2"));
    // Confirmed with the mouse this time; the earlier add went through Return, so both ways into
    // the same action are covered.
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(w.editor().document().namedRanges.size(), 1);
    EXPECT_TRUE(w.frame()->messageLabel()->isVisible());
    EXPECT_EQ(w.child<QLineEdit>(w.d, "nmName")->text(), QStringLiteral("B2"));

    // Delete, then Undo brings the name back.
    QCoreApplication::processEvents();
    // Only one name is in the list, so there is one delete button to find.
    QToolButton* remove = w.child<QToolButton>(w.d, "nameDelete");
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.editor().document().namedRanges.isEmpty());
    // The undo runs on the window's stack while the dialog is still open.
    w.window.undoStack()->undo();
    EXPECT_EQ(w.editor().document().namedRanges.size(), 1);
}

// A whole column, as files hold names: typed with its sheet, listed as
// "S!D:D", and a formula totals the column through it.
TEST(DataToolDialogs, NameManagerTakesAWholeColumn) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The header is in D1 with 5 and 7.5 below it; columns A to C are left blank so that only
    // column D has something to total.
    w.table({{"", "", "", "Amount"}, {"", "", "", "5"}, {"", "", "", "7.5"}});
    ASSERT_NE(w.open(PresentedSheet::NameManager), nullptr);
    w.type("nmName", QStringLiteral("Amounts"));
    // Empties the field by keyboard, select all and then Delete. It is used before each entry so
    // that nothing already in the field is mixed with the new text.
    const auto clearRefersTo = [&w] {
        w.field("nmRefersTo")->setFocus();
        QTest::keyClick(w.field("nmRefersTo"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.field("nmRefersTo"), Qt::Key_Delete);
    };
    clearRefersTo();
    // A column on one side and a row on the other: neither a cell range nor a whole column, so the
    // answer has to explain how whole columns are written.
    w.type("nmRefersTo", QStringLiteral("D:5"));
    QTest::keyClick(w.field("nmRefersTo"), Qt::Key_Return);
    EXPECT_TRUE(w.editor().document().namedRanges.isEmpty());
    EXPECT_TRUE(w.frame()->messageLabel()->text().contains(QStringLiteral("whole columns")));
    clearRefersTo();
    w.type("nmRefersTo", QStringLiteral("S!$D:$D"));
    QTest::keyClick(w.field("nmRefersTo"), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.editor().document().namedRanges.size(), 1);
    const QList<QLabel*> labels = w.d->findChildren<QLabel*>();
    // The dollar signs are accepted when typed but left out of the listing.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == u"S!D:D"; }));
    QTest::keyClick(w.d, Qt::Key_Escape);
    // The formula goes into column A, outside the named column D, since a total inside its own
    // range would refer to itself. SUM passes over the header text: 5 + 7.5 = 12.5.
    w.set(0, 5, QStringLiteral("=SUM(Amounts)"));
    EXPECT_EQ(w.text(0, 5), QStringLiteral("12.5"));
}

// One cell makes a name; a row's Edit button fills the form to change the
// name in place ("Update"), one undo step, and New Name leaves the edit.
TEST(DataToolDialogs, NameManagerTakesOneCellAndEditsANameInPlace) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"", "0.2"}});
    ASSERT_NE(w.open(PresentedSheet::NameManager), nullptr);
    w.type("nmName", QStringLiteral("Rate"));
    w.type("nmRefersTo", QStringLiteral("S!$B$1"));
    QTest::keyClick(w.field("nmRefersTo"), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.editor().document().namedRanges.size(), 1);
    // Columns count from zero, so B is 1.
    EXPECT_EQ(w.editor().document().namedRanges[0].startCol, 1);

    // These two controls last as long as the dialog and change with its mode, so the pointers are
    // kept and read again after each switch. The buttons in the rows are looked up anew.
    QLabel* caption = w.child<QLabel>(w.d, "nmFormCaption");
    QPushButton* leave = w.child<QPushButton>(w.d, "nmNewName");
    ASSERT_TRUE(caption && leave);
    EXPECT_EQ(caption->text(), QStringLiteral("Define new name"));
    EXPECT_FALSE(leave->isVisible());
    QTest::mouseClick(w.child<QToolButton>(w.d, "nameEdit"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(caption->text(), QStringLiteral("Edit name"));
    EXPECT_EQ(w.frame()->confirmButton()->text(), QStringLiteral("Update"));
    EXPECT_EQ(w.field("nmName")->text(), QStringLiteral("Rate"));
    // A single cell is held as a range that starts and ends in the same place, and it is shown
    // that way in the form.
    EXPECT_EQ(w.field("nmRefersTo")->text(), QStringLiteral("S!B1:B1"));
    EXPECT_TRUE(leave->isVisible());

    w.field("nmName")->setFocus();
    // Selects the old name so that the typing replaces it; otherwise the new letters would be put
    // beside "Rate".
    w.field("nmName")->selectAll();
    QTest::keyClicks(w.field("nmName"), QStringLiteral("TaxRate"));
    QTest::keyClick(w.field("nmName"), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Still one name: the edit changed the entry and did not add a second beside it.
    ASSERT_EQ(w.editor().document().namedRanges.size(), 1);
    EXPECT_EQ(w.editor().document().namedRanges[0].name, QStringLiteral("TaxRate"));
    EXPECT_EQ(caption->text(), QStringLiteral("Define new name"));
    EXPECT_EQ(w.frame()->confirmButton()->text(), QStringLiteral("Add"));
    // A single undo has to bring the old name back, so the update must be one step.
    w.window.undoStack()->undo();
    EXPECT_EQ(w.editor().document().namedRanges[0].name, QStringLiteral("Rate"));

    // New Name leaves an edit without a change.
    QCoreApplication::processEvents();
    // The row's button is looked up again because the undo changed the list after the first edit.
    QTest::mouseClick(w.child<QToolButton>(w.d, "nameEdit"), Qt::LeftButton);
    QTest::mouseClick(leave, Qt::LeftButton);
    EXPECT_EQ(caption->text(), QStringLiteral("Define new name"));
    EXPECT_TRUE(w.field("nmName")->text().isEmpty());
    EXPECT_EQ(w.editor().document().namedRanges[0].name, QStringLiteral("Rate"));
}

// A long name and its long formula (a dynamic range) are cut in their row:
// every row's buttons and New Name stay inside the dialog, the whole formula
// in the line's tooltip.
TEST(DataToolDialogs, NameManagerKeepsItsButtonsBesideALongFormula) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"", "0.2"}});
    // Long enough not to fit in a row. Its end, with column E, occurs only once, which lets the
    // tooltip check tell the whole formula from a cut one.
    const QString formula = QStringLiteral("OFFSET(S!$A$1,0,0,COUNTA(S!$A:$A)+COUNTA(S!$B:$B)+COUNTA(S!$C:$C)+"
                                           "COUNTA(S!$D:$D)+COUNTA(S!$E:$E),1)");
    // Both names are put straight into the document, so the test does not depend on the form
    // accepting a formula.
    w.editor().binding().modify([&](LumeraDocument& d) {
        NamedRange rate;
        rate.name = QStringLiteral("Rate");
        rate.sheetName = QStringLiteral("S");
        // Set to column B, while the fields not mentioned keep their defaults. This short name
        // comes first and gives the list an ordinary row beside the long one.
        rate.startCol = rate.endCol = 1;
        d.namedRanges.append(rate);
        NamedRange dynamic;
        dynamic.name = QStringLiteral("Sales_of_every_region_for_the_whole_year_and_the_year_before");
        dynamic.formula = formula;
        d.namedRanges.append(dynamic);
    });
    ASSERT_NE(w.open(PresentedSheet::NameManager), nullptr);
    // New Name is hidden until a name is being edited, so an edit is started before its position
    // can be checked.
    QTest::mouseClick(w.child<QToolButton>(w.d, "nameEdit"), Qt::LeftButton);
    QCoreApplication::processEvents();
    const QRect inside = w.d->rect();
    // isVisible is also true for a widget pushed past the dialog's edge. The rectangle is
    // therefore mapped to the dialog's coordinates and has to lie inside as a whole.
    const auto shown = [&](QWidget* widget) {
        return widget->isVisible() && inside.contains(QRect(widget->mapTo(w.d, QPoint(0, 0)), widget->size()));
    };
    const QList<QToolButton*> deletes = w.d->findChildren<QToolButton*>(QStringLiteral("nameDelete"));
    ASSERT_EQ(deletes.size(), 2);
    for (QToolButton* button : deletes)
        EXPECT_TRUE(shown(button)) << button->accessibleName().toStdString();
    QPushButton* newName = w.child<QPushButton>(w.d, "nmNewName");
    ASSERT_NE(newName, nullptr);
    EXPECT_TRUE(shown(newName));
    const QList<QLabel*> references = w.d->findChildren<QLabel*>(QStringLiteral("nameReference"));
    ASSERT_EQ(references.size(), 2);
    // Index 1 is the second name added, so this relies on the rows standing in document order. The
    // label's own text is shortened, ellipsis included, and the tooltip carries the part that was
    // lost.
    EXPECT_TRUE(references[1]->text().endsWith(u'…'));
    EXPECT_TRUE(references[1]->toolTip().contains(QStringLiteral("COUNTA(S!$E:$E),1)")));
}

TEST(DataToolDialogs, PivotCreatesTheSheetAndClosesOnReturn) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"Region", "Product", "Sales"}, {"East", "A", "10"}, {"West", "B", "5"}, {"East", "B", "7"}});
    ASSERT_NE(w.open(PresentedSheet::PivotTable), nullptr);
    QComboBox* rows = w.child<QComboBox>(w.d, "ptRowField");
    // Each of the three headers is offered as a row field. Sales, the one column of numbers, is
    // proposed for the values.
    ASSERT_EQ(rows->count(), 3);
    EXPECT_EQ(rows->itemText(0), QStringLiteral("Region"));
    EXPECT_EQ(w.child<QComboBox>(w.d, "ptValueField")->currentText(), QStringLiteral("Sales"));
    QTest::keyClick(w.d, Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    const LumeraDocument& doc = w.editor().document();
    ASSERT_EQ(doc.sheets.size(), 2);
    EXPECT_EQ(doc.sheets[1].name, QStringLiteral("Pivot_1"));
    EXPECT_EQ(w.state().selection.activeSheetIndex(), 1);
    // cellAt takes the row first, so this is D2 of the new sheet: the East row's total after the
    // columns for A and B, 10 + 7 = 17.
    EXPECT_EQ(doc.sheets[1].cellAt(1, 3).displayValue(), QStringLiteral("17"));
    // One undo removes the sheet together with its contents, so the creation is a single step.
    w.window.undoStack()->undo();
    EXPECT_EQ(w.editor().document().sheets.size(), 1);
}

TEST(DataToolDialogs, PivotSourceIsPrefilledAfreshAndItsNewSheetOpensAtA1) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"Region", "Product", "Sales"}, {"East", "A", "10"}, {"West", "B", "5"}, {"East", "B", "7"}});
    // Writes the anchor and the end together while the action object lives. The end has to be
    // passed even for a single cell, so that it clears the previous range.
    const auto select = [&](CellAddress anchor, OptionalAddress end) {
        auto action = w.state().action();
        w.state().selection.selectedCell = anchor;
        w.state().selection.selectionEnd = end;
    };
    select({0, 0}, CellAddress{3, 2});
    ASSERT_NE(w.open(PresentedSheet::PivotTable), nullptr);
    // A selected range is taken as it stands, A1:D3, even though the table ends at column C and
    // has a fourth row.
    EXPECT_EQ(w.field("ptSourceRange")->text(), u"A1:D3");
    QTest::keyClick(w.d, Qt::Key_Escape);
    select({1, 1}, std::nullopt);
    ASSERT_NE(w.open(PresentedSheet::PivotTable), nullptr);
    // With one cell selected, the block of data around it is proposed instead. The range from the
    // first opening must not be shown again.
    EXPECT_EQ(w.field("ptSourceRange")->text(), u"A1:C4");

    // A source that is no range is said, and the dialog stays.
    w.field("ptSourceRange")->clear();
    w.type("ptSourceRange", QStringLiteral("xyz"));
    QTest::keyClick(w.field("ptSourceRange"), Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.frame()->messageLabel()->isVisible());
    EXPECT_EQ(w.frame()->messageLabel()->text(), u"Enter the source range as two cells, like A1:D20.");
    EXPECT_EQ(w.editor().document().sheets.size(), 1);

    // Scrolled away from A1, the new sheet still opens at its top-left cell.
    w.editor().binding().modify([](LumeraDocument& d) { d.ensureGridSize(0, 300, 60); });
    // The sheet was grown to 300 rows and 60 columns just above; the scroll bars learn of it in
    // the event loop, and without that their maximum would still be the old one.
    QCoreApplication::processEvents();
    GridView* grid = w.window.grid();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    // Without a real offset to start from, the final check for (0, 0) would pass even if nothing
    // had been reset.
    ASSERT_GT(grid->scrollOffset().manhattanLength(), 0);
    w.field("ptSourceRange")->clear();
    w.type("ptSourceRange", QStringLiteral("A1:C4"));
    QTest::keyClick(w.field("ptSourceRange"), Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    QCoreApplication::processEvents();
    ASSERT_EQ(w.state().selection.activeSheetIndex(), 1);
    EXPECT_EQ(w.state().selection.selectedCell(), OptionalAddress(CellAddress{0, 0}));
    EXPECT_EQ(grid->scrollOffset(), QPointF(0, 0));
}

TEST(DataToolDialogs, ConsolidationSaysWhatIsMissing) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"1", "10"}, {"2", "20"}});
    ASSERT_NE(w.open(PresentedSheet::DataConsolidation), nullptr);
    // The destination is left blank on purpose: the range is fine, so the message must be about
    // the cell still missing.
    w.type("dcRange1", QStringLiteral("A1:A2"));
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.frame()->messageLabel()->isVisible());
    EXPECT_EQ(w.frame()->messageLabel()->text(), u"Enter a destination cell, like E1.");
    w.field("dcRange1")->clear();
    w.type("dcRange1", QStringLiteral("S!A1:A2"));
    w.type("dcDestination", QStringLiteral("D1"));
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(w.frame()->messageLabel()->text(), u"S!A1:A2 names a sheet. Use a reference on this sheet, like A1:C10.");
    // D1 was the destination, and it stays empty after the refusal.
    EXPECT_EQ(w.text(3, 0), QString());

    // Two results from the grid's last cell: refused whole, the dialog open.
    w.field("dcRange1")->clear();
    w.type("dcRange1", QStringLiteral("A1:A2"));
    w.field("dcDestination")->clear();
    // The last cell of a grid of 16384 columns and 1048576 rows. Two results below each other
    // would need row 1048577, so not even the first may be written.
    w.type("dcDestination", QStringLiteral("XFD1048576"));
    QTest::keyClick(w.field("dcDestination"), Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.frame()->messageLabel()->isVisible());
    EXPECT_TRUE(w.frame()->messageLabel()->text().startsWith(u"The results need 2 row(s) and 1 column(s) from XFD1048576"))
        << w.frame()->messageLabel()->text().toStdString();
    // A refused run must not have stretched the sheet towards the far destination either.
    EXPECT_LT(w.sheet().rowCount(), 1048576);
}

TEST(DataToolDialogs, ConsolidationRowsAndRemoveDuplicatesFromTheirControls) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"1", "10"}, {"2", "20"}, {"2", "20"}});
    ASSERT_NE(w.open(PresentedSheet::DataConsolidation), nullptr);
    // With a single range there is nothing to take away, so its remove button appears only once a
    // second range has been added.
    EXPECT_EQ(w.child<QToolButton>(w.d, "dcRemove1"), nullptr);
    w.type("dcRange1", QStringLiteral("A1:A2"));
    QTest::mouseClick(w.child<QPushButton>(w.d, "dcAddRange"), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_NE(w.child<QToolButton>(w.d, "dcRemove1"), nullptr);
    w.type("dcRange2", QStringLiteral("B1:B2"));
    w.type("dcDestination", QStringLiteral("D1"));
    QTest::keyClick(w.child<QLineEdit>(w.d, "dcDestination"), Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    // The ranges are added place by place: 1 + 10 goes to D1 and 2 + 20 to D2.
    EXPECT_EQ(w.text(3, 0), QStringLiteral("11"));
    EXPECT_EQ(w.text(3, 1), QStringLiteral("22"));

    ASSERT_NE(w.open(PresentedSheet::RemoveDuplicates), nullptr);
    // The block around the current cell A1: columns A and B.
    EXPECT_EQ(w.child<QLabel>(w.d, "rdCount")->text(), QStringLiteral("2 columns selected"));
    QTest::mouseClick(w.child<QPushButton>(w.d, "rdDeselectAll"), Qt::LeftButton);
    EXPECT_EQ(w.child<QLabel>(w.d, "rdCount")->text(), QStringLiteral("0 columns selected"));
    EXPECT_FALSE(w.frame()->confirmButton()->isEnabled());
    // The click turns the header option off, so all three rows count as data. Column A holds 1, 2,
    // 2: one duplicate goes and two rows remain, which adds up to three.
    w.child<QCheckBox>(w.d, "rdHasHeaders")->click();
    w.child<QCheckBox>(w.d, "rdColumn0")->click();
    // The count has its own singular form, which is why it is checked with one column as well as
    // with two and none.
    EXPECT_EQ(w.child<QLabel>(w.d, "rdCount")->text(), QStringLiteral("1 column selected"));
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(w.child<QLabel>(w.d, "rdResult")->text(),
              QStringLiteral("1 duplicate row(s) removed, 2 unique row(s) remain."));
    // The dialog grows to show the result line, not hide it below the fold.
    QTest::qWait(50);
    QLabel* result = w.child<QLabel>(w.d, "rdResult");
    // visibleRegion holds only the part not clipped by a parent, so a result line partly scrolled
    // out of view would come out lower than the label's full height.
    EXPECT_EQ(result->visibleRegion().boundingRect().height(), result->height());
    EXPECT_EQ(w.text(0, 2), QString());
    w.window.undoStack()->undo();
    EXPECT_EQ(w.text(0, 2), QStringLiteral("2"));
}

// A column selected beside a table: the dialog asks whether to expand; kept,
// only the selected cells change, and the table's rows all stay.
TEST(DataToolDialogs, RemoveDuplicatesAsksToExpandASelectionWithDataBesideIt) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"Inv", "Amt", "Customer"}, {"1", "10", "ann"}, {"2", "20", "bob"}, {"3", "30", "ann"}, {"4", "40", "ann"}});
    GridView* grid = w.window.grid();
    // Gives the middle of a cell as a point in the grid's viewport, where the mouse events below
    // are sent.
    const auto centre = [&](int col, int row) {
        return grid->viewportRect(col, row, grid->geometry().cellRect(col, row)).center().toPoint();
    };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(2, 0));
    // A click and a Shift-click make the selection the way a user does, from the header in C1 down
    // to C5.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(2, 4)); // C1:C5
    ASSERT_NE(w.open(PresentedSheet::RemoveDuplicates), nullptr);
    ASSERT_NE(w.child<QWidget>(w.d, "rdExpandQuestion"), nullptr);
    // Expanding is the choice the dialog starts with, so all three columns are counted until the
    // selection is kept as it is.
    EXPECT_EQ(w.child<QAbstractButton>(w.d, "rdExpand")->text(), QStringLiteral("Expand the selection to A1:C5"));
    EXPECT_EQ(w.child<QLabel>(w.d, "rdCount")->text(), QStringLiteral("3 columns selected"));
    w.click("rdKeepSelection");
    EXPECT_EQ(w.child<QLabel>(w.d, "rdCount")->text(), QStringLiteral("1 column selected"));
    EXPECT_EQ(w.child<QCheckBox>(w.d, "rdColumn2")->text(), QStringLiteral("Customer"));
    // A box for a column outside the kept selection may be gone or merely hidden; the test accepts
    // both.
    QCheckBox* inv = w.child<QCheckBox>(w.d, "rdColumn0");
    EXPECT_TRUE(!inv || !inv->isVisible());
    const int steps = w.window.undoStack()->count();
    QTest::mouseClick(w.frame()->confirmButton(), Qt::LeftButton);
    // The header is not counted. Of ann, bob, ann, ann the first two stay, so two are removed and
    // two remain.
    EXPECT_EQ(w.child<QLabel>(w.d, "rdResult")->text(),
              QStringLiteral("2 duplicate row(s) removed, 2 unique row(s) remain."));
    EXPECT_EQ(w.window.undoStack()->count(), steps + 1);
    // Reads the header and the four data rows of one column, blanks included, so that a shifted
    // value shows up as well as a missing one.
    const auto column = [&](int col) {
        QStringList out;
        for (int r = 0; r < 5; ++r)
            out << w.text(col, r);
        return out;
    };
    EXPECT_EQ(column(0), (QStringList{"Inv", "1", "2", "3", "4"}));
    // The freed cells are at the bottom of column C only. Column A above still has all its
    // numbers, so no whole row was taken out.
    EXPECT_EQ(column(2), (QStringList{"Customer", "ann", "bob", "", ""}));
    w.window.undoStack()->undo();
    EXPECT_EQ(column(2), (QStringList{"Customer", "ann", "bob", "ann", "ann"}));
}

} // namespace
