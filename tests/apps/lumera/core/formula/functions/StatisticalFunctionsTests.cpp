/*
 * Runs tables of formulas against small fake sheets and compares the displayed result, error texts
 * included. The recurring theme is what counts as a number: blanks and texts in a range are passed
 * over, while a text given directly as an argument is converted or makes an error, with the
 * counting functions more lenient. The first three tests share one sample sheet; the later ones
 * build their own, because their results hang on exactly where a blank or a text stands. FREQUENCY
 * is compared as a whole array, since a display shows just one element.
 */
#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A1:A4 = 10, 20, 20, 30; B1:B10 = 1..10; C1:C6 = 1, 2 and four blanks (C6
// typed so the column reaches that far); D1:D5 = 1..5; E1 = text, E2 = TRUE,
// E3 = an error shown by another cell.
FakeCellResolver sample() {
    FakeCellResolver cells;
    const char* a[] = {"10", "20", "20", "30"};
    for (int i = 0; i < 4; ++i)
        cells.set(QStringLiteral("A%1").arg(i + 1), QString::fromUtf8(a[i]));
    for (int i = 1; i <= 10; ++i)
        cells.set(QStringLiteral("B%1").arg(i), QString::number(i));
    cells.set("C1", "1").set("C2", "2").set("C6", "");
    for (int i = 1; i <= 5; ++i)
        cells.set(QStringLiteral("D%1").arg(i), QString::number(i));
    cells.set("E1", "abc").set("E2", "TRUE").setComputed("E3", "#DIV/0!");
    // F1 holds the digit 7 as text, not as a number, so F1:F3 contains a single number, the 2 in
    // F2.
    cells.setText("F1", "7").set("F2", "2").setText("F3", "x");
    // A range on another sheet that runs past these two cells, such as Data!A1:A5, meets cells
    // that were never set.
    cells.set("Data!A1", "1").set("Data!A2", "2");
    return cells;
}

} // namespace

TEST(StatisticalFunctions, CountsMeansAndExtremes) {
    const FakeCellResolver cells = sample();
    // COUNT passes over errors and unreadable texts, so 1 and "2" make 2. COUNTA counts whatever
    // is not blank: two cells, the empty string, the error and FALSE make 5. COUNTBLANK takes the
    // empty string as blank, adding it to the four blank cells. With no numbers at all AVERAGE
    // divides by zero, whereas MIN and MAX give 0.
    expectAll(cells, {
                         {"=AVERAGE()", "#DIV/0!"},
                         {"=AVERAGE(E1)", "#DIV/0!"},
                         {"=AVERAGE(1,2,3)", "2"},
                         // Blank cells inside ranges add nothing.
                         {"=AVERAGE(C1:C6)", "1.5"},
                         {"=COUNT(C1:C6)", "2"},
                         {"=MIN(C1:C6)", "1"},
                         {"=AVERAGE(Data!A1:A5)", "1.5"},
                         {"=COUNT()", "0"},
                         {"=COUNT(1,\"2\",\"x\",1/0)", "2"},
                         {"=COUNT(E1:E3)", "1"},
                         {"=COUNTA()", "0"},
                         {"=COUNTA(C1:C6,\"\",1/0,FALSE)", "5"},
                         {"=COUNTA(E1:E3)", "3"},
                         {"=COUNTBLANK(C1:C6,\"\",0)", "5"},
                         {"=MIN()", "0"},
                         {"=MAX()", "0"},
                         {"=MAX(A1:A4,-5)", "30"},
                         {"=MIN(A1:A4,-5)", "-5"},
                         {"=SUM(A1:A4)/COUNT(A1:A4)=AVERAGE(A1:A4)", "TRUE"},
                     });
}

