/*
 * Runs spreadsheet formulas against an in-memory grid of cells and checks what they yield. The
 * tables pair a formula with the exact text it should display, so numbers, logical values and
 * error codes are all compared as strings. Each test builds its own resolver and fills its cells
 * and names before the first formula runs, so no state passes between tests. Random functions have
 * no fixed text to expect, so they are evaluated to typed values and checked by range and by the
 * set of results seen.
 */
#include "support/FakeCellResolver.h"
#include "support/QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char* formula;
    const char* expected;
};

} // namespace

TEST(MathFunctions, Results) {
    FakeCellResolver cells;
    // The text in B2 separates the pairing rules. SUMPRODUCT takes it as 0, giving 1*4 + 2*0 + 3*6
    // = 22, while SUMXMY2 drops the pair, giving 9 + 9 = 18. SUMX2PY2 likewise gives 17 + 45 = 62,
    // without the 4 that A2 alone would add.
    cells.set("A1", "1").set("A2", "2").set("A3", "3").set("B1", "4").set("B2", "x").set("B3", "6");
    // C1 counts as 1 in a sum, so A1:A3 with C1:C2 gives 6 + 1 + 5 = 12. C3 holds an error as its
    // value, which spoils sums that reach it but is still one of the 9 filled cells that
    // SUBTOTAL(3,A1:C3) counts.
    cells.set("C1", "TRUE").set("C2", "5").setComputed("C3", "#DIV/0!");
    // Empty cells are skipped, not read as 0, or PRODUCT(A1:A5) would be 0 instead of 6.
    // SUBTOTAL(7,A1) divides by n - 1 = 0, hence its error. A function code of 1E300 fits no
    // integer type, so it has to be rejected before any narrowing. ATAN2 takes x before y, the
    // reverse of the C library: (-1,0) points left and gives pi. ACOT(-1) is -pi/4, so negative
    // input gives a negative angle rather than one between pi/2 and pi.
    const Case cases[] = {
        {"=SUM()", "0"},
        {"=PRODUCT()", "1"},
        {"=SUM(1/0,2)", "#DIV/0!"},
        {"=SUM(\"3\",4)", "7"},
        // A text given as a value that is no number is an error, as in
        // other programs; in a range it adds nothing.
        {"=SUM(\" 3\",4)", "#VALUE!"},
        {"=SUM(A1:A3,C1:C3)", "#DIV/0!"},
        {"=SUM(A1:A3,C1:C2)", "12"},
        {"=PRODUCT(A1:A5)", "6"},
        {"=SUMPRODUCT(A1:A3,B1:B3)", "22"},
        {"=SUMPRODUCT(A1:A3,B1:B2)", "#VALUE!"},
        {"=SUMPRODUCT(A1:A3)", "6"},
        {"=SUMSQ(A1:A3,\"2\")", "18"},
        // Pairs count where both are numbers; the text in B2 leaves its pair out.
        {"=SUMXMY2(A1:A3,B1:B3)", "18"},
        {"=SUMX2MY2(A1:A3,B1:B3)", "-42"},
        {"=SUMX2PY2(A1:A3,B1:B3)", "62"},
        {"=SUMX2PY2(A1,B1)", "17"},
        {"=SUMXMY2(A1:A3,B1:B2)", "#VALUE!"},
        {"=SUMX2MY2({1,2,3},{1,2})", "#VALUE!"},
        {"=SUMX2PY2(A1:A3,C1:C3)", "#DIV/0!"},
        {"=SUBTOTAL(9,A1:A3)", "6"},
        {"=SUBTOTAL(109,A1:A3)", "6"},
        {"=SUBTOTAL(2,A1:A9)", "3"},
        {"=SUBTOTAL(3,A1:C3)", "9"},
        {"=SUBTOTAL(4,A1:A3)", "3"},
        {"=SUBTOTAL(6,B2)", "1"},
        {"=SUBTOTAL(7,A1:A3)", "1"},
        {"=SUBTOTAL(8,A1:A3)", "0.816496580927726"},
        {"=SUBTOTAL(10,A1:A3)", "1"},
        {"=SUBTOTAL(111,A1:A3)", "0.6666666666666666"},
        {"=SUBTOTAL(7,A1)", "#DIV/0!"},
        // Every reference is read.
        {"=SUBTOTAL(9,A1:A3,B1:B3)", "16"},
        {"=SUBTOTAL(3,A1:A3,B1:B3)", "6"},
        {"=SUBTOTAL(4,A1:A3,B3)", "6"},
        {"=SUBTOTAL(101,A1:A3,B1)", "2.5"},
        {"=SUBTOTAL(9,A1:A3,C3)", "#DIV/0!"},
        {"=SUBTOTAL(12,A1:A3)", "#VALUE!"},
        {"=SUBTOTAL(0,A1:A3)", "#VALUE!"},
        {"=SUBTOTAL(1E300,A1:A3)", "#VALUE!"},
        {"=ABS(-2.5)", "2.5"},
        {"=SQRT(16)", "4"},
        {"=SQRT(-4)", "#NUM!"},
        {"=SQRT(\"a\")", "#VALUE!"},
        {"=POWER(2,10)", "1024"},
        {"=POWER(-8,1/3)", "#NUM!"},
        {"=EXP(0)", "1"},
        {"=LN(\"a\")", "#NUM!"},
        {"=LN(0)", "#NUM!"},
        {"=LOG(100)", "2"},
        {"=LOG(8,2)", "3"},
        {"=LOG10(8,2)", "3"},
        {"=LOG(8,1)", "#NUM!"},
        {"=PI()", "3.141592653589793"},
        {"=ATAN2(1,1)*4", "3.141592653589793"},
        {"=ATAN2(-1,0)", "3.141592653589793"},
        {"=ATAN2(0,0)", "0"},
        {"=ASIN(2)", "#NUM!"},
        {"=COT(0)", "#NUM!"},
        {"=ACOT(0)*2", "3.141592653589793"},
        {"=ACOT(-1)*4", "-3.141592653589793"},
        {"=ACOSH(0.5)", "#NUM!"},
        {"=ACOSH(1)", "0"},
        {"=ATANH(1)", "#NUM!"},
        {"=ATANH(0)", "0"},
        {"=DEGREES(PI())", "180"},
        {"=RADIANS(180)", "3.141592653589793"},
        {"=COS(0)+SIN(0)+TAN(0)+SINH(0)+COSH(0)+TANH(0)+ASINH(0)", "2"},
        {"=SIN()", "#VALUE!"},
        {"=RANDBETWEEN(3,1)", "#NUM!"},
        {"=RANDBETWEEN(1,\"x\")", "#VALUE!"},
        {"=RANDBETWEEN(5,5)", "5"},
    };
    for (const Case& c : cases) {
        // All rows share one assertion line, so the trace is what names the failing formula.
        // EXPECT_EQ lets the remaining rows run after a failure.
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(cells.display(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected));
    }
}

