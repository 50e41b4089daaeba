/*
 * Rounding, divisor, factorial and number base functions are tested as whole formulas, each paired
 * with the text its result should show, so numbers, texts and error codes are compared alike. The
 * cases run against a fake set of cells, which also holds the position of the formula where that
 * matters. Two concerns run through the rounding tests: binary noise must not change a digit, and
 * digits that are really there must not be taken for noise.
 */
#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// ROUND takes halves away from zero, and ROUNDUP moves away from zero too, while INT goes down:
// -2.1 gives -3. The digit count is cut to a whole number, so 2.9 means 2 places, and a negative
// count rounds left of the point: -2 turns 567.8 into 600. Counts beyond the range of a double
// still have an answer: 400 places leave 1E300 as it is, and -400 leave 0 of 123.
TEST(RoundingFunctions, Rounding) {
    // No cell is filled, so Z9 below is a blank step. That differs from a step left out, which
    // counts as 1: CEILING.PRECISE(7.3) gives 8.
    FakeCellResolver cells;
    // Signs and the mode decide the direction. CEILING(-4.5,-2) goes away from zero to -6, but
    // CEILING.MATH(-5.5,2) goes up to -4 unless a mode of 1 turns it to -6. A zero step is an
    // error only for FLOOR with two arguments and a number other than 0, and for MROUND. EVEN and
    // ODD move away from zero, so -1 becomes -2 and -2 becomes -3.
    expectAll(cells, {
                         {"=ROUND(2.5)", "3"},
                         {"=ROUND(-2.5)", "-3"},
                         {"=ROUND(567.8,-2)", "600"},
                         // Digits given that are no number are an error, not 0 digits.
                         {"=ROUND(2.5,\"a\")", "#VALUE!"},
                         {"=ROUND(1.2345,2.9)", "1.23"},
                         {"=ROUND(1E300,400)", "1e+300"},
                         {"=ROUND(123,-400)", "0"},
                         {"=ROUND(\"x\")", "#VALUE!"},
                         {"=ROUNDUP(-2.1)", "-3"},
                         {"=ROUNDUP(2.01,1)", "2.1"},
                         {"=ROUNDDOWN(-2.9)", "-2"},
                         {"=TRUNC(-2.9)", "-2"},
                         {"=TRUNC(1E300)", "1e+300"},
                         {"=INT(-2.1)", "-3"},
                         {"=MROUND(10,3)", "9"},
                         {"=MROUND(10,0)", "#DIV/0!"},
                         {"=CEILING(5,0)", "0"},
                         {"=FLOOR(5,0)", "#DIV/0!"},
                         {"=FLOOR(0,0)", "0"},
                         {"=CEILING(-2.5,1)", "-2"},
                         // A positive number has no multiple of a negative step.
                         {"=CEILING(2.5,-1)", "#NUM!"},
                         {"=FLOOR(45000,-0.5)", "#NUM!"},
                         {"=FLOOR(-45000,-0.5)", "-45000"},
                         {"=CEILING(-4.5,-2)", "-6"},
                         {"=FLOOR(-4.5,2)", "-6"},
                         {"=FLOOR(7,2)", "6"},
                         {"=FLOOR.MATH(5,0)", "0"},
                         {"=CEILING.MATH(-5.5,2,1)", "-6"},
                         {"=FLOOR.MATH(-5.5,2,1)", "-4"},
                         {"=CEILING.MATH(-5.5,2)", "-4"},
                         {"=FLOOR.MATH(-5.5,2)", "-6"},
                         // With a mode, as OpenDocument files write them: the MATH
                         // rounding, but different signs are an error and a step of 0 gives 0.
                         {"=FLOOR(-5.5,-2,0)", "-6"},
                         {"=FLOOR(-5.5,-2,1)", "-4"},
                         {"=CEILING(-5.5,-2,0)", "-4"},
                         {"=CEILING(-5.5,-2,1)", "-6"},
                         {"=FLOOR(5.5,2,1)", "4"},
                         {"=FLOOR(-5.5,2,0)", "#NUM!"},
                         {"=CEILING(5.5,-2,0)", "#NUM!"},
                         {"=FLOOR(5,0,0)", "0"},
                         {"=FLOOR(0,-2,0)", "0"},
                         {"=FLOOR(5.5,2,\"x\")", "#VALUE!"},
                         // The .PRECISE forms round to a multiple of the step's size,
                         // up or down whatever the signs; a step of 0 gives 0.
                         {"=FLOOR.PRECISE(-7.3,2)", "-8"},
                         {"=FLOOR.PRECISE(7.3,-2)", "6"},
                         {"=CEILING.PRECISE(-7.3,-2)", "-6"},
                         {"=CEILING.PRECISE(7.3)", "8"},
                         {"=FLOOR.PRECISE(-2.5)", "-3"},
                         {"=CEILING.PRECISE(5,0)", "0"},
                         // A step or mode given that is no number is an error; a
                         // blank step is 0.
                         {"=FLOOR.MATH(7.3,\"x\")", "#VALUE!"},
                         {"=CEILING.MATH(7.3,\"x\")", "#VALUE!"},
                         {"=FLOOR.PRECISE(7.3,\"x\")", "#VALUE!"},
                         {"=CEILING.PRECISE(7.3,\"x\")", "#VALUE!"},
                         {"=CEILING.MATH(-7.3,2,\"x\")", "#VALUE!"},
                         {"=FLOOR.MATH(7.3,\"2\")", "6"},
                         {"=FLOOR.MATH(7.3,Z9)", "0"},
                         {"=EVEN(1.5)", "2"},
                         {"=EVEN(3)", "4"},
                         {"=EVEN(0)", "0"},
                         {"=EVEN(-1)", "-2"},
                         {"=ODD(2)", "3"},
                         {"=ODD(0)", "1"},
                         {"=ODD(-1.5)", "-3"},
                         {"=ODD(-2)", "-3"},
                         {"=SIGN(-0.1)", "-1"},
                     });
}

