#include "editor/EdgeJump.h"
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

CellAddress at(const char* ref) {
    const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
    return {p->col, p->row};
}

struct Fill : EditorFixture {
    explicit Fill(int rows = 20, int cols = 5)
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)})) {}
    void set(const char* ref, const char* text) { editor.values().setCellValue(at(ref), QString::fromUtf8(text)); }
    void select(const char* anchor, const char* end) {
        state().selection.selectedCell = at(anchor);
        state().selection.selectionEnd = at(end);
    }
    const Cell& cell(const char* ref) const { return sheet().cellAt(at(ref).row, at(ref).col); }
    QString shown(const char* ref) const { return cell(ref).displayValue(); }
    QString formula(const char* ref) const { return cell(ref).formula(); }
};

TEST(FillHandle, ContinuesASelectedPairAsOneUndoableEdit) {
    Fill f;
    f.set("A1", "5");
    f.set("A2", "7");
    f.select("A1", "A2");
    const quint64 generation = f.binding.editGeneration();
    const size_t steps = f.undo.steps.size();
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
    f.set("C1", "=$A$1*2+LOG10(A1)");
    f.set("D1", "=Sheet2!A1&\"A1\"");
    f.select("B1", "D1");
    f.editor.fillHandle().fillTo(at("B3"));
    EXPECT_EQ(f.formula("B2"), "A2*2");
    EXPECT_EQ(f.formula("B3"), "A3*2");
    EXPECT_EQ(f.shown("B3"), "6"); // recalculated after the fill
    EXPECT_EQ(f.formula("C3"), "$A$1*2+LOG10(A3)");
    EXPECT_EQ(f.formula("D2"), "Sheet2!A2&\"A1\"");
}

TEST(FillHandle, AReferencePushedOffTheSheetBecomesRefError) {
    Fill f(5, 3);
    f.set("A1", "=XFD1");
    f.select("A1", "A1");
    f.editor.fillHandle().fillTo(at("B1"));
    EXPECT_EQ(f.formula("B1"), "#REF!");
}

TEST(FillHandle, GrowsTheSheetAndUndoShrinksItInOneStep) {
    Fill f(3, 2);
    f.set("A1", "Jan");
    f.select("A1", "A1");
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
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].cellPtr(0, 0)->editFormat([](CellFormat& c) { c.isLocked = false; });
        d.sheets[0].cellPtr(1, 0)->editFormat([](CellFormat& c) { c.isLocked = false; });
        d.sheets[0].isProtected = true;
    });
    f.select("A1", "A1");
    const size_t steps = f.undo.steps.size();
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

} // namespace
