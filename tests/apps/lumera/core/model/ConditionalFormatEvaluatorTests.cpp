/*
 * Builds small grids, most of them a single column, and checks which cells conditional format
 * rules mark and with what style. Texts or numbers go into a sheet, rules are laid over its rows,
 * and an evaluator made from both is asked cell by cell for an optional style, where no style
 * means that no rule marked the cell. The evaluator is asked with the column first and the row
 * second, while the sheet's own cell calls take the row first. One test also runs the formula
 * calculator over the same numbers, so that rules and formulas are held to the same comparisons.
 */
#include "model/ConditionalFormatEvaluator.h"
#include "formula/WorkbookCalculator.h"
#include "formatkit/NumberText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

using Kind = ConditionalRuleType::Kind;

// One column of cells, A1 downwards.
Sheet column(const QStringList& texts) {
    // The grid has exactly as many rows as there are texts and one column, so any position past
    // these is outside the grid.
    Sheet grid(QStringLiteral("Sheet 1"), int(texts.size()), 1);
    for (int r = 0; r < texts.size(); ++r)
        grid.cellPtr(r, 0)->setValue(texts[r]);
    return grid;
}

// Start row and columns stay at their defaults, which the tests rely on to cover column A from the
// first row. A format that sets nothing is swapped for a visible one, so a bare rule cannot be
// made here; a test that needs one clears the format afterwards.
ConditionalFormatRule rule(ConditionalRuleType type, int endRow, ConditionalFormat format = {}) {
    ConditionalFormatRule r;
    r.ruleType = type;
    // These fields are optionals, so the test is whether each is present, not its value: a format
    // with only bold set to false counts as set and is kept.
    r.format = format.fillColor || format.fontColor || format.isBold || format.isItalic
                   ? format
                   : ConditionalFormat{QStringLiteral("FFE0CC"), std::nullopt, true, std::nullopt};
    // The end row is inclusive, which is why callers pass the number of cells less one.
    r.endRow = endRow;
    return r;
}

// Which cells of the column the one rule marks, as "1" and "0".
QString marks(const ConditionalRuleType& type, const QStringList& texts) {
    // The sheet is a temporary that is gone after this statement, yet the evaluator is asked in
    // the loop below, so it has to hold on to the cells itself.
    const ConditionalFormatEvaluator evaluator({rule(type, int(texts.size()) - 1)}, column(texts));
    QString out;
    // Only the presence of a style is looked at, so a style that sets nothing would count as a
    // mark too.
    for (int row = 0; row < texts.size(); ++row)
        out += evaluator.evaluate(0, row) ? u'1' : u'0';
    return out;
}

} // namespace

