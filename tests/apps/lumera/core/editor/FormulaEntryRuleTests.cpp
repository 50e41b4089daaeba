/*
 * Checks how formula entry moves between the none, enter, point and edit modes as the text
 * changes, the formula text is clicked or the edit ends. A test puts an edit into the shared
 * editor state with editIn, calls one static rule on that state and reads the mode and the pointed
 * reference back from it. The rules return nothing that the tests use, so the state is both their
 * input and their result. Leaving Point can also forget the pointed reference, so mode and
 * reference are checked together.
 */
#include "EditorFixture.h"
#include "editor/FormulaEntryRule.h"

#include <gtest/gtest.h>

namespace {

using Mode = FormulaEntryMode;

// Puts readable mode names into traces and failure messages. The return after the switch is
// reached only by a value outside the four enumerators.
const char* modeName(Mode m) {
    switch (m) {
    case Mode::None:
        return "none";
    case Mode::Enter:
        return "enter";
    case Mode::Point:
        return "point";
    case Mode::Edit:
        return "edit";
    }
    return "?";
}

struct Entry : EditorFixture {
    EditingState& editing() { return state().editing; }
    // An edit in progress, in `mode`, with a pointed reference B3 at position 3.
    void editIn(Mode mode, const char* text) {
        editing().editingCell = CellAddress{0, 0};
        editing().formulaBarText = QString::fromUtf8(text);
        editing().formulaMode = mode;
        editing().pointingRangeStart = CellAddress{1, 2};
        editing().pointingRangeEnd = CellAddress{3, 6};
        // Index 3 is where B3 starts in "=1+B3": "=" is 0, "1" is 1, "+" is 2.
        editing().pointedRefInsertionIndex = 3;
    }
    bool pointingKept() {
        return editing().pointingRangeStart() && editing().pointingRangeEnd() &&
               editing().pointedRefInsertionIndex();
    }
    // This is not the negation of pointingKept: when only some of the three fields are cleared,
    // both return false. A test that expects a partial reset has to check the fields one by one.
    bool pointingForgotten() {
        return !editing().pointingRangeStart() && !editing().pointingRangeEnd() &&
               !editing().pointedRefInsertionIndex();
    }
};

TEST(FormulaEntryRule, TextChangesWhileEditing) {
    struct Case {
        Mode before;
        const char* text;
        Mode after;
        bool forgotten;
    };
    // The first character after leading blanks decides whether the text is a formula: "=", "+" and
    // "-" start one, so " =A1" enters and "abc" does not. In Point the last character counts too:
    // after "+" or ":" the reference is finished and forgotten, while a digit, ")" or "%" keeps
    // it. Edit stays Edit until the text stops being a formula.
    const Case cases[] = {
        {Mode::None, "=", Mode::Enter, false},
        {Mode::None, " =A1", Mode::Enter, false},
        {Mode::None, "-5", Mode::Enter, false},
        {Mode::None, "+", Mode::Enter, false},
        {Mode::None, "abc", Mode::None, false},
        {Mode::None, "", Mode::None, false},
        {Mode::Enter, "=A1+", Mode::Enter, false},
        {Mode::Enter, "A1", Mode::None, true},
        {Mode::Point, "=SUM(B2:", Mode::Enter, true},
        {Mode::Point, "=A1+ ", Mode::Enter, true}, // trailing blanks ignored
        {Mode::Point, "=A1+\t", Mode::Enter, true},
        {Mode::Point, "=1+B34", Mode::Point, false},   // a digit keeps pointing
        {Mode::Point, "=SUM(B2)", Mode::Point, false}, // ")" is no operator
        {Mode::Point, "=A1%", Mode::Point, false},
        {Mode::Point, "=A1=", Mode::Point, false},
        {Mode::Point, "=A1;", Mode::Point, false},
        {Mode::Point, "A1", Mode::None, true},
        {Mode::Edit, "=A1+", Mode::Edit, false},
        {Mode::Edit, "A1+", Mode::None, true},
        {Mode::Point, "=A1+\n", Mode::Point, false}, // a line break is no blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << modeName(c.before) << " '" << c.text << "'");
        // A new fixture for each row keeps the mode and reference of one case out of the next.
        Entry e;
        e.editIn(c.before, c.text);
        FormulaEntryRule::textChanged(e.state());
        EXPECT_EQ(e.editing().formulaMode(), c.after) << modeName(e.editing().formulaMode());
        EXPECT_TRUE(c.forgotten ? e.pointingForgotten() : e.pointingKept());
    }
}

TEST(FormulaEntryRule, TextChangesWithoutAnEditChangeNothing) {
    Entry e;
    e.editIn(Mode::None, "=1+");
    // With a cell being edited, "=1+" would turn None into Enter, and "plain" would turn Point
    // into None. Without one, textChanged must leave both modes alone.
    e.editing().editingCell = std::nullopt;
    FormulaEntryRule::textChanged(e.state());
    EXPECT_EQ(e.editing().formulaMode(), Mode::None);
    e.editing().formulaMode = Mode::Point;
    e.editing().formulaBarText = QStringLiteral("plain");
    FormulaEntryRule::textChanged(e.state());
    EXPECT_EQ(e.editing().formulaMode(), Mode::Point);
    EXPECT_TRUE(e.pointingKept());
}

TEST(FormulaEntryRule, ClickIntoTheFormulaText) {
    const std::pair<Mode, Mode> cases[] = {{Mode::None, Mode::None},
                                           {Mode::Enter, Mode::Edit},
                                           {Mode::Point, Mode::Edit},
                                           {Mode::Edit, Mode::Edit}};
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(modeName(before));
        Entry e;
        e.editIn(before, "=1+B3");
        FormulaEntryRule::formulaFieldClicked(e.state());
        EXPECT_EQ(e.editing().formulaMode(), after);
        // Only the modes that switch to Edit lose the range. A click while already in Edit leaves
        // it, and the insertion index survives in all four cases, so neither pointing helper fits
        // here.
        const bool changed = before == Mode::Enter || before == Mode::Point;
        EXPECT_EQ(e.editing().pointingRangeStart().has_value(), !changed);
        EXPECT_EQ(e.editing().pointingRangeEnd().has_value(), !changed);
        EXPECT_EQ(e.editing().pointedRefInsertionIndex(), 3); // the insertion point stays
    }
}

