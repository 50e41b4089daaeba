/*
 * Drives the navigation commands of an editor built around a small document: steps, range
 * extension, jumps to block edges, the last used cell, typed destinations and the cycling of
 * reference modes. Most tests put the selection straight into the state, run a command or a key
 * press, and read anchor and range end back as labels such as "C4". One long test compares jumps
 * and the last used cell with plain scans of the sheet after a chain of edits that build on each
 * other. Addresses are column first (CellAddress{col, row}) while cellAt and cellPtr take the row
 * first, both counted from zero.
 */
#include "EditorFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

CellAddress at(const char* ref) {
    return addressOf(ref);
}

// The default grid ends at Z10, and some expectations rest on that, such as a jump with nothing
// ahead of it landing on Z1.
struct Editor : EditorFixture {
    explicit Editor(int rows = 10, int cols = 26)
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)})) {}

    NavigationCommands& nav() { return editor.navigation(); }
    // Both fields are written inside one action, so handlers meet the new anchor together with its
    // end. Calling it without an end clears any earlier range.
    void select(const char* anchor, const char* end = nullptr) {
        auto action = state().action();
        state().selection.selectedCell = at(anchor);
        // The explicit OptionalAddress gives both branches of the conditional a common type; a
        // plain address and std::nullopt have none.
        state().selection.selectionEnd = end ? OptionalAddress(at(end)) : std::nullopt;
    }
    // The text goes through the value commands as if typed, so one that begins with "=" becomes a
    // formula.
    void set(const char* ref, const char* text) { editor.values().setCellValue(at(ref), QString::fromUtf8(text)); }
    QString anchor() { return state().selection.selectedCell()->label(); }
    // "-" stands for no range end, which lets a test compare plain strings in both situations.
    QString end() {
        const OptionalAddress e = state().selection.selectionEnd();
        return e ? e->label() : QStringLiteral("-");
    }
};

} // namespace

TEST(NavigationSteps, MoveDropsTheRangeAndStopsAtTheFirstColumn) {
    Editor e;
    e.select("A2", "C4");
    // Arguments are the column step, then the row step. A2 is already in the first column, so the
    // cell stays, yet the range to C4 is dropped all the same.
    e.nav().moveSelection(-1, 0);
    EXPECT_EQ(e.anchor(), "A2");
    EXPECT_EQ(e.end(), "-");
    e.nav().moveSelection(0, -1);
    // The step before reached A1; this one has no row above to go to and must leave the selection
    // there.
    e.nav().moveSelection(0, -1);
    EXPECT_EQ(e.anchor(), "A1");
}

TEST(NavigationSteps, ExtendMovesTheRangeEndAndKeepsTheAnchor) {
    Editor e;
    e.select("B2");
    // With no range yet, the end starts from the anchor: B2 goes to C2, and the next call takes it
    // down to C3.
    e.nav().extendSelection(1, 0);
    e.nav().extendSelection(0, 1);
    EXPECT_EQ(e.anchor(), "B2");
    EXPECT_EQ(e.end(), "C3");
}

TEST(NavigationSteps, StepsPastTheLastRowOrColumnGrowTheSheetAsNoEdit) {
    // Three rows and two columns make B3 the bottom right cell, so the step down and the extension
    // to the right both leave the grid.
    Editor e(3, 2);
    const quint64 generation = e.binding.editGeneration();
    e.select("B3");
    e.nav().moveSelection(0, 1);
    EXPECT_EQ(e.anchor(), "B4");
    e.nav().extendSelection(1, 0);
    EXPECT_EQ(e.end(), "C4");
    // The counts are lower bounds: the sheet must hold C4 but may grow by more than one row or
    // column at a time.
    EXPECT_GE(e.sheet().rowCount(), 4);
    EXPECT_GE(e.sheet().columnCount(), 3);
    // Walking off the grid must not mark the document as modified or leave anything to undo,
    // although the sheet did get larger.
    EXPECT_EQ(e.binding.editGeneration(), generation);
    EXPECT_TRUE(e.undo.steps.empty());
}

