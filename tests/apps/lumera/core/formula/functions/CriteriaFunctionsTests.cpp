#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(CriteriaFunctions, CriteriaTexts) {
    FakeCellResolver cells;
    // A1:A5 = 1, 5, 10 and two blanks.
    cells.set("A1", "1").set("A2", "5").set("A3", "10").set("A5", "");
    // B1:B10 = apple, Apple, APPLE, 5, text 5, 7, TRUE, a*, an error, a blank.
    cells.set("B1", "apple").set("B2", "Apple").set("B3", "APPLE").set("B4", "5");
    cells.setComputed("B5", "5 ").set("B6", "7").set("B7", "TRUE").set("B8", "a*");
    cells.setComputed("B9", "#N/A").set("B10", "").set("C1", "").set("C2", "x");
    expectAll(cells, {
                         {"=COUNTIF(A1:A5,\">4\")", "2"},
                         // Blank cells meet no numeric comparison.
                         {"=COUNTIF(A1:A5,\"<4\")", "1"},
                         {"=COUNTIF(A1:A5,\"<>\")", "3"},
                         {"=COUNTIF(B1:B10,\"apple\")", "3"},
                         {"=COUNTIF(B1:B10,\"=apple\")", "3"},
                         {"=COUNTIF(B1:B10,\"<>apple\")", "7"},
                         {"=COUNTIF(B1:B10,\"a*\")", "1"},
                         {"=COUNTIF(B1:B10,\"a?ple\")", "0"},
                         {"=COUNTIF(B1:B10,5)", "1"},
                         {"=COUNTIF(B1:B10,\"5\")", "1"},
                         {"=COUNTIF(B1:B10,\"5.0\")", "1"},
                         {"=COUNTIF(B1:B10,\">=5\")", "2"},
                         {"=COUNTIF(B1:B10,\">0\")", "3"},
                         {"=COUNTIF(B1:B10,\">abc\")", "3"},
                         {"=COUNTIF(B1:B10,\"> 5\")", "1"},
                         {"=COUNTIF(B1:B10,\"true\")", "1"},
                         {"=COUNTIF(B1:B10,\"#N/A\")", "1"},
                         // An error as the criterion is the answer.
                         {"=COUNTIF(B1:B10,NA())", "#N/A"},
                         {"=COUNTIF(B1:B10,\"=\")", "1"},
                         {"=COUNTIF(B1:B10,\"\")", "1"},
                         {"=COUNTIF(B1:B10,C1)", "0"},
                         {"=COUNTIF(B1:B10,\"=>5\")", "0"},
                         // A range of criteria where the formula stands on no row of it.
                         {"=COUNTIF(B1:B10,B1:B2)", "#VALUE!"},
                         {"=COUNTIF(B1:B10)", "#VALUE!"},
                     });
}

// "=" alone is met by blank cells, "<>" alone by everything else, a formula's
// empty text included; a number after the operator may stand between blanks.
TEST(CriteriaFunctions, BlanksEmptyTextsAndSpacedNumbers) {
    FakeCellResolver cells;
    // A1:A6 = 4, a blank, a formula's empty text, abc, 0, 7.
    cells.set("A1", "4").set("A3", "=IF(1>4,1,\"\")").setComputed("A3", "");
    cells.set("A4", "abc").set("A5", "0").set("A6", "7");
    // C1:C3 = the text 10, 10, TRUE.
    cells.setText("C1", "10").set("C2", "10").set("C3", "TRUE");
    expectAll(cells, {
                         {"=COUNTIF(A1:A6,\"=\")", "1"},
                         {"=COUNTIF(A1:A6,\"<>\")", "5"},
                         {"=COUNTIF(A1:A6,\"\")", "2"},
                         {"=COUNTIFS(A1:A6,\"=\",A1:A6,\"\")", "1"},
                         {"=SUMIF(A1:A6,\"<>\")", "11"},
                         {"=COUNTIF(A:A,\"=\")", "1048571"},
                         {"=COUNTIF(A:A,\"<>\")", "5"},
                         {"=COUNTIF(A1:A6,\"> 3\")", "2"},
                         {"=COUNTIF(A1:A6,\">\t3 \")", "2"},
                         {"=COUNTIF(A1:A6,\">= 0\")", "3"},
                         {"=COUNTIF(A1:A6,\"= 4\")", "1"},
                         {"=COUNTIF(A1:A6,\" 4\")", "1"},
                         {"=COUNTIF(A1:A6,\"<> 4\")", "5"},
                         {"=COUNTIF(A1:A6,\"< 1e1\")", "3"},
                         {"=SUMIFS(A1:A6,A1:A6,\"> 0\")", "11"},
                         // A text is met by no numeric comparison, though it
                         // reads as a number; a logical value is 1 or 0.
                         {"=COUNTIF(C1:C3,\">3\")", "1"},
                         {"=COUNTIF(C1:C3,\"> 0\")", "2"},
                         // Blanks around a text stay part of it.
                         {"=COUNTIF(A1:A6,\"= abc\")", "0"},
                         {"=COUNTIF(A1:A6,\"> \")", "1"},
                     });
}