TEST(ConditionalFormatEvaluator, RuleKindsMarkTheRightCells) {
    // One rule over one column; the expected string has one digit per text, in row order, so both
    // must grow together when a case is extended.
    struct Case {
        const char* name;
        ConditionalRuleType type;
        QStringList texts;
        const char* expected;
    };
    // A no-break space counts as blank, as spaces and a tab do, while a line feed does not: the
    // isBlank case expects 1 for the last text and 0 for the fourth.
    const QString nbsp(QChar(0x00A0));
    // Copies of this string share one buffer, while the long duplicates case also builds an equal
    // text of its own. That cell must still be counted with the others, so sharing a buffer cannot
    // be the only test of equality.
    const QString longText(2000, u'x');
    // Has the same length as the other long text and differs only in its last character, so
    // neither the length nor a long common beginning is enough to call the two equal.
    const QString longOther = QString(1999, u'x') + u'y';
    // Ranks work by value and keep ties: in 5, 9, 9, 3 the top 2 are both nines, and the top 10
    // takes all four numbers but not the text. Duplicates compare texts with regard to case, so
    // "a" and "A" differ, as do "5" and "5.0", while composed and decomposed accents are equal. In
    // the huge average a plain sum would reach 2e308, past the range of a double, and nothing
    // could exceed an infinite average; the true one is about 3.3e307, so both 1e308 cells are
    // marked.
    const Case cases[] = {
        {"greaterThan", ConditionalRuleType::number(Kind::GreaterThan, 10), {"5", "15", "abc"}, "010"},
        {"lessThan", ConditionalRuleType::number(Kind::LessThan, 0), {"-1", "0", "", "-abc"}, "1000"},
        {"equalTo", ConditionalRuleType::number(Kind::EqualTo, 5), {"5", "5.0", "5e0", " 5"}, "1110"},
        {"equalTo NaN", ConditionalRuleType::number(Kind::EqualTo, std::nan("")), {"5", "nan"}, "00"},
        {"between", ConditionalRuleType::range(Kind::Between, 1, 10), {"1", "10", "0", "11", "abc"}, "11000"},
        {"between inverted", ConditionalRuleType::range(Kind::Between, 10, 1), {"1", "5", "10"}, "000"},
        {"notBetween", ConditionalRuleType::range(Kind::NotBetween, 1, 10), {"0", "11", "5", "abc"}, "1100"},
        {"textContains",
         ConditionalRuleType::withText(Kind::TextContains, "ABC"),
         {"xabcx", "ab", "", "1200"},
         "1000"},
        {"textContains number",
         ConditionalRuleType::withText(Kind::TextContains, "12"),
         {"1200", "21"},
         "10"},
        {"textContains empty", ConditionalRuleType::withText(Kind::TextContains, ""), {"a", ""}, "00"},
        {"textNotContains",
         ConditionalRuleType::withText(Kind::TextNotContains, "b"),
         {"aBc", "x", ""},
         "011"},
        {"textNotContains empty", ConditionalRuleType::withText(Kind::TextNotContains, ""), {"a", ""}, "11"},
        {"textStartsWith", ConditionalRuleType::withText(Kind::TextStartsWith, "AB"), {"abc", "cab"}, "10"},
        {"textStartsWith empty", ConditionalRuleType::withText(Kind::TextStartsWith, ""), {"a", ""}, "11"},
        {"textEndsWith", ConditionalRuleType::withText(Kind::TextEndsWith, "C"), {"abc", "cab"}, "10"},
        {"topN 2", ConditionalRuleType::rank(Kind::TopN, 2), {"5", "9", "9", "3", "x"}, "01100"},
        {"topN 10", ConditionalRuleType::rank(Kind::TopN, 10), {"5", "9", "9", "3", "x"}, "11110"},
        {"topN 0", ConditionalRuleType::rank(Kind::TopN, 0), {"5", "9"}, "00"},
        {"topN -3", ConditionalRuleType::rank(Kind::TopN, -3), {"5", "9"}, "00"},
        {"bottomN 1", ConditionalRuleType::rank(Kind::BottomN, 1), {"5", "9", "9", "3"}, "0001"},
        {"bottomN 2", ConditionalRuleType::rank(Kind::BottomN, 2), {"5", "9", "3", "3"}, "0011"},
        {"duplicates", ConditionalRuleType::plain(Kind::DuplicateValues), {"a", "A", "a", "", ""}, "10100"},
        {"duplicates canonical",
         ConditionalRuleType::plain(Kind::DuplicateValues),
         {QString::fromUtf16(u"\u00e9"), QString::fromUtf16(u"e\u0301"), "5", "5.0"},
         "1100"},
        {"unique", ConditionalRuleType::plain(Kind::UniqueValues), {"a", "A", "a", ""}, "0100"},
        // Long texts shared by cells are counted by place, with their equals held apart.
        {"duplicates long", ConditionalRuleType::plain(Kind::DuplicateValues), {longText, longText, longOther,
                                                                                 QString(2000, u'x')}, "1101"},
        {"unique long", ConditionalRuleType::plain(Kind::UniqueValues), {longText, longOther, longText}, "010"},
        {"isBlank", ConditionalRuleType::plain(Kind::IsBlank), {"", "  ", "\t", "\n", "x", nbsp}, "111001"},
        {"isNotBlank", ConditionalRuleType::plain(Kind::IsNotBlank), {"", "  ", "\n", "x"}, "0011"},
        {"aboveAverage", ConditionalRuleType::plain(Kind::AboveAverage), {"1", "2", "3", "x"}, "0010"},
        {"belowAverage", ConditionalRuleType::plain(Kind::BelowAverage), {"1", "2", "3", "x"}, "1000"},
        {"aboveAverage huge",
         ConditionalRuleType::plain(Kind::AboveAverage),
         {"1e308", "1e308", "-1e308"},
         "110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marks(c.type, c.texts), QString::fromLatin1(c.expected));
    }
}

// The comparisons of a rule are those of = and <, > in formulas: numbers at
// the digits they show, equal and not equal with a text as well.
TEST(ConditionalFormatEvaluator, ComparesAsFormulasDo) {
    // Holds doubles instead of texts, because the cases turn on the last bits of a computed
    // number, which a typed text such as "0.3" would not carry.
    struct Case {
        const char* name;
        ConditionalRuleType type;
        std::vector<double> numbers;
        const char* expected;
    };
    // The sums and products miss their decimal value by a few bits: 0.1 + 0.2 is stored just above
    // 0.3 and must still equal it, and 0.7 + 0.1 is stored just below 0.8 and must not be less
    // than it. The neighbours 0.3000001 and 0.79 differ in digits that show, so they compare as
    // different.
    const Case cases[] = {
        {"equal 0.3", ConditionalRuleType::number(Kind::EqualTo, 0.3), {0.1 + 0.2, 0.3, 0.3000001}, "110"},
        {"equal 19.545", ConditionalRuleType::number(Kind::EqualTo, 19.545), {13.03 * 1.5, 19.54}, "10"},
        {"less than 0.8", ConditionalRuleType::number(Kind::LessThan, 0.8), {0.7 + 0.1, 0.79}, "01"},
        {"greater than 1.21", ConditionalRuleType::number(Kind::GreaterThan, 1.21), {1.1 * 1.1, 1.22}, "01"},
        {"not equal 0.3", ConditionalRuleType::number(Kind::NotEqualTo, 0.3), {0.1 + 0.2, 0.4}, "01"},
        {"between 0.3 and 0.8",
         ConditionalRuleType::range(Kind::Between, 0.3, 0.8),
         {0.1 + 0.2, 0.7 + 0.1, 0.29, 0.81},
         "1100"},
        {"not between 0.3 and 0.8",
         ConditionalRuleType::range(Kind::NotBetween, 0.3, 0.8),
         {0.1 + 0.2, 0.7 + 0.1, 0.29, 0.81},
         "0011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet grid(QStringLiteral("Sheet 1"), int(c.numbers.size()), 1);
        // Numbers are set directly, without passing through text, so the cell keeps the exact
        // double of the case.
        for (int r = 0; r < int(c.numbers.size()); ++r)
            grid.cellPtr(r, 0)->setNumber(c.numbers[size_t(r)]);
        const ConditionalFormatEvaluator evaluator({rule(c.type, int(c.numbers.size()) - 1)}, grid);
        QString got;
        for (int r = 0; r < int(c.numbers.size()); ++r)
            got += evaluator.evaluate(0, r) ? u'1' : u'0';
        EXPECT_EQ(got, QString::fromLatin1(c.expected));
    }

    // Equal and not equal to a text, beside numbers and logical values.
    const QStringList texts{"Reorder", "Reorder now", "", "5", "TRUE"};
    // The text is compared with the whole cell, so "Reorder now" is not marked, though a rule on
    // contained text would take it.
    EXPECT_EQ(marks(ConditionalRuleType::equalText(Kind::EqualTo, "Reorder"), texts), u"10000");
    EXPECT_EQ(marks(ConditionalRuleType::equalText(Kind::NotEqualTo, "Reorder"), texts), u"01111");
    // A rule with the text "5" does mark the cell holding the number 5, the fourth one.
    EXPECT_EQ(marks(ConditionalRuleType::equalText(Kind::EqualTo, "5"), texts), u"00010");
    // Not equal to a number takes in texts, the blank and the logical value; only the cell holding
    // 5 stays unmarked.
    EXPECT_EQ(marks(ConditionalRuleType::number(Kind::NotEqualTo, 5), texts), u"11101");
}

// A blank cell is 0 to a rule comparing with a number and the empty text to
// one comparing with a text, as "=" has it and as both other programs fill
// it ("not equal to 0" leaves blanks unfilled); texts equal without regard to
// case. Rules of a range's figures (ranks, averages, duplicates) leave
// blanks out.
TEST(ConditionalFormatEvaluator, BlankCellsCompareAsFormulasCompareThem) {
    struct Case {
        const char* name;
        ConditionalRuleType type;
        const char* expected;
    };
    // A blank, 0, 5, -3, abc, ABC.
    const QStringList texts{"", "0", "5", "-3", "abc", "ABC"};
    // The figures show that the blank is left out: bottom 2 marks -3 and 0, and the average is (0
    // + 5 - 3) / 3, about 0.67, with the same two cells below it. Taken as 0, the blank would be
    // marked in both. Comparing with "abc" ignores case and marks both spellings, whereas
    // duplicates regard case and mark neither.
    const Case cases[] = {
        {"equal 0", ConditionalRuleType::number(Kind::EqualTo, 0), "110000"},
        {"not equal 0", ConditionalRuleType::number(Kind::NotEqualTo, 0), "001111"},
        {"not equal 5", ConditionalRuleType::number(Kind::NotEqualTo, 5), "110111"},
        {"greater than -1", ConditionalRuleType::number(Kind::GreaterThan, -1), "111000"},
        {"less than 5", ConditionalRuleType::number(Kind::LessThan, 5), "110100"},
        {"between -1 and 1", ConditionalRuleType::range(Kind::Between, -1, 1), "110000"},
        {"not between 1 and 5", ConditionalRuleType::range(Kind::NotBetween, 1, 5), "110100"},
        {"equal abc", ConditionalRuleType::equalText(Kind::EqualTo, "abc"), "000011"},
        {"not equal abc", ConditionalRuleType::equalText(Kind::NotEqualTo, "abc"), "111100"},
        {"equal the empty text", ConditionalRuleType::equalText(Kind::EqualTo, ""), "100000"},
        {"not containing b", ConditionalRuleType::withText(Kind::TextNotContains, "b"), "111100"},
        {"top 1", ConditionalRuleType::rank(Kind::TopN, 1), "001000"},
        {"bottom 2", ConditionalRuleType::rank(Kind::BottomN, 2), "010100"},
        {"below average", ConditionalRuleType::plain(Kind::BelowAverage), "010100"},
        {"duplicates", ConditionalRuleType::plain(Kind::DuplicateValues), "000000"},
        {"blank", ConditionalRuleType::plain(Kind::IsBlank), "100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marks(c.type, texts), QString::fromLatin1(c.expected));
    }
    // A text formula's empty result is a text, not a blank: only "not equal" takes it.
    Sheet grid(QStringLiteral("Sheet 1"), 1, 1);
    // The formula's result is stored by hand on the next line, so no calculator has to run before
    // the rules are asked.
    grid.cellPtr(0, 0)->setValue(QStringLiteral("=\"\""));
    grid.cellPtr(0, 0)->setComputedValue(QString());
    // A blank cell would be marked by this rule and by the less-than rule below, since it compares
    // as 0; the empty text result must be refused by both.
    EXPECT_FALSE(ConditionalFormatEvaluator({rule(ConditionalRuleType::number(Kind::EqualTo, 0), 0)}, grid).evaluate(0, 0));
    EXPECT_TRUE(ConditionalFormatEvaluator({rule(ConditionalRuleType::number(Kind::NotEqualTo, 0), 0)}, grid).evaluate(0, 0));
    EXPECT_FALSE(ConditionalFormatEvaluator({rule(ConditionalRuleType::number(Kind::LessThan, 5), 0)}, grid).evaluate(0, 0));
}

// Numbers near each bound, marked by a rule and asked of a formula beside
// them: the two agree on every one.
TEST(ConditionalFormatEvaluator, AgreesWithFormulasNearEachBound) {
    // Bounds of different size, some without an exact binary form and one negative, so that
    // agreement does not hang on one scale or sign.
    const double bounds[] = {0.3, 0.8, 1.21, 19.545, 1, 100, 1e-5, -2.675};
    // Pairs a rule kind with the formula operator it must agree with; a wrong pairing would make
    // the test fail without any fault in the evaluator.
    struct Op {
        Kind kind;
        const char* formula; // %1 the cell, %2 the bound
    };
    const Op ops[] = {{Kind::EqualTo, "=%1=%2"},
                      {Kind::NotEqualTo, "=%1<>%2"},
                      {Kind::LessThan, "=%1<%2"},
                      {Kind::GreaterThan, "=%1>%2"}};
    for (double bound : bounds) {
        std::vector<double> near;
        // Walks up to 12 representable doubles to either side of the bound. With k = 0 the inner
        // loop does not run and the bound itself is added, giving 25 values.
        for (int k = -12; k <= 12; ++k) {
            double v = bound;
            for (int i = 0; i < std::abs(k); ++i)
                v = std::nextafter(v, k < 0 ? -HUGE_VAL : HUGE_VAL);
            near.push_back(v);
        }
        // Adds ten values at relative distances from 1e-16 to 1e-13, reaching from differences
        // lost in rounding to ones well beyond the steps above. That makes 35 rows for each bound.
        for (double f : {1e-16, 1e-15, 3e-15, 1e-14, 1e-13})
            near.insert(near.end(), {bound * (1 + f), bound * (1 - f)});
        // The formula receives the bound as text and the rule receives the double, so the
        // comparison is fair only while this text reads back as the same number.
        const QString boundText = NumberText::format(bound);
        for (const Op& op : ops) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(op.formula), boundText).toStdString());
            // Column A holds the numbers and column B the formula about the cell beside it, one
            // row for each number.
            LumeraDocument doc({Sheet(QStringLiteral("S"), int(near.size()), 2)});
            Sheet& grid = doc.sheets[0];
            for (int r = 0; r < int(near.size()); ++r) {
                grid.cellPtr(r, 0)->setNumber(near[size_t(r)]);
                // The leading "=" is cut off before the formula is set: for the first row and the
                // bound 0.3, "=%1=%2" becomes "A1=0.3".
                grid.cellPtr(r, 1)->setFormula(
                    QString::fromLatin1(op.formula).arg(QStringLiteral("A%1").arg(r + 1), boundText).mid(1));
            }
            // Has to run before column B is read below, since the formulas have only been set so
            // far and their results are what the rule is compared with.
            WorkbookCalculator().recalculateAll(doc);
            ConditionalFormatRule r = rule(ConditionalRuleType::number(op.kind, bound), int(near.size()) - 1);
            const ConditionalFormatEvaluator evaluator({r}, doc.sheets[0]);
            for (int row = 0; row < int(near.size()); ++row) {
                SCOPED_TRACE(NumberText::format(near[size_t(row)]).toStdString());
                EXPECT_EQ(evaluator.evaluate(0, row).has_value(),
                          doc.sheets[0].cellAt(row, 1).displayValue() == u"TRUE");
            }
        }
    }
}

