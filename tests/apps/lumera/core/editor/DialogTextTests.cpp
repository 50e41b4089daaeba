/*
 * Pins the exact wording of three text helpers of the editor's dialogs: the label of a selected
 * range, the one-line summary of a conditional formatting rule, and the position among search
 * matches. The helpers are called with plain values, so no editor or document is built. Cell
 * positions go in as zero-based numbers and come out as A1 references, which the expected strings
 * spell out in full, so a change of wording shows up here.
 */
#include "editor/DialogText.h"
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

using Kind = ConditionalRuleType::Kind;

// The corners are ordered per axis, not swapped as a pair: D3 and B7 give B3:D7, although neither
// B3 nor D7 was passed in. An end equal to the start collapses to a single reference, and column
// 26 is the first with two letters, AA.
TEST(DialogText, RangeLabelNormalisesBothCorners) {
    EXPECT_EQ(DialogText::rangeLabel(std::nullopt, std::nullopt), QStringLiteral("No selection"));
    EXPECT_EQ(DialogText::rangeLabel(addressOf("C5"), std::nullopt), QStringLiteral("C5"));
    EXPECT_EQ(DialogText::rangeLabel(addressOf("C5"), addressOf("C5")), QStringLiteral("C5"));
    EXPECT_EQ(DialogText::rangeLabel(addressOf("D7"), addressOf("B3")), QStringLiteral("B3:D7"));
    EXPECT_EQ(DialogText::rangeLabel(addressOf("D3"), addressOf("B7")), QStringLiteral("B3:D7"));
    EXPECT_EQ(DialogText::rangeLabel(CellAddress{26, 0}, std::nullopt), QStringLiteral("AA1"));
}

TEST(DialogText, DescribesEveryKindWithBothCorners) {
    // Takes column before row for both corners, counted from zero: 1, 1, 3, 9 becomes B2:D10.
    const auto rule = [](ConditionalRuleType t, int c0, int r0, int c1, int r1) {
        ConditionalFormatRule r;
        r.ruleType = t;
        r.startCol = c0;
        r.startRow = r0;
        r.endCol = c1;
        r.endRow = r1;
        return r;
    };
    struct Case {
        ConditionalFormatRule rule;
        const char* text;
    };
    // Unlike rangeLabel, a rule on one cell keeps both corners, as in AA1:AA1. Whole numbers carry
    // a decimal, so 5 reads 5.0, while 1e20 switches to the exponent form without one. An empty
    // search text still shows its quotes.
    const Case cases[] = {
        {rule(ConditionalRuleType::range(Kind::Between, 1, 10), 1, 1, 3, 9), "B2:D10: 1.0 to 10.0"},
        {rule(ConditionalRuleType::plain(Kind::IsBlank), 26, 0, 26, 0), "AA1:AA1: blank"},
        {rule(ConditionalRuleType::number(Kind::GreaterThan, 5), 1, 1, 1, 8), "B2:B9: > 5.0"},
        {rule(ConditionalRuleType::number(Kind::LessThan, 2.5), 1, 1, 1, 8), "B2:B9: < 2.5"},
        {rule(ConditionalRuleType::number(Kind::EqualTo, -0.1), 1, 1, 1, 8), "B2:B9: = -0.1"},
        {rule(ConditionalRuleType::range(Kind::NotBetween, 1, 10), 1, 1, 1, 8), "B2:B9: not 1.0 to 10.0"},
        {rule(ConditionalRuleType::withText(Kind::TextContains, "abc"), 0, 0, 0, 19), "A1:A20: contains \"abc\""},
        {rule(ConditionalRuleType::withText(Kind::TextNotContains, "abc"), 0, 0, 0, 19),
         "A1:A20: not contains \"abc\""},
        {rule(ConditionalRuleType::withText(Kind::TextStartsWith, "a"), 0, 0, 0, 19), "A1:A20: starts with \"a\""},
        {rule(ConditionalRuleType::withText(Kind::TextEndsWith, ""), 0, 0, 0, 19), "A1:A20: ends with \"\""},
        {rule(ConditionalRuleType::rank(Kind::TopN, 10), 2, 0, 2, 49), "C1:C50: top 10"},
        {rule(ConditionalRuleType::rank(Kind::BottomN, 3), 2, 0, 2, 49), "C1:C50: bottom 3"},
        {rule(ConditionalRuleType::colorScale2("F8696B", "63BE7B"), 2, 0, 2, 49), "C1:C50: 2-color scale"},
        {rule(ConditionalRuleType::colorScale3("F8696B", "FFEB84", "63BE7B"), 2, 0, 2, 49),
         "C1:C50: 3-color scale"},
        {rule(ConditionalRuleType::dataBar("638EC6"), 2, 0, 2, 49), "C1:C50: data bar"},
        {rule(ConditionalRuleType::plain(Kind::DuplicateValues), 0, 0, 0, 19), "A1:A20: duplicates"},
        {rule(ConditionalRuleType::plain(Kind::UniqueValues), 0, 0, 0, 19), "A1:A20: unique"},
        {rule(ConditionalRuleType::plain(Kind::IsNotBlank), 0, 0, 0, 19), "A1:A20: not blank"},
        {rule(ConditionalRuleType::plain(Kind::AboveAverage), 0, 0, 0, 19), "A1:A20: above avg"},
        {rule(ConditionalRuleType::plain(Kind::BelowAverage), 0, 0, 0, 19), "A1:A20: below avg"},
        {rule(ConditionalRuleType::number(Kind::GreaterThan, 1e20), 0, 0, 0, 0), "A1:A1: > 1e+20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogText::describeRule(c.rule), QString::fromUtf8(c.text));
}

// The first argument is a zero-based index and the second the total, so index 3 of 12 reads as 4.
// With a total of zero the index is not shown.
TEST(DialogText, MatchCount) {
    EXPECT_EQ(DialogText::matchCount(0, 0), QStringLiteral("No matches"));
    EXPECT_EQ(DialogText::matchCount(3, 12), QStringLiteral("4 of 12"));
}

} // namespace
