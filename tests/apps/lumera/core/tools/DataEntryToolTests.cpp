/*
 * Exercises the tools that turn what a user enters into changes of a sheet: subtotals, splitting
 * text into columns, validation rules and number format presets. The subtotal tests build a small
 * sheet, run the tool on a workbook around it and compare the rows as joined text, along with the
 * outline groups and records that have to follow the rows. Splitting goes through a plan that is
 * then applied. Validation input is checked in both directions, from typed fields to a rule and
 * back. Rows and columns count from 0, while formulas in the texts use sheet addresses, so B2 is
 * row 1, column 1.
 */
#include "model/CellTextFormatter.h"
#include "model/LumeraDocument.h"
#include "tools/NumberFormatPresets.h"
#include "tools/Subtotals.h"
#include "tools/TextToColumns.h"
#include "tools/ToolInput.h"
#include "tools/ValidationRuleInput.h"

#include <gtest/gtest.h>

namespace {

// The texts go in through setValue(), as if typed: "10" becomes a number and "=B2*10" a formula.
// Cells past the given rows stay empty, which leaves room below the data.
Sheet sheetOf(const QList<QStringList>& rows, int height = 60, int width = 26) {
    Sheet sheet(QStringLiteral("Data"), height, width);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            Cell cell;
            cell.setValue(rows[r][c]);
            sheet.setCell(r, c, cell);
        }
    return sheet;
}

// Joins the shown texts, so a computed text wins over a typed one. An empty row of the default
// width reads "|".
QString rowText(const Sheet& sheet, int row, int width = 2) {
    QStringList out;
    for (int c = 0; c < width; ++c)
        out.append(sheet.cellAt(row, c).displayValue());
    return out.join(u'|');
}

// The two East rows are not adjacent, so a correct result needs the rows sorted by group first.
Sheet regionSales() {
    return sheetOf({{"Region", "Sales"}, {"East", "10"}, {"West", "5"}, {"East", "20"}});
}

// Runs the tool on a workbook of this one sheet, and gives the sheet back.
bool subtotal(Sheet& sheet, const Subtotals::Request& request) {
    // The tool works on a workbook, which here holds a copy of the sheet. The copy is taken back
    // even when the tool declines, so a test can check that nothing changed.
    LumeraDocument doc({sheet});
    const bool done = Subtotals::apply(doc, 0, request).has_value();
    sheet = doc.sheets[0];
    return done;
}

// Groups by column 0 and summarizes column 1, the layout most sheets here share.
Subtotals::Request sumOfSales(AggregationType f = AggregationType::Sum) {
    Subtotals::Request r;
    r.groupColumn = 0;
    r.function = f;
    r.columns = {1};
    return r;
}

TEST(Subtotals, GroupsSummariesGrandRowAndOutline) {
    Sheet sheet = regionSales();
    const int height = sheet.rowCount();
    ASSERT_TRUE(subtotal(sheet, sumOfSales()));
    // East has 10 + 20 = 30 and West 5. The grand row adds the data rows to 35; adding the
    // summaries as well would give 70.
    const QStringList expected = {"Region|Sales", "East|10", "East|20", "East SUM|30",
                                  "West|5",       "West SUM|5",       "Grand SUM|35", "|"};
    for (int r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rowText(sheet, r), expected[r]);
    }
    for (int r : {3, 5, 6}) {
        EXPECT_TRUE(sheet.cellAt(r, 0).isBold());
        EXPECT_TRUE(sheet.cellAt(r, 1).isBold());
    }
    EXPECT_FALSE(sheet.cellAt(1, 0).isBold());
    ASSERT_EQ(sheet.outlineGroups.size(), 2);
    const OutlineGroup& a = sheet.outlineGroups[0];
    const OutlineGroup& b = sheet.outlineGroups[1];
    // A group spans its data rows only, and its summary is the row right below: rows 1 to 2 with
    // summary 3, then row 4 alone with summary 5.
    EXPECT_EQ(std::tuple(a.startRow, a.endRow, a.summaryRow, a.level, a.isCollapsed), std::tuple(1, 2, 3, 1, false));
    EXPECT_EQ(std::tuple(b.startRow, b.endRow, b.summaryRow, b.level, b.isCollapsed), std::tuple(4, 4, 5, 1, false));
    // Two summary rows and the grand row are inserted, so the sheet grows by three instead of
    // losing rows at its end.
    EXPECT_EQ(sheet.rowCount(), height + 3);
}