TEST(FormulaEntryRule, EndOfTheEditEndsEntry) {
    Entry e;
    e.editIn(Mode::Point, "=1+B3");
    FormulaEntryRule::editingCellChanged(e.state()); // still editing: nothing
    EXPECT_EQ(e.editing().formulaMode(), Mode::Point);
    EXPECT_TRUE(e.pointingKept());

    e.editing().editingCell = std::nullopt;
    FormulaEntryRule::editingCellChanged(e.state());
    EXPECT_EQ(e.editing().formulaMode(), Mode::None);
    EXPECT_TRUE(e.pointingForgotten());
}

// updateFormulaMode judges only whether the text is a formula, not how it ends: Point with "=1+"
// stays Point, where textChanged goes to Enter after a trailing operator. Without an edit it
// resets the mode but keeps the reference, which editingCellChanged would forget.
TEST(FormulaEntryRule, UpdateFormulaMode) {
    Entry e;
    e.editIn(Mode::None, "+1");
    FormulaEntryRule::updateFormulaMode(e.state());
    EXPECT_EQ(e.editing().formulaMode(), Mode::Enter);

    e.editIn(Mode::Point, "=1+"); // an operator does not end pointing here
    FormulaEntryRule::updateFormulaMode(e.state());
    EXPECT_EQ(e.editing().formulaMode(), Mode::Point);

    e.editIn(Mode::Edit, "text");
    FormulaEntryRule::updateFormulaMode(e.state());
    EXPECT_EQ(e.editing().formulaMode(), Mode::None);
    EXPECT_TRUE(e.pointingForgotten());

    e.editIn(Mode::Point, "=1+B3"); // no edit: none, the stale reference stays
    e.editing().editingCell = std::nullopt;
    FormulaEntryRule::updateFormulaMode(e.state());
    EXPECT_EQ(e.editing().formulaMode(), Mode::None);
    EXPECT_TRUE(e.pointingKept());
}

TEST(FormulaEntryRule, ChangesArriveAsOneAction) {
    Entry e;
    e.editIn(Mode::Point, "=1+B3");
    e.editing().formulaBarText = QStringLiteral("=1+B3*");
    int deliveries = 0;
    QObject context;
    // Connected after the setup writes, so the count covers textChanged alone. Its changes must
    // reach listeners as one settled signal, not one per field.
    QObject::connect(&e.state(), &EditorState::settled, &context, [&] { ++deliveries; });
    FormulaEntryRule::textChanged(e.state());
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(e.editing().formulaMode(), Mode::Enter);
}

} // namespace