TEST(NavigationSteps, GrowthStopsAtTheGridLimits) {
    Editor e(2, 2);
    {
        auto action = e.state().action();
        // Indices start at zero, so kMaxColumns - 1 is the last column there can be, and a step to
        // the right would need column kMaxColumns.
        e.state().selection.selectedCell = CellAddress{kMaxColumns - 1, 0};
    }
    // The grid is widened to the limit first, so the selected cell exists and the step below has
    // no room left to grow into.
    e.binding.modify([](LumeraDocument& doc) { doc.ensureGridSize(0, 2, kMaxColumns); });
    e.nav().moveSelection(1, 0);
    EXPECT_EQ(e.state().selection.selectedCell()->col, kMaxColumns - 1);
    EXPECT_EQ(e.sheet().columnCount(), kMaxColumns);
}

TEST(NavigationLastUsed, TakesTheCornerOfValuesAndFormulas) {
    Editor e;
    e.nav().goToLastUsedCell();
    // An empty sheet has no used cell, and the command answers with the first one.
    EXPECT_EQ(e.anchor(), "A1");
    e.set("C2", "1");
    e.set("A5", "x");
    e.select("B1", "D9");
    e.nav().goToLastUsedCell();
    // C comes from C2 and row 5 from A5; C5 itself is empty. The corner joins the largest column
    // and the largest row, and going there also drops the range B1:D9.
    EXPECT_EQ(e.anchor(), "C5");
    EXPECT_EQ(e.end(), "-");
    e.set("E7", "=1+1");
    e.nav().goToLastUsedCell();
    EXPECT_EQ(e.anchor(), "E7");
}

// The corner's column comes from any row above the last one; formats alone and
// cleared cells below or right of it do not count.
TEST(NavigationLastUsed, TakesTheWidestRowAndSkipsFormatsAndClearedCells) {
    Editor e(200, 26);
    e.set("H3", "wide");
    e.set("B150", "2");
    e.set("Z190", "gone");
    // Z190 has been written and emptied again. If a cell counted for having once been filled, the
    // corner would be Z190.
    e.set("Z190", "");
    e.binding.modify([](LumeraDocument& d) {
        // Row index 199 and column index 25 are Z200, the sheet's last cell, which gets a format
        // but no content.
        d.sheets[0].cellPtr(199, 25)->editFormat([](CellFormat& f) { f.isBold = true; });
    });
    e.nav().goToLastUsedCell();
    // H comes from row 3 and 150 from B150, so reading only the last used row would give the wrong
    // column, B150.
    EXPECT_EQ(e.anchor(), "H150");
}