TEST(Subtotals, EachFunction) {
    struct Case {
        AggregationType f;
        const char* east;
        const char* west;
        const char* grand;
    };
    // The grand result is taken over the data rows, not over the group results: the average is 35
    // / 3, where averaging 15 and 5 would give 10.
    const Case cases[] = {{AggregationType::Count, "2", "1", "3"},
                          {AggregationType::Average, "15", "5", "11.666666666666666"},
                          {AggregationType::Min, "10", "5", "5"},
                          {AggregationType::Max, "20", "5", "20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.east);
        Sheet sheet = regionSales();
        ASSERT_TRUE(subtotal(sheet, sumOfSales(c.f)));
        EXPECT_EQ(sheet.cellAt(3, 1).displayValue(), QString::fromLatin1(c.east));
        EXPECT_EQ(sheet.cellAt(5, 1).displayValue(), QString::fromLatin1(c.west));
        EXPECT_EQ(sheet.cellAt(6, 1).displayValue(), QString::fromLatin1(c.grand));
        EXPECT_TRUE(sheet.cellAt(6, 0).displayValue().startsWith(u"Grand "));
    }
}

// A summary cell holds the exact result, shown in its column's number format:
// 0.125 + 0.25 is 0.375, an average of 1, 2 and 2 is 5/3, and a rate or a
// percentage shows the digits its column shows.
TEST(Subtotals, ResultsAreExactInTheirColumnsFormat) {
    Sheet sheet = sheetOf({{"Group", "Value", "Rate", "Share"},
                           {"1", "0.125", "1.0832", "0.125"},
                           {"2", "1", "1.0801", "0.137"},
                           {"2", "2", "1.0799", "0.131"},
                           {"2", "2", "1.0805", "0.131"}});
    CellFormat rate;
    rate.numberFormat = QStringLiteral("0.0000");
    CellFormat share;
    share.numberFormat = QStringLiteral("0.0%");
    // Only the data rows get the formats; the summary rows have to take them over from their
    // columns.
    for (int r = 1; r <= 4; ++r) {
        sheet.cellPtr(r, 2)->setFormat(rate);
        sheet.cellPtr(r, 3)->setFormat(share);
    }
    Subtotals::Request request = sumOfSales(AggregationType::Average);
    request.columns = {1, 2, 3};
    ASSERT_TRUE(subtotal(sheet, request));
    const CellTextFormatter formatter;
    const auto shown = [&](int row, int col) { return formatter.cellText(sheet.cellAt(row, col)); };
    // Group 1: its one row; group 2: rows 3 to 5; the grand row over all four.
    EXPECT_EQ(rowText(sheet, 2, 4), u"1 AVERAGE|0.125|1.0832|0.125");
    // The result is stored as a number, not as a text rounded for display.
    EXPECT_EQ(sheet.cellAt(6, 1).kind(), Cell::Kind::Number);
    EXPECT_EQ(sheet.cellAt(6, 1).number(), 5.0 / 3);
    EXPECT_EQ(shown(2, 2), u"1.0832");
    EXPECT_EQ(shown(2, 3), u"12.5%");
    // The sum correctly rounded (exact in long double), over 3.
    EXPECT_EQ(sheet.cellAt(6, 3).number(), double((long double)0.137 + 0.131 + 0.131) / 3);
    // The three shares add up to 0.399, and a third of that is 0.133.
    EXPECT_EQ(shown(6, 3), u"13.3%");
    // The four rates add up to 4.3237, and a quarter is 1.080925, shown with four digits.
    // Averaging the two group averages would show 1.0817 instead.
    EXPECT_EQ(shown(7, 2), u"1.0809");
    Sheet sums = sheetOf({{"Group", "Value"}, {"a", "0.125"}, {"a", "0.25"}});
    ASSERT_TRUE(subtotal(sums, sumOfSales()));
    EXPECT_EQ(rowText(sums, 3), u"a SUM|0.375");
}

TEST(Subtotals, EdgeCases) {
    // A header alone changes nothing.
    Sheet header = sheetOf({{"Region", "Sales"}});
    // With no data rows there is nothing to group, and the tool reports that it did nothing.
    EXPECT_FALSE(subtotal(header, sumOfSales()));
    EXPECT_TRUE(header.outlineGroups.isEmpty());

    // A data row named like a summary stays data: it is summed and grouped.
    Sheet checksum = sheetOf({{"Kind", "N"}, {"CHECKSUM", "4"}, {"A", "1"}});
    ASSERT_TRUE(subtotal(checksum, sumOfSales()));
    // A sorts before CHECKSUM, so the data rows land on 1 and 3 and their summaries on 2 and 4.
    EXPECT_EQ(rowText(checksum, 1), u"A|1");
    EXPECT_EQ(rowText(checksum, 3), u"CHECKSUM|4");
    EXPECT_EQ(rowText(checksum, 4), u"CHECKSUM SUM|4");
    EXPECT_EQ(rowText(checksum, 5), u"Grand SUM|5");
    EXPECT_EQ(checksum.outlineGroups.size(), 2);

    // Rows without a group text are a group of their own, last, named as
    // other programs name it.
    Sheet gaps = sheetOf({{"Region", "Sales"}, {"", "1"}, {"East", "2"}, {"", "4"}, {"West", "8"}});
    ASSERT_TRUE(subtotal(gaps, sumOfSales()));
    // The group without a text comes first in the data but last in the result. Its sum is 1 + 4 =
    // 5, and its data rows keep their empty cell; only the summary gets the label.
    const QStringList rows = {"Region|Sales", "East|2",  "East SUM|2",      "West|8",       "West SUM|8",
                              "|1",           "|4",      "(empty) SUM|5",   "Grand SUM|15"};
    for (int r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rowText(gaps, r), rows[r]) << r;
    // The label of the unnamed group has to be recognized too, or a second run would take that row
    // for data.
    EXPECT_TRUE(Subtotals::isSummaryRow(gaps, 7));

    // Texts without numbers leave the result cell empty, not 0.
    Sheet texts = sheetOf({{"K", "V"}, {"a", "x"}, {"a", "1,5"}});
    // "1,5" with a comma is a text, so the group holds no number at all.
    ASSERT_TRUE(subtotal(texts, sumOfSales()));
    EXPECT_EQ(rowText(texts, 3), u"a SUM|");

    // A formula moves with its row and keeps pointing at its own row.
    Sheet formulas = sheetOf({{"K", "V", "W"}, {"b", "2", "=B2*10"}, {"a", "3", "=B3*10"}});
    ASSERT_TRUE(subtotal(formulas, sumOfSales()));
    // Sorting moves row a from sheet row 3 to 2, so its B3 becomes B2. Row b goes from 2 to 4,
    // below the summary of a, so its B2 becomes B4.
    EXPECT_EQ(formulas.cellAt(1, 2).formula(), u"B2*10");
    EXPECT_EQ(formulas.cellAt(1, 1).displayValue(), u"3");
    EXPECT_EQ(formulas.cellAt(3, 2).formula(), u"B4*10");
}

// A second run replaces the first run's summaries: nothing is counted twice.
TEST(Subtotals, ASecondRunReplacesTheSummariesOfTheFirst) {
    Sheet sheet = regionSales();
    ASSERT_TRUE(subtotal(sheet, sumOfSales()));
    // Keeps the first result, since the second run changes the sheet in place.
    const Sheet once = sheet;
    ASSERT_TRUE(subtotal(sheet, sumOfSales()));
    for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rowText(sheet, r), rowText(once, r));
    }
    // Had the old summaries stayed in as data, they would add to the 35 here.
    EXPECT_EQ(rowText(sheet, 6), u"Grand SUM|35");
    EXPECT_EQ(sheet.outlineGroups.size(), 2);
    // Another function replaces them too.
    ASSERT_TRUE(subtotal(sheet, sumOfSales(AggregationType::Count)));
    EXPECT_EQ(rowText(sheet, 3), u"East COUNT|2");
    EXPECT_EQ(rowText(sheet, 6), u"Grand COUNT|3");
    // The row after the grand row is empty, so no summary of the earlier runs is left behind.
    EXPECT_EQ(rowText(sheet, 7), u"|");
}

