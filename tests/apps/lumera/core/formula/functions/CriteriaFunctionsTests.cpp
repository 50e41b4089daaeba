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
                         {"=COUNTIF(B1:B10,\"=apple\")", "1"},
                         {"=COUNTIF(B1:B10,\"<>apple\")", "9"},
                         {"=COUNTIF(B1:B10,\"a*\")", "1"},
                         {"=COUNTIF(B1:B10,\"a?ple\")", "0"},
                         {"=COUNTIF(B1:B10,5)", "1"},
                         {"=COUNTIF(B1:B10,\"5\")", "1"},
                         {"=COUNTIF(B1:B10,\"5.0\")", "0"},
                         {"=COUNTIF(B1:B10,\">=5\")", "2"},
                         {"=COUNTIF(B1:B10,\">0\")", "3"},
                         {"=COUNTIF(B1:B10,\">abc\")", "0"},
                         {"=COUNTIF(B1:B10,\"> 5\")", "1"},
                         {"=COUNTIF(B1:B10,\"true\")", "1"},
                         {"=COUNTIF(B1:B10,\"#N/A\")", "1"},
                         {"=COUNTIF(B1:B10,NA())", "1"},
                         {"=COUNTIF(B1:B10,\"=\")", "1"},
                         {"=COUNTIF(B1:B10,\"\")", "1"},
                         {"=COUNTIF(B1:B10,C1)", "1"},
                         {"=COUNTIF(B1:B10,\"=>5\")", "0"},
                         {"=COUNTIF(B1:B10,B1:B2)", "0"},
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
                         {"=COUNTIF(A1:A6,\"> \")", "0"},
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
                         {"=COUNTIFS(A1:A3,\">0\",B1:B2,\">0\")", "3"},
                         {"=COUNTIFS(A1:A3,\">0\",E1:E3,\"a\")", "2"},
                         {"=COUNTIFS(A1:A3,\">0\",E1:E3)", "#VALUE!"},
                         {"=COUNTIFS(A1:A3)", "#VALUE!"},
                         {"=SUMIFS(C1:C3,A1:A3,\">0\",B1:B2,\">0\")", "30"},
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