TEST(ConditionalFormatEvaluator, ColourScalesAndDataBars) {
    // The numbers run from 0 to 10 with 5 halfway, which puts the three cells at 0, 0.5 and 1 of a
    // scale; the text has no place on it.
    const Sheet grid = column({"0", "5", "10", "abc"});
    // Gives one entry per row: the fill colour, "none" for a style without a fill, or "-" for no
    // style at all, so that the last two cannot be confused.
    const auto fills = [&](const ConditionalRuleType& type) {
        const ConditionalFormatEvaluator evaluator({rule(type, 3)}, grid);
        QStringList out;
        for (int row = 0; row < 4; ++row) {
            const auto style = evaluator.evaluate(0, row);
            out << (style ? style->fillColor.value_or("none") : "-");
            // The rule helper supplied a bold format, so this also shows that a scale does not
            // apply the rule's own format.
            if (style) {
                EXPECT_FALSE(style->fontColor);
                EXPECT_FALSE(style->isBold);
            }
        }
        return out;
    };
    // Halfway between the colours each channel is 255 / 2 = 127.5, cut down to 127, which is 7F;
    // rounding up would give 80.
    EXPECT_EQ(fills(ConditionalRuleType::colorScale2("FF0000", "0000FF")),
              QStringList({"FF0000", "7F007F", "0000FF", "-"}));
    // A leading "#" and small letters are accepted, and the result comes out in capitals without
    // the "#".
    EXPECT_EQ(fills(ConditionalRuleType::colorScale2("#ff0000", "0000ff")),
              QStringList({"FF0000", "7F007F", "0000FF", "-"}));
    EXPECT_EQ(fills(ConditionalRuleType::colorScale3("F8696B", "FFEB84", "63BE7B")),
              QStringList({"F8696B", "FFEB84", "63BE7B", "-"}));
    // Texts that are not six-digit colours take the scale's own colours, not black.
    EXPECT_EQ(fills(ConditionalRuleType::colorScale3("red", "", "FFF")),
              QStringList({"F8696B", "FFEB84", "63BE7B", "-"}));

    // With equal numbers the lowest and the highest coincide, so there is no span to place a cell
    // on and the rule gives no style.
    const ConditionalFormatEvaluator flat({rule(ConditionalRuleType::colorScale2("FF0000", "0000FF"), 2)},
                                          column({"7", "7", "7"}));
    EXPECT_FALSE(flat.evaluate(0, 0));

    // Collects the bar of each row; a bar rule must leave fill and font colour unset, even though
    // the helper gave the rule a fill.
    const auto bars = [&](const QString& color) {
        const ConditionalFormatEvaluator evaluator({rule(ConditionalRuleType::dataBar(color), 3)}, grid);
        QList<std::optional<DataBarFill>> out;
        for (int row = 0; row < 4; ++row) {
            const auto style = evaluator.evaluate(0, row);
            out << (style ? style->dataBar : std::nullopt);
            if (style) {
                EXPECT_FALSE(style->fillColor);
                EXPECT_FALSE(style->fontColor);
            }
        }
        return out;
    };
    // The second part is the cell's place between the lowest and highest number: 5 gives (5 - 0) /
    // (10 - 0) = 0.5, and the lowest number still has a bar, of length 0.
    const QList<std::optional<DataBarFill>> ffb628 = {DataBarFill{"FFB628", 0}, DataBarFill{"FFB628", 0.5},
                                                      DataBarFill{"FFB628", 1}, std::nullopt};
    EXPECT_EQ(bars("ffb628"), ffb628);
    // A text that is not a colour falls back to the bar's own default colour and leaves the length
    // as it was.
    EXPECT_EQ(bars("DATABAR:")[1], (DataBarFill{"638EC6", 0.5}));
}