// The drop-downs of the data rows stay on them, the summary rows get none,
// and a name over the data grows over the rows inserted inside it.
TEST(Subtotals, RecordsOfTheRowsGoWithThem) {
    // Calls the tool directly: the subtotal() helper hands back only the sheet, and the named
    // range lives in the workbook.
    LumeraDocument doc({regionSales()});
    DataValidationRule list;
    list.validationType.kind = ValidationType::Kind::List;
    list.validationType.listValues = {"East", "West"};
    list.startRow = 1;
    list.endRow = 3;
    doc.sheets[0].dataValidations.append(list);
    NamedRange sales;
    sales.name = QStringLiteral("Sales");
    sales.sheetName = QStringLiteral("Data");
    sales.workbookScope = true;
    sales.startCol = sales.endCol = 1;
    sales.startRow = 1;
    sales.endRow = 3;
    doc.namedRanges.append(sales);
    // A rule of each cell goes with the data rows; a scale over the range grows.
    ConditionalFormatRule over;
    over.ruleType = ConditionalRuleType::number(ConditionalRuleType::Kind::GreaterThan, 7);
    over.startCol = over.endCol = 1;
    over.startRow = 1;
    over.endRow = 3;
    ConditionalFormatRule scale = over;
    // The scale began as a copy of the first rule and so shares its id; a second record needs one
    // of its own.
    scale.id = freshRecordId();
    scale.ruleType = ConditionalRuleType::colorScale2(QStringLiteral("FFFFFF"), QStringLiteral("00FF00"));
    doc.sheets[0].conditionalFormats = {over, scale};
    ASSERT_TRUE(Subtotals::apply(doc, 0, sumOfSales()));
    // Each rule is written as kind:first-last. The data rows end up on 1, 2 and 4 with the summary
    // of East on 3, so the rule of each cell splits into 1-2 and 4-4, while the scale stays whole
    // as 1-4.
    QStringList rules;
    for (const ConditionalFormatRule& r : doc.sheets[0].conditionalFormats)
        rules << QStringLiteral("%1:%2-%3").arg(int(r.ruleType.kind)).arg(r.startRow).arg(r.endRow);
    EXPECT_EQ(rules, (QStringList{QStringLiteral("%1:1-2").arg(int(ConditionalRuleType::Kind::GreaterThan)),
                                  QStringLiteral("%1:4-4").arg(int(ConditionalRuleType::Kind::GreaterThan)),
                                  QStringLiteral("%1:1-4").arg(int(ConditionalRuleType::Kind::ColorScale2))}));
    const Sheet& sheet = doc.sheets[0];
    for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE(r);
        const bool data = r == 1 || r == 2 || r == 4;
        EXPECT_EQ(std::any_of(sheet.dataValidations.begin(), sheet.dataValidations.end(),
                              [&](const DataValidationRule& v) { return v.applies(0, r); }),
                  data);
    }
    // The name grows from 1-3 to 1-4 because the summary of East falls inside it. The summary of
    // West on row 5 and the grand row lie after its last data row and stay out.
    EXPECT_EQ(std::pair(doc.namedRanges[0].startRow, doc.namedRanges[0].endRow), std::pair(1, 4));
}