// Ties matter here: equal numbers share a rank, and MODE gives the value met first among those
// equally frequent, so 7,5,5,7 yields 7.
TEST(StatisticalFunctions, OrderStatistics) {
    const FakeCellResolver cells = sample();
    // PERCENTILE interpolates at p * (n - 1): 0.25 over 1..4 is position 0.75, hence 1.75.
    // TRIMMEAN with 0.2 of ten numbers drops one at each end. PERCENTRANK places an exact match at
    // its first occurrence but interpolates from the last: in 1,1,2,3 the value 1 is at 0, while
    // 1.5 is at 1.5 / 3 = 0.5. Its cut shows with 2.999999 in 1,2,3: 0.9999995 stays 0.999999,
    // where rounding would give 1.
    expectAll(cells, {
                         {"=MEDIAN(3,1,2)", "2"},
                         {"=MEDIAN(4,1,3,2)", "2.5"},
                         {"=MEDIAN(E1)", "#N/A"},
                         {"=MODE(1,2,3)", "#N/A"},
                         {"=MODE(5,5,7)", "5"},
                         {"=MODE(7,5,5,7)", "7"},
                         {"=MODE()", "#N/A"},
                         {"=LARGE(A1:A4,1)", "30"},
                         {"=LARGE(A1:A4,0)", "#NUM!"},
                         {"=LARGE(A1:A4,5)", "#NUM!"},
                         {"=LARGE(A1:A4,\"x\")", "#NUM!"},
                         {"=LARGE(A1:A4)", "#VALUE!"},
                         // An array constant for k gives one result per element, in
                         // any formula.
                         {"=SUM(LARGE(A1:A4,{1,2,3}))", "70"},
                         {"=LARGE(A1:A4,{1,2,3})", "30"},
                         {"=COLUMNS(LARGE(A1:A4,{1,2,3}))", "3"},
                         {"=SUM(SMALL(B1:B10,{1;2}))", "3"},
                         {"=SUM(LARGE(A1:A4,{1,9}))", "#NUM!"},
                         {"=SMALL(B1:B10,2.9)", "2"},
                         {"=SMALL(A1:A4,4)", "30"},
                         {"=RANK(20,A1:A4)", "2"},
                         {"=RANK(20,A1:A4,1)", "2"},
                         {"=RANK(10,A1:A4)", "4"},
                         {"=RANK(30,A1:A4,1)", "4"},
                         {"=RANK(25,A1:A4)", "2"},
                         // A number not in the list ranks where it would stand.
                         {"=RANK(5,A1:A4)", "5"},
                         {"=RANK(5,A1:A4,1)", "1"},
                         {"=RANK(5,E1)", "#N/A"},
                         // An order given that is no number is an error, as elsewhere.
                         {"=RANK(20,A1:A4,\"x\")", "#VALUE!"},
                         {"=RANK(\"x\",A1:A4)", "#VALUE!"},
                         {"=RANK.EQ(20,A1:A4)", "2"},
                         {"=PERCENTILE(D1:D4,0.5)", "2.5"},
                         {"=PERCENTILE(D1:D4,0.25)", "1.75"},
                         {"=PERCENTILE(D1:D4,1.01)", "#NUM!"},
                         {"=PERCENTILE(D1:D4)", "#VALUE!"},
                         {"=PERCENTILE(E1,0.5)", "#NUM!"},
                         {"=QUARTILE(D1:D5,2)=MEDIAN(D1:D5)", "TRUE"},
                         {"=QUARTILE(D1:D4,1.5)=PERCENTILE(D1:D4,0.375)", "TRUE"},
                         {"=QUARTILE(D1:D4,4.5)", "#NUM!"},
                         {"=QUARTILE(D1:D4,\"x\")", "#NUM!"},
                         {"=TRIMMEAN(B1:B10,0.2)", "5.5"},
                         {"=TRIMMEAN(B1:B10,1)", "#NUM!"},
                         {"=TRIMMEAN(B1:B10,-1)", "5.5"},
                         {"=TRIMMEAN(B1:B10)", "#VALUE!"},
                         {"=PERCENTRANK(D1:D5,3)", "0.5"},
                         {"=PERCENTRANK(D1:D5,2)", "0.25"},
                         // Between two numbers the place is interpolated, and cut
                         // (not rounded) to the significance's digits.
                         {"=PERCENTRANK(D1:D5,2.5)", "0.375"},
                         {"=PERCENTRANK({1,2,3,4},2.5)", "0.5"},
                         {"=PERCENTRANK({1,2,3,4},2)", "0.333"},
                         {"=PERCENTRANK({1,2,3,4},3.7,5)", "0.9"},
                         {"=PERCENTRANK({1,2,3,4},2,1)", "0.3"},
                         {"=PERCENTRANK({1,2,3,4},2,16)", "0.3333333333333333"},
                         {"=PERCENTRANK({1,2,3},2.999999,6)", "0.999999"},
                         {"=PERCENTRANK({1,1,2,3},1.5)", "0.5"},
                         {"=PERCENTRANK({1,1,2,3},1)", "0"},
                         {"=PERCENTRANK({5},5)", "1"},
                         {"=PERCENTRANK.INC(D1:D5,5)", "1"},
                         // Outside the numbers, or a significance below 1: no place.
                         {"=PERCENTRANK(D1:D5,10)", "#VALUE!"},
                         {"=PERCENTRANK(D1:D5,0.5)", "#VALUE!"},
                         {"=PERCENTRANK(D1:D5,2,0)", "#VALUE!"},
                         {"=PERCENTRANK(E1,1)", "#VALUE!"},
                         {"=PERCENTRANK(D1:D5,\"x\")", "#VALUE!"},
                     });
}