TEST(CriteriaFunctions, ConditionalSumsAndAverages) {
    FakeCellResolver cells;
    cells.set("A1", "1").set("A2", "2").set("A3", "3");
    cells.set("B1", "10").set("B2", "20");
    cells.set("C1", "x").set("C2", "y").set("C3", "x");
    cells.set("D1", "-5").set("D3", "").set("D2", "abc");
    cells.set("E1", "-5").set("E2", "-3").set("E3", "TRUE");
    expectAll(cells, {
                         {"=SUMIF(A1:A3,\">1\")", "5"},
                         // The sum range is shorter: position 3 has no target.
                         {"=SUMIF(A1:A3,\">1\",B1:B2)", "20"},
                         {"=SUMIF(C1:C3,\"x\",A1:A3)", "4"},
                         {"=SUMIF(A1:A3,\">9\")", "0"},
                         {"=SUMIF(A1:A3)", "#VALUE!"},
                         {"=AVERAGEIF(C1:C3,\"x\",A1:A3)", "2"},
                         {"=AVERAGEIF(A1:A3,\">9\")", "#DIV/0!"},
                         // Texts and blanks are no targets.
                         {"=AVERAGEIF(C1:C3,\"x\",D1:D3)", "-5"},
                         {"=AVERAGEIF(C1:C3,\"y\",D1:D3)", "#DIV/0!"},
                         {"=SUMIF(C1:C3,\"x\",E1:E3)", "-4"},
                     });
}

TEST(CriteriaFunctions, SeveralCriteria) {
    FakeCellResolver cells;
    cells.set("A1", "1").set("A2", "2").set("A3", "3");
    cells.set("B1", "1").set("B2", "1");
    cells.set("C1", "10").set("C2", "20").set("C3", "30");
    cells.set("D1", "-5").set("D2", "-3").set("D3", "");
    cells.set("E1", "a").set("E2", "b").set("E3", "a");
    expectAll(cells, {
                         {"=COUNTIFS(A1:A3,\">1\")", "2"},
                         {"=COUNTIFS(A1:A3,\">0\",E1:E3,\"a\")", "2"},
                         {"=COUNTIFS(A1:A3,\">0\",E1:E3)", "#VALUE!"},
                         {"=COUNTIFS(A1:A3)", "#VALUE!"},
                         {"=SUMIFS(C1:C3,A1:A3,\">1\",E1:E3,\"a\")", "30"},
                         {"=SUMIFS(C1:C3,A1:A3)", "#VALUE!"},
                         {"=SUMIFS(C1:C3,A1:A3,\">0\",B1:B2)", "#VALUE!"},
                         {"=AVERAGEIFS(C1:C3,E1:E3,\"a\")", "20"},
                         {"=AVERAGEIFS(C1:C3,E1:E3,\"z\")", "#DIV/0!"},
                         {"=MAXIFS(D1:D3,A1:A3,\"<3\")", "-3"},
                         // A blank target adds nothing.
                         {"=MAXIFS(D1:D3,E1:E3,\"a\")", "-5"},
                         {"=MAXIFS(C1:C3,E1:E3,\"z\")", "0"},
                         {"=MINIFS(C1:C3,E1:E3,\"a\")", "10"},
                         {"=MINIFS(C1:C3,E1:E3,\"z\")", "0"},
                         {"=MINIFS(C1:C3,E1:E3)", "#VALUE!"},
                     });
}