TEST(Subtotals, NaturalStableOrder) {
    // Sorted as plain text, "10" would come before "2"; here numbers go by value and before
    // letters.
    Sheet sheet = sheetOf({{"K", "V"}, {"10", "1"}, {"2", "1"}, {"b", "1"}, {"9", "1"}, {"B", "1"}, {"a", "1"}});
    ASSERT_TRUE(subtotal(sheet, sumOfSales(AggregationType::Count)));
    QStringList labels;
    for (const OutlineGroup& g : sheet.outlineGroups)
        labels.append(sheet.cellAt(g.summaryRow, 0).displayValue());
    // "b" and "B" are one group, as other programs group them, named by its first row.
    EXPECT_EQ(labels, (QStringList{"2 COUNT", "9 COUNT", "10 COUNT", "a COUNT", "b COUNT"}));
    // The last group counts both "b" and "B".
    EXPECT_EQ(sheet.cellAt(sheet.outlineGroups.back().summaryRow, 1).displayValue(), "2");

    // Positive means that the first text goes after the second, which is what puts the group
    // without a text last.
    EXPECT_GT(Subtotals::compareGroupTexts(QString(), QStringLiteral("a")), 0);
    EXPECT_LT(Subtotals::compareGroupTexts(QStringLiteral("Item 2"), QStringLiteral("Item 10")), 0);
    EXPECT_LT(Subtotals::compareGroupTexts(QStringLiteral("a"), QStringLiteral("B")), 0);
    // Texts that differ only in case, or only in leading zeros, still have a fixed order. A result
    // other than 0 therefore does not mean that two rows belong to different groups.
    EXPECT_NE(Subtotals::compareGroupTexts(QStringLiteral("a"), QStringLiteral("A")), 0);
    EXPECT_NE(Subtotals::compareGroupTexts(QStringLiteral("7"), QStringLiteral("007")), 0);
    // These numbers have 41 digits and differ by one. They overflow 64 bits and round to the same
    // double, so the digits themselves have to be compared.
    EXPECT_LT(Subtotals::compareGroupTexts(QStringLiteral("1") + QString(40, u'9'), QStringLiteral("2") + QString(40, u'0')), 0);
}