TEST(StatisticalFunctions, DispersionAndShape) {
    const FakeCellResolver cells = sample();
    // The squared deviations of 1,2,3,4 add up to 5: VAR divides by 3, VARP by 4. That is why a
    // single number fails in STDEV but gives 0 in STDEVP. KURT and SKEW also divide by zero when
    // all numbers are equal. SKEW(F1:F3,1,10) must match SKEW(1,2,10), proving that the text 7 was
    // left out. FISHERINV(1000) must settle at 1 although the exponentials in its formula
    // overflow. Results open to rounding are compared within 1E-12.
    expectAll(cells, {
                         {"=STDEV(5)", "#DIV/0!"},
                         {"=STDEVP(5)", "0"},
                         {"=STDEVP()", "#DIV/0!"},
                         {"=VAR(1,2,3,4)", "1.6666666666666667"},
                         {"=VAR.S(1,2,3,4)", "1.6666666666666667"},
                         {"=VARP(1,2,3,4)", "1.25"},
                         {"=STDEV.P(1,3)", "1"},
                         {"=STDEV.S(1,3)", "1.4142135623730951"},
                         {"=VAR.P(1,2)", "#NAME? (VAR.P)"},
                         // Blank cells add nothing: 1 and 2 only.
                         {"=DEVSQ(C1:C6)", "0.5"},
                         {"=DEVSQ(E1)", "#VALUE!"},
                         {"=AVEDEV(1,2,3,4)", "1"},
                         {"=AVEDEV()", "#VALUE!"},
                         // A zero or a negative number is #NUM!, never passed
                         // over; blank cells add nothing.
                         {"=GEOMEAN(2,8)", "4"},
                         {"=GEOMEAN(-1,4)", "#NUM!"},
                         {"=GEOMEAN(2,8,0)", "#NUM!"},
                         {"=GEOMEAN(1.05,0.97,-0.02)", "#NUM!"},
                         {"=GEOMEAN({2,8,-1})", "#NUM!"},
                         {"=GEOMEAN(0,-3)", "#NUM!"},
                         {"=ABS(GEOMEAN(C1:C6)-SQRT(2))<1E-12", "TRUE"},
                         {"=HARMEAN(1,2,4)", "1.7142857142857142"},
                         {"=HARMEAN(1,2,-4)", "#NUM!"},
                         {"=HARMEAN(A1:A4,0)", "#NUM!"},
                         {"=HARMEAN(0)", "#NUM!"},
                         // Fewer than four (three) numbers divide by zero;
                         // a range's texts are no numbers, digits or not.
                         {"=KURT(1,2,3)", "#DIV/0!"},
                         {"=KURT(E1:E2)", "#DIV/0!"},
                         {"=KURT(D1:D3,F1)", "#DIV/0!"},
                         {"=KURT(2,2,2,2)", "#DIV/0!"},
                         {"=ABS(KURT(1,2,3,4)+1.2)<1E-12", "TRUE"},
                         {"=SKEW(2,2,2)", "#DIV/0!"},
                         {"=SKEW(1,2)", "#DIV/0!"},
                         {"=SKEW()", "#DIV/0!"},
                         {"=SKEW(F1:F3)", "#DIV/0!"},
                         {"=SKEW(C1:C6,F1)", "#DIV/0!"},
                         {"=ABS(SKEW(F1:F3,1,10)-1.652316740332991)<1E-12", "TRUE"},
                         {"=SKEW(1,2,3)", "0"},
                         {"=ABS(SKEW(1,2,10)-1.652316740332991)<1E-12", "TRUE"},
                         {"=FISHER(1)", "#NUM!"},
                         {"=FISHER(0)", "0"},
                         {"=FISHER(\"x\")", "#VALUE!"},
                         {"=FISHERINV(0)", "0"},
                         {"=FISHERINV(1000)", "1"},
                         {"=STANDARDIZE(5,3,0)", "#NUM!"},
                         {"=STANDARDIZE(5,3,2)", "1"},
                         {"=STANDARDIZE(5,\"x\",2)", "#VALUE!"},
                     });
}