// The ranges of COUNTIFS, SUMIFS and the like have one shape, as other
// programs ask: a range dragged a row short, or the same cells laid across,
// is #VALUE!, not a total over what the ranges share. SUMIF and AVERAGEIF
// take a sum range of another size as they did.
TEST(CriteriaFunctions, SeveralRangesOfOneShape) {
    FakeCellResolver cells;
    for (int r = 1; r <= 4; ++r) {
        cells.set(QStringLiteral("A%1").arg(r), r % 2 ? "East" : "West");
        cells.set(QStringLiteral("B%1").arg(r), QString::number(r * 10));
    }
    cells.set("D1", "1").set("E1", "1").set("F1", "1").set("G1", "1");
    expectAll(cells, {
                         {"=SUMIFS(B1:B4,A1:A4,\"East\")", "40"},
                         {"=SUMIFS(B1:B3,A1:A4,\"East\")", "#VALUE!"},
                         {"=SUMIFS(B1:B4,A1:A3,\"East\")", "#VALUE!"},
                         {"=SUMIFS(B1,A1:A4,\"East\")", "#VALUE!"},
                         {"=SUMIFS(B1:B4,D1:G1,\">0\")", "#VALUE!"},
                         {"=SUMIFS(B1:B4,A1:A4,\"East\",B1:B3,\">0\")", "#VALUE!"},
                         {"=COUNTIFS(A1:A4,\"East\",B1:B3,\">0\")", "#VALUE!"},
                         {"=COUNTIFS(A1:A4,\"East\",D1:G1,\">0\")", "#VALUE!"},
                         {"=COUNTIFS(A1:A4,\"East\",B1:B4,\">10\")", "1"},
                         {"=AVERAGEIFS(B1:B3,A1:A4,\"East\")", "#VALUE!"},
                         {"=MAXIFS(B1:B3,A1:A4,\"East\")", "#VALUE!"},
                         {"=MINIFS(B1:B4,A1:A3,\"East\")", "#VALUE!"},
                         // Whole columns have one shape.
                         {"=SUMIFS(B:B,A:A,\"East\")", "40"},
                         {"=SUMIF(A1:A4,\"East\",B1:B2)", "10"},
                     });
}

// Criteria find what = finds: numbers at 15 significant digits; a criterion
// that reads as a number (or a date) matches numbers by value and the texts
// written the same; TRUE matches logical values only; a comparison with a
// text is met by texts in order; a blank criterion cell stands for 0.
TEST(CriteriaFunctions, CriteriaFindWhatEqualFinds) {
    FakeCellResolver cells;
    // A1:A5 = 0.1, 0.1+0.2, 0.5, 0.7+0.1, 1.
    cells.set("A1", "0.1").set("A2", "0.30000000000000004").set("A3", "0.5");
    cells.set("A4", "0.7999999999999999").set("A5", "1");
    // B1:B7 = 1, the text 1, 2.5, the text 2.50, 5, 1000, the text 1.0.
    cells.set("B1", "1").setText("B2", "1").set("B3", "2.5").setText("B4", "2.50");
    cells.set("B5", "5").set("B6", "1000").setText("B7", "1.0");
    // C1:C8 = TRUE, the text TRUE, apple, mango, Zebra, m, 45000 (2023-03-15), 7.
    cells.set("C1", "TRUE").setText("C2", "TRUE").set("C3", "apple").set("C4", "mango");
    cells.set("C5", "Zebra").set("C6", "m").set("C7", "45000").set("C8", "7");
    // D1:D5 = 0, a blank, an empty text, x, 5; E1:E5 = 1..5.
    cells.set("D1", "0").set("D3", "=IF(1>4,1,\"\")").setComputed("D3", "").set("D4", "x").set("D5", "5");
    cells.set("E1", "1").set("E2", "2").set("E3", "3").set("E4", "4").set("E5", "5");
    expectAll(cells, {
                         {"=COUNTIF(A1:A5,0.8)", "1"},
                         {"=COUNTIF(A1:A5,0.1+0.7)", "1"},
                         {"=SUMIF(A1:A5,0.3,A1:A5)", "0.30000000000000004"},
                         {"=COUNTIF(A1:A5,\"<=0.3\")", "2"},
                         {"=COUNTIF(A1:A5,\">0.3\")", "3"},
                         {"=COUNTIF(A1:A5,\"<>0.3\")", "4"},
                         {"=COUNTIF(B1:B6,\"05\")", "1"},
                         {"=SUMIF(B1:B6,\"05\",B1:B6)", "5"},
                         {"=COUNTIF(B1:B6,\"1E3\")", "1"},
                         {"=COUNTIF(B1:B6,\"=2.50\")", "2"},
                         {"=COUNTIF(B1:B7,\"1.0\")", "2"},
                         {"=COUNTIF(B1:B7,\"1\")", "2"},
                         {"=COUNTIF(C1:C8,\"TRUE\")", "1"},
                         {"=COUNTIF(C1:C8,TRUE)", "1"},
                         {"=COUNTIF(C1:C8,\"<>TRUE\")", "7"},
                         {"=COUNTIF(C1:C8,\">=m\")", "4"},
                         {"=COUNTIF(C1:C8,\">=M\")", "4"},
                         {"=COUNTIF(C1:C8,\"<m\")", "1"},
                         {"=COUNTIF(C1:C8,\"<=Zebra\")", "5"},
                         {"=COUNTIF(C1:C8,\">=2023-03-15\")", "1"},
                         {"=COUNTIF(C1:C8,\"3/15/2023\")", "1"},
                         {"=COUNTIF(C1:C8,\">3/1/2023\")", "1"},
                         {"=COUNTIF(C1:C8,\"15-Mar-2023\")", "1"},
                         {"=COUNTIF(C1:C8,\"Mar 15, 2023\")", "1"},
                         {"=COUNTIF(C1:C8,\"2023-03-15 00:00\")", "1"},
                         {"=COUNTIF(C1:C8,\"<2023-03-15 12:00\")", "3"},
                         {"=COUNTIF(C1:C8,\"15/3/2023\")", "0"},
                         {"=COUNTIF(D1:D5,Z9)", "1"},
                         {"=SUMIF(D1:D5,Z9,E1:E5)", "1"},
                         {"=COUNTIF(D1:D5,\"=\")", "1"},
                         {"=COUNTIF(D1:D5,\"\")", "2"},
                     });
}