TEST(TextToColumns, SplitPreviewAndApply) {
    const TextToColumns::Options comma{QStringLiteral(","), false};
    const TextToColumns::Options commaOne{QStringLiteral(","), true};
    // Splitting keeps the blanks around a part; they are gone only in the cells that apply()
    // writes, as checked below.
    EXPECT_EQ(TextToColumns::split(QStringLiteral("a, b ,c"), comma), (QStringList{"a", " b ", "c"}));
    EXPECT_EQ(TextToColumns::split(QStringLiteral("a,,b"), comma).size(), 3);
    // With the second option on, delimiters in a row count as one, so the empty part between them
    // disappears.
    EXPECT_EQ(TextToColumns::split(QStringLiteral("a,,b"), commaOne), (QStringList{"a", "b"}));
    EXPECT_EQ(TextToColumns::split(QString(), commaOne), QStringList());
    EXPECT_EQ(TextToColumns::split(QStringLiteral("a|b"), {QStringLiteral("|"), false}), (QStringList{"a", "b"}));
    EXPECT_EQ(TextToColumns::split(QStringLiteral("a<>b<>c"), {QStringLiteral("<>"), false}).size(), 3);
    // An empty custom delimiter splits nothing.
    EXPECT_EQ(TextToColumns::split(QStringLiteral("a,b"), {QString(), false}), (QStringList{"a,b"}));

    Sheet sheet = sheetOf({{"x", "a, b ,c"}, {"", "1,2"}, {"", "=1+2"}, {"", "p,q"}, {"", "r"}, {"", "s,t"},
                           {"", "u,\u00A0v\u3000\t,w\n"}}, 10, 3);
    // The formula's own text holds commas, so splitting it like a value would tear it apart.
    sheet.cellPtr(2, 1)->setFormula(QStringLiteral("CONCAT(\"m\",\",n\")"));
    // The column has seven filled rows, but the preview shows five.
    EXPECT_EQ(TextToColumns::preview(sheet, 1, 0, comma).size(), 5);
    const TextToColumns::Plan plan = TextToColumns::plan(sheet, 1, 0, 6, comma);
    // The rectangle starts at column 1, row 0. It is as wide as the longest row, with 3 parts, and
    // covers all 7 rows, the formula's included.
    EXPECT_EQ(plan.written, QRect(1, 0, 3, 7));
    EXPECT_EQ(plan.rows.size(), 6); // the formula's row is left out
    TextToColumns::apply(sheet, plan);
    EXPECT_EQ(rowText(sheet, 0, 4), u"x|a|b|c");
    EXPECT_EQ(rowText(sheet, 1, 4), u"|1|2|");
    // A part that reads as a number is stored as one, not as text.
    EXPECT_TRUE(sheet.cellAt(1, 1).content().isNumber());
    EXPECT_TRUE(sheet.cellAt(2, 1).hasFormula()); // formulas stay
    // Every Unicode blank goes from both ends of a part; a line break stays.
    EXPECT_EQ(rowText(sheet, 6, 4), u"|u|v|w\n");
    // The sheet began with columns 0 to 2, and the third part belongs in column 3.
    EXPECT_GE(sheet.columnCount(), 4); // the grid grew for the third part
}