// The known y values come first in SLOPE, INTERCEPT and FORECAST, followed by the x values.
TEST(StatisticalFunctions, Regression) {
    FakeCellResolver cells;
    // y = 2x + 1 at x = 1, 2, 3, with a blank and a text in the way.
    cells.set("A1", "1").set("A2", "2").set("A3", "3").set("A4", "4").set("A5", "5");
    cells.set("B1", "3").set("B2", "5").set("B3", "7").set("B4", "abc").set("B5", "");
    // A constant column has no variance, so a correlation or slope that divides by it is #DIV/0!.
    cells.set("C1", "4").set("C2", "4").set("C3", "4");
    // A pair is dropped when either side is no number, so A4 and A5 go along with B4 and B5 and
    // three pairs remain. Lengths are compared before that: A1:A5 against B1:B4 fails even though
    // the same three pairs would be left.
    expectAll(cells, {
                         {"=SLOPE(B1:B5,A1:A5)", "2"},
                         {"=INTERCEPT(B1:B5,A1:A5)", "1"},
                         {"=FORECAST(10,B1:B5,A1:A5)", "21"},
                         {"=FORECAST(\"x\",B1:B5,A1:A5)", "#VALUE!"},
                         {"=CORREL(A1:A3,B1:B3)", "1"},
                         {"=CORREL(A1:A5,B1:B5)", "1"},
                         {"=CORREL(A1:A3,C1:C3)", "#DIV/0!"},
                         {"=CORREL(A1,B1)", "#DIV/0!"},
                         {"=SLOPE(C1:C3,C1:C3)", "#DIV/0!"},
                         {"=SLOPE(B1:B3)", "#VALUE!"},
                         {"=FORECAST(1,B1:B3)", "#VALUE!"},
                         // Lists of different lengths: a range dragged one row short.
                         {"=CORREL(A1:A5,B1:B4)", "#VALUE!"},
                         {"=SLOPE(B1:B4,A1:A5)", "#VALUE!"},
                         {"=INTERCEPT(B1:B5,A1:A4)", "#VALUE!"},
                         {"=FORECAST(10,B1:B5,A1:A4)", "#VALUE!"},
                         {"=CORREL({1,2,3},{2,4,7,8})", "#VALUE!"},
                     });
}

