#include "formatkit/NumberText.h"
#include "formula/WorkbookRecalc.h"
#include "model/CellTextFormatter.h"
#include "model/LumeraDocument.h"
#include "tools/DataConsolidation.h"
#include "tools/DuplicateRows.h"
#include "tools/NamedRangeInput.h"
#include "tools/PivotTableBuilder.h"
#include "tools/RunningFigures.h"
#include "tools/ToolInput.h"

#include <gtest/gtest.h>

#include <QDate>
#include <array>

namespace {

// A sheet whose rows are the given texts, typed in as a user would.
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

QStringList rowTexts(const Sheet& sheet, int row, int width) {
    QStringList out;
    for (int c = 0; c < width; ++c)
        out.append(sheet.cellAt(row, c).displayValue());
    return out;
}

TEST(ToolInput, LenientReferencesAndRanges) {
    struct Case {
        const char16_t* text;
        std::optional<CellPosition> expected;
    };
    const Case cases[] = {
        {u"A1", CellPosition{0, 0}},      {u"b2", CellPosition{1, 1}},
        {u" $C$3 ", CellPosition{2, 2}},  {u"XFD1", CellPosition{16383, 0}},
        {u"1A", CellPosition{0, 0}},      {u"A1:B2", CellPosition{27, 11}},
        {u"A1.5", CellPosition{0, 14}},   {u"A-1", CellPosition{0, 0}},
        {u"A0", std::nullopt},            {u"A", std::nullopt},
        {u"12", std::nullopt},            {u"", std::nullopt},
        {u"$$", std::nullopt},            {u"A\u00B2", std::nullopt},
        {u"A99999999999999999999", std::nullopt},
        {u"\u00DF1", std::nullopt},       {u"\u0416\u0416\u0416" "1", std::nullopt},
        {u"XFE1", std::nullopt},          {u"A1048577", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(LumeraDocument::parseCellRef(QString::fromUtf16(c.text)), c.expected);
    }
    // The same reader's verdict: past the grid's limits is still a reference.
    struct Typed {
        const char16_t* text;
        bool reference;
        bool pastGrid;
    };
    const Typed typed[] = {
        {u"XFD1048576", true, false}, {u"XFE1", true, true},        {u"A1048577", true, true},
        {u"ABCD1", true, true},       {u"Sheet1!A1", true, true},   {u"A9223372036854775807", true, true},
        {u"A99999999999999999999", false, false},                   {u"Ä1", false, false},
        {u"A0", false, false},        {u"A١", false, false},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(QString::fromUtf16(t.text).toStdString());
        const LumeraDocument::TypedReference read = LumeraDocument::readTypedReference(QString::fromUtf16(t.text));
        EXPECT_EQ(read.isReference(), t.reference);
        EXPECT_EQ(read.pastGrid, t.pastGrid);
        EXPECT_EQ(read.cell.has_value(), t.reference && !t.pastGrid);
    }
    EXPECT_TRUE(ToolInput::namesSheet(u"'My sheet'!A1"));
    EXPECT_EQ(ToolInput::namesSheetMessage(QStringLiteral(" Sheet2!B3 "), QStringLiteral("A1")),
              u"Sheet2!B3 names a sheet. Use a reference on this sheet, like A1.");

    EXPECT_EQ(ToolInput::parseRange(u"C10:A1"), QRect(QPoint(0, 0), QPoint(2, 9)));
    EXPECT_EQ(ToolInput::parseRange(u":A1:B2"), QRect(QPoint(0, 0), QPoint(1, 1)));
    EXPECT_EQ(ToolInput::parseRange(u"A1::B2"), QRect(QPoint(0, 0), QPoint(1, 1)));
    EXPECT_FALSE(ToolInput::parseRange(u"A1"));
    EXPECT_FALSE(ToolInput::parseRange(u"A1:B2:C3"));
    EXPECT_EQ(ToolInput::rangeText(QRect(QPoint(1, 1), QPoint(3, 4))), u"B2:D5");
}

TEST(ToolInput, NumbersOfCells) {
    const Sheet sheet = sheetOf({{"12", "1e3", " 7", "1,000", "abc", "12%", "inf", "", "TRUE"}});
    const double expected[] = {12, 1000, 0, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < 9; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(ToolInput::numberOf(sheet.cellAt(0, c)), expected[c]);
    }
    // A result is the number itself, its text the shortest that reads back.
    Cell cell;
    ToolInput::setResult(cell, 0.125 + 0.25);
    EXPECT_EQ(cell.value(), u"0.375");
    ToolInput::setResult(cell, 17.0 / 3);
    EXPECT_EQ(cell.number(), 17.0 / 3);
    EXPECT_EQ(cell.value(), u"5.666666666666667");
    ToolInput::setResult(cell, 1e308 * 10);
    EXPECT_EQ(cell.value(), u"#NUM!");
}

const QList<QStringList> kSales = {{"Region", "Product", "Sales"},
                                   {"East", "A", "10"},
                                   {"West", "B", "5"},
                                   {"East", "B", "7"},
                                   {"East", "A", "x"}};

// The pivot, Subtotals and the other tools add as SUM does: a long column of
// cents keeps them, a balance paid off in parts is 0.
TEST(RunningFigures, SumsAsTheDecimalsShow) {
    RunningFigures ledger;
    for (int i = 0; i < 18000; ++i)
        ledger.add(55.71);
    EXPECT_EQ(ledger.result(AggregationType::Sum), 1002780.0);
    EXPECT_EQ(ledger.result(AggregationType::Average), 55.71);
    RunningFigures balance;
    for (double v : {1826.66, -1768.61, -58.05})
        balance.add(v);
    EXPECT_EQ(balance.result(AggregationType::Sum), 0.0);
    EXPECT_EQ(balance.result(AggregationType::Count), 3.0);
    EXPECT_EQ(balance.result(AggregationType::Min), -1768.61);
}

TEST(PivotTableBuilder, AggregatesPairsAndTotalsPerLine) {
    struct Case {
        AggregationType aggregation;
        QStringList east;
        QStringList west;
    };
    const Case cases[] = {
        {AggregationType::Sum, {"East", "10", "7", "17"}, {"West", "", "5", "5"}},
        {AggregationType::Count, {"East", "2", "1", "3"}, {"West", "", "1", "1"}},
        // The Total averages every entry of the line: (10 + 0 + 7) / 3, whole.
        {AggregationType::Average, {"East", "5", "7", "5.666666666666667"}, {"West", "", "5", "5"}},
        {AggregationType::Min, {"East", "0", "7", "0"}, {"West", "", "5", "5"}},
        {AggregationType::Max, {"East", "10", "7", "10"}, {"West", "", "5", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.aggregation));
        PivotTableBuilder::Request request;
        request.aggregation = c.aggregation;
        const std::optional<Sheet> pivot = PivotTableBuilder::build(sheetOf(kSales), request, "Pivot_2");
        ASSERT_TRUE(pivot);
        EXPECT_EQ(rowTexts(*pivot, 0, 4), (QStringList{"", "A", "B", "Total"}));
        EXPECT_EQ(rowTexts(*pivot, 1, 4), c.east);
        EXPECT_EQ(rowTexts(*pivot, 2, 4), c.west);
        EXPECT_EQ(rowTexts(*pivot, 3, 4), (QStringList{"", "", "", ""}));
        EXPECT_GE(pivot->rowCount(), 50);
        EXPECT_GE(pivot->columnCount(), 26);
        ASSERT_EQ(pivot->pivotTables.size(), 1);
        EXPECT_EQ(pivot->pivotTables[0].name, u"Pivot_2");
        EXPECT_EQ(pivot->pivotTables[0].sourceEndRow, 4);
    }
}

// Headings order as the sort orders them: numbers by value, texts by the
// collation without case, FALSE, TRUE, errors, blanks last. Texts are one
// heading when canonically equal, numbers when the same at 15 digits.
TEST(PivotTableBuilder, HeadingsOrderAsTheSortOrdersThem) {
    Sheet source = sheetOf({{"K", "C", "V"},
                            {"10", "x", "1"},
                            {"9", "x", "1"},
                            {"Apple", "x", "1"},
                            {"a", "x", "1"},
                            {"B", "x", "1"},
                            {"", "", "1"},
                            {"e\u0301", "x", "1"},
                            {"\u00E9", "x", "1"},
                            {"TRUE", "x", "1"},
                            {"FALSE", "x", "1"},
                            {"#N/A", "x", "1"},
                            {"=0.1+0.2", "x", "1"},
                            {"0.3", "x", "1"}});
    source.cellPtr(11, 0)->setError(QStringLiteral("#N/A"));
    LumeraDocument doc({source});
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    const std::optional<Sheet> pivot = PivotTableBuilder::build(doc.sheets[0], {}, "P");
    ASSERT_TRUE(pivot);
    QStringList keys;
    for (int r = 1; r <= 11; ++r)
        keys.append(pivot->cellAt(r, 0).displayValue());
    // A heading shows as the first cell of it does (é decomposed, as typed
    // first); the blanks' line and column say "(empty)".
    EXPECT_EQ(keys, (QStringList{"0.30000000000000004", "9", "10", "a", "Apple", "B", "e\u0301", "FALSE", "TRUE",
                                 "#N/A", "(empty)"}));
    EXPECT_EQ(rowTexts(*pivot, 0, 4), (QStringList{"", "x", "(empty)", "Total"}));
    EXPECT_EQ(pivot->cellAt(1, 3).displayValue(), u"2"); // 0.1+0.2 and 0.3
    EXPECT_EQ(pivot->cellAt(7, 3).displayValue(), u"2"); // both forms of é
    // Headings keep their kind: numbers stay numbers, logical values logical.
    EXPECT_EQ(pivot->cellAt(2, 0).kind(), Cell::Kind::Number);
    EXPECT_EQ(pivot->cellAt(9, 0).kind(), Cell::Kind::Boolean);
    EXPECT_EQ(pivot->cellAt(10, 0).kind(), Cell::Kind::Error);
}

// Texts that differ only in case are one heading, as other programs group
// them, shown as the first of them is.
TEST(PivotTableBuilder, TextsEqualWithoutCaseAreOneHeading) {
    const std::optional<Sheet> pivot = PivotTableBuilder::build(
        sheetOf({{"Fruit", "C", "Qty"},
                 {"apple", "x", "1"},
                 {"Apple", "x", "2"},
                 {"pear", "x", "3"},
                 {"APPLE", "x", "4"},
                 {"Pear", "x", "5"},
                 {"kiwi", "x", "6"}}),
        {}, "P");
    ASSERT_TRUE(pivot);
    QStringList lines;
    for (int r = 1; r <= 4; ++r)
        lines.append(pivot->cellAt(r, 0).displayValue() + u'=' + pivot->cellAt(r, 2).displayValue());
    EXPECT_EQ(lines, (QStringList{"apple=7", "kiwi=6", "pear=8", "="}));
}

// Months computed by formula list 1 to 12; dates and times list by value and
// show as the field's cells do; results are exact and show in the value
// field's number format (a count in none).
TEST(PivotTableBuilder, HeadingsAndResultsShowAsTheirFieldsCells) {
    Sheet ledger(QStringLiteral("Ledger"), 40, 6);
    const QStringList header{"Date", "Month", "Time", "Rate", "Amount"};
    for (int c = 0; c < header.size(); ++c)
        ledger.cellPtr(0, c)->setValue(header[c]);
    CellFormat date;
    date.numberFormat = QStringLiteral("m/d/yyyy");
    CellFormat time;
    time.numberFormat = QStringLiteral("h:mm");
    CellFormat rate;
    rate.numberFormat = QStringLiteral("0.0%");
    const int months[] = {11, 1, 10, 2, 12, 3, 9, 4, 8, 5, 7, 6};
    for (int i = 0; i < 12; ++i) {
        const int row = i + 1;
        // The first of each month of 2025, out of order.
        const QDate day(2025, months[i], 1);
        ledger.cellPtr(row, 0)->setNumber(double(QDate(1899, 12, 30).daysTo(day)));
        ledger.cellPtr(row, 0)->setFormat(date);
        ledger.cellPtr(row, 1)->setValue(QStringLiteral("=MONTH(A%1)").arg(row + 1));
        ledger.cellPtr(row, 2)->setNumber(months[i] % 2 ? 0.75 : 0.375);
        ledger.cellPtr(row, 2)->setFormat(time);
        ledger.cellPtr(row, 3)->setValue(QStringList{"0.125", "0.137", "0.131"}[i % 3]);
        ledger.cellPtr(row, 3)->setFormat(rate);
        ledger.cellPtr(row, 4)->setValue(QStringLiteral("0.125"));
    }
    LumeraDocument doc({ledger});
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    const Sheet& source = doc.sheets[0];
    const CellTextFormatter formatter;
    const auto shown = [&](const Sheet& sheet, int row, int col) { return formatter.cellText(sheet.cellAt(row, col)); };

    PivotTableBuilder::Request byMonth;
    byMonth.rowField = 1;
    byMonth.columnField = -1;
    byMonth.valueField = 4;
    std::optional<Sheet> pivot = PivotTableBuilder::build(source, byMonth, "P");
    ASSERT_TRUE(pivot);
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(shown(*pivot, m, 0), QString::number(m)) << m;

    PivotTableBuilder::Request byDate = byMonth;
    byDate.rowField = 0;
    byDate.columnField = 2;
    byDate.valueField = 3;
    byDate.aggregation = AggregationType::Average;
    pivot = PivotTableBuilder::build(source, byDate, "P");
    ASSERT_TRUE(pivot);
    EXPECT_EQ(shown(*pivot, 1, 0), u"1/1/2025");
    EXPECT_EQ(shown(*pivot, 12, 0), u"12/1/2025");
    EXPECT_EQ(shown(*pivot, 0, 1), u"9:00");
    EXPECT_EQ(shown(*pivot, 0, 2), u"18:00");
    // The average of 12.5%, 13.7% and 13.1% over all twelve months is exact:
    // their sum, correctly rounded, over 12.
    long double sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (long double)(std::array{0.125, 0.137, 0.131}[size_t(i % 3)]);
    const double exact = double(sum) / 12;
    EXPECT_EQ(shown(*pivot, 1, 2), u"13.7%"); // January, at 18:00
    EXPECT_EQ(shown(*pivot, 1, 1), u"");
    PivotTableBuilder::Request rates = byDate;
    rates.rowField = 5; // outside the block: one line of every row
    rates.columnField = -1;
    pivot = PivotTableBuilder::build(source, rates, "P");
    ASSERT_TRUE(pivot);
    EXPECT_EQ(pivot->cellAt(1, 1).number(), exact);
    EXPECT_EQ(shown(*pivot, 1, 1), u"13.1%");
    rates.aggregation = AggregationType::Count;
    pivot = PivotTableBuilder::build(source, rates, "P");
    ASSERT_TRUE(pivot);
    EXPECT_EQ(shown(*pivot, 1, 1), u"12");
}

// A formula column groups by what its cells show: months computed from
// dates give the same table as the months typed in.
TEST(PivotTableBuilder, FormulaFieldsGroupByTheirResults) {
    const QList<QStringList> typed{{"Date", "Month", "Kind", "Amount"},
                                   {"46023", "1", "x", "10"},
                                   {"46054", "2", "y", "5"},
                                   {"46024", "1", "x", "7"},
                                   {"46082", "3", "x", "1"}};
    QList<QStringList> computed = typed;
    for (int r = 1; r < computed.size(); ++r) {
        computed[r][1] = QStringLiteral("=MONTH(A%1)").arg(r + 1);
        computed[r][2] = QStringLiteral("=IF(D%1>6,\"x\",\"y\")").arg(r + 1);
    }
    computed[4][2] = QStringLiteral("=\"x\"");
    LumeraDocument doc({sheetOf(computed)});
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    PivotTableBuilder::Request request;
    request.rowField = 1;
    request.columnField = 2;
    request.valueField = 3;
    const std::optional<Sheet> fromFormulas = PivotTableBuilder::build(doc.sheets[0], request, "P");
    const std::optional<Sheet> fromTyped = PivotTableBuilder::build(sheetOf(typed), request, "P");
    ASSERT_TRUE(fromFormulas && fromTyped);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(rowTexts(*fromFormulas, r, 4), rowTexts(*fromTyped, r, 4)) << r;
    EXPECT_EQ(rowTexts(*fromFormulas, 1, 4), (QStringList{"1", "17", "", "17"}));
}

// The columns proposed for totals (Subtotals ticks them, the pivot sums the
// rightmost) are the amounts of each shape of list: a line total also where
// most quantities are 1 and price and total agree; never a unit price, a
// rate, a share, an order or line number, a year.
TEST(ToolInput, AmountsProposedForEachShapeOfList) {
    struct Case {
        const char* shape;
        QList<QStringList> rows;
        QSet<int> amounts;
        int pivotValue;
    };
    const Case cases[] = {
        {"service lines, most quantities 1",
         {{"Date", "Client", "Service", "Qty", "Price", "Total"},
          {"2026-03-02", "Avery", "Repair", "1", "120.5", "120.5"},
          {"2026-03-02", "Brook", "Install", "1", "80", "80"},
          {"2026-03-03", "Avery", "Visit", "1", "95.25", "95.25"},
          {"2026-03-04", "Cole", "Visit", "2", "60", "120"},
          {"2026-03-05", "Brook", "Repair", "1", "150", "150"},
          {"2026-03-05", "Cole", "Install", "1", "45.5", "45.5"}},
         {3, 5},
         5},
        {"every quantity 1, no words to go by: the total stands right",
         {{"Client", "Job", "N", "P", "T"},
          {"Avery", "a", "1", "120.5", "120.5"},
          {"Brook", "b", "1", "80.25", "80.25"},
          {"Avery", "c", "1", "95.75", "95.75"}},
         {2, 4},
         4},
        {"the same columns named: the price is no total wherever it stands",
         {{"Client", "Job", "Qty", "Amount", "Rate"},
          {"Avery", "a", "1", "120.5", "120.5"},
          {"Brook", "b", "1", "80.25", "80.25"},
          {"Avery", "c", "1", "95.75", "95.75"}},
         {2, 3},
         3},
        {"sales list with whole unit prices and order numbers",
         {{"Order no", "Region", "Product", "Qty", "Unit price", "Total"},
          {"1001", "East", "Pens", "3", "12", "36"},
          {"1002", "West", "Ink", "1", "40", "40"},
          {"1003", "East", "Pads", "5", "8", "40"},
          {"1004", "North", "Pens", "2", "25", "50"},
          {"1005", "West", "Pens", "4", "12", "48"},
          {"1006", "East", "Ink", "1", "40", "40"}},
         {3, 5},
         5},
        {"the same by shape alone: numbers counting up, the larger factor the price",
         {{"K", "Region", "Q", "P", "T"},
          {"5001", "East", "3", "12", "36"},
          {"5002", "West", "1", "40", "40"},
          {"5003", "East", "5", "8", "40"},
          {"5005", "North", "2", "25", "50"},
          {"5006", "West", "4", "12", "48"}},
         {2, 4},
         4},
        {"hours at a rate",
         {{"Consultant", "Hours", "Rate", "Amount"},
          {"Avery", "2.5", "90", "225"},
          {"Brook", "4", "120", "480"},
          {"Avery", "1.5", "90", "135"},
          {"Cole", "8", "75", "600"}},
         {1, 3},
         3},
        {"rates and shares",
         {{"Region", "Sales", "Growth", "Share"},
          {"East", "1200.5", "0.05", "0.4"},
          {"West", "900", "-0.02", "0.3"},
          {"North", "870.25", "0.1", "0.3"}},
         {1},
         1},
        {"years, and a count up by its header",
         {{"Year", "Period", "Region", "No. of orders", "Revenue"},
          {"2023", "2023", "East", "1", "1500.5"},
          {"2023", "2023", "West", "2", "900"},
          {"2024", "2024", "East", "3", "1720.25"},
          {"2024", "2024", "West", "4", "1100"}},
         {3, 4},
         4},
        {"whole totals sorted ascending are still totals",
         {{"Name", "Total"}, {"a", "100"}, {"b", "101"}, {"c", "102"}, {"d", "104"}},
         {1},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const Sheet sheet = sheetOf(c.rows);
        const QRect block(0, 0, int(c.rows[0].size()), int(c.rows.size()));
        QSet<int> amounts;
        for (const ToolInput::NumberColumn& n : ToolInput::numberColumns(sheet, block))
            if (!n.noAmount())
                amounts.insert(n.column);
        EXPECT_EQ(amounts, c.amounts);
        EXPECT_EQ(PivotTableBuilder::proposedFields(sheet, block).valueField, c.pivotValue);
    }
}

// The proposal: across, the repeating text column with the fewest distinct
// texts; down, the fewest of the others; an invoice column, whose texts
// barely repeat past a thousand lines, is neither.
TEST(PivotTableBuilder, ProposalTakesTheColumnsOfFewestRepeatingTexts) {
    const int lines = 1500;
    Sheet sheet(QStringLiteral("Data"), lines + 1, 5);
    const QStringList header{"Invoice", "Customer", "Region", "Amount"};
    for (int c = 0; c < header.size(); ++c)
        sheet.cellPtr(0, c)->setValue(header[c]);
    for (int r = 1; r <= lines; ++r) {
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("INV-%1").arg(r == lines ? 1 : r)); // one repeats
        sheet.cellPtr(r, 1)->setValue(QStringLiteral("Customer %1").arg(r % 40));
        sheet.cellPtr(r, 2)->setValue(r % 2 ? QStringLiteral("East") : QStringLiteral("West"));
        sheet.cellPtr(r, 3)->setValue(QString::number(r));
    }
    const QRect block(0, 0, 4, lines + 1);
    PivotTableBuilder::Request proposed = PivotTableBuilder::proposedFields(sheet, block);
    EXPECT_EQ(proposed.rowField, 1);
    EXPECT_EQ(proposed.columnField, 2);
    EXPECT_EQ(proposed.valueField, 3);
    // Only the invoices and one other text column: that one goes down alone.
    for (int r = 1; r <= lines; ++r)
        sheet.cellPtr(r, 2)->setValue(QString::number(r));
    proposed = PivotTableBuilder::proposedFields(sheet, block);
    EXPECT_EQ(proposed.rowField, 1);
    EXPECT_EQ(proposed.columnField, -1);
}

TEST(PivotTableBuilder, SourceBlockNamesAndNoData) {
    PivotTableBuilder::Request request;
    EXPECT_FALSE(PivotTableBuilder::build(sheetOf({{"H", "I", "J"}}), request, "P"));
    EXPECT_FALSE(PivotTableBuilder::build(sheetOf({}), request, "P"));
    // A typed source range restricts the rows read; its top row is the header.
    request.source = QRect(QPoint(0, 0), QPoint(2, 2));
    const std::optional<Sheet> pivot = PivotTableBuilder::build(sheetOf(kSales), request, "P");
    ASSERT_TRUE(pivot);
    EXPECT_EQ(rowTexts(*pivot, 1, 4), (QStringList{"East", "10", "", "10"}));
    EXPECT_EQ(rowTexts(*pivot, 2, 4), (QStringList{"West", "", "5", "5"}));

    // A column field outside the block makes no empty-headed column of zeros:
    // each line keeps its key and its total.
    request.columnField = 5;
    const std::optional<Sheet> lines = PivotTableBuilder::build(sheetOf(kSales), request, "P");
    ASSERT_TRUE(lines);
    EXPECT_EQ(rowTexts(*lines, 0, 3), (QStringList{"", "Total", ""}));
    EXPECT_EQ(rowTexts(*lines, 1, 3), (QStringList{"East", "10", ""}));
    EXPECT_EQ(rowTexts(*lines, 2, 3), (QStringList{"West", "5", ""}));

    // Pivot sheets are named in their order: the first is Pivot_1, whatever
    // the sheets before it; a name taken (in any case) is passed over.
    QList<Sheet> sheets{Sheet("Sheet 1", 1, 1), Sheet("Sheet 2", 1, 1), Sheet("Sheet 3", 1, 1)};
    EXPECT_EQ(PivotTableBuilder::freeSheetName(sheets), u"Pivot_1");
    sheets.append(Sheet("pivot_1", 1, 1));
    sheets.append(Sheet("Pivot_2", 1, 1));
    EXPECT_EQ(PivotTableBuilder::freeSheetName(sheets), u"Pivot_3");
}

TEST(DataConsolidation, CombinesByReadingOrderPosition) {
    const Sheet sheet = sheetOf({{"1", "2", "", "10", "20", "30"}, {"3", "4", "", "", "", ""}});
    struct Case {
        const char* function;
        QStringList ranges;
        QStringList expected; // H1, I1, J1, H2, I2, J2
    };
    const Case cases[] = {
        {"SUM", {"A1:B2", "D1:E1"}, {"11", "22", "", "3", "4", ""}},
        {"COUNT", {"A1:B2", "D1:E1"}, {"2", "2", "", "1", "1", ""}},
        {"AVERAGE", {"a1:b2", "D1:E1"}, {"5.5", "11", "", "3", "4", ""}},
        // Different shapes pair by reading order: J1 gets A2 + F1.
        {"SUM", {"A1:B2", "D1:F1"}, {"11", "22", "33", "4", "", ""}},
        {"MIN", {":A1:B2", "A1::B2", "A1", "A1:B2:C3", "xyz"}, {"1", "2", "", "3", "4", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.ranges.join(u' ').toStdString());
        const DataConsolidation::Plan plan =
            DataConsolidation::plan(sheet, QString::fromLatin1(c.function), c.ranges, "H1");
        EXPECT_EQ(plan.refusal, QString());
        QStringList got(6);
        for (const auto& w : plan.cells)
            got[(w.row) * 3 + (w.col - 7)] = NumberText::format(w.value);
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(DataConsolidation::plan(sheet, "SUM", {"A1:B2"}, "E").refusal,
              u"The destination is no cell reference. Enter one like E1.");
    EXPECT_EQ(DataConsolidation::plan(sheet, "SUM", {"A1"}, "E1").refusal,
              u"Enter a source range of two cells, like A1:C10.");
    const auto huge = DataConsolidation::plan(sheet, "SUM", {"A1:XFD1048576"}, "A1");
    EXPECT_TRUE(huge.cells.isEmpty());
    EXPECT_FALSE(huge.refusal.isEmpty());
    // A block that does not fit before the grid's last row or column is
    // refused whole, never cut; one that just fits is written.
    for (const auto& [range, destination] : {std::pair{"A1:B1", "XFD1"}, std::pair{"A1:A2", "A1048576"},
                                             std::pair{"A1:B2", "XFD1048576"}}) {
        SCOPED_TRACE(destination);
        const auto edge = DataConsolidation::plan(sheet, "SUM", {QString::fromLatin1(range)},
                                                  QString::fromLatin1(destination));
        EXPECT_TRUE(edge.cells.isEmpty());
        EXPECT_TRUE(edge.refusal.contains(QStringLiteral("past the end of the sheet"))) << edge.refusal.toStdString();
    }
    const auto fits = DataConsolidation::plan(sheet, "SUM", {"A1:A2"}, "XFD1048575");
    EXPECT_EQ(fits.refusal, QString());
    ASSERT_EQ(fits.cells.size(), 2);
    EXPECT_EQ(fits.target, QRect(16383, 1048574, 1, 2));
}

TEST(DuplicateRows, FirstOccurrenceStaysAndKeysAreExactTexts) {
    struct Case {
        QList<QStringList> rows;
        QSet<int> columns;
        bool headers;
        std::vector<int> duplicates;
    };
    const Case cases[] = {
        {{{"H"}, {"x"}, {"x"}, {"y"}}, {0}, true, {2}},
        {{{"x"}, {"x"}}, {0}, false, {1}},
        {{{"H"}, {"a"}, {"A"}, {"1"}, {"1.0"}, {"b "}, {"b"}}, {0}, true, {}},
        // Columns A and C agree, B differs: duplicates over A and C only.
        {{{"H", "H", "H"}, {"1", "x", "2"}, {"1", "y", "2"}}, {0, 2}, true, {2}},
        {{{"H", "H"}, {"1", "x"}, {"1", "y"}}, {0, 1}, true, {}},
        // A tab inside a text never joins two texts into one key.
        {{{"H", "H"}, {"a\tb", "c"}, {"a", "b\tc"}}, {0, 1}, true, {}},
        {{{"H"}, {"e\u0301"}, {"\u00E9"}}, {0}, true, {2}},
    };
    for (const Case& c : cases) {
        Sheet sheet = sheetOf(c.rows);
        const DuplicateRows::Found found = DuplicateRows::find(sheet, c.columns, c.headers);
        EXPECT_EQ(found.duplicates, c.duplicates);
    }
    Sheet sheet = sheetOf({{"H", "k"}, {"x", "1"}, {"x", "2"}, {"y", "3"}, {"x", "4"}, {"z", "5"}});
    const DuplicateRows::Found found = DuplicateRows::find(sheet, {0}, true);
    LumeraDocument doc({sheet});
    DuplicateRows::remove(doc, 0, found);
    sheet = doc.sheets[0];
    QStringList left;
    for (int r = 0; r < 6; ++r)
        left.append(sheet.cellAt(r, 0).displayValue() + sheet.cellAt(r, 1).displayValue());
    EXPECT_EQ(left, (QStringList{"Hk", "x1", "y3", "z5", "", ""}));
    EXPECT_EQ(sheet.rowCount(), 58); // the duplicates' rows are deleted, as whole rows
}

// Rows that move up keep reading their own row, and all that reads or marks
// rows by position follows them: the total below, another sheet's formulas,
// the names, the drop-downs, the outline.
TEST(DuplicateRows, MovedRowsKeepTheirFormulasAndWhatFollowsThem) {
    Sheet data = sheetOf({{"Item", "Qty", "Price", "Total"},
                          {"a", "2", "3", "=B2*C2"},
                          {"a", "2", "3", "=B3*C3"},
                          {"b", "4", "5", "=B4*C4"},
                          {},
                          {"Sum", "", "", "=SUM(D2:D4)"}});
    DataValidationRule list;
    list.validationType.kind = ValidationType::Kind::List;
    list.validationType.listValues = {"2", "4"};
    list.startCol = list.endCol = 1;
    list.startRow = 1;
    list.endRow = 3;
    data.dataValidations.append(list);
    data.outlineGroups.append(OutlineGroup{freshRecordId(), 1, 3, 1, false, 4});
    Sheet report = sheetOf({{"=SUM(Data!D2:D4)", "=Data!D4", "=Data!D3"}});
    report.name = QStringLiteral("Report");
    LumeraDocument doc({data, report});
    NamedRange qty;
    qty.name = QStringLiteral("Qty");
    qty.sheetName = QStringLiteral("Data");
    qty.workbookScope = true;
    qty.startCol = qty.endCol = 1;
    qty.startRow = 1;
    qty.endRow = 3;
    doc.namedRanges.append(qty);
    doc.sheets[1].setCell(1, 0, [] { Cell c; c.setValue(QStringLiteral("=SUM(Qty)")); return c; }());

    const DuplicateRows::Found found = DuplicateRows::find(doc.sheets[0], {0}, true);
    ASSERT_EQ(found.duplicates, std::vector<int>{2});
    const RowMoves::Result result = DuplicateRows::remove(doc, 0, found);
    EXPECT_EQ(result.sheets, (QList<int>{0, 1}));
    EXPECT_TRUE(result.namesChanged);
    const Sheet& s = doc.sheets[0];
    EXPECT_EQ(s.cellAt(2, 3).formula(), u"B3*C3");
    EXPECT_EQ(s.cellAt(4, 3).formula(), u"SUM(D2:D3)");
    EXPECT_FALSE(s.cellAt(5, 3).hasFormula());
    EXPECT_EQ(doc.sheets[1].cellAt(0, 0).formula(), u"SUM(Data!D2:D3)");
    EXPECT_EQ(doc.sheets[1].cellAt(0, 1).formula(), u"Data!D3");
    EXPECT_EQ(doc.sheets[1].cellAt(0, 2).formula(), u"#REF!");
    EXPECT_EQ(std::pair(doc.namedRanges[0].startRow, doc.namedRanges[0].endRow), std::pair(1, 2));
    ASSERT_EQ(s.dataValidations.size(), 1);
    EXPECT_EQ(std::pair(s.dataValidations[0].startRow, s.dataValidations[0].endRow), std::pair(1, 2));
    ASSERT_EQ(s.outlineGroups.size(), 1);
    EXPECT_EQ(std::tuple(s.outlineGroups[0].startRow, s.outlineGroups[0].endRow, s.outlineGroups[0].summaryRow),
              std::tuple(1, 2, 3));

    // A recalculation reads the moved rows: 6 + 20, and the name's two rows.
    WorkbookRecalc::recalculateAll(doc);
    EXPECT_EQ(doc.sheets[0].cellAt(2, 3).displayValue(), u"20");
    EXPECT_EQ(doc.sheets[0].cellAt(4, 3).displayValue(), u"26");
    EXPECT_EQ(doc.sheets[1].cellAt(0, 0).displayValue(), u"26");
    EXPECT_EQ(doc.sheets[1].cellAt(1, 0).displayValue(), u"6");
}

TEST(NamedRangeInput, ReferencesNamesAndScopes) {
    LumeraDocument doc;
    const auto made = NamedRangeInput::make(doc, "Sales", "a1:c10", {}, {});
    ASSERT_TRUE(made);
    const NamedRange record = std::get<NamedRange>(*made);
    EXPECT_EQ((QList<int>{record.startCol, record.startRow, record.endCol, record.endRow}), (QList<int>{0, 0, 2, 9}));
    EXPECT_EQ(NamedRangeInput::referenceText(record), u"A1:C10");
    for (const char* text : {"$A$1:$C$10", "A1 : C10", "C10:A1"}) {
        SCOPED_TRACE(text);
        const auto other = NamedRangeInput::make(doc, "Sales", QString::fromLatin1(text), {}, {});
        ASSERT_TRUE(other);
        EXPECT_EQ(NamedRangeInput::referenceText(std::get<NamedRange>(*other)), u"A1:C10");
    }
    for (const char* text : {"A1:", "A0:B2", "A1:B2:C3", "Tax", "A0"})
        EXPECT_FALSE(NamedRangeInput::make(doc, "Sales", QString::fromLatin1(text), {}, {})) << text;
    // One cell, the commonest name: a rate or a threshold.
    for (const char* text : {"B2", "$b$2", " B2 "}) {
        SCOPED_TRACE(text);
        const auto one = NamedRangeInput::make(doc, "Rate", QString::fromLatin1(text), {}, {});
        ASSERT_TRUE(one);
        const NamedRange& cell = std::get<NamedRange>(*one);
        EXPECT_EQ((QList<int>{cell.startCol, cell.startRow, cell.endCol, cell.endRow}), (QList<int>{1, 1, 1, 1}));
    }

    for (const char* name : {"Sales", "_tax", "Rate.2026", "\\x", "Données"})
        EXPECT_TRUE(NamedRangeInput::isValidName(QString::fromUtf8(name))) << name;
    for (const char* name : {"A1", "xfd1048576", "R1C1", "r", "C", "TRUE", "1abc", "has space", "a-b", "", "$A"})
        EXPECT_FALSE(NamedRangeInput::isValidName(QString::fromUtf8(name))) << name;

    doc.namedRanges.append(record);
    const auto again = NamedRangeInput::make(doc, "SALES", "A1:A2", {}, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(std::get<QString>(*again), NamedRangeInput::duplicateNameMessage());
    // The same text on a sheet's own scope is another name.
    const auto scoped = NamedRangeInput::make(doc, "SALES", "A1:A2", doc.sheets[0].name, {});
    ASSERT_TRUE(scoped);
    EXPECT_TRUE(std::holds_alternative<NamedRange>(*scoped));

    // The record being replaced is no duplicate of itself, but of no other.
    const auto renamed = NamedRangeInput::make(doc, "Sales", "A1:A2", {}, {}, &record);
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(std::holds_alternative<NamedRange>(*renamed));
    NamedRange other = std::get<NamedRange>(*NamedRangeInput::make(doc, "Costs", "B1:B2", {}, {}));
    const auto clash = NamedRangeInput::make(doc, "sales", "B1:B2", {}, {}, &other);
    ASSERT_TRUE(clash);
    EXPECT_EQ(std::get<QString>(*clash), NamedRangeInput::duplicateNameMessage());

    // A formula name renamed keeps its formula while its text stays as shown.
    NamedRange rate;
    rate.name = QStringLiteral("Rate");
    rate.formula = QStringLiteral("0.2");
    doc.namedRanges.append(rate);
    const auto kept = NamedRangeInput::make(doc, "TaxRate", "=0.2", {}, {}, &rate);
    ASSERT_TRUE(kept);
    const NamedRange& taxRate = std::get<NamedRange>(*kept);
    EXPECT_EQ(taxRate.name, u"TaxRate");
    EXPECT_EQ(taxRate.formula, QStringLiteral("0.2"));
    EXPECT_FALSE(NamedRangeInput::make(doc, "TaxRate", "=0.3", {}, {}, &rate)); // no formula typed anew
}

// A range typed with its sheet lies on that sheet, whichever sheet is active;
// a sheet's own name for another sheet's cells keeps the reference as its
// formula; a sheet the workbook lacks is refused with its name.
TEST(NamedRangeInput, SheetQualifiedRanges) {
    LumeraDocument doc({Sheet(QStringLiteral("Budget"), 40, 6), Sheet(QStringLiteral("Spending"), 40, 6),
                        Sheet(QStringLiteral("Q1 costs"), 40, 6)});
    struct Case {
        const char* refersTo;
        const char* scope;
        const char* sheetName; // of the record; "" for none
        bool workbook;
        const char* listed;
    };
    const Case cases[] = {
        {"Spending!$D$2:$D$33", "", "Spending", true, "Spending!D2:D33"},
        {"spending!d2:d33", "", "Spending", true, "Spending!D2:D33"},
        {"'Q1 costs'!A1:B2", "", "Q1 costs", true, "'Q1 costs'!A1:B2"},
        {"D2:D33", "", "Budget", true, "Budget!D2:D33"},
        {"Spending!D2:D33", "Spending", "Spending", false, "D2:D33"},
        {"Spending!D33:D2", "Budget", "Budget", false, "=Spending!$D$2:$D$33"},
        // Whole columns and rows, as files hold them.
        {"Spending!$D:$D", "", "Spending", true, "Spending!D:D"},
        {"$c : b", "", "Budget", true, "Budget!B:C"},
        {"5:3", "", "Budget", true, "Budget!3:5"},
        {"Spending!$D:$D", "Budget", "Budget", false, "=Spending!$D:$D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refersTo);
        const auto made = NamedRangeInput::make(doc, "Spent", QString::fromUtf8(c.refersTo),
                                                QString::fromUtf8(c.scope), QStringLiteral("Budget"));
        ASSERT_TRUE(made);
        ASSERT_TRUE(std::holds_alternative<NamedRange>(*made)) << std::get<QString>(*made).toStdString();
        const NamedRange& record = std::get<NamedRange>(*made);
        EXPECT_EQ(record.sheetName.value_or(QString()), QString::fromUtf8(c.sheetName));
        EXPECT_EQ(record.workbookScope, c.workbook);
        EXPECT_EQ(NamedRangeInput::referenceText(record), QString::fromUtf8(c.listed));
    }
    const auto unknown = NamedRangeInput::make(doc, "Spent", "Spendings!D2:D33", {}, QStringLiteral("Budget"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(std::get<QString>(*unknown), u"The workbook has no sheet named \"Spendings\".");
    const auto single = NamedRangeInput::make(doc, "Spent", "Spending!$D$2", {}, QStringLiteral("Budget"));
    ASSERT_TRUE(single);
    EXPECT_EQ(NamedRangeInput::referenceText(std::get<NamedRange>(*single)), u"Spending!D2:D2");
    EXPECT_FALSE(NamedRangeInput::make(doc, "Spent", "Spending!", {}, QStringLiteral("Budget")));
    for (const char* text : {"D:5", "A:XFE", "0:3", "D:", "3:1048577", "-1:2", "D:D:E"})
        EXPECT_FALSE(NamedRangeInput::make(doc, "Spent", QString::fromLatin1(text), {}, QStringLiteral("Budget"))) << text;
    const auto column = NamedRangeInput::make(doc, "Spent", "D:D", {}, QStringLiteral("Budget"));
    ASSERT_TRUE(column);
    const NamedRange& d = std::get<NamedRange>(*column);
    EXPECT_EQ((QList<int>{d.startCol, d.startRow, d.endCol, d.endRow}), (QList<int>{3, 0, 3, kMaxRows - 1}));
}

} // namespace

// A span's ends after rows are deleted are its first and last rows that
// stay, whatever runs of rows go around them: checked against a walk over
// every row, for every span of a block with deleted runs at its ends, inside
// and across it.
TEST(RowMoves, SpansKeepTheirFirstAndLastRowsThatStay) {
    const std::vector<bool> deleted{true, true, false, true, false, false, true, true, false, true, true};
    RowMoves moves;
    moves.first = 3;
    moves.oldCount = int(deleted.size());
    for (int o = 0; o < moves.oldCount; ++o)
        if (!deleted[size_t(o)])
            moves.layout.push_back(o);
    const RowMoves::Map map(moves);
    const auto stays = [&](int r) {
        return r < moves.first || r >= moves.first + moves.oldCount || !deleted[size_t(r - moves.first)];
    };
    using Phase = RowMoves::Map::Phase;
    for (int a = 0; a < 18; ++a) {
        for (int b = a; b < 18; ++b) {
            int s = a, e = b;
            while (s <= e && !stays(s))
                ++s;
            while (e >= s && !stays(e))
                --e;
            const auto span = map.span(Phase::Delete, a, b);
            if (s > e) {
                EXPECT_FALSE(span) << a << ".." << b;
                continue;
            }
            ASSERT_TRUE(span) << a << ".." << b;
            EXPECT_EQ(*span, std::make_pair(*map.index(Phase::Delete, s), *map.index(Phase::Delete, e)))
                << a << ".." << b;
        }
    }
}