TEST(ValidationRuleInput, ListsBoundsAndStyles) {
    // Items are trimmed and empty ones dropped, so doubled or trailing commas add nothing to the
    // list.
    EXPECT_EQ(ValidationRuleInput::listItems(QStringLiteral("Red, Green,,Blue ,")),
              (QStringList{"Red", "Green", "Blue"}));
    EXPECT_EQ(ValidationRuleInput::listItems(QStringLiteral(",,,")), QStringList());
    EXPECT_EQ(ValidationRuleInput::listItems(QString()), QStringList());
    // A source typed with "=" is one formula, whatever commas it holds.
    EXPECT_EQ(ValidationRuleInput::listItems(QStringLiteral(" =OFFSET($A$1,0,0,3,1)")),
              QStringList{"=OFFSET($A$1,0,0,3,1)"});

    struct Case {
        const char* text;
        bool whole;
        std::optional<double> expected;
    };
    // A whole bound still takes "2.5"; what it refuses is 9223372036854775808, one more than a
    // signed 64-bit number holds. Blanks, a decimal comma and "inf" are refused rather than
    // guessed at.
    const Case cases[] = {{"1e3", true, 1000.0},     {"2.5", true, 2.5},      {" 1", false, std::nullopt},
                          {"1 ", false, std::nullopt}, {"1,5", false, std::nullopt}, {"", true, std::nullopt},
                          {"inf", false, std::nullopt}, {"9223372036854775808", true, std::nullopt},
                          {"-12.5", false, -12.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValidationRuleInput::numberBound(QString::fromLatin1(c.text), c.whole), c.expected);
    }
    // A length is read more strictly than a number: an optional sign and digits that fit 64 bits.
    // So "3.0" fails although its value is whole, while a negative length is still read.
    EXPECT_EQ(ValidationRuleInput::lengthBound(QStringLiteral("+3")), 3.0);
    EXPECT_EQ(ValidationRuleInput::lengthBound(QStringLiteral("-5")), -5.0);
    for (const char* bad : {"3.0", "-", "+9223372036854775808", " 3"})
        EXPECT_FALSE(ValidationRuleInput::lengthBound(QString::fromLatin1(bad))) << bad;

    ValidationRuleInput::Fields fields;
    // The rectangle gives column 2, row 4 and a size of one cell, so the inclusive first and last
    // indexes of the rule are equal.
    const DataValidationRule first = ValidationRuleInput::make(fields, QRect(2, 4, 1, 1));
    EXPECT_EQ(first.validationType.kind, ValidationType::Kind::List);
    EXPECT_TRUE(first.validationType.listValues.isEmpty());
    EXPECT_EQ(std::tuple(first.startCol, first.startRow, first.endCol, first.endRow), std::tuple(2, 4, 2, 4));
    EXPECT_EQ(first.errorStyle, ValidationErrorStyle::Stop);
    EXPECT_TRUE(first.showDropdown);
    // Message fields left empty become absent values, not empty texts.
    EXPECT_FALSE(first.inputMessage || first.errorMessage || first.inputTitle || first.errorTitle);

    fields.type = QStringLiteral("date");
    fields.min = QStringLiteral("5");
    fields.inputMessage = QStringLiteral("  ");
    fields.errorStyle = QStringLiteral("Information");
    const DataValidationRule date = ValidationRuleInput::make(fields, QRect(0, 0, 1, 1));
    EXPECT_EQ(date.validationType.kind, ValidationType::Kind::Date);
    // A date rule ignores the typed minimum, but the field keeps it, so it counts again once the
    // type is textLength below.
    EXPECT_FALSE(date.validationType.min);
    // Only an empty message is absent; one made of blanks is kept as typed.
    EXPECT_EQ(date.inputMessage, u"  ");
    EXPECT_EQ(date.errorStyle, ValidationErrorStyle::Information);
    fields.type = QStringLiteral("textLength");
    EXPECT_EQ(ValidationRuleInput::make(fields, QRect(0, 0, 1, 1)).validationType.min, 5.0);

    // A bound typed but unreadable is named; an empty one is no bound.
    struct Problem {
        // An empty message means that the fields are accepted.
        const char *type, *min, *max, *message;
    };
    const Problem problems[] = {
        {"wholeNumber", "abc", "", ""}, // a name: a formula
        {"decimal", "1", "Settings!$B$1*2", ""},
        {"decimal", "1", "=1+", "The maximum “=1+” is neither a number nor a formula: #ERROR: Unexpected end of formula."},
        {"textLength", "2.5", "", "The minimum is not a whole number."},
        {"textLength", " 3", "", "The minimum is not a whole number."},
        {"decimal", "", "", ""},
        {"wholeNumber", "2.5", "1e3", ""},
        {"date", "abc", "abc", ""},
        {"list", "abc", "", ""},
    };
    // The message is checked against the selected type alone, so the same "abc" passes as a name
    // for a whole number and is not looked at for a date or a list.
    for (const Problem& p : problems) {
        SCOPED_TRACE(std::string(p.type) + " " + p.min + " " + p.max);
        fields.type = QString::fromLatin1(p.type);
        fields.min = QString::fromLatin1(p.min);
        fields.max = QString::fromLatin1(p.max);
        // The messages hold curly quotes, so they have to be read as UTF-8, unlike the plain field
        // texts above.
        EXPECT_EQ(ValidationRuleInput::problem(fields), QString::fromUtf8(p.message));
    }

    fields.type = QStringLiteral("list");
    // The leading "=" makes the source a formula, so it is parsed instead of being taken as a list
    // with one item.
    fields.listValues = QStringLiteral("=SUM(");
    EXPECT_EQ(ValidationRuleInput::problem(fields).toStdString(),
              "The list's source “=SUM(” is no formula: #ERROR: Unexpected end of formula.");

    // A bound typed as a cell or a formula is kept as one, and shown with "=".
    ValidationRuleInput::Fields cells;
    cells.type = QStringLiteral("wholeNumber");
    cells.min = QStringLiteral("$D$1");
    cells.max = QStringLiteral("=Settings!$B$1*2");
    const ValidationType bounded = ValidationRuleInput::make(cells, QRect(0, 0, 1, 1)).validationType;
    // A bound is either a number or a formula: here both numbers stay absent, and the formulas are
    // stored without "=", whether or not it was typed.
    EXPECT_EQ(std::tuple(bounded.min, bounded.minFormula, bounded.max, bounded.maxFormula),
              std::tuple(std::optional<double>(), QStringLiteral("$D$1"), std::optional<double>(),
                         QStringLiteral("Settings!$B$1*2")));
    const ValidationRuleInput::Fields again = ValidationRuleInput::fieldsOf(ValidationRuleInput::make(cells, QRect()));
    // Shown again, both bounds carry "=", also the one typed without it.
    EXPECT_EQ(std::pair(again.min, again.max), std::pair(QStringLiteral("=$D$1"), QStringLiteral("=Settings!$B$1*2")));

    // A stored rule shows as the fields that make it again.
    ValidationRuleInput::Fields typed;
    typed.type = QStringLiteral("decimal");
    typed.min = QStringLiteral("1.5");
    typed.max = QStringLiteral("1e3");
    typed.errorMessage = QStringLiteral("Too big");
    typed.errorStyle = QStringLiteral("Warning");
    const DataValidationRule rule = ValidationRuleInput::make(typed, QRect(1, 1, 2, 2));
    const ValidationRuleInput::Fields shown = ValidationRuleInput::fieldsOf(rule);
    EXPECT_EQ(shown.type, u"decimal");
    EXPECT_EQ(shown.min, u"1.5");
    // The rule keeps the value and not the spelling, so "1e3" comes back as "1000". The comparison
    // of the two rules below shows that nothing else is lost.
    EXPECT_EQ(shown.max, u"1000");
    EXPECT_EQ(shown.errorMessage, u"Too big");
    EXPECT_EQ(shown.errorStyle, u"Warning");
    EXPECT_EQ(ValidationRuleInput::make(shown, QRect(1, 1, 2, 2)).validationType, rule.validationType);
    typed.type = QStringLiteral("list");
    typed.listValues = QStringLiteral("Red,Green");
    // The items are joined with a comma and a blank; reading the list again trims the blank, so
    // the items stay the same.
    EXPECT_EQ(ValidationRuleInput::fieldsOf(ValidationRuleInput::make(typed, QRect())).listValues, u"Red, Green");
}