TEST(ConditionalFormatEvaluator, LaterRulesWinFieldByField) {
    const Sheet grid = column({"5"});
    ConditionalFormatRule first = rule(ConditionalRuleType::plain(Kind::IsNotBlank), 0,
                                       {QStringLiteral("FFE0CC"), std::nullopt, true, std::nullopt});
    ConditionalFormatRule second = rule(ConditionalRuleType::number(Kind::GreaterThan, 1), 0,
                                        {std::nullopt, QStringLiteral("c65911"), std::nullopt, std::nullopt});
    // The only cell is both the lowest and the highest number, so this bar has no span to show and
    // the expected style carries none.
    ConditionalFormatRule bar = rule(ConditionalRuleType::dataBar("FFB628"), 0);
    ConditionalFormatRule third =
        rule(ConditionalRuleType::plain(Kind::IsNotBlank), 0,
             {QStringLiteral("CCE5FF"), QStringLiteral("nonsense"), false, std::nullopt});

    // The fill and bold come from the first rule and the font colour from the second, turned to
    // capitals; a field the later rule leaves unset does not erase the earlier one.
    ConditionalStyle expected{"FFE0CC", "C65911", true, std::nullopt, std::nullopt};
    EXPECT_EQ(ConditionalFormatEvaluator::evaluate({first, second}, 0, 0, grid), expected);
    // Bold set to false is a value and replaces the earlier true, whereas the font colour
    // "nonsense" is no colour and leaves C65911 in place.
    expected = {"CCE5FF", "C65911", false, std::nullopt, std::nullopt};
    EXPECT_EQ(ConditionalFormatEvaluator::evaluate({first, second, bar, third}, 0, 0, grid), expected);

    // A matching rule that sets nothing still gives a (bare) style.
    ConditionalFormatRule bare = first;
    // Cleared after the rule is made, because the helper would have replaced an empty format with
    // a visible one.
    bare.format = {};
    EXPECT_EQ(ConditionalFormatEvaluator::evaluate({bare}, 0, 0, grid), ConditionalStyle());
    // Without rules there is no style at all, which is different from the bare style of the line
    // above.
    EXPECT_EQ(ConditionalFormatEvaluator::evaluate({}, 0, 0, grid), std::nullopt);
}