// SUMPRODUCT evaluates its arguments as an array formula does, in any
// formula: conditions over ranges, one argument, names as their ranges.
TEST(MathFunctions, SumProductOfComputedArrays) {
    FakeCellResolver cells;
    // The pears stand in rows 2, 4 and 6 with amounts 2, 5 and 7, which sum to 14. Three amounts
    // exceed 3 (4, 5 and 7), and two of those belong to pears.
    const char* fruit[] = {"pear", "apple", "pear", "fig", "pear", "kiwi"};
    const char* amounts[] = {"2", "4", "5", "1", "7", "3"};
    // The bound must match the length of both arrays, and the offset of 2 puts the entries in rows
    // 2 to 7, which the formulas name.
    for (int r = 0; r < 6; ++r) {
        cells.set(QStringLiteral("A%1").arg(r + 2), QString::fromLatin1(fruit[r]));
        cells.set(QStringLiteral("B%1").arg(r + 2), QString::fromLatin1(amounts[r]));
    }
    // D2 and D4 stay empty, so the products there add nothing, yet the error in D3 must still
    // become the result. The squares of column C give 100 + 400 + 930.25 = 1430.25.
    cells.set("C2", "10").set("C3", "20").set("C4", "30.5").setComputed("D3", "#N/A");
    // These repeat the values of C2:C4 on another sheet, so a formula using the name must give the
    // same result as one using the plain range.
    cells.set("Sales 2026!B2", "10").set("Sales 2026!B3", "20").set("Sales 2026!B4", "30.5");
    cells.defineName("Revenue", "Sales 2026!$B$2:Sales 2026!$B$4");
    const Case cases[] = {
        {"=SUMPRODUCT((A2:A7=\"pear\")*B2:B7)", "14"},
        {"=SUMPRODUCT(--(B2:B7>3))", "3"},
        {"=SUMPRODUCT((A2:A7=\"pear\")*(B2:B7>3))", "2"},
        {"=SUMPRODUCT(C2:C4)", "60.5"},
        {"=SUMPRODUCT(C2:C4*2)", "121"},
        {"=SUMPRODUCT(C2:C4,C2:C4)", "1430.25"},
        {"=SUMPRODUCT(Revenue,Revenue)", "1430.25"},
        {"=SUMPRODUCT(Revenue)", "60.5"},
        {"=SUMPRODUCT(C2:C4,D2:D4)", "#N/A"},
        {"=SUMPRODUCT(C2:C4/0)", "#DIV/0!"},
        {"=SUMPRODUCT(C2:C4,B2:B7)", "#VALUE!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(cells.display(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected));
    }
}

// SUMPRODUCT reads the logical values of the cells its arguments name as 1
// and 0, as SUM does, however the cells arrive; those an expression or a
// constant computes add nothing.
TEST(MathFunctions, SumProductCountsLogicalValuesOfCells) {
    FakeCellResolver cells;
    // With these flags the sum over column F is 2 + 5 = 7. Ignoring logical values would give 0
    // and ignoring the flags would give 10, so either mistake shows.
    cells.set("E2", "TRUE").set("E3", "FALSE").set("E4", "TRUE");
    cells.set("F2", "2").set("F3", "3").set("F4", "5");
    cells.defineName("Flags", "$E$2:$E$4");
    // CHOOSE and INDEX hand back references, so their logical values still count; row 0 in INDEX
    // selects the whole column. IF builds a computed array instead: FALSE, FALSE, TRUE, which
    // would give 5 if it counted, but gives 0. Arithmetic such as the double minus turns logical
    // values into numbers first, so F2:F4>2 then gives 2.
    const Case cases[] = {
        {"=SUMPRODUCT(E2:E4,F2:F4)", "7"},
        {"=SUMPRODUCT(E2:E4)", "2"},
        {"=SUMPRODUCT(F2:F4,E2:E4)", "7"},
        {"=SUMPRODUCT(Flags,F2:F4)", "7"},
        {"=SUMPRODUCT(CHOOSE(2,F2:F4,E2:E4),F2:F4)", "7"},
        {"=SUMPRODUCT(INDEX(E2:F4,0,1),F2:F4)", "7"},
        {"=SUMPRODUCT(E:E,F:F)", "7"},
        {"=SUMPRODUCT(E2:E4*F2:F4)", "7"},
        {"=SUMPRODUCT(F2:F4>2)", "0"},
        {"=SUMPRODUCT(F2:F4,F2:F4>2)", "0"},
        {"=SUMPRODUCT(--(F2:F4>2))", "2"},
        {"=SUMPRODUCT({TRUE;FALSE;TRUE},F2:F4)", "0"},
        {"=SUMPRODUCT(IF(F2:F4>2,E2:E4),F2:F4)", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(cells.display(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected));
    }
}

// Long sums keep their cents and sums that cancel are 0, in every function
// that adds many numbers.
TEST(MathFunctions, SumsAddAsTheDecimalsShow) {
    FakeCellResolver cells;
    // 55.71 has no exact binary form, so plain repeated addition can drift away from 18000 * 55.71
    // = 1002780.
    for (int r = 1; r <= 18000; ++r)
        cells.set(QStringLiteral("A%1").arg(r), QStringLiteral("55.71"));
    // Columns C and D hold the same three amounts in different orders, since rounding error
    // depends on the order of adding. In plain doubles 0.1 + 0.2 - 0.3 leaves about 5.6E-17
    // instead of 0. Column F only gives SUMIF a criterion that matches every row.
    cells.set("C1", "1826.66").set("C2", "-1768.61").set("C3", "-58.05");
    cells.set("D1", "-58.05").set("D2", "1826.66").set("D3", "-1768.61");
    cells.set("E1", "0.1").set("E2", "0.2").set("E3", "-0.3").set("F1", "x").set("F2", "x").set("F3", "x");
    // Rows that subtract or compare inside the formula test the value itself, not just its printed
    // text. The variance rows need a mean of exactly 55.71, or every deviation would leave a
    // residue. Clearing leftovers must depend on the size of the terms: a fixed threshold would
    // also wipe out 1E-20, which has to survive. Two terms of 1E308 exceed the largest double,
    // about 1.8E308, and must give an error rather than infinity.
    const Case cases[] = {
        {"=SUM(A1:A18000)", "1002780"},
        {"=SUM(A1:A18000)-1002780", "0"},
        {"=IF(SUM(A1:A18000)=1002780,\"OK\",\"MISMATCH\")", "OK"},
        {"=SUMIF(A1:A18000,\">0\")", "1002780"},
        {"=SUMIFS(A1:A18000,A1:A18000,55.71)", "1002780"},
        {"=SUMPRODUCT(A1:A18000)", "1002780"},
        {"=SUMPRODUCT(A1:A18000,A1:A18000)=55864873.8", "TRUE"},
        {"=SUBTOTAL(9,A1:A18000)", "1002780"},
        {"=SUBTOTAL(1,A1:A18000)", "55.71"},
        {"=AVERAGE(A1:A18000)", "55.71"},
        {"=AVERAGEIF(A1:A18000,\">0\")", "55.71"},
        {"=AVERAGEIFS(A1:A18000,A1:A18000,\">0\")", "55.71"},
        {"=VAR(A1:A18000)", "0"},
        {"=STDEVP(A1:A18000)", "0"},
        {"=DEVSQ(A1:A18000)", "0"},
        {"=SUBTOTAL(10,A1:A18000)", "0"},
        {"=SUMSQ(A1:A18000)=55864873.8", "TRUE"},
        // Cancelling in any order.
        {"=SUM(0.1,0.2,-0.3)", "0"},
        {"=SUM(-0.3,0.1,0.2)", "0"},
        {"=SUM(C1:C3)", "0"},
        {"=SUM(D1:D3)", "0"},
        {"=SUM(E1:E3,5,-5)", "0"},
        {"=SUMIF(F1:F3,\"x\",E1:E3)", "0"},
        {"=SUMPRODUCT(E1:E3,{1;1;1})", "0"},
        {"=SUM(100000.1,-1.1,-99999)", "0"},
        // The last argument is added first: what is held back to the end
        // decides where huge terms cancel; whole numbers stay exact.
        {"=SUM(0.5,1E15,-1E15)", "0.5"},
        {"=SUM(1E15,-1E15,3)", "3"},
        // A real small difference stays.
        {"=SUM(1234.5678,-1234.5677)>0", "TRUE"},
        {"=SUM(1E-20,0)", "1e-20"},
        {"=SUM(1E-20,-1E-20,1E-30)", "1e-30"},
        {"=SUM(1E308,1E308)", "#NUM!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(cells.display(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected));
    }
}

TEST(MathFunctions, RandomNumbers) {
    FakeCellResolver cells;
    QSet<double> seen;
    for (int i = 0; i < 300; ++i) {
        // Fractional bounds are cut to 1 and 3, so 1 can occur although it lies below 1.9, and 4
        // cannot.
        const FormulaValue r = cells.evaluate(QStringLiteral("=RANDBETWEEN(1.9,3.9)"));
        // The assertion ends the test here, so numberValue is not read from an error or a text.
        ASSERT_TRUE(r.isNumber());
        seen.insert(r.numberValue());
        const FormulaValue u = cells.evaluate(QStringLiteral("=RAND()"));
        ASSERT_TRUE(u.isNumber());
        EXPECT_GE(u.numberValue(), 0.0);
        EXPECT_LT(u.numberValue(), 1.0);
    }
    // The comparison demands that each of the three values turned up and that nothing else did.
    // With even odds, the chance of missing a given value in 300 draws is (2/3)^300, about 1E-53,
    // so this does not fail by bad luck.
    EXPECT_EQ(seen, (QSet<double>{1, 2, 3}));
    // Each bound fits a signed 64-bit integer, but their distance of 1.8E19 does not, so a signed
    // subtraction would overflow. The drawn value is unpredictable, so only its type is checked.
    const FormulaValue wide = cells.evaluate(QStringLiteral("=RANDBETWEEN(-9E18,9E18)"));
    ASSERT_TRUE(wide.isNumber());
    // 1E19 lies beyond the signed 64-bit maximum of about 9.22E18, so this bound is refused with
    // an error.
    EXPECT_EQ(cells.display(QStringLiteral("=RANDBETWEEN(1,1E19)")), "#NUM!");
}