// A product or quotient a few units in the last place beside a whole number
// is that whole number, and a multiple of a decimal step is that decimal.
TEST(RoundingFunctions, BinaryNoiseIsNotADigit) {
    FakeCellResolver cells;
    // In binary 0.3/0.1 is 2.9999999999999996, so a plain floor would give FLOOR(0.3,0.1) as 0.2.
    // Closeness to a whole number is not enough to call it noise, though: near 5E14 doubles are
    // 0.0625 apart, so 0.9375 is the last one below the next whole number and still a real
    // fraction. MOD(0.7,0.2) likewise keeps its remainder of about 0.1. MOD(1E20,7) needs an exact
    // remainder, because the quotient is too large for a double to hold to the unit.
    expectAll(cells, {
                         {"=INT(4.35*100)", "435"},
                         {"=TRUNC(4.35*100)", "435"},
                         {"=FLOOR(0.3,0.1)", "0.3"},
                         {"=CEILING(0.1+0.2,0.1)", "0.3"},
                         {"=ROUNDUP(0.1+0.2,1)", "0.3"},
                         {"=ROUNDDOWN(0.3-0.1,1)", "0.2"},
                         {"=MROUND(0.3,0.1)", "0.3"},
                         {"=FLOOR.MATH(0.3,0.1)", "0.3"},
                         {"=CEILING.MATH(0.1+0.2,0.1)", "0.3"},
                         {"=EVEN(2*1.1-0.2)", "2"},
                         {"=INT(-4.35*100)", "-435"},
                         // Digits past the fifteenth are kept where they are real.
                         {"=INT(0.9999999)", "0"},
                         {"=FLOOR(123456789012345678,1)", "123456789012345680"},
                         {"=ROUNDUP(2.0000001,0)", "3"},
                         // Quotients and remainders see through the noise too.
                         {"=QUOTIENT(0.3,0.1)", "3"},
                         {"=QUOTIENT(-0.3,0.1)", "-3"},
                         {"=QUOTIENT(4.35,0.01)", "435"},
                         {"=MOD(4.35*100,1)", "0"},
                         {"=MOD(0.3,0.1)", "0"},
                         {"=MOD(-0.3,0.1)", "0"},
                         {"=MOD(0.7,0.2)>0.09", "TRUE"},
                         {"=MOD(1E20,7)", "2"},
                         // Far from 0 a fraction is never noise: no whole unit is added.
                         {"=INT(1E15+0.5)-1E15", "0"},
                         {"=TRUNC(1E15+0.75)-1E15", "0"},
                         {"=FLOOR(1E15+0.75,1)-1E15", "0"},
                         {"=ROUND(1E15+0.25,0)-1E15", "0"},
                         {"=INT(5E14+0.9375)", "500000000000000"},
                     });
}