// Long texts repeated down a column (a file's shared text) are tested once
// per rule and text; each cell still gets the outcome of its own text under
// each rule.
TEST(ConditionalFormatEvaluator, LongTextsRepeatedInManyCellsKeepEachRulesOutcome) {
    // The two long texts agree in their first 5000 characters and have the same length, so only
    // the ending tells their outcomes apart.
    const QString needle = QString(5000, u'x') + QStringLiteral("Needle");
    const QString noodle = QString(5000, u'x') + QStringLiteral("Noodle");
    const QString blank(5000, u' ');
    // Entries made from one variable share its buffer, which gives the repeated long texts this
    // test is about; the blank and the short text occur once and so are not duplicates.
    const QStringList texts{needle, noodle, needle, blank, noodle, needle, QStringLiteral("short")};
    const int last = int(texts.size()) - 1;
    // Each rule sets a field of its own (fill, font colour, bold, italic), so the resulting style
    // shows exactly which rules matched and an outcome stored under the wrong rule would be seen.
    const QList<ConditionalFormatRule> rules{
        rule(ConditionalRuleType::withText(Kind::TextContains, "needle"), last,
             {QStringLiteral("FFE0CC"), std::nullopt, std::nullopt, std::nullopt}),
        rule(ConditionalRuleType::withText(Kind::TextEndsWith, "NOODLE"), last,
             {std::nullopt, QStringLiteral("C65911"), std::nullopt, std::nullopt}),
        rule(ConditionalRuleType::plain(Kind::DuplicateValues), last, {std::nullopt, std::nullopt, true, std::nullopt}),
        rule(ConditionalRuleType::plain(Kind::IsBlank), last, {std::nullopt, std::nullopt, std::nullopt, true}),
    };
    const ConditionalFormatEvaluator evaluator(rules, column(texts));
    const std::optional<ConditionalStyle> none;
    const ConditionalStyle onNeedle{"FFE0CC", std::nullopt, true, std::nullopt, std::nullopt};
    const ConditionalStyle onNoodle{std::nullopt, "C65911", true, std::nullopt, std::nullopt};
    const ConditionalStyle onBlank{std::nullopt, std::nullopt, std::nullopt, true, std::nullopt};
    // Needs one entry for each text, in the same order, as the loop below indexes it by row.
    const std::optional<ConditionalStyle> expected[] = {onNeedle, onNoodle, onNeedle, onBlank, onNoodle, onNeedle, none};
    for (int row = 0; row <= last; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(evaluator.evaluate(0, row), expected[row]);
        EXPECT_EQ(evaluator.evaluate(0, row), expected[row]); // asked again
    }
}

