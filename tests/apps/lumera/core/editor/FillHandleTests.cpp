/*
 * Checks dragging the fill handle and jumping to the edge of a block of cells. Fill tests set
 * values, select a block and call fillTo() with the cell dragged to, then look at the new cells,
 * the selection and the number of undo steps, since one fill must be undone as one edit. Jump
 * tests call EdgeJump::target() on a sheet without moving a selection. For long columns they
 * compare it with a plain walk over the cells, also after the sheet has been changed.
 */
#include "editor/EdgeJump.h"
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

// The reference must be one that parses, as the result is used without a check. CellAddress takes
// the column first, whereas cellAt() takes the row first.
CellAddress at(const char* ref) {
    const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
    return {p->col, p->row};
}

struct Fill : EditorFixture {
    explicit Fill(int rows = 20, int cols = 5)
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)})) {}
    void set(const char* ref, const char* text) { editor.values().setCellValue(at(ref), QString::fromUtf8(text)); }
    // Sets an end even for a single cell, so select("A1", "A1") is a range of one cell and not a
    // selection without an end.
    void select(const char* anchor, const char* end) {
        state().selection.selectedCell = at(anchor);
        state().selection.selectionEnd = at(end);
    }
    const Cell& cell(const char* ref) const { return sheet().cellAt(at(ref).row, at(ref).col); }
    QString shown(const char* ref) const { return cell(ref).displayValue(); }
    // The formula comes back without its leading "=", so the expected texts are written as "A2*2".
    QString formula(const char* ref) const { return cell(ref).formula(); }
};

TEST(FillHandle, ContinuesASelectedPairAsOneUndoableEdit) {
    Fill f;
    f.set("A1", "5");
    f.set("A2", "7");
    f.select("A1", "A2");
    // Both counts are taken after the cells are set, so the checks below measure the fill alone.
    const quint64 generation = f.binding.editGeneration();
    const size_t steps = f.undo.steps.size();
    // The step from 5 to 7 is 2, so A3 and A4 become 9 and 11, and the selection grows to take
    // them in.
    f.editor.fillHandle().fillTo(at("A4"));
    EXPECT_EQ(f.shown("A3"), "9");
    EXPECT_EQ(f.shown("A4"), "11");
    EXPECT_GT(f.binding.editGeneration(), generation);
    EXPECT_EQ(f.undo.steps.size(), steps + 1);
    EXPECT_EQ(f.state().selection.selectedCell(), at("A1"));
    EXPECT_EQ(f.state().selection.selectionEnd(), at("A4"));

    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.shown("A3"), "");
    EXPECT_EQ(f.shown("A4"), "");
    ASSERT_TRUE(f.undo.redo());
    EXPECT_EQ(f.shown("A4"), "11");
}

TEST(FillHandle, ASelectionMadeUpwardFillsFromItsWholeBlock) {
    Fill f;
    f.set("A1", "5");
    f.set("A2", "7");
    f.set("B1", "1");
    f.set("B2", "2");
    // The selected cell is the bottom right corner, so a fill that started from it alone would
    // miss column A. Both columns continue: 5, 7 to 9, 11 and 1, 2 to 3, 4.
    f.select("B2", "A1"); // anchored at the bottom right
    f.editor.fillHandle().fillTo(at("B4"));
    EXPECT_EQ(f.shown("A3"), "9");
    EXPECT_EQ(f.shown("A4"), "11");
    EXPECT_EQ(f.shown("B4"), "4");
}

TEST(FillHandle, FormulasMoveTheirRelativeReferences) {
    Fill f;
    f.set("A1", "1");
    f.set("A2", "2");
    f.set("A3", "3");
    f.set("B1", "=A1*2");
    // LOG10 looks like a cell reference, column LOG and row 10, but must stay a function name.
    // $A$1 doesn't move, and neither does the "A1" inside quotes in D1.
    f.set("C1", "=$A$1*2+LOG10(A1)");
    f.set("D1", "=Sheet2!A1&\"A1\"");
    f.select("B1", "D1");
    // The target is in column B, yet the fill covers the full width of the selected B1:D1.
    f.editor.fillHandle().fillTo(at("B3"));
    EXPECT_EQ(f.formula("B2"), "A2*2");
    EXPECT_EQ(f.formula("B3"), "A3*2");
    EXPECT_EQ(f.shown("B3"), "6"); // recalculated after the fill
    EXPECT_EQ(f.formula("C3"), "$A$1*2+LOG10(A3)");
    EXPECT_EQ(f.formula("D2"), "Sheet2!A2&\"A1\"");
}

