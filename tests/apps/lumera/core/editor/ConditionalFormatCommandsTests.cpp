/*
 * Checks how the fields of the conditional format dialog become rules on the sheet, and when they
 * are refused. Most tests fill the dialog state through the fixture's add, which applies it to the
 * selected range and returns whether a rule was stored; the rules are then read from the sheet
 * itself. For the same fields and selection, applyBlocker gives the reason why no rule would be
 * stored, or nothing when one would. Undo, sheet protection and bounds read from a cell are
 * checked along the same path.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

using Kind = ConditionalRuleType::Kind;

struct Editor : EditorFixture {
    Editor() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 10, 6)})) {
        // The selection runs upwards and to the left, from C4 to A2, so tests on several cells
        // also show that the corners are put in order: the stored range is A2:C4.
        state().selection.selectedCell = addressOf("C4");
        state().selection.selectionEnd = OptionalAddress(addressOf("A2"));
    }
    // Writes all three fields on each call, so values of an earlier call do not reach the next
    // rule. Colours, bold and italic are left as they stand, which lets a test set them before
    // calling.
    bool add(const char* key, const char* v1 = "", const char* v2 = "") {
        ConditionalFormatState& cf = state().conditionalFormat;
        cf.cfRuleType = QString::fromUtf8(key);
        cf.cfValue1 = QString::fromUtf8(v1);
        cf.cfValue2 = QString::fromUtf8(v2);
        return editor.conditionalFormats().applyConditionalFormatRule();
    }
    const QList<ConditionalFormatRule>& rules() const { return sheet().conditionalFormats; }
};

TEST(ConditionalFormatCommands, BuildsEachKindFromTheDialogFields) {
    struct Case {
        const char* key;
        const char* v1;
        const char* v2;
        std::optional<ConditionalRuleType> expected;
    };
    const auto s = [](const char* t) { return QString::fromUtf8(t); };
    // A bound read from cells (blank here: 0).
    const auto cells = [](Kind kind, const char* f1, const char* f2 = "") {
        // Only the formula texts are set on top of the plain rule, so comparing with it also asks
        // that the stored text has lost its "=" and the space after it: "= $E$1*1.1" is kept as
        // "$E$1*1.1".
        ConditionalRuleType t = ConditionalRuleType::plain(kind);
        t.formula1 = QString::fromUtf8(f1);
        t.formula2 = QString::fromUtf8(f2);
        return t;
    };
    // The same input can mean different things by kind. " 5" is no number for greaterThan and is
    // refused, but equalTo takes it as a text with its space. In a quoted text the outer quotes go
    // and each doubled quote inside becomes one. For topN an empty count, "abc" and 99999999999,
    // which is above the 32-bit limit of 2147483647, give 10 instead of a refusal. Colours of
    // scales and bars fall back too: "red" and the five digits 12345 give the defaults, while
    // 0000ff is stored in capitals.
    const Case cases[] = {
        {"greaterThan", "5", "", ConditionalRuleType::number(Kind::GreaterThan, 5)},
        {"greaterThan", "5,5", "", std::nullopt},
        {"greaterThan", " 5", "", std::nullopt},
        {"greaterThan", "", "", std::nullopt},
        {"lessThan", "-2.5", "", ConditionalRuleType::number(Kind::LessThan, -2.5)},
        {"equalTo", "1e3", "", ConditionalRuleType::number(Kind::EqualTo, 1000)},
        {"equalTo", "Reorder", "", ConditionalRuleType::equalText(Kind::EqualTo, s("Reorder"))},
        {"equalTo", " 5", "", ConditionalRuleType::equalText(Kind::EqualTo, s(" 5"))},
        {"equalTo", "", "", std::nullopt},
        // A text in quotes, as other programs show texts, is the text inside them.
        {"equalTo", "\"Overdue\"", "", ConditionalRuleType::equalText(Kind::EqualTo, s("Overdue"))},
        {"notEqualTo", "\"say \"\"hi\"\"\"", "", ConditionalRuleType::equalText(Kind::NotEqualTo, s("say \"hi\""))},
        {"equalTo", "\"5\"", "", ConditionalRuleType::equalText(Kind::EqualTo, s("5"))},
        {"notEqualTo", "0.3", "", ConditionalRuleType::number(Kind::NotEqualTo, 0.3)},
        {"notEqualTo", "Done", "", ConditionalRuleType::equalText(Kind::NotEqualTo, s("Done"))},
        {"between", "1", "9", ConditionalRuleType::range(Kind::Between, 1, 9)},
        {"between", "1", "", std::nullopt},
        {"textContains", "", "", ConditionalRuleType::withText(Kind::TextContains, {})},
        {"textStartsWith", " ab", "", ConditionalRuleType::withText(Kind::TextStartsWith, s(" ab"))},
        {"isBlank", "x", "", ConditionalRuleType::plain(Kind::IsBlank)},
        {"uniqueValues", "", "", ConditionalRuleType::plain(Kind::UniqueValues)},
        {"belowAverage", "", "", ConditionalRuleType::plain(Kind::BelowAverage)},
        {"topN", "", "", ConditionalRuleType::rank(Kind::TopN, 10)},
        {"topN", "abc", "", ConditionalRuleType::rank(Kind::TopN, 10)},
        {"topN", "99999999999", "", ConditionalRuleType::rank(Kind::TopN, 10)},
        {"bottomN", "3", "", ConditionalRuleType::rank(Kind::BottomN, 3)},
        {"colorScale2", "", "0000ff", ConditionalRuleType::colorScale2(s("F8696B"), s("0000FF"))},
        {"colorScale3", "", "", ConditionalRuleType::colorScale3(s("F8696B"), s("FFEB84"), s("63BE7B"))},
        {"colorScale3", "red", "12345", ConditionalRuleType::colorScale3(s("F8696B"), s("FFEB84"), s("63BE7B"))},
        {"dataBar", "", "", ConditionalRuleType::dataBar(s("638EC6"))},
        {"dataBar", "zz00zz", "", ConditionalRuleType::dataBar(s("638EC6"))},
        {"textEndsWith", "a", "", ConditionalRuleType::withText(Kind::TextEndsWith, s("a"))},
        {"textNotContains", "x", "", ConditionalRuleType::withText(Kind::TextNotContains, s("x"))},
        {"greaterOrEqual", "299.99", "", ConditionalRuleType::number(Kind::GreaterOrEqual, 299.99)},
        {"lessOrEqual", "-1", "", ConditionalRuleType::number(Kind::LessOrEqual, -1)},
        {"notBetween", "1", "9", ConditionalRuleType::range(Kind::NotBetween, 1, 9)},
        // A fixed cell, with or without "=", or a formula after "=" (the
        // range here is A2:C4, so relative references are refused).
        {"greaterOrEqual", "$E$1", "", cells(Kind::GreaterOrEqual, "$E$1")},
        {"greaterOrEqual", "=$E$1", "", cells(Kind::GreaterOrEqual, "$E$1")},
        {"lessThan", "= $E$1*1.1", "", cells(Kind::LessThan, "$E$1*1.1")},
        {"greaterThan", "'Sheet 1'!$E$1", "", cells(Kind::GreaterThan, "'Sheet 1'!$E$1")},
        {"equalTo", "$E$1", "", cells(Kind::EqualTo, "$E$1")},
        {"between", "$E$1", "=$E$2*10", cells(Kind::Between, "$E$1", "$E$2*10")},
        {"greaterThan", "=5", "", ConditionalRuleType::number(Kind::GreaterThan, 5)},
        {"greaterThan", "E1", "", std::nullopt},
        {"greaterThan", "=E1*2", "", std::nullopt},
        {"greaterThan", "$E1", "", std::nullopt},
        {"greaterThan", "=", "", std::nullopt},
        {"greaterThan", "=1+", "", std::nullopt},
        {"greaterThan", "abc", "", std::nullopt},
        {"notBetween", "$E$1", "x", std::nullopt},
        {"GreaterThan", "5", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " '" + c.v1 + "' '" + c.v2 + "'");
        Editor f;
        EXPECT_EQ(f.add(c.key, c.v1, c.v2), c.expected.has_value());
        // Has to be an ASSERT, as front() below needs a rule in the list. It also shows that a
        // refused add left nothing behind, which the returned bool alone would not.
        ASSERT_EQ(f.rules().size(), c.expected ? 1 : 0);
        if (c.expected) {
            EXPECT_EQ(f.rules().front().ruleType, *c.expected);
        }
    }
}

TEST(ConditionalFormatCommands, RangeFormatAndAccumulation) {
    Editor f;
    ConditionalFormatState& cf = f.state().conditionalFormat;
    cf.cfFontColor = QString();
    cf.cfItalic = true;
    ASSERT_TRUE(f.add("greaterThan", "5"));
    cf.cfFillColor = QStringLiteral("not a colour");
    cf.cfFontColor = QStringLiteral("00ff00");
    cf.cfItalic = false;
    cf.cfBold = true;
    ASSERT_TRUE(f.add("greaterThan", "5"));
    ASSERT_EQ(f.rules().size(), 2);
    // This reference and second below point into the sheet's own list, so they are read only
    // before the next add or undo, which may change or move that list. The third rule gets a
    // reference of its own.
    const ConditionalFormatRule& first = f.rules()[0];
    EXPECT_EQ((QList<int>{first.startCol, first.startRow, first.endCol, first.endRow}), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(first.format.fillColor, QStringLiteral("FFCCCC"));
    EXPECT_EQ(first.format.fontColor, std::nullopt);
    EXPECT_EQ(first.format.isBold, std::nullopt); // unset flags are none, not false
    EXPECT_EQ(first.format.isItalic, true);
    const ConditionalFormatRule& second = f.rules()[1];
    EXPECT_NE(second.id, first.id);
    // An unreadable fill colour gives no fill at all, while an unreadable colour of a scale or a
    // data bar gives the default.
    EXPECT_EQ(second.format.fillColor, std::nullopt);
    EXPECT_EQ(second.format.fontColor, QStringLiteral("00FF00"));
    EXPECT_EQ(second.format.isBold, true);
    EXPECT_EQ(second.format.isItalic, std::nullopt);

    // A single cell without a range end.
    f.state().selection.selectionEnd = OptionalAddress();
    ASSERT_TRUE(f.add("isBlank"));
    const ConditionalFormatRule& single = f.rules()[2];
    EXPECT_EQ((QList<int>{single.startCol, single.startRow, single.endCol, single.endRow}), (QList<int>{2, 3, 2, 3}));

    // Each addition is its own undo step.
    f.undo.undo();
    EXPECT_EQ(f.rules().size(), 2);
    f.undo.undo();
    EXPECT_EQ(f.rules().size(), 1);
    EXPECT_EQ(f.undo.steps.front()->actionName(), QStringLiteral("Conditional Formatting"));
    f.undo.redo();
    EXPECT_EQ(f.rules().size(), 2);
    EXPECT_EQ(f.rules()[1].format.fontColor, QStringLiteral("00FF00"));
}

TEST(ConditionalFormatCommands, ProtectedSheetNeedsTheFormatCellsOption) {
    Editor f;
    // The row comes first in cellPtr and both numbers count from 0, so (1, 0) is A2. Only A2 is
    // unlocked; A3 counts as locked below although nothing here locks it, since a cell is locked
    // unless told otherwise.
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].isProtected = true;
        d.sheets[0].cellPtr(1, 0)->editFormat([](CellFormat& c) { c.isLocked = false; });
    });
    f.state().selection.selectionEnd = OptionalAddress();
    f.state().selection.selectedCell = addressOf("A2"); // unlocked
    EXPECT_TRUE(f.add("isBlank"));
    // A2:A3 mixes an unlocked and a locked cell, and one locked cell is enough to refuse the whole
    // range; the count of 1 below shows that no rule was stored for A2 alone.
    f.state().selection.selectionEnd = OptionalAddress(addressOf("A3")); // A3 locked
    EXPECT_FALSE(f.add("isBlank"));
    EXPECT_EQ(f.rules().size(), 1);
    EXPECT_TRUE(f.editor.conditionalFormats().applyBlocker().has_value());
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].protectionOptions.allowFormatCells = true; });
    EXPECT_TRUE(f.add("isBlank"));

    f.state().selection.selectedCell = OptionalAddress();
    EXPECT_FALSE(f.add("isBlank"));
    EXPECT_EQ(f.rules().size(), 2);
}

} // namespace

namespace {

TEST(ConditionalFormatCommands, ApplyBlockerNamesWhyNoRuleWouldBeStored) {
    Editor e;
    ConditionalFormatState& cf = e.state().conditionalFormat;
    cf.cfRuleType = QStringLiteral("greaterThan");
    // The fields are changed one at a time and keep their values between the checks. "abc" is no
    // bound for greaterThan or between, yet it is a text equalTo can compare with, so the blocker
    // goes away with the change of kind alone.
    cf.cfValue1 = QStringLiteral("abc");
    // Each comparison says what it takes; equal and not equal take a text.
    EXPECT_EQ(e.editor.conditionalFormats().applyBlocker(),
              QStringLiteral("Enter a number (0.8), a cell ($P$5) or a formula (=$P$5*1.1); for a text, choose "
                             "\u201cEqual to\u201d."));
    cf.cfRuleType = QStringLiteral("between");
    EXPECT_EQ(e.editor.conditionalFormats().applyBlocker(),
              QStringLiteral("Enter Low and High: each a number (1, 10), a cell ($P$5) or a formula (=$P$5*1.1)."));
    cf.cfRuleType = QStringLiteral("equalTo");
    EXPECT_FALSE(e.editor.conditionalFormats().applyBlocker());
    cf.cfValue1 = QString();
    EXPECT_EQ(e.editor.conditionalFormats().applyBlocker(),
              QStringLiteral("Enter a number, a text or a cell such as $P$5 to compare with."));
    // A formula that does not read, and one that would read other cells for
    // each cell of the range.
    cf.cfRuleType = QStringLiteral("greaterOrEqual");
    cf.cfValue1 = QStringLiteral("=SUM(");
    // Only the start is compared, so the wording of the reason after the colon is free to change.
    EXPECT_TRUE(e.editor.conditionalFormats().applyBlocker()->startsWith(QStringLiteral("The formula cannot be read: ")));
    cf.cfValue1 = QStringLiteral("P5");
    EXPECT_EQ(e.editor.conditionalFormats().applyBlocker(),
              QStringLiteral("Over several cells a bound reads fixed cells: write them with \u201c$\u201d, such as $P$5."));
    e.state().selection.selectionEnd = std::nullopt; // one cell: P5 is that cell's
    EXPECT_FALSE(e.editor.conditionalFormats().applyBlocker());
    cf.cfRuleType = QStringLiteral("greaterThan");
    cf.cfValue1 = QStringLiteral("12");
    EXPECT_FALSE(e.editor.conditionalFormats().applyBlocker());
    cf.cfRuleType = QStringLiteral("topN");
    cf.cfValue1 = QString();
    EXPECT_FALSE(e.editor.conditionalFormats().applyBlocker());
    e.state().selection.selectedCell = std::nullopt;
    EXPECT_EQ(e.editor.conditionalFormats().applyBlocker(), QStringLiteral("Select cells first."));
}

TEST(ConditionalFormatCommands, RemoveAndClearAreUndoable) {
    Editor e;
    ASSERT_TRUE(e.add("isBlank"));
    ASSERT_TRUE(e.add("greaterThan", "5"));
    ASSERT_TRUE(e.add("dataBar"));
    // Copied, not referred to: removeRule takes out of the list the very rule this id is read
    // from.
    const QUuid middle = e.rules()[1].id;
    e.editor.conditionalFormats().removeRule(middle);
    ASSERT_EQ(e.rules().size(), 2);
    EXPECT_EQ(e.rules()[0].ruleType.kind, Kind::IsBlank);
    EXPECT_EQ(e.rules()[1].ruleType.kind, Kind::DataBar);
    e.editor.conditionalFormats().clearRules();
    EXPECT_TRUE(e.rules().isEmpty());
    // Clearing is one step however many rules it takes away: the first undo brings back both rules
    // that were left, the second the one removed before them, so the count goes from 0 to 2 to 3.
    e.undo.undo();
    EXPECT_EQ(e.rules().size(), 2);
    e.undo.undo();
    EXPECT_EQ(e.rules().size(), 3);
}

// "At least the threshold in E1": the rule reads the cell when it is made
// and after each change, and undo takes it back.
TEST(ConditionalFormatCommands, ABoundReadFromACellFollowsIt) {
    Editor e;
    e.editor.values().setCellValue(addressOf("E1"), QStringLiteral("300"));
    ASSERT_TRUE(e.add("greaterOrEqual", "$E$1"));
    EXPECT_EQ(e.rules().front().ruleType.value1, 300);
    e.editor.values().setCellValue(addressOf("E1"), QStringLiteral("299.99"));
    EXPECT_EQ(e.rules().front().ruleType.value1, 299.99);
    // Three steps came before: 300 typed, the rule added, 299.99 typed. The first undo takes back
    // 299.99 and the second the rule. Following the cell therefore adds no undo step of its own;
    // if it did, the rule would still be there after two.
    e.undo.undo();
    e.undo.undo();
    EXPECT_TRUE(e.rules().isEmpty());
}

// Each opening of the dialog starts a new rule: Return does not apply the
// last one again over other cells.
TEST(ConditionalFormatCommands, StartFreshForgetsTheLastRule) {
    Editor e;
    ConditionalFormatState& cf = e.state().conditionalFormat;
    ASSERT_TRUE(e.add("between", "1", "9"));
    // Moved away from the defaults, so the checks below can tell a reset from a field that was
    // never touched.
    cf.cfFillColor = QString();
    cf.cfBold = true;
    e.editor.conditionalFormats().startFresh();
    EXPECT_EQ(cf.cfRuleType(), QStringLiteral("greaterThan"));
    EXPECT_EQ(cf.cfValue1(), QString());
    EXPECT_EQ(cf.cfValue2(), QString());
    EXPECT_EQ(cf.cfFillColor(), QStringLiteral("FFCCCC"));
    EXPECT_FALSE(cf.cfBold());
    // A greaterThan rule with an empty value is refused, so Return right after the dialog opens
    // adds nothing.
    EXPECT_TRUE(e.editor.conditionalFormats().applyBlocker().has_value());
}

} // namespace