// An error among the values a conditional sum adds is its answer; one at a
// position the criteria leave out is not read.
TEST(CriteriaFunctions, ErrorsInTheValuesAdded) {
    FakeCellResolver cells;
    cells.set("A1", "1").set("A2", "2").set("A3", "3").set("A4", "4");
    cells.set("B1", "1").setComputed("B2", "#N/A").set("B3", "3").set("B4", "x");
    expectAll(cells, {
                         {"=SUMIF(A1:A4,\"<2\",B1:B4)", "1"},
                         {"=SUMIF(A1:A4,\">2\",B1:B4)", "3"},
                         {"=SUMIF(A1:A4,\">=2\",B1:B4)", "#N/A"},
                         {"=AVERAGEIF(A1:A4,\"<>3\",B1:B4)", "#N/A"},
                         {"=SUMIFS(B1:B4,A1:A4,\">=2\")", "#N/A"},
                         {"=MAXIFS(B1:B4,A1:A4,\"<>1\")", "#N/A"},
                         {"=SUMIFS(B1:B4,A1:A4,\"<2\")", "1"},
                         {"=SUMIF(B1:B4,\">0\",A1:A4)", "4"},
                     });
}

// Criteria taken one by one from an array each pass over their ranges: the
// values compared and the values added, averaged or compared for the
// extreme alike, every pass computed whatever the count of passes.
TEST(CriteriaFunctions, EveryPassOverAnArrayOfCriteriaIsComputed) {
    FakeCellResolver cells;
    for (int r = 1; r <= 200; ++r)
        cells.set(QStringLiteral("A%1").arg(r).toUtf8().constData(), QByteArray::number(r).constData());
    expectAll(cells, {
                             {"=SUMPRODUCT(COUNTIF(A1:A200,A1:A200))", "200"},
                             {"=SUMPRODUCT(COUNTIFS(A1:A200,A1:A200))", "200"},
                             {"=SUMPRODUCT(SUMIF(A1:A200,A1:A200,A1:A200))", "20100"},
                             {"=SUMPRODUCT(AVERAGEIF(A1:A200,A1:A200,A1:A200))", "20100"},
                             {"=SUMPRODUCT(SUMIFS(A1:A200,A1:A200,A1:A200))", "20100"},
                             {"=SUMPRODUCT(AVERAGEIFS(A1:A200,A1:A200,A1:A200))", "20100"},
                             {"=SUMPRODUCT(MAXIFS(A1:A200,A1:A200,A1:A200))", "20100"},
                             {"=SUMPRODUCT(MINIFS(A1:A200,A1:A200,A1:A200))", "20100"},
                         });
}