TEST(NumberFormatPresets, CategoriesPresetsAndPreview) {
    EXPECT_EQ(NumberFormatPresets::categories().size(), 10);
    EXPECT_EQ(NumberFormatPresets::presets(QStringLiteral("Number")).size(), 5);
    EXPECT_EQ(NumberFormatPresets::presets(QStringLiteral("Custom")), (QStringList{"0", "0.00", "#,##0.00", "General"}));
    // Category names are matched with their case, and an unknown one gets the presets of Custom.
    EXPECT_EQ(NumberFormatPresets::presets(QStringLiteral("number")), NumberFormatPresets::presets(QStringLiteral("Custom")));
    EXPECT_EQ(NumberFormatPresets::presets(QStringLiteral("Text")), QStringList{"@"});
    EXPECT_EQ(NumberFormatPresets::presets(QStringLiteral("Currency")).size(), 14);
    // Every preset is a code the dialog accepts.
    for (const QString& category : NumberFormatPresets::categories())
        for (const QString& code : NumberFormatPresets::presets(category))
            EXPECT_EQ(CellTextFormatter::codeProblem(code), std::nullopt) << code.toStdString();

    Cell number;
    number.setValue(QStringLiteral("0.123"));
    Cell text;
    text.setValue(QStringLiteral("abc"));
    // An empty cell shows a placeholder, and a text passes through a numeric code unchanged.
    EXPECT_EQ(NumberFormatPresets::preview(Cell(), QStringLiteral("0.00")), u"(empty)");
    EXPECT_EQ(NumberFormatPresets::preview(text, QStringLiteral("0.00")), u"abc");
    for (const char* plain : {"", "General", "@"})
        EXPECT_EQ(NumberFormatPresets::preview(number, QString::fromLatin1(plain)), u"0.123") << plain;
    // The default locale belongs to the whole process and decides the decimal sign, so it is fixed
    // for the check and put back at the end. The checks between are EXPECTs, which go on after a
    // failure, so the restore is still reached.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(NumberFormatPresets::preview(number, QStringLiteral("0.0%")), u"12.3%");
    // Malformed codes preview without a crash or a hang, keystroke by keystroke.
    const QString hostile[] = {QStringLiteral("[$"), QString(40, u'0'), QStringLiteral(";;;;"),
                               QStringLiteral("[$€-407"), QStringLiteral("0.0E+"), QStringLiteral("#,##0.00;(")};
    // Tries each code from its empty prefix to its full length, as if it were being typed. The
    // texts are dropped, since only returning at all matters here.
    for (const QString& code : hostile)
        for (qsizetype n = 0; n <= code.size(); ++n)
            (void)NumberFormatPresets::preview(number, code.left(n));
    QLocale::setDefault(saved);
}

} // namespace