TEST(FillHandle, AReferencePushedOffTheSheetBecomesRefError) {
    Fill f(5, 3);
    // XFD is the last of the 16,384 columns a spreadsheet can have, so one step to the right
    // leaves no cell to name. The 3 columns of this sheet are not the limit that counts.
    f.set("A1", "=XFD1");
    f.select("A1", "A1");
    f.editor.fillHandle().fillTo(at("B1"));
    EXPECT_EQ(f.formula("B1"), "#REF!");
}

TEST(FillHandle, GrowsTheSheetAndUndoShrinksItInOneStep) {
    Fill f(3, 2);
    f.set("A1", "Jan");
    f.select("A1", "A1");
    // Three rows are added to hold the months up to June. Growth and values are one undo step, so
    // a single undo takes the sheet back to 3 rows.
    f.editor.fillHandle().fillTo(at("A6"));
    EXPECT_EQ(f.sheet().rowCount(), 6);
    EXPECT_EQ(f.shown("A6"), "Jun");
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.sheet().rowCount(), 3);
    EXPECT_EQ(f.shown("A1"), "Jan");
}

TEST(FillHandle, ALockedTargetOnAProtectedSheetRefusesTheWholeFill) {
    Fill f(3, 2);
    f.set("A1", "1");
    // Unlocks A1 and A2 and leaves the other cells at their default, which is locked. The
    // protected flag is what makes the locks count.
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].cellPtr(0, 0)->editFormat([](CellFormat& c) { c.isLocked = false; });
        d.sheets[0].cellPtr(1, 0)->editFormat([](CellFormat& c) { c.isLocked = false; });
        d.sheets[0].isProtected = true;
    });
    f.select("A1", "A1");
    const size_t steps = f.undo.steps.size();
    // A2 is unlocked but stays empty as well, because the fill is checked as a whole before
    // anything is written; the sheet doesn't grow and no undo step is added. The fill to A2 alone
    // then goes through and counts on from 1 to 2.
    f.editor.fillHandle().fillTo(at("A5")); // A3 onwards are locked
    EXPECT_EQ(f.shown("A2"), "");
    EXPECT_EQ(f.sheet().rowCount(), 3);
    EXPECT_EQ(f.undo.steps.size(), steps);
    f.editor.fillHandle().fillTo(at("A2"));
    EXPECT_EQ(f.shown("A2"), "2");
}

TEST(FillHandle, UpOrLeftOnlyRecalculates) {
    Fill f;
    f.set("B2", "4");
    f.select("B2", "B2");
    const size_t steps = f.undo.steps.size();
    // Both targets lie outside the block on the sides that aren't filled, so no cell, undo step or
    // selection may change.
    f.editor.fillHandle().fillTo(at("B1"));
    f.editor.fillHandle().fillTo(at("A2"));
    EXPECT_EQ(f.shown("B1"), "");
    EXPECT_EQ(f.shown("A2"), "");
    EXPECT_EQ(f.undo.steps.size(), steps);
    EXPECT_EQ(f.state().selection.selectionEnd(), at("B2"));
}

TEST(FillHandle, DownWinsOverRightAndTheSpillFlagStays) {
    Fill f;
    f.set("A1", "x1");
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].cellPtr(0, 0)->setSpillResult(true); });
    f.select("A1", "A1");
    // C3 is both below and to the right of A1. The fill goes down only, so the selection ends at
    // A3 and B2 stays empty. The number at the end of the text counts on, x1 to x3, and the copies
    // don't take over the spill flag.
    f.editor.fillHandle().fillTo(at("C3"));
    EXPECT_EQ(f.shown("A3"), "x3");
    EXPECT_EQ(f.shown("B2"), "");
    EXPECT_FALSE(f.cell("A2").isSpillResult());
    EXPECT_EQ(f.state().selection.selectionEnd(), at("A3"));
}

