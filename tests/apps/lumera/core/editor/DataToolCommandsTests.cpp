/*
 * Exercises the table-wide tools of the editor: pivot tables, consolidation, duplicate removal,
 * named ranges and, once more, subtotals. A test fills the sheet, writes the selection and the
 * dialog fields into the shared state, and runs a command that reads them and leaves either a
 * changed document or a message saying why not. Formulas and names are placed around the data so
 * that moved rows show whether their readers still follow. Undo is used both as a check and as a
 * way back to the starting data, so later steps in a test rely on the undo calls before them.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

// Lives in an unnamed namespace and so belongs to this source file alone. Its shown takes a sheet
// index first, because a pivot table puts its result on a second sheet.
struct Tools : EditorFixture {
    Tools() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Data"), 30, 6)})) {}
    void rows(const QList<QStringList>& texts) {
        for (int r = 0; r < texts.size(); ++r)
            for (int c = 0; c < texts[r].size(); ++c)
                editor.values().setCellValue({c, r}, texts[r][c]);
    }
    QString shown(int sheetIndex, int row, int col) const { return sheet(sheetIndex).cellAt(row, col).displayValue(); }
    DataToolState& tools() { return state().dataTools; }
    // The rectangle counts columns as x and rows as y, and its right and bottom edges are
    // inclusive: QRect(0, 0, 6, 3) unlocks columns 0 to 5 of rows 0 to 2, which is A1:F3. The
    // default rectangle is empty, with bottom at -1, so the loop does not run and no cell is
    // unlocked.
    void protect(const QRect& unlocked = {}) {
        binding.modify([&](LumeraDocument& d) {
            Sheet& s = d.sheets[0];
            s.isProtected = true;
            for (int r = unlocked.top(); r <= unlocked.bottom(); ++r)
                for (int c = unlocked.left(); c <= unlocked.right(); ++c)
                    if (Cell* cell = s.cellPtr(r, c))
                        cell->editFormat([](CellFormat& f) { f.isLocked = false; });
        });
    }
};

TEST(DataToolCommands, PivotAppendsAnActiveSheetAsOneUndoStep) {
    Tools f;
    f.rows({{"Region", "Product", "Sales"}, {"East", "A", "10"}, {"West", "B", "5"}, {"East", "B", "7"}});
    // Taken after the sheet is filled, since those edits have already moved both counts.
    const quint64 generation = f.binding.editGeneration();
    const size_t steps = f.undo.steps.size();
    ASSERT_TRUE(f.editor.dataTools().createPivotTable());
    ASSERT_EQ(f.doc().sheets.size(), 2);
    EXPECT_EQ(f.sheet(1).name, u"Pivot_1");
    EXPECT_EQ(f.state().selection.activeSheetIndex(), 1);
    // The first result row joined together: East, 10 for product A, 7 for product B and the row
    // total 17.
    EXPECT_EQ(f.shown(1, 1, 0) + f.shown(1, 1, 1) + f.shown(1, 1, 2) + f.shown(1, 1, 3), u"East10717");
    EXPECT_GT(f.binding.editGeneration(), generation);
    EXPECT_EQ(f.undo.steps.size(), steps + 1);
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.doc().sheets.size(), 1);
    // Undo also brings the selection back to the first sheet, as the active index 1 would point
    // past the end of a one-sheet document.
    EXPECT_EQ(f.state().selection.activeSheetIndex(), 0);

    // A protected workbook structure refuses the new sheet, with its reason.
    f.binding.modify([](LumeraDocument& d) { d.isWorkbookProtected = true; });
    EXPECT_FALSE(f.editor.dataTools().createPivotTable());
    EXPECT_EQ(f.doc().sheets.size(), 1);
    EXPECT_FALSE(f.tools().ptMessage().isEmpty());
}

// The dialog proposes a readable table of a ledger: customers down, the
// region (fewest distinct texts) across, the amount aggregated; a table
// wider than a sheet (an invoice number across) is refused with a message.
TEST(DataToolCommands, PivotProposesReadableFieldsAndRefusesATableWiderThanTheSheet) {
    Tools f;
    // With an invoice number across, a table needs one column for each line plus the label and
    // Total columns: 16384 + 2 = 16386, the count in the message checked below.
    const int lines = kMaxColumns; // with the label and Total columns, two too many
    f.binding.modify([&](LumeraDocument& d) {
        Sheet& s = d.sheets[0];
        s.resize(lines + 1, 6);
        const QStringList header{"Date", "Invoice", "Customer", "Region", "Amount"};
        for (int c = 0; c < header.size(); ++c)
            s.cellPtr(0, c)->setValue(header[c]);
        const QString regions[] = {QStringLiteral("East"), QStringLiteral("West"), QStringLiteral("North")};
        // The columns differ in how many distinct texts they hold: 300 dates, one invoice per
        // line, 40 customers, 3 regions and 97 amounts. The proposed fields depend on these
        // counts, so changing a modulus can change which column is put across.
        for (int r = 1; r <= lines; ++r) {
            s.cellPtr(r, 0)->setValue(QString::number(46000 + r % 300));
            s.cellPtr(r, 1)->setValue(QString::number(100000 + r));
            s.cellPtr(r, 2)->setValue(QStringLiteral("Customer %1").arg(r % 40));
            s.cellPtr(r, 3)->setValue(regions[r % 3]);
            s.cellPtr(r, 4)->setValue(QString::number(r % 97) + QStringLiteral(".5"));
        }
    });
    {
        auto action = f.state().action();
        // Column 2, row 3 is C4, a cell inside the ledger with no range selected, so the proposed
        // source is the whole filled block down to the last line.
        f.state().selection.selectedCell = CellAddress{2, 3};
    }
    f.editor.dataTools().pivotTableOnAppear();
    EXPECT_EQ(f.tools().ptSourceRange(), QStringLiteral("A1:E%1").arg(lines + 1));
    EXPECT_EQ(f.tools().ptRowField(), 2);
    EXPECT_EQ(f.tools().ptColField(), 3);
    EXPECT_EQ(f.tools().ptValueField(), 4);
    ASSERT_TRUE(f.editor.dataTools().createPivotTable());
    // Column 4 follows the label column and the three regions.
    EXPECT_EQ(f.shown(1, 0, 4), u"Total");
    ASSERT_TRUE(f.undo.undo());

    {
        auto action = f.state().action();
        // Creating the pivot made its new sheet the active one. The next attempt has to read the
        // ledger, so the first sheet is made active here.
        f.state().selection.activeSheetIndex = 0;
        f.tools().ptColField = 1; // every invoice a column
    }
    EXPECT_FALSE(f.editor.dataTools().createPivotTable());
    EXPECT_TRUE(f.tools().ptMessage().contains(u"16386 columns")) << f.tools().ptMessage().toStdString();
    EXPECT_EQ(f.doc().sheets.size(), 1);
}

TEST(DataToolCommands, PivotSourceIsWhatTheFieldSays) {
    Tools f;
    f.rows({{"Region", "Product", "Sales"}, {"East", "A", "10"}, {"West", "B", "5"}, {"East", "B", "7"}});
    const auto select = [&](CellAddress anchor, OptionalAddress end) {
        auto action = f.state().action();
        f.state().selection.selectedCell = anchor;
        f.state().selection.selectionEnd = end;
    };
    // A range selection fills the field; a later opening on one cell takes
    // the used block afresh instead of the range left from before.
    select({0, 0}, CellAddress{3, 2});
    f.editor.dataTools().pivotTableOnAppear();
    // The end address is column 3, row 2, so the field reads D3 although the data stops at column
    // C: a selected range is taken as it stands.
    EXPECT_EQ(f.tools().ptSourceRange(), u"A1:D3");
    select({1, 1}, std::nullopt);
    f.editor.dataTools().pivotTableOnAppear();
    EXPECT_EQ(f.tools().ptSourceRange(), u"A1:C4");
    // An end equal to the anchor is one cell, not a range, and again gives the used block A1:C4.
    select({1, 1}, CellAddress{1, 1});
    f.editor.dataTools().pivotTableOnAppear();
    EXPECT_EQ(f.tools().ptSourceRange(), u"A1:C4");

    struct Case {
        const char* source;
        const char* message;
    };
    const Case refused[] = {
        {"xyz", "Enter the source range as two cells, like A1:D20."},
        {"A1", "Enter the source range as two cells, like A1:D20."},
        {"Data!A1:C4", "Data!A1:C4 names a sheet. Use a reference on this sheet, like A1:D20."},
        {"A1:C1", "The source range has no data rows below its header row."},
    };
    // A source that names a sheet is refused even when, as here, it is the very sheet in use.
    // A1:C1 reads well as a range but holds only the header row, so it gets a message of its own.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.source);
        {
            auto action = f.state().action();
            f.tools().ptSourceRange = QString::fromLatin1(c.source);
        }
        EXPECT_FALSE(f.editor.dataTools().createPivotTable());
        EXPECT_EQ(f.tools().ptMessage(), QString::fromLatin1(c.message));
        EXPECT_EQ(f.doc().sheets.size(), 1);
    }
    // An empty field reads the whole sheet.
    {
        auto action = f.state().action();
        f.tools().ptSourceRange = QString();
    }
    ASSERT_TRUE(f.editor.dataTools().createPivotTable());
    // The East total of 10 + 7 shows that the last data row was read too.
    EXPECT_EQ(f.shown(1, 1, 3), u"17");
}

TEST(DataToolCommands, ConsolidationSaysWhatItCannotRead) {
    Tools f;
    f.rows({{"1", "2"}, {"3", "4"}});
    struct Case {
        QStringList ranges;
        const char* destination;
        const char* message;
    };
    const Case cases[] = {
        {{"A1:B2"}, "", "Enter a destination cell, like E1."},
        {{"A1:B2"}, " ", "Enter a destination cell, like E1."},
        {{"A1:B2"}, "E", "The destination is no cell reference. Enter one like E1."},
        {{"A1:B2"}, "XFE1", "Destination cell out of range."},
        {{"A1:B2"}, "Data!E1", "Data!E1 names a sheet. Use a reference on this sheet, like E1."},
        {{"A1:B2", "Data!A1:B2"}, "E1", "Data!A1:B2 names a sheet. Use a reference on this sheet, like A1:C10."},
        {{"", "A1"}, "E1", "Enter a source range of two cells, like A1:C10."},
    };
    // Refusals differ by cause: a blank destination, with or without a space, asks for a cell, E
    // lacks a row, and XFE is one column past the last, XFD. The other cases have a good
    // destination and fail on a source range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ranges.join(u' ').toStdString() + " -> " + c.destination);
        {
            auto action = f.state().action();
            f.tools().dcRanges = c.ranges;
            f.tools().dcDestination = QString::fromLatin1(c.destination);
        }
        EXPECT_FALSE(f.editor.dataTools().performConsolidation());
        EXPECT_EQ(f.tools().dcMessage(), QString::fromLatin1(c.message));
        // E1 is the destination that most cases name or suggest, and it must stay empty after a
        // refusal.
        EXPECT_EQ(f.shown(0, 0, 4), u"");
    }
}

TEST(DataToolCommands, ConsolidationWritesPlainValuesAndObeysProtection) {
    Tools f;
    f.rows({{"1", "2", "", "10", "20"}, {"3", "4", "", "30", "40"}});
    // Column 4, row 3 is E4, inside the area D4:E5 that the results will fill. F6, set next, lies
    // outside it and reads E4.
    f.editor.values().setCellValue({4, 3}, QStringLiteral("=SUM(A1:B2)"));
    f.editor.values().setCellValue({5, 5}, QStringLiteral("=E4*2"));
    {
        auto action = f.state().action();
        f.tools().dcRanges = QStringList{"A1:B2", "D1:E2"};
        f.tools().dcDestination = QStringLiteral("D4");
        f.tools().dcFunction = QStringLiteral("SUM");
    }
    ASSERT_TRUE(f.editor.dataTools().performConsolidation());
    // The ranges are added position by position: D4 = 1 + 10 = 11, E4 = 2 + 20 = 22, D5 = 3 + 30 =
    // 33, E5 = 4 + 40 = 44.
    EXPECT_EQ(f.shown(0, 3, 3), u"11");
    EXPECT_EQ(f.shown(0, 4, 4), u"44");
    // The formula that stood at E4 is replaced by the value; its reader follows.
    EXPECT_FALSE(f.sheet().cellAt(3, 4).hasFormula());
    EXPECT_EQ(f.shown(0, 3, 4), u"22");
    // F6 is twice the new E4: 2 x 22 = 44.
    EXPECT_EQ(f.shown(0, 5, 5), u"44");
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.sheet().cellAt(3, 4).formula(), u"SUM(A1:B2)");
    EXPECT_EQ(f.shown(0, 3, 3), u"");

    // Results reaching past the grid grow it.
    {
        auto action = f.state().action();
        f.tools().dcDestination = QStringLiteral("Z100");
    }
    ASSERT_TRUE(f.editor.dataTools().performConsolidation());
    // A two by two result at Z100 ends at AA101, which is row index 100 and column index 26, so at
    // least 101 rows are needed where the sheet began with 30.
    EXPECT_GE(f.sheet().rowCount(), 101);
    EXPECT_EQ(f.shown(0, 100, 26), u"44");
    f.undo.undo();

    // Unlocks A1:F3 only. D4 is just below and stays locked, while the later destination C1 has
    // its whole result within the unlocked cells.
    f.protect(QRect(0, 0, 6, 3));
    {
        auto action = f.state().action();
        f.tools().dcDestination = QStringLiteral("D4");
    }
    EXPECT_FALSE(f.editor.dataTools().performConsolidation());
    EXPECT_EQ(f.shown(0, 3, 3), u"");
    EXPECT_FALSE(f.tools().dcMessage().isEmpty());
    {
        auto action = f.state().action();
        f.tools().dcDestination = QStringLiteral("C1"); // over its own sources: read first
    }
    EXPECT_TRUE(f.editor.dataTools().performConsolidation());
    // The results fill C1:D2, and D1:D2 belong to the second source range. C1 = 1 + 10 and D2 = 4
    // + 40 come from the values that stood there before the write.
    EXPECT_EQ(f.shown(0, 0, 2), u"11");
    EXPECT_EQ(f.shown(0, 1, 3), u"44");
}

TEST(DataToolCommands, RemoveDuplicatesReportsAndUndoBringsRowsBack) {
    Tools f;
    f.rows({{"Name"}, {"x"}, {"x"}, {"y"}});
    f.editor.dataTools().removeDuplicatesOnAppear();
    EXPECT_EQ(f.tools().rdSelectedColumns(), QSet<int>{0});
    f.editor.dataTools().performRemoveDuplicates();
    // The header row is not counted: of x, x and y one is removed and two remain.
    EXPECT_EQ(f.tools().rdResultMessage(), u"1 duplicate row(s) removed, 2 unique row(s) remain.");
    EXPECT_EQ(f.shown(0, 2, 0), u"y");
    EXPECT_EQ(f.shown(0, 3, 0), u"");
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.shown(0, 2, 0), u"x");
    EXPECT_EQ(f.shown(0, 3, 0), u"y");

    f.protect();
    f.editor.dataTools().performRemoveDuplicates();
    EXPECT_EQ(f.shown(0, 2, 0), u"x");
    // Under protection the rows stay and the text must no longer be the success message of the
    // earlier run.
    EXPECT_NE(f.tools().rdResultMessage(), u"1 duplicate row(s) removed, 2 unique row(s) remain.");
}

// A selection with data beside it: kept, only its cells change (the cells
// below move up inside it); expanded, whole rows of the block go. One undo
// step either way.
TEST(DataToolCommands, RemoveDuplicatesKeepsToTheSelectedCellsOrExpandsToTheirBlock) {
    Tools f;
    f.rows({{"Inv", "Amt", "Customer", "Tag"},
            {"1", "10", "ann", "=C2&\"!\""},
            {"2", "20", "bob", "=C3&\"!\""},
            {"3", "30", "ann", "=C4&\"!\""},
            {"4", "40", "bob", "=C5&\"!\""},
            {"5", "50", "cy", "=C6&\"!\""}});
    const auto column = [&](int col) {
        QStringList out;
        for (int r = 0; r < 6; ++r)
            out.append(f.shown(0, r, col));
        return out;
    };
    // The invoice column lies outside the selection C1:D6. It tells the two modes apart: it must
    // not change when only the selected cells are treated, and it loses rows when the whole block
    // is.
    const QStringList invoices{"Inv", "1", "2", "3", "4", "5"};
    {
        auto action = f.state().action();
        f.state().selection.selectedCell = addressOf("C1");
        f.state().selection.selectionEnd = addressOf("D6");
    }
    DataToolCommands& tools = f.editor.dataTools();
    tools.removeDuplicatesOnAppear();
    ASSERT_TRUE(tools.removeDuplicatesAsksToExpand());
    EXPECT_EQ(tools.removeDuplicatesColumns(), (QList<int>{0, 1, 2, 3}));
    // Switching the mode also resets the ticked columns to those now offered, so the ticks are
    // narrowed to column 2 after this call and not before it.
    tools.setRemoveDuplicatesExpanded(false);
    EXPECT_EQ(tools.removeDuplicatesColumns(), (QList<int>{2, 3}));
    EXPECT_EQ(f.tools().rdSelectedColumns(), (QSet<int>{2, 3}));
    {
        auto action = f.state().action();
        f.tools().rdSelectedColumns = QSet<int>{2};
    }
    const size_t steps = f.undo.steps.size();
    tools.performRemoveDuplicates();
    EXPECT_EQ(f.tools().rdResultMessage(), u"2 duplicate row(s) removed, 3 unique row(s) remain.");
    EXPECT_EQ(column(0), invoices);
    // The second ann and bob go, cy moves up from row 6 to row 4 and the two freed rows at the
    // bottom of the selection are left empty.
    EXPECT_EQ(column(2), (QStringList{"Customer", "ann", "bob", "cy", "", ""}));
    EXPECT_EQ(column(3), (QStringList{"Tag", "ann!", "bob!", "cy!", "", ""}));
    // The formula beside cy moved with it and was rewritten from C6 to C4, so it still reads its
    // own row.
    EXPECT_EQ(f.sheet().cellAt(3, 3).formula(), u"C4&\"!\"");
    EXPECT_EQ(f.undo.steps.size(), steps + 1);
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(column(2), (QStringList{"Customer", "ann", "bob", "ann", "bob", "cy"}));
    EXPECT_EQ(f.sheet().cellAt(5, 3).formula(), u"C6&\"!\"");

    tools.removeDuplicatesOnAppear(); // expanding is offered first
    {
        auto action = f.state().action();
        f.tools().rdSelectedColumns = QSet<int>{2};
    }
    tools.performRemoveDuplicates();
    // In expanded mode whole rows leave, so invoices 3 and 4 disappear along with the repeated
    // customers.
    EXPECT_EQ(column(0), (QStringList{"Inv", "1", "2", "5", "", ""}));
    EXPECT_EQ(column(3), (QStringList{"Tag", "ann!", "bob!", "cy!", "", ""}));
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(column(0), invoices);
}

TEST(DataToolCommands, NamesAreAddedForFormulasAndRefusedWithAReason) {
    Tools f;
    f.rows({{"1"}, {"2"}, {"3"}});
    {
        auto action = f.state().action();
        f.state().selection.selectedCell = CellAddress{3, 4};
        f.state().selection.selectionEnd = CellAddress{1, 1};
    }
    f.editor.dataTools().nameManagerOnAppear();
    // D5 was selected back to B2, and the field shows the corners in order.
    EXPECT_EQ(f.tools().nmRefersTo(), u"B2:D5");
    {
        auto action = f.state().action();
        f.tools().nmName = QStringLiteral("Sales");
        f.tools().nmRefersTo = QStringLiteral("$a$1:$a$3");
    }
    ASSERT_TRUE(f.editor.dataTools().saveNamedRange());
    // A successful save empties the name field; the refusals below keep what was typed so it can
    // be corrected.
    EXPECT_TRUE(f.tools().nmName().isEmpty());
    f.editor.values().setCellValue({2, 0}, QStringLiteral("=SUM(Sales)"));
    EXPECT_EQ(f.shown(0, 0, 2), u"6");

    // Each text fails for its own sake, as the range A1:A2 is a good one. "sales" matches the
    // existing Sales when letter case is ignored, and A1 and R1C1 can be read as cell references.
    for (const char* name : {"sales", "A1", "R1C1"}) {
        SCOPED_TRACE(name);
        {
            auto action = f.state().action();
            f.tools().nmName = QString::fromLatin1(name);
            f.tools().nmRefersTo = QStringLiteral("A1:A2");
        }
        EXPECT_FALSE(f.editor.dataTools().saveNamedRange());
        EXPECT_EQ(f.tools().nmName(), QString::fromLatin1(name)); // the form keeps its text
        EXPECT_FALSE(f.tools().nmMessage().isEmpty());
    }
    EXPECT_EQ(f.doc().namedRanges.size(), 1);
    f.editor.dataTools().deleteNamedRange(f.doc().namedRanges[0].id);
    EXPECT_TRUE(f.doc().namedRanges.isEmpty());
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.doc().namedRanges.size(), 1);
}

// A single cell makes a name (a rate); editing a name changes its name and
// cells in place as one undo step, and formulas read the new cells.
TEST(DataToolCommands, ANameOfOneCellIsEditedInPlace) {
    Tools f;
    f.rows({{"100"}, {"0.2"}, {"0.25"}});
    // Fills in the name and the cells but leaves the editing id alone, so the same helper serves
    // for adding a name and for changing one.
    const auto form = [&f](const char* name, const char* refersTo) {
        auto action = f.state().action();
        f.tools().nmName = QString::fromLatin1(name);
        f.tools().nmRefersTo = QString::fromLatin1(refersTo);
    };
    // Unlike the pivot and consolidation fields, this one accepts a sheet name before the cell.
    form("Rate", "Data!$A$2");
    ASSERT_TRUE(f.editor.dataTools().saveNamedRange());
    form("Base", "A1:A1");
    ASSERT_TRUE(f.editor.dataTools().saveNamedRange());
    f.editor.values().setCellValue({2, 0}, QStringLiteral("=Base*Rate"));
    // 100 x 0.2 = 20; after Rate moves to A3 the same formula gives 100 x 0.25 = 25.
    EXPECT_EQ(f.shown(0, 0, 2), u"20");

    const QUuid rate = f.doc().namedRanges[0].id;
    f.editor.dataTools().editNamedRange(rate);
    EXPECT_EQ(f.tools().nmEditingId(), rate);
    EXPECT_EQ(f.tools().nmName(), u"Rate");
    // A single cell is stored as a range with equal ends, and it is shown again without the dollar
    // signs.
    EXPECT_EQ(f.tools().nmRefersTo(), u"Data!A2:A2");
    form("base", "A3"); // another name's text: refused, still editing
    EXPECT_FALSE(f.editor.dataTools().saveNamedRange());
    EXPECT_EQ(f.tools().nmEditingId(), rate);
    form("Rate", "A3");
    const size_t steps = f.undo.steps.size();
    ASSERT_TRUE(f.editor.dataTools().saveNamedRange());
    EXPECT_EQ(f.undo.steps.size(), steps + 1);
    // Saving ends the edit, so a later save adds a new name instead of changing this one.
    EXPECT_FALSE(f.tools().nmEditingId());
    ASSERT_EQ(f.doc().namedRanges.size(), 2);
    EXPECT_EQ(f.doc().namedRanges[0].name, u"Rate"); // in its place
    EXPECT_EQ(f.doc().namedRanges[0].startRow, 2);
    EXPECT_EQ(f.shown(0, 0, 2), u"25");
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.doc().namedRanges[0].startRow, 1);
    EXPECT_EQ(f.shown(0, 0, 2), u"20");
}

// A name made in the name manager lies on the sheet it was made on, whatever
// its scope: it follows that sheet's inserted and deleted rows, and undo and
// redo bring it back with them.
TEST(DataToolCommands, WorkbookNamesFollowTheRowsOfTheirSheet) {
    Tools f;
    f.rows({{"Rev"}, {"1"}, {"2"}, {"3"}});
    {
        auto action = f.state().action();
        f.tools().nmName = QStringLiteral("SalesRev");
        f.tools().nmRefersTo = QStringLiteral("A2:A4");
    }
    ASSERT_TRUE(f.editor.dataTools().saveNamedRange());
    // A reference into the list of names, read only before the edits below; afterwards the name is
    // looked up afresh by the rows helper.
    const NamedRange& made = f.doc().namedRanges[0];
    EXPECT_EQ(made.sheetName, u"Data");
    EXPECT_FALSE(made.scope());
    f.editor.values().setCellValue({2, 0}, QStringLiteral("=SUM(SalesRev)"));
    EXPECT_EQ(f.shown(0, 0, 2), u"6");

    const auto rows = [&] { return std::pair(f.doc().namedRanges[0].startRow, f.doc().namedRanges[0].endRow); };
    {
        auto action = f.state().action();
        f.state().selection.selectedCell = CellAddress{0, 1};
    }
    f.editor.rowsAndColumns().insertRowAbove();
    // The name began at row indexes 1 to 3. A row inserted above its first row shifts both ends by
    // one and leaves the sum at 1 + 2 + 3 = 6.
    EXPECT_EQ(rows(), std::pair(2, 4));
    EXPECT_EQ(f.shown(0, 0, 2), u"6");
    {
        auto action = f.state().action();
        f.state().selection.selectedCell = CellAddress{0, 3};
    }
    f.editor.rowsAndColumns().insertRowAbove(); // inside the range: it grows
    EXPECT_EQ(rows(), std::pair(2, 5));
    // The cell typed into is in the row just inserted within the range, so the sum grows from 6 to
    // 16.
    f.editor.values().setCellValue({0, 3}, QStringLiteral("10"));
    EXPECT_EQ(f.shown(0, 0, 2), u"16");
    f.editor.rowsAndColumns().deleteSelectedRow();
    // The deleted row is the one holding 10: the range shrinks by one and the sum is 6 again.
    EXPECT_EQ(rows(), std::pair(2, 4));
    EXPECT_EQ(f.shown(0, 0, 2), u"6");
    ASSERT_TRUE(f.undo.undo()); // the deletion
    EXPECT_EQ(rows(), std::pair(2, 5));
    ASSERT_TRUE(f.undo.undo()); // the typed 10
    ASSERT_TRUE(f.undo.undo()); // the second insertion
    EXPECT_EQ(rows(), std::pair(2, 4));
    ASSERT_TRUE(f.undo.undo());
    // The fourth undo takes back the first insertion, and the name is again where it was made, at
    // A2:A4.
    EXPECT_EQ(rows(), std::pair(1, 3));
    ASSERT_TRUE(f.undo.redo());
    EXPECT_EQ(rows(), std::pair(2, 4));
    EXPECT_EQ(f.shown(0, 0, 2), u"6");
}

// Remove duplicates and subtotals move rows as one undo step that brings the
// formulas and names back with the rows.
TEST(DataToolCommands, RowToolsMoveFormulasAndNamesAsOneUndoStep) {
    Tools f;
    f.rows({{"Item", "Qty", "Total"}, {"a", "2", "=B2*2"}, {"a", "2", "=B3*2"}, {"b", "4", "=B4*2"}});
    {
        auto action = f.state().action();
        f.tools().nmName = QStringLiteral("Qty");
        f.tools().nmRefersTo = QStringLiteral("B2:B4");
    }
    ASSERT_TRUE(f.editor.dataTools().saveNamedRange());
    f.editor.values().setCellValue({4, 0}, QStringLiteral("=SUM(Qty)"));
    EXPECT_EQ(f.shown(0, 0, 4), u"8");

    f.editor.dataTools().removeDuplicatesOnAppear();
    {
        auto action = f.state().action();
        f.tools().rdSelectedColumns = QSet<int>{0};
    }
    f.editor.dataTools().performRemoveDuplicates();
    // With the second "a" row gone, "b" moves from row 4 to row 3 and its formula now reads B3, so
    // its total remains 4 x 2 = 8.
    EXPECT_EQ(f.sheet().cellAt(2, 2).formula(), u"B3*2");
    EXPECT_EQ(f.shown(0, 2, 2), u"8");
    EXPECT_EQ(f.doc().namedRanges[0].endRow, 2);
    // The name shrank to B2:B3 with the removed row, and its sum fell from 2 + 2 + 4 = 8 to 2 + 4
    // = 6.
    EXPECT_EQ(f.shown(0, 0, 4), u"6");
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.sheet().cellAt(3, 2).formula(), u"B4*2");
    EXPECT_EQ(f.doc().namedRanges[0].endRow, 3);
    EXPECT_EQ(f.shown(0, 0, 4), u"8");

    {
        auto action = f.state().action();
        f.tools().stGroupByCol = 0;
        f.tools().stFunction = AggregationType::Sum;
        f.tools().stSubtotalCols = QSet<int>{1};
    }
    ASSERT_TRUE(f.editor.dataTools().performSubtotals());
    // a, a, a SUM, b, b SUM, Grand SUM: the b row's formula reads its own row.
    EXPECT_EQ(f.sheet().cellAt(4, 2).formula(), u"B5*2");
    EXPECT_EQ(f.shown(0, 4, 2), u"8");
    ASSERT_TRUE(f.editor.dataTools().performSubtotals());
    // The second run replaces the first run's subtotal rows. Had they been taken as data, the
    // grand total would have moved down and grown; it is still in row index 6 with 2 + 2 + 4 = 8.
    EXPECT_EQ(f.shown(0, 6, 1), u"8");
    // One undo for each of the two runs leads back to the plain rows, with the name on its first
    // range B2:B4.
    ASSERT_TRUE(f.undo.undo());
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.sheet().cellAt(3, 2).formula(), u"B4*2");
    EXPECT_EQ(std::pair(f.doc().namedRanges[0].startRow, f.doc().namedRanges[0].endRow), std::pair(1, 3));
}

} // namespace