// The rounding functions round the decimal the 15 significant digits show:
// 13.03*1.5 is 19.544999999999998 in binary and 19.545 on the screen.
TEST(RoundingFunctions, RoundTheDecimalTheUserSees) {
    FakeCellResolver cells;
    cells.set("A1", "13.03").set("A2", "1.5").set("A3", "19.544999999999998");
    // ROUNDDOWN and TRUNC use the same decimal: three places of 13.03*1.5 give 19.545, where the
    // binary value would be cut to 19.544. The limits matter as much. At one place
    // 0.24999999999999997 counts as 0.25 and gives 0.3, but at 0 places 2.4999999999999996 stays
    // below the half and gives 2. INT(99999999999999.99) must not pass through 15 digits, which
    // would make it 100000000000000.
    expectAll(cells, {
                         {"=ROUND(13.03*1.5,2)", "19.55"},
                         {"=ROUND(A3,2)", "19.55"},
                         {"=ROUND(A1*A2,2)", "19.55"},
                         {"=ROUND(93.1*1.15,2)", "107.07"},
                         {"=ROUND(42.65*1.5,2)", "63.98"},
                         {"=ROUND(3.3*0.15,2)", "0.5"},
                         {"=ROUND(0.7*1.5,1)", "1.1"},
                         {"=ROUND(-13.03*1.5,2)", "-19.55"},
                         {"=ROUND(AVERAGE(1.005,-2.5,10,0.5),4)", "2.2513"},
                         {"=ROUNDUP(0.7*1.5-1.05,10)", "0"},
                         {"=ROUNDDOWN(13.03*1.5,2)", "19.54"},
                         {"=TRUNC(13.03*1.5,3)", "19.545"},
                         {"=MROUND(13.03*1.5,0.01)", "19.55"},
                         {"=FLOOR(13.03*1.5,0.005)", "19.545"},
                         {"=CEILING(13.03*1.5,0.005)", "19.545"},
                         {"=ROUND(0.24999999999999997,1)", "0.3"},
                         {"=INT(1.1*1.1*100)", "121"},
                         {"=ROUNDUP(1.1*1.1*100,0)", "121"},
                         // Digits the user wrote are no noise, nor is a half at 0 places.
                         {"=INT(99999999999999.99)", "99999999999999"},
                         {"=INT((0.1+0.7)*10)", "8"},
                         {"=ROUND(2.4999999999999996,0)", "2"},
                         {"=ROUND(0.4999999999999999,0)", "0"},
                         // Exact decimals stay as they were.
                         {"=ROUND(2.675,2)", "2.68"},
                         {"=ROUND(1.005,2)", "1.01"},
                         {"=ROUNDUP(1E-20,10)", "1e-10"},
                         {"=ROUND(0.49999999999999,0)", "0"},
                         {"=INT(0.99999999999999)", "0"},
                     });
}

TEST(RoundingFunctions, IntegerArithmetic) {
    FakeCellResolver cells;
    cells.set("A1", "12").set("A2", "18");
    // MOD takes the sign of the divisor, -7 + 9 = 2, while QUOTIENT cuts -3.5 toward zero to -3,
    // so the two do not add back to the number when signs differ. LCM of 4294967296 and the next
    // number is their product, past 64 bits, hence #NUM!. FACT(170) is about 7E306 and still fits
    // a double; 171 does not. The COMBIN and PERMUT cases near 1E18 must find the overflow early,
    // as multiplying out that many factors would not finish.
    expectAll(cells, {
                         {"=MOD(-7,3)", "2"},
                         {"=MOD(7,-3)", "-2"},
                         {"=MOD(7,3)", "1"},
                         {"=MOD(-6,3)", "0"},
                         {"=MOD(5.5,2)", "1.5"},
                         {"=MOD(1,0)", "#DIV/0!"},
                         {"=QUOTIENT(-7,2)", "-3"},
                         {"=QUOTIENT(1,0)", "#DIV/0!"},
                         {"=GCD(12,18,\"6\")", "6"},
                         {"=GCD(12,18,-4)", "#NUM!"},
                         {"=GCD(12,\"x\")", "#VALUE!"},
                         {"=GCD(0,0)", "0"},
                         {"=GCD(A1,A2)", "6"},
                         {"=LCM(4,6)", "12"},
                         {"=LCM(0,5)", "0"},
                         {"=LCM(0,0)", "0"},
                         {"=LCM(4294967296,4294967297)", "#NUM!"},
                         {"=FACT(0)", "1"},
                         {"=FACT(5.9)", "120"},
                         {"=FACT(-1)", "#VALUE!"},
                         {"=FACT(170)>1E306", "TRUE"},
                         {"=FACT(171)", "#NUM!"},
                         {"=COMBIN(5,0)", "1"},
                         {"=COMBIN(10,3)", "120"},
                         {"=COMBIN(40,20)", "137846528820"},
                         {"=COMBIN(5,6)", "#VALUE!"},
                         {"=COMBIN(1E18,5E17)", "#NUM!"},
                         {"=PERMUT(10,3)", "720"},
                         {"=PERMUT(5,0)", "1"},
                         {"=PERMUT(1E18,1E18)", "#NUM!"},
                     });
}