TEST(EdgeJump, RunsToTheEdgeOfABlockOfFilledCells) {
    Fill f(20, 3);
    for (const char* ref : {"A1", "A2", "A3", "A4", "A5"})
        f.set(ref, "1");
    // An error, a formula and a formula that gives an empty text all count as filled, so the jump
    // down from B1 runs to B3.
    f.set("B1", "=1/0");
    f.set("B2", "=A1");
    f.set("B3", "=\"\"");
    struct Case { const char* from; int dx, dy; const char* to; };
    const Case cases[] = {
        {"A1", 0, 1, "A5"}, {"A5", 0, 1, "A20"}, {"A8", 0, 1, "A20"}, {"A8", 0, -1, "A5"},
        {"A1", 0, -1, "A1"}, {"A1", 1, 0, "B1"}, {"C1", -1, 0, "B1"}, {"C2", 1, 0, "C2"}, {"B1", 0, 1, "B3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
        EXPECT_EQ(EdgeJump::target(f.sheet(), at(c.from), c.dx, c.dy), at(c.to));
    }
}

// Where a vertical jump in column A from row `from` lands, read cell by cell.
int cellByCell(const Sheet& sheet, int from, int step) {
    const int rows = sheet.rowCount();
    // The range is tested before cellAt() is called, so rows beyond either end of the sheet read
    // as not filled.
    const auto filled = [&](int r) { return r >= 0 && r < rows && !sheet.cellAt(r, 0).isEmpty(); };
    int i = from;
    // From inside a block the jump stops at its last filled cell: 5000 down gives 9000.
    if (filled(i) && filled(i + step)) {
        while (filled(i + step))
            i += step;
        return i;
    }
    // From an empty cell, or from the edge of a block, the jump crosses the gap to the next filled
    // cell: 4095 down skips the empty 4096 and gives 4097.
    for (i += step; i >= 0 && i < rows; i += step)
        if (filled(i))
            return i;
    // With nothing filled ahead the jump ends at the edge of the sheet, which is also where it
    // stays when it starts there.
    return step > 0 ? rows - 1 : 0;
}

// Down and up a column longer than the pieces a jump reads at a time: blocks
// of filled rows whose edges fall on and next to piece boundaries (4,096 and
// 4,096 + 16,384 rows from where a jump starts), and a formatted empty cell in
// a gap, which is no filled cell. Each landing is checked against a walk cell
// by cell.
TEST(EdgeJump, LongColumnsJumpToTheSameEdgesAsCellByCell) {
    constexpr int kRows = 40000;
    Sheet sheet(QStringLiteral("Long"), kRows, 2);
    const auto fill = [&](int first, int last) {
        for (int r = first; r <= last; ++r)
            sheet.cellPtr(r, 0)->setValue(QStringLiteral("1"));
    };
    // Rows are counted from 0 and both ends are filled. This leaves a gap of one row at 4096, a
    // block of a single row at 12288 and a block of three at 20479.
    fill(0, 4095);
    fill(4097, 9000);
    fill(12288, 12288);
    fill(20479, 20481);
    fill(39999, 39999);
    sheet.cellPtr(10000, 0)->editFormat([](CellFormat& f) { f.isBold = true; });
    struct Case { int from, dy, to; };
    const Case cases[] = {
        {0, 1, 4095},      {4095, 1, 4097},   {4097, 1, 9000},     {9000, 1, 12288},   {12288, 1, 20479},
        {20479, 1, 20481}, {20481, 1, 39999}, {39999, 1, 39999},   {39999, -1, 20481}, {20481, -1, 20479},
        {20479, -1, 12288}, {12288, -1, 9000}, {9000, -1, 4097},   {4097, -1, 4095},   {4095, -1, 0},
        {10000, -1, 9000}, {10000, 1, 12288}, {5000, 1, 9000},     {5000, -1, 4097},   {30000, 1, 39999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.dy));
        // Checks the table against the simple walk first, so a wrong expectation isn't mistaken
        // for a wrong jump.
        EXPECT_EQ(cellByCell(sheet, c.from, c.dy), c.to);
        EXPECT_EQ(EdgeJump::target(sheet, CellAddress{0, c.from}, 0, c.dy), (CellAddress{0, c.to}));
    }
    // What the jumps learnt about each block follows the writes after them:
    // cells cleared and filled through every way of writing.
    *sheet.cellPtr(2000, 0) = Cell();
    // Rows 30000 and 25000 become lone filled cells in what was one long gap, and clearing row
    // 2000 split the first block in two.
    sheet.writableRow(30000, 1)[0].setValue(QStringLiteral("2"));
    std::vector<Cell> row(1);
    row[0].setValue(QStringLiteral("3"));
    sheet.setRow(25000, row);
    const auto expectCellByCell = [&] {
        // The starting rows lie on and beside the cells just changed. The last row is read from
        // the sheet on each call, since the row count is different the second time.
        for (int from : {0, 99, 100, 101, 1999, 2001, 5000, 8990, 20000, 24999, 25000, 29999, 30000, sheet.rowCount() - 1})
            for (int dy : {1, -1}) {
                SCOPED_TRACE(std::to_string(from) + " " + std::to_string(dy));
                EXPECT_EQ(EdgeJump::target(sheet, CellAddress{0, from}, 0, dy),
                          (CellAddress{0, cellByCell(sheet, from, dy)}));
            }
    };
    expectCellByCell();
    // Removing ten rows inside a filled block and inserting an empty one at 100 moves the edges
    // below: the block that ended at 9000 now ends at 8991. Jumps have to follow rows that moved
    // as well as cells that were written.
    sheet.removeRows(6000, 10);
    sheet.insertRows(100, 1);
    expectCellByCell();
}

} // namespace