TEST(ReferenceCycling, ChangesOnlyTheLastUpperCaseReference) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The first four rows are one full cycle: B2, $B$2, B$2, $B2 and back to B2. The others fix
    // what counts as the last reference: the second of two equal ones, A1 but not the start of
    // A10, only the end of a range. LOG10 before a parenthesis is a function, and quoted texts,
    // quoted sheet names and lower-case references are passed over. A text with nothing to cycle
    // comes back as it was.
    const Case cases[] = {
        {"=A1+B2", "=A1+$B$2"},
        {"=A1+$B$2", "=A1+B$2"},
        {"=A1+B$2", "=A1+$B2"},
        {"=A1+$B2", "=A1+B2"},
        {"=B2*B2", "=B2*$B$2"},
        {"=A10+A1", "=A10+$A$1"},
        {"=A1+LOG10(5)", "=$A$1+LOG10(5)"},
        {"=sum(a1)", "=sum(a1)"},
        {"=A1&\"B2\"", "=$A$1&\"B2\""},
        {"=SUM(A1:B2)", "=SUM(A1:$B$2)"},
        {"='Q1 B2'!C3+b4", "='Q1 B2'!$C$3+b4"},
        {"=LOG10(5)", "=LOG10(5)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NavigationCommands::cycledReference(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

TEST(ReferenceCycling, CyclesTheFormulaText) {
    Editor e;
    {
        auto action = e.state().action();
        e.state().editing.formulaBarText = QStringLiteral("=A1+B2");
    }
    // The command applies the same cycling to formulaBarText and writes the result back there.
    e.nav().cycleReferenceMode();
    EXPECT_EQ(e.state().editing.formulaBarText(), "=A1+$B$2");
}

TEST(NavigationJumps, RunToTheEdgesOfFilledBlocks) {
    Editor e;
    for (const char* ref : {"A1", "B1", "C1", "F1"})
        e.set(ref, "1");
    e.select("A1", "B2");
    // A1 to C1 are one block, so the first jump stops at its end. From C1 the next cell is empty,
    // so the second crosses the gap to F1. Nothing is filled after F1, so the third runs to the
    // last column, Z.
    for (const char* expected : {"C1", "F1", "Z1"}) {
        e.nav().jumpToEdge(1, 0);
        EXPECT_EQ(e.anchor(), expected);
        EXPECT_EQ(e.end(), "-");
    }
    e.select("A1");
    e.nav().extendSelectionToEdge(1, 0);
    // The second extension starts from the range end that the first one left at C1, not from the
    // anchor; from A1 it would reach C1 again.
    e.nav().extendSelectionToEdge(1, 0);
    EXPECT_EQ(e.anchor(), "A1");
    EXPECT_EQ(e.end(), "F1");
}

TEST(NavigationJumps, FormulaCellsCountAsFilled) {
    Editor e;
    for (const char* ref : {"A1", "A2", "A3", "A4", "A5"})
        e.set(ref, "=1");
    e.select("A1");
    e.nav().jumpToEdge(0, 1);
    // Had the formula cells counted as empty, the jump would have run on to A10, the last row.
    EXPECT_EQ(e.anchor(), "A5");
}

namespace {

// Where Ctrl+Up or Ctrl+Down from `row` lands, cell by cell.
int jumpCellByCell(const Sheet& sheet, int col, int row, int step) {
    const int rows = sheet.rowCount();
    // A row outside the sheet reads as not filled, so the walk along a block ends at the sheet's
    // edge without a bounds check of its own.
    const auto filled = [&](int r) { return r >= 0 && r < rows && !sheet.cellAt(r, col).isEmpty(); };
    // With rows 0 to 2 and row 5 filled, a step of 1 from row 0 takes this branch and lands on row
    // 2. From row 2 the neighbour is empty, so the search below finds row 5.
    if (filled(row) && filled(row + step)) {
        while (filled(row + step))
            row += step;
        return row;
    }
    for (row += step; row >= 0 && row < rows; row += step)
        if (filled(row))
            return row;
    // Nothing is filled in that direction, so the jump ends on the sheet's last or first row.
    return step > 0 ? rows - 1 : 0;
}

// Ctrl+End's corner, cell by cell (the cells here hold no empty texts).
CellAddress cornerCellByCell(const Sheet& sheet) {
    // This start value is also the answer for a sheet with no content. Rows are read downwards, so
    // the last match sets the row, while the column keeps its maximum over the rows before it.
    CellAddress corner{0, 0};
    for (int r = 0; r < sheet.rowCount(); ++r)
        for (int c = 0; c < sheet.columnCount(); ++c)
            if (const Cell& cell = sheet.cellAt(r, c); cell.hasFormula() || cell.kind() != Cell::Kind::Empty)
                corner = {std::max(corner.col, c), r};
    return corner;
}

} // namespace

// What the jumps keep about each block of rows follows every kind of write
// after them: each column is asked before every edit (so its answers are kept)
// and then again, from the top, inside and at the bottom of its stretches; and
// Ctrl+End's corner after each edit is the one a cell-by-cell reading finds.
TEST(NavigationJumps, LandWhereCellByCellReadingsLandAfterEveryKindOfWrite) {
    constexpr int kRows = 300, kCols = 8;
    struct Edit {
        const char* name;
        std::function<void(Editor&)> run;
    };
    // Column C is selected in each case, so the row edits act on the given zero-based row and the
    // column edits act on column C.
    const auto selectRow = [](Editor& e, int row) {
        auto action = e.state().action();
        e.state().selection.selectedCell = CellAddress{2, row};
        e.state().selection.selectionEnd = std::nullopt;
    };
    // The edits run in this order on one editor and lean on each other. E200 reads C130, which the
    // next edit changes, so a result changes in a cell nobody typed into. H1 sets the length of
    // the spill from G2: 90 rows reach G91, 160 reach G161, and 30 shrink it to G31. Clearing H299
    // moves the last used row back up, and undo and redo work on the steps left by the edits
    // before them.
    const std::vector<Edit> edits = {
        {"values", [](Editor& e) { e.set("C70", "5"); e.set("C130", "6"); e.set("H299", "end"); }},
        {"formulas", [](Editor& e) { e.set("D66", "=A66*2"); e.set("E200", "=C130+1"); }},
        {"a formula's result", [](Editor& e) { e.set("C130", "7"); }},
        {"a spill", [](Editor& e) { e.set("H1", "90"); e.set("G2", "=SEQUENCE(H1)"); }},
        {"the spill grows", [](Editor& e) { e.set("H1", "160"); }},
        {"the spill shrinks", [](Editor& e) { e.set("H1", "30"); }},
        {"a recalculation", [](Editor& e) { e.editor.values().recalculateAllFormulas(); }},
        {"clears", [](Editor& e) { e.set("A64", ""); e.set("H299", ""); e.set("B10", ""); }},
        {"insert a row", [&](Editor& e) { selectRow(e, 63); e.editor.rowsAndColumns().insertRowAbove(); }},
        {"delete a row", [&](Editor& e) { selectRow(e, 5); e.editor.rowsAndColumns().deleteSelectedRow(); }},
        {"insert a column", [&](Editor& e) { selectRow(e, 0); e.editor.rowsAndColumns().insertColumnLeft(); }},
        {"delete a column", [&](Editor& e) { selectRow(e, 0); e.editor.rowsAndColumns().deleteSelectedColumn(); }},
        {"sort", [](Editor& e) { e.select("B1"); e.editor.sorting().sortColumn(false); }},
        {"paste", [](Editor& e) {
             e.select("A38", "C42"); // across filled and empty stretches
             e.editor.clipboard().copyCell();
             e.select("F120");
             e.editor.clipboard().pasteCell();
         }},
        {"undo", [](Editor& e) { e.undo.undo(); e.undo.undo(); }},
        {"redo", [](Editor& e) { e.undo.redo(); }},
    };
    // Eight runs, each on a new editor, let each column be the first one asked once.
    for (int order = 0; order < kCols; ++order) {
        SCOPED_TRACE("columns asked from " + std::to_string(order));
        Editor e(kRows, kCols);
        e.binding.modify([](LumeraDocument& d) {
            Sheet& s = d.sheets[0];
            // This gives stretches of 40 rows, full or sparse. Column 0 holds only rows 0, 17 and
            // 34 in its first stretch, is full from row 40 to 119, then turns sparse again with
            // rows 136 and 153. Columns G and H and the rows from index 250 on start empty, which
            // leaves room for the spill and for jumps to the sheet's edge.
            for (int r = 0; r < 250; ++r)
                for (int c = 0; c < 6; ++c)
                    if ((r / 40 + c) % 3 != 0 || r % 17 == c)
                        s.cellPtr(r, c)->setNumber(r * 10 + c);
        });
        // Each round asks first the column asked last, whose answers the edit found kept.
        int first = order;
        const auto askAll = [&] {
            for (int i = 0; i < kCols; ++i) {
                const int col = (first + i) % kCols;
                const Sheet& sheet = e.sheet();
                for (int from : {0, 40, 63, 64, 130, 199, kRows - 1}) {
                    for (int dy : {1, -1}) {
                        SCOPED_TRACE("column " + std::to_string(col) + " from " + std::to_string(from) + " by " +
                                     std::to_string(dy));
                        // The temporary byte array lives until the end of this statement, so the
                        // pointer stays valid for the whole call to select.
                        e.select(CellAddress{col, from}.label().toUtf8().constData());
                        e.nav().jumpToEdge(0, dy);
                        // The expected row is computed from the sheet as it stands now, so an
                        // answer kept from before the edit shows up as a mismatch.
                        EXPECT_EQ(e.state().selection.selectedCell()->row, jumpCellByCell(sheet, col, from, dy));
                    }
                }
            }
            // With eight columns and a start at 0, a round ends on column 7, and (0 + 8 - 1) % 8
            // makes 7 the next start.
            first = (first + kCols - 1) % kCols;
        };
        // One round before the first edit, so that even this edit meets answers already kept.
        askAll();
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.name);
            edit.run(e);
            askAll();
            e.nav().goToLastUsedCell();
            EXPECT_EQ(*e.state().selection.selectedCell(), cornerCellByCell(e.sheet()));
        }
    }
}