TEST(StatisticalFunctions, FrequencyGivesAColumn) {
    FakeCellResolver cells;
    for (int i = 1; i <= 5; ++i)
        cells.set(QStringLiteral("A%1").arg(i), QString::number(i));
    // The bins are deliberately in descending order, and A7 stretches the data range over blanks.
    cells.set("B1", "4").set("B2", "2").set("A7", "");
    const auto column = [](std::initializer_list<int> counts) {
        QList<FormulaValue> column;
        for (int c : counts)
            column.append(FormulaValue(c));
        return FormulaValue::array(FormulaArray::column(column));
    };
    // Bin 4 takes 3 and 4, bin 2 takes 1 and 2, and the extra last count holds the 5 above every
    // bin.
    EXPECT_EQ(cells.evaluate("=FREQUENCY(A1:A7,B1:B2)"), column({2, 2, 1}));
    EXPECT_EQ(cells.evaluate("=FREQUENCY(C1:C3,B1:B2)"), column({0, 0, 0}));
    // A range of blank cells supplies no bins at all, leaving only the count above them, which
    // takes all five numbers.
    EXPECT_EQ(cells.evaluate("=FREQUENCY(A1:A5,C1:C3)"), column({5}));
    // The counts stand in the bins' own order; of equal bins the last counts.
    EXPECT_EQ(cells.evaluate("=FREQUENCY(A1:A5,{4;1})"), column({3, 1, 1}));
    // The first 4 gets 0 because its repeat takes 2, 3 and 4.
    EXPECT_EQ(cells.evaluate("=FREQUENCY(A1:A5,{4;1;4})"), column({0, 1, 3, 1}));
    // Leaving the bins argument out is an error, unlike the empty argument after a comma below.
    EXPECT_EQ(cells.display("=FREQUENCY(A1:A5)"), "#VALUE!");
    // Bins left empty are the one bin 0.
    EXPECT_EQ(cells.evaluate("=FREQUENCY(A1:A5,)"), column({0, 5}));
}

// Numbers stored as text in a range add nothing, as in the other aggregates;
// RANK finds its number at 15 significant digits.
TEST(StatisticalFunctions, TextsInRangesAreNoNumbers) {
    FakeCellResolver cells;
    // Only 2, 4 and 10 are numbers here. TRIMMEAN shows it: 0.4 of three numbers is too few to
    // drop a pair, so the mean is 16 / 3; counting the texts would drop two of five and give 3.
    cells.setText("A1", "1").set("A2", "2").setText("A3", "3").set("A4", "4").set("A5", "10");
    // In binary 0.1+0.2 is slightly above 0.3. An exact comparison would count 0.3 as smaller and
    // make the ascending rank 3 instead of 2.
    cells.set("B1", "0.3").set("B2", "0.1").set("B3", "0.5");
    expectAll(cells, {
                         {"=TRIMMEAN(A1:A5,0.4)", "5.333333333333333"},
                         {"=TRIMMEAN(A1,0)", "#VALUE!"},
                         {"=DEVSQ(A1:A5)", "34.66666666666667"},
                         {"=GEOMEAN(A1:A5)", "4.308869380063767"},
                         {"=HARMEAN(A1:A5)", "3.5294117647058822"},
                         {"=AVEDEV(A1:A5)", "3.1111111111111107"},
                         {"=PERCENTRANK(A1:A5,4)", "0.5"},
                         {"=SUMSQ(A1:A5)", "120"},
                         {"=SUMX2PY2(A1:A5,A1:A5)", "240"},
                         {"=RANK(0.1+0.2,B1:B3)", "2"},
                         {"=RANK(0.1+0.2,B1:B3,1)", "2"},
                         // Given as values, a text that reads as a number counts and
                         // one that does not is an error; COUNT passes over it.
                         {"=VAR(\"7\",3,5)", "4"},
                         {"=VAR(\"7\",3,\"abc\")", "#VALUE!"},
                         {"=MAX(A1:A5,\"abc\")", "#VALUE!"},
                         {"=MAX(A1:A5,\"20\")", "20"},
                         {"=LARGE(\"abc\",1)", "#VALUE!"},
                         {"=RANK(1,\"abc\")", "#VALUE!"},
                         {"=COUNT(\"7\",3,\"abc\")", "2"},
                     });
}