TEST(ConditionalFormatEvaluator, OddRangesAndPositions) {
    const Sheet grid = column({"5", "9", "9", "3"});
    ConditionalFormatRule top = rule(ConditionalRuleType::rank(Kind::TopN, 2), 3);

    ConditionalFormatRule inverted = top;
    // Row 1 would lie inside the range if its ends were swapped, and it holds a 9; an inverted
    // range is taken as empty instead.
    inverted.startRow = 3;
    inverted.endRow = 0;
    EXPECT_FALSE(ConditionalFormatEvaluator::evaluate({inverted}, 0, 1, grid));

    // Negative and huge bounds read what lies inside the grid.
    ConditionalFormatRule wide = top;
    wide.startRow = -5;
    wide.startCol = -2;
    // With a start below zero, a row count of end - start + 1 would overflow an int, and walking
    // the whole range would take billions of steps, so the range has to be cut to the grid first.
    wide.endRow = std::numeric_limits<int>::max();
    wide.endCol = std::numeric_limits<int>::max();
    const ConditionalFormatEvaluator evaluator({wide}, grid);
    EXPECT_TRUE(evaluator.evaluate(0, 1));
    EXPECT_FALSE(evaluator.evaluate(0, 0));
    EXPECT_FALSE(evaluator.evaluate(5, 100)); // beyond the grid: no number
    // This position is inside the rule's range, which starts at row -5 and column -2, so it is
    // refused for having no number and not for being outside the rule.
    EXPECT_FALSE(evaluator.evaluate(-1, -1));

    // A position beyond the grid inside the range is blank.
    ConditionalFormatRule blank = rule(ConditionalRuleType::plain(Kind::IsBlank), 10);
    // Widens the range to four columns, so that column 2, row 8 is inside the rule though the grid
    // has only four rows and one column.
    blank.endCol = 3;
    EXPECT_TRUE(ConditionalFormatEvaluator::evaluate({blank}, 2, 8, grid));
}