TEST(NavigationGoTo, CellsPastTheGridAreReachedAndCellsPastTheLimitsRefused) {
    struct Case {
        int rows, cols;
        const char* typed;
        const char* anchor; // the selection after it
        bool refused;
    };
    // The first four lie wholly or partly outside their grid, one of them on a sheet with no rows
    // or columns at all, and are reached by growing it. Row 1048577 is past the limit and refused,
    // whether typed alone or as the end of a range.
    const Case cases[] = {
        {20, 26, "AG20", "AG20", false},
        {100, 26, "B900", "B900", false},
        {0, 0, "B2", "B2", false},
        {20, 26, "C3:AB30", "C3", false},
        {20, 26, "A1048577", "D4", true},
        {20, 26, "A1:A1048577", "D4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Editor e(c.rows, c.cols);
        // D4 serves as a marker: still finding it selected afterwards shows that a refused
        // destination moved nothing.
        e.select("D4");
        const QString refusal = e.nav().goTo(QString::fromUtf8(c.typed));
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << refusal.toStdString();
        EXPECT_EQ(e.anchor(), QString::fromUtf8(c.anchor));
        if (!c.refused) {
            // The farthest cell is the range end if there is one, else the anchor. For C3:AB30 it
            // is AB30, so the sheet needs at least 30 rows and 28 columns.
            const CellAddress reached = e.state().selection.selectionEnd().value_or(*e.state().selection.selectedCell());
            EXPECT_GT(e.sheet().rowCount(), reached.row);
            EXPECT_GT(e.sheet().columnCount(), reached.col);
        }
        // As with steps past the edge, growing the sheet to reach a cell is not an edit.
        EXPECT_EQ(e.doc().changeCount, 0);
        EXPECT_EQ(e.binding.editGeneration(), 0u);
    }
}

// Whole columns and rows typed in the name box select as their headers do.
TEST(NavigationGoTo, WholeColumnsAndRowsAreSelected) {
    struct Case {
        const char* typed;
        const char* anchor;
        const char* end; // "-": the anchor alone; the anchor D4 and "-": refused
    };
    // On 20 rows and 26 columns, B:D ends at D20 and 3:5 at Z5. Reversed bounds are put in order,
    // $ signs are ignored, and 30:31 grows the sheet. Refused are a column or row past the limit,
    // a column mixed with a row, and row 0.
    const Case cases[] = {
        {"B:D", "B1", "D20"},  {"$b:$d", "B1", "D20"}, {"D:B", "B1", "D20"}, {"C:C", "C1", "C20"},
        {"3:5", "A3", "Z5"},   {"$5:$3", "A3", "Z5"},  {"7:7", "A7", "Z7"},  {"30:31", "A30", "Z31"},
        {"B:XFE", "D4", "-"},  {"B:3", "D4", "-"},     {"0:2", "D4", "-"},   {"3:1048577", "D4", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Editor e(20, 26);
        e.select("D4");
        const QString refusal = e.nav().goTo(QString::fromUtf8(c.typed));
        // The std::string makes this a comparison of the characters; two char pointers would be
        // compared by address.
        EXPECT_EQ(refusal.isEmpty(), std::string(c.end) != "-") << refusal.toStdString();
        EXPECT_EQ(e.anchor(), QString::fromUtf8(c.anchor));
        EXPECT_EQ(e.end(), QString::fromUtf8(c.end));
    }
}

// Return and Tab with a range selected go round its cells, wrapping at its
// edges, and the range stays selected; hidden rows are passed over.
TEST(NavigationSteps, ReturnAndTabGoRoundASelectedRange) {
    Editor e;
    e.select("E2", "F3");
    // Zero-based, columns as x and rows as y, with both corners included: E2 is (4, 1) and F3 is
    // (5, 2).
    QRect selected(QPoint(4, 1), QPoint(5, 2));
    // Sends one key and checks that it was handled and that the range still equals selected. That
    // variable is captured by reference, so a later change to it applies to the presses that
    // follow.
    const auto press = [&](int key, bool shift = false) {
        KeyPress p;
        p.key = key;
        p.shift = shift;
        EXPECT_EQ(e.editor.keys().handleKeyPress(p), KeyResult::Handled);
        const SelectionRange range = *e.editor.access().selectionRange();
        EXPECT_EQ(QRect(QPoint(range.minCol, range.minRow), QPoint(range.maxCol, range.maxRow)), selected);
        return e.anchor();
    };
    // Return goes down a column and then to the top of the next: E2, E3, F2, F3 and round to E2.
    // With Shift it goes backwards, so from E2 it wraps to F3.
    EXPECT_EQ(press(Qt::Key_Return), "E3");
    EXPECT_EQ(press(Qt::Key_Return), "F2");
    EXPECT_EQ(press(Qt::Key_Return), "F3");
    EXPECT_EQ(press(Qt::Key_Return), "E2");
    EXPECT_EQ(press(Qt::Key_Return, true), "F3");
    // Tab goes along a row first: from F3 it wraps to E2, then F2, then E3. Backtab takes the last
    // step back.
    EXPECT_EQ(press(Qt::Key_Tab), "E2");
    EXPECT_EQ(press(Qt::Key_Tab), "F2");
    EXPECT_EQ(press(Qt::Key_Tab), "E3");
    EXPECT_EQ(press(Qt::Key_Backtab), "F2");
    {
        auto action = e.state().action();
        // The set holds zero-based indices, so 2 hides row 3 and Return must go from E2 straight
        // to E4.
        e.state().view.hiddenRows = QSet<int>{2};
    }
    e.select("E2", "F4");
    selected.setBottom(3);
    EXPECT_EQ(press(Qt::Key_Return), "E4");
    EXPECT_EQ(press(Qt::Key_Return), "F2");
    // One cell selected: Return steps down as ever.
    e.select("B4");
    // Sent without the press helper, which would expect the old range to be still selected.
    KeyPress ret;
    ret.key = Qt::Key_Return;
    e.editor.keys().handleKeyPress(ret);
    EXPECT_EQ(e.anchor(), "B5");
    EXPECT_EQ(e.end(), "-");
}

// On a sheet whose rows have no height unless listed (a file's zeroHeight),
// only the listed rows show: steps, jumps and the current cell keep to them.
TEST(NavigationHiddenRows, RowsOfNoHeightAreHiddenForEveryKey) {
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Listed"), 12, 4);
    sheet.defaultRowHeight = 0;
    // Indices 0, 1, 4 and 7 leave rows 1, 2, 5 and 8 showing.
    for (const int row : {0, 1, 4, 7})
        sheet.rowHeights.insert(row, 15);
    // A3 and B4 lie in hidden rows on purpose: their contents must not stop a jump.
    for (const char* ref : {"A1", "A2", "A3", "A5", "B4"})
        sheet.cellPtr(at(ref).row, at(ref).col)->setValue(QStringLiteral("x"));
    EditorFixture e{LumeraDocument({sheet})};
    {
        auto action = e.state().action();
        // The selection is put on a hidden row before the dimensions are loaded, since loading
        // them is what moves it to a row that shows.
        e.state().selection.selectedCell = at("A3");
    }
    e.editor.sheetView().loadSheetDimensions();
    const auto current = [&] { return e.state().selection.selectedCell()->label(); };
    EXPECT_EQ(current(), "A5"); // off the hidden row it stood on
    NavigationCommands& nav = e.editor.navigation();
    struct Step {
        int dx, dy;
        bool jump;
        const char* expected;
    };
    // Starting at A5, single steps skip the hidden rows, and the last one stays on A8 because no
    // row shows below it. For jumps only rows that show count as neighbours: A5, A2 and A1 form
    // one block although A4 is empty, so the jump up from A5 reaches A1. In column B the filled B4
    // is hidden, so B8 jumps straight to B1.
    const Step steps[] = {
        {0, -1, false, "A2"}, {0, 1, false, "A5"}, {0, 1, false, "A8"}, {0, 1, false, "A8"},
        {0, -1, true, "A5"},  {0, -1, true, "A1"}, {0, 1, true, "A5"},  {0, 1, true, "A8"},
        {1, 0, false, "B8"},  {0, -1, true, "B1"}, {0, 1, true, "B8"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expected);
        if (s.jump)
            nav.jumpToEdge(s.dx, s.dy);
        else
            nav.moveSelection(s.dx, s.dy);
        EXPECT_EQ(current(), s.expected);
    }
    // Row 5 shows inside this range, so it is accepted: the anchor moves from A3 to A5, while the
    // end stays on the hidden A6.
    nav.goTo(QStringLiteral("A3:A6"));
    EXPECT_EQ(current(), "A5");
    EXPECT_EQ(e.state().selection.selectionEnd(), at("A6"));
    // A jump to hidden cells only goes nowhere else: it says why.
    for (const char* hidden : {"A4", "B3:C4", "4:4"}) {
        SCOPED_TRACE(hidden);
        EXPECT_EQ(nav.goTo(QString::fromUtf8(hidden)),
                  QStringLiteral("“%1” lies in hidden rows or columns: show them (or clear the filter) to go there.")
                      .arg(QString::fromUtf8(hidden)));
        EXPECT_EQ(current(), "A5");
    }
}

// The name box goes to another sheet's cells ("Two!A2", quoted names, any
// case) and says why it does not go to what is no cell there.
TEST(NavigationGoTo, CellsOfOtherSheetsAndWhyNot) {
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("One"), 10, 10),
                        LumeraDocument::newSheet(QStringLiteral("Two"), 10, 10),
                        LumeraDocument::newSheet(QStringLiteral("It's mine"), 10, 10),
                        LumeraDocument::newSheet(QStringLiteral("Secret"), 10, 10)});
    doc.sheets[3].isHidden = true;
    struct Case {
        const char* typed;
        int sheet; // the active sheet after it
        const char* selection;
        const char* refusal; // "" when it jumped
    };
    // Spaces around the text and the case of the sheet name do not matter, and a doubled
    // apostrophe inside a quoted name stands for one. Whole columns take the target sheet's
    // height, so B:C ends at C10. A refused text leaves the first sheet active with A1 selected.
    const Case cases[] = {
        {"Two!A2", 1, "A2", ""},
        {" two!b3:c4 ", 1, "B3:C4", ""},
        {"'It''s mine'!$D$5", 2, "D5", ""},
        {"One!B:C", 0, "B1:C10", ""},
        {"Three!A1", 0, "A1", "The workbook has no sheet named “Three”."},
        {"Secret!A1", 0, "A1", "The sheet “Secret” is hidden."},
        {"Two!Total", 0, "A1", "“Total” is not a cell or a range of the sheet “Two”."},
        {"Two!", 0, "A1", "“” is not a cell or a range of the sheet “Two”."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets its own editor on a copy of the document, so a jump to another sheet does
        // not carry over to the next case.
        EditorFixture f(doc);
        EXPECT_EQ(f.editor.navigation().goTo(QString::fromUtf8(c.typed)), QString::fromUtf8(c.refusal));
        EXPECT_EQ(f.state().selection.activeSheetIndex(), c.sheet);
        const OptionalAddress end = f.state().selection.selectionEnd();
        EXPECT_EQ(f.state().selection.selectedCell()->label() + (end ? u':' + end->label() : QString()),
                  QString::fromUtf8(c.selection));
    }
}