// GCD and LCM read every number of their arguments, ranges whole, wherever
// the formula stands; texts and blanks in a range add nothing.
TEST(RoundingFunctions, DivisorsOfRangesAndArrays) {
    FakeCellResolver cells;
    // A5 stays blank and A6 is a text, so A1:A6 still gives 6; A7 is negative, which makes the
    // longer range #NUM!.
    cells.set("A1", "12").set("A2", "18").set("A3", "24").set("A4", "30").set("A6", "x").set("A7", "-6");
    // B2 stands beside the range and B9 below it. Were the range reduced to the cell in the
    // formula's row, B2 would see only 18 and B9 nothing of A1:A4.
    for (const char* row : {"B2", "B9"}) {
        SCOPED_TRACE(row);
        cells.setFormulaCell(QString::fromLatin1(row));
        expectAll(cells, {
                             {"=GCD(A1:A4)", "6"},
                             {"=LCM(A1:A3)", "72"},
                             {"=GCD(A1:A6)", "6"},
                             {"=GCD(A1:A7)", "#NUM!"},
                             {"=GCD({12,18,24})", "6"},
                             {"=LCM({4,6},10)", "60"},
                             {"=SUM(GCD(A1:A4))", "6"},
                         });
    }
    // Any other expression is one value, as a range is where one is asked.
    cells.setFormulaCell("B2");
    // The product is taken in the formula's row, so only A2 counts and the result is 18 instead of
    // 6. The position set last stays in force, which is why B2 is set again after the loop.
    EXPECT_EQ(cells.display("=GCD(A1:A4*1)"), "18");
}

TEST(RoundingFunctions, BasesAndRomanNumerals) {
    FakeCellResolver cells;
    // Bases run from 2 to 36 and lengths up to 255; a length shorter than the number cuts nothing,
    // so DEC2HEX(255,1) is still FF. Negative numbers carry a minus sign, not a complement: -3 is
    // -11. The order of checks shows in BIN2HEX: an error in the number comes first, then a length
    // of the wrong kind, and only then the digits. So 2 with TRUE is #VALUE!, but 2 with 3 is
    // #NUM!, as 2 is no binary digit.
    expectAll(cells, {
                         {"=BASE(255,16)", "FF"},
                         {"=BASE(5,2,8)", "00000101"},
                         {"=BASE(-5,2)", "-101"},
                         {"=BASE(5,37)", "#NUM!"},
                         {"=DECIMAL(BASE(5,2,255),2)", "5"},
                         {"=BASE(5,2,256)", "#NUM!"},
                         {"=BASE(1E19,2)", "#NUM!"},
                         {"=DECIMAL(\"zz\",36)", "1295"},
                         {"=DECIMAL(\"1\",1)", "#NUM!"},
                         {"=DECIMAL(\"\",10)", "#NUM!"},
                         {"=DEC2HEX(255,4)", "00FF"},
                         {"=DEC2HEX(255,1)", "FF"},
                         {"=DEC2BIN(-3)", "-11"},
                         // A length given is a number: a text or logical value is
                         // #VALUE!, an error that error; left empty, no padding.
                         {"=DEC2OCT(8,\"x\")", "#VALUE!"},
                         {"=DEC2BIN(2,TRUE)", "#VALUE!"},
                         {"=DEC2BIN(2,1=1)", "#VALUE!"},
                         {"=DEC2HEX(2,1/0)", "#DIV/0!"},
                         {"=DEC2BIN(2,\"3\")", "010"},
                         {"=DEC2BIN(2,)", "10"},
                         {"=BASE(2,2,\"a\")", "#VALUE!"},
                         {"=HEX2BIN(2,\"a\")", "#VALUE!"},
                         {"=BIN2HEX(2,TRUE)", "#VALUE!"},
                         {"=BIN2HEX(1/0,\"a\")", "#DIV/0!"},
                         {"=BIN2HEX(2,3)", "#NUM!"},
                         {"=DEC2BIN(1,1000)", "#NUM!"},
                         {"=HEX2DEC(\"ff\")", "255"},
                         {"=HEX2DEC(\"-FF\")", "-255"},
                         {"=HEX2DEC(\" FF\")", "#NUM!"},
                         {"=HEX2DEC(\"\")", "#NUM!"},
                         {"=HEX2DEC()", "#NUM!"},
                         {"=BIN2DEC(102)", "#NUM!"},
                         {"=OCT2DEC(777)", "511"},
                         {"=BIN2HEX(\"11111111\",4)", "00FF"},
                         {"=HEX2BIN(\"F\",8)", "00001111"},
                         {"=BIN2OCT(\"111\",5)", "7"},
                         {"=OCT2HEX(\"17\")", "F"},
                         {"=HEX2OCT(\"ff\")", "377"},
                         {"=OCT2BIN(\"7\")", "111"},
                         {"=ROMAN(1994)", "MCMXCIV"},
                         {"=ROMAN(0)", ""},
                         {"=ROMAN(4000)", "#VALUE!"},
                         {"=ROMAN(-1)", "#VALUE!"},
                         {"=ARABIC(\"mcmxciv\")", "1994"},
                         {"=ARABIC(\"IIII\")", "4"},
                         {"=ARABIC(\"A1\")", "0"},
                         {"=ARABIC(1/0)", "#DIV/0!"},
                     });
}
