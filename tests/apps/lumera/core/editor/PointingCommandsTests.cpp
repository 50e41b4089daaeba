/*
 * Checks how clicking, dragging and arrow keys write cell references into a formula being typed.
 * The fixture connects the text and the edited cell to the entry rule, which sets the mode; the
 * pointing commands use that mode and a stored position to decide between replacing the last
 * reference and appending a new one. The last test builds a formula from function arguments
 * instead.
 */
#include "EditorFixture.h"
#include "editor/FormulaEntryRule.h"

#include <gtest/gtest.h>

namespace {

using Mode = FormulaEntryMode;

// An editor whose formula text follows the entry rule, as the window wires it.
struct Pointing : EditorFixture {
    explicit Pointing(int rows = 20, int cols = 6)
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)})) {
        // Without these two handlers the mode would not follow the text or the end of an edit.
        state().editing.formulaBarText.onChange(&context, [this] { FormulaEntryRule::textChanged(state()); });
        state().editing.editingCell.onChange(&context,
                                             [this] { FormulaEntryRule::editingCellChanged(state()); });
    }
    // Cell and text change in one action, so the rule's handlers run when both are in place.
    void edit(const char* cell, const char* text) {
        const auto action = state().action();
        state().editing.editingCell = addressOf(cell);
        state().editing.formulaBarText = QString::fromUtf8(text);
    }
    // Appends to the text like a key press, which sends it through the entry rule.
    void type(const char* more) { state().editing.formulaBarText = text() + QString::fromUtf8(more); }
    void click(const char* cell, const char* end = nullptr) {
        editor.pointing().pointToCell(addressOf(cell), end ? OptionalAddress(addressOf(end)) : std::nullopt);
    }
    QString text() { return state().editing.formulaBarText(); }
    Mode mode() { return state().editing.formulaMode(); }

    // Destroyed before the base fixture, so the handlers capturing this are cut off while the
    // state still exists.
    QObject context;
};

TEST(Pointing, ClicksAndDragsReplaceTheReferenceUntilAnOperatorIsTyped) {
    Pointing p;
    p.edit("F1", "=1+");
    // The text ends in an operator, so a new reference can start here.
    EXPECT_EQ(p.mode(), Mode::Enter);
    p.click("B3");
    EXPECT_EQ(p.text(), "=1+B3");
    EXPECT_EQ(p.mode(), Mode::Point);
    p.click("B3", "D7");
    EXPECT_EQ(p.text(), "=1+B3:D7");
    EXPECT_EQ(p.state().editing.pointingRangeEnd(), addressOf("D7"));
    p.click("A1");
    EXPECT_EQ(p.text(), "=1+A1");
    EXPECT_EQ(p.state().editing.pointingRangeEnd(), std::nullopt);

    p.type("*");
    EXPECT_EQ(p.mode(), Mode::Enter);
    p.click("C2");
    EXPECT_EQ(p.text(), "=1+A1*C2");

    p.type("4"); // a digit keeps pointing: the next click replaces it too
    EXPECT_EQ(p.mode(), Mode::Point);
    // The typed 4 turned C2 into C24; the click replaces that whole reference.
    p.click("C2");
    EXPECT_EQ(p.text(), "=1+A1*C2");
    // A drag that ends where it began is written as a single cell.
    p.click("B3", "B3");
    EXPECT_EQ(p.text(), "=1+A1*B3");
    // The drag's direction is kept: the start comes first even when it lies below and to the right
    // of the end.
    p.click("D7", "B3");
    EXPECT_EQ(p.text(), "=1+A1*D7:B3");

    p.state().editing.editingCell = std::nullopt; // the edit ends
    EXPECT_EQ(p.mode(), Mode::None);
    EXPECT_EQ(p.state().editing.pointedRefInsertionIndex(), std::nullopt);
}

TEST(Pointing, AStoredPositionPastTheEndAppendsANewReference) {
    Pointing p;
    p.edit("F1", "=SUM(");
    p.click("B3");
    // "=SUM(" has five characters, so the reference begins at index 5.
    EXPECT_EQ(p.state().editing.pointedRefInsertionIndex(), 5);
    // Text before the reference was deleted while pointing went on.
    p.state().editing.formulaBarText = QStringLiteral("=B3");
    ASSERT_EQ(p.mode(), Mode::Point);
    // Index 5 lies past the end of "=B3", so the reference is appended at 3. That becomes the
    // stored position, and the next click replaces C4 there.
    p.click("C4");
    EXPECT_EQ(p.text(), "=B3C4");
    EXPECT_EQ(p.state().editing.pointedRefInsertionIndex(), 3);
    p.click("D5");
    EXPECT_EQ(p.text(), "=B3D5");
}

TEST(Pointing, AClickIntoTheFormulaThenPointingAppends) {
    Pointing p;
    p.edit("F1", "=A1+");
    p.click("B2");
    FormulaEntryRule::formulaFieldClicked(p.state());
    EXPECT_EQ(p.mode(), Mode::Edit);
    p.click("C3"); // not in point mode: appended
    EXPECT_EQ(p.text(), "=A1+B2C3");
    EXPECT_EQ(p.mode(), Mode::Point);
}

TEST(Pointing, ArrowsMoveThePointerInsideTheSheet) {
    Pointing p(10, 4);
    p.edit("B2", "=");
    p.editor.pointing().pointByArrow(-1, 0, false); // from the edited cell
    EXPECT_EQ(p.text(), "=A2");
    p.editor.pointing().pointByArrow(-1, 0, false); // column 0 stays
    EXPECT_EQ(p.text(), "=A2");
    p.editor.pointing().pointByArrow(1, 0, true); // start kept, end moves
    EXPECT_EQ(p.text(), "=A2:B2");
    p.editor.pointing().pointByArrow(0, 1, true);
    EXPECT_EQ(p.text(), "=A2:B3");
    // Counted from the start A2, so it gives A1; from the range end B3 it would give B2.
    p.editor.pointing().pointByArrow(0, -1, false); // without Shift from the start
    EXPECT_EQ(p.text(), "=A1");
    p.editor.pointing().pointByArrow(0, -1, false);
    EXPECT_EQ(p.text(), "=A1");

    p.type("+");
    p.state().editing.editingCell = std::nullopt; // no edited cell: from the selection
    p.state().selection.selectedCell = addressOf("D10");
    // Ending the edit resets the mode, so it is set again by hand for the arrow to point.
    p.state().editing.formulaMode = Mode::Enter;
    // D10 is the last cell of this 10 by 4 sheet, so the step right and down is held at D10.
    p.editor.pointing().pointByArrow(1, 1, true); // Shift does nothing without a pointed start
    EXPECT_EQ(p.text(), "=A1+D10");
}

TEST(Pointing, FunctionArgumentsCommitDropsTrailingEmptyArguments) {
    Pointing p;
    const FunctionDef* sum = FunctionCatalogue::find(QStringLiteral("SUM"));
    ASSERT_TRUE(sum);
    p.state().selection.selectedCell = addressOf("C1");
    p.editor.functions().insertFunction(*sum);
    // The empty value between A1 and B2 must stay, or B2 would move up a place. Only the empty and
    // blank ones at the end are dropped.
    p.state().functions.functionArgsValues = QStringList({"A1", "", "B2", "", " "});
    ASSERT_TRUE(p.editor.functions().commitFunctionArgs());
    EXPECT_EQ(p.sheet().cellAt(0, 2).formula(), "SUM(A1,,B2)");
}

} // namespace