// An entry being typed ends in its own cell before the jump; one its rule
// refuses stays open and nothing moves; a text that is no cell leaves it
// open too.
TEST(NavigationGoTo, TheEntryBeingTypedEndsInItsCellFirst) {
    Editor e;
    e.set("A4", "paper");
    e.binding.modify([](LumeraDocument& d) {
        DataValidationRule rule; // B3: whole numbers 1 to 100
        rule.validationType.kind = ValidationType::Kind::WholeNumber;
        rule.validationType.min = 1;
        rule.validationType.max = 100;
        rule.startCol = rule.endCol = 1;
        rule.startRow = rule.endRow = 2;
        d.sheets[0].dataValidations = {rule};
    });
    // Puts the editor in the state of someone typing into a cell: cell selected, text in the
    // formula bar, editingCell set, and nothing written to the sheet yet.
    const auto typeInto = [&e](const char* ref, const char* text) {
        auto action = e.state().action();
        e.select(ref);
        e.state().editing.formulaBarText = QString::fromUtf8(text);
        e.state().editing.editingCell = at(ref);
    };
    // 77 fits the rule, so it is stored in B3 before the selection moves; A4 keeps "paper", which
    // shows the entry did not land in the destination.
    typeInto("B3", "77");
    EXPECT_TRUE(e.nav().goTo(QStringLiteral("A4")).isEmpty());
    EXPECT_EQ(e.anchor(), u"A4");
    EXPECT_FALSE(e.state().editing.editingCell());
    EXPECT_EQ(e.sheet().cellAt(2, 1).value(), u"77");
    EXPECT_EQ(e.sheet().cellAt(3, 0).value(), u"paper");

    // 777 is above the maximum of 100, so the jump is given up: the edit stays open with its text,
    // and B3 keeps the 77 stored before.
    typeInto("B3", "777");
    EXPECT_EQ(e.nav().goTo(QStringLiteral("A4")), u"The entry in B3 was not accepted: correct it or press Escape first.");
    EXPECT_EQ(e.anchor(), u"B3");
    EXPECT_EQ(e.state().editing.editingCell(), at("B3"));
    EXPECT_EQ(e.state().editing.formulaBarText(), u"777");
    EXPECT_EQ(e.sheet().cellAt(2, 1).value(), u"77");

    // 5 would pass the rule, yet B3 still holds 77 afterwards: the destination is judged before
    // the entry is ended, so a mistyped one costs the user nothing.
    typeInto("B3", "5");
    EXPECT_FALSE(e.nav().goTo(QStringLiteral("nonsense")).isEmpty());
    EXPECT_EQ(e.state().editing.editingCell(), at("B3"));
    EXPECT_EQ(e.sheet().cellAt(2, 1).value(), u"77");
}