TEST(ConditionalFormatEvaluator, KeepsTheSheetItWasBuiltOn) {
    Sheet sheet("S", 4, 1);
    const QStringList values = {"5", "9", "9", "3"};
    for (int r = 0; r < 4; ++r)
        sheet.cellPtr(r, 0)->setValue(values[r]);
    // The rule has to be in the sheet before the evaluator is made, as this constructor is given
    // nothing but the sheet.
    sheet.conditionalFormats.append(rule(ConditionalRuleType::rank(Kind::TopN, 1), 3));
    const ConditionalFormatEvaluator evaluator(sheet);
    EXPECT_TRUE(evaluator.isCurrentFor(sheet));
    EXPECT_TRUE(evaluator.evaluate(0, 1));

    // 100 becomes the new top value, so the nines lose their mark in an evaluator built from here
    // on, while the existing one goes on answering from the cells it was given.
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("100"));
    EXPECT_FALSE(evaluator.isCurrentFor(sheet));
    EXPECT_TRUE(evaluator.evaluate(0, 1)); // still the revision it was built on
    // A changed sheet needs a new evaluator: this one ranks 100 first and no longer marks the 9 in
    // row 1.
    EXPECT_FALSE(ConditionalFormatEvaluator(sheet).evaluate(0, 1));
}
