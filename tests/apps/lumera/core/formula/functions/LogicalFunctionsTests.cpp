#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(LogicalFunctions, Conditionals) {
    FakeCellResolver cells;
    cells.set("B1", "TRUE").set("B2", "FALSE").set("B3", "1");
    expectAll(cells, {
                         {"=IF(1/0,\"a\",\"b\")", "#DIV/0!"},
                         {"=IF(\"TRUE\",1,2)", "1"},
                         {"=IF(\"false\",1,2)", "2"},
                         {"=IF(\"5\",1,2)", "1"},
                         // A text that reads as neither is no condition, in a
                         // cell as in an array; a blank cell is FALSE.
                         {"=IF(\"abc\",1,2)", "#VALUE!"},
                         {"=IF(\"\",1,2)", "#VALUE!"},
                         {"=SUM(IF({\"abc\",TRUE},1,2))", "#VALUE!"},
                         {"=IFS(\"abc\",1,TRUE,2)", "#VALUE!"},
                         {"=SUM(IF(\"abc\",B1:B3,B1:B3))", "#VALUE!"},
                         {"=IF(A1,1,2)", "2"},
                         {"=IF(FALSE,1)", "FALSE"},
                         // Without a then-value (OpenDocument files hold such
                         // formulas): the condition's truth.
                         {"=IF(TRUE)", "TRUE"},
                         {"=IF(0)", "FALSE"},
                         // The branch not chosen is never evaluated.
                         {"=IF(TRUE,1,XNPV(1))", "1"},
                         {"=IF(TRUE,1/0,2)", "#DIV/0!"},
                         {"=IFS(FALSE,1,TRUE)", "#N/A"},
                         {"=IFS(FALSE,1,TRUE,2,XNPV(1),3)", "2"},
                         {"=IFS(1)", "#N/A"},
                         {"=SWITCH(2,\"2\",\"x\",\"y\")", "x"},
                         {"=SWITCH(3,1,\"a\",2,\"b\")", "#N/A"},
                         {"=SWITCH(3,1,\"a\",\"z\")", "z"},
                         {"=SWITCH(1,1,\"a\",XNPV(1))", "a"},
                         {"=SWITCH(1,2)", "#VALUE!"},
                         {"=SWITCH(1/0,\"#DIV/0!\",\"err\")", "#DIV/0!"},
                         {"=IFERROR(1/0,0)", "0"},
                         {"=IFERROR(5,0)", "5"},
                         {"=IFERROR(XNPV(1),\"none\")", "none"},
                         {"=IFNA(1/0,0)", "#DIV/0!"},
                         {"=IFNA(NA(),0)", "0"},
                     });
}

// IFERROR and IFNA hand on the value they fall back to as it stands: one
// value caught gives the whole range where an array is asked, an array of
// values takes the fallback's element at each caught place. IFS takes an
// array of conditions element by element, as IF does.
TEST(LogicalFunctions, FallbacksAndArraysOfConditions) {
    FakeCellResolver cells;
    for (int r = 1; r <= 4; ++r) {
        cells.set(QStringLiteral("B%1").arg(r), QString::number(r * 10));
        cells.set(QStringLiteral("H%1").arg(r), QString::number(r % 2));
        cells.set(QStringLiteral("E%1").arg(r), QString::number(r));
    }
    cells.setFormulaCell("J2");
    expectAll(cells, {
                         {"=SUMPRODUCT(IFERROR(30,B1:B4))", "30"},
                         {"=SUMPRODUCT(IFNA(30,B1:B4))", "30"},
                         {"=SUMPRODUCT(IFERROR(1/0,B1:B4))", "100"},
                         {"=SUMPRODUCT(IFERROR(B1:B4/H1:H4,E1:E4))", "46"},
                         {"=SUMPRODUCT(IFERROR(B1:B4/H1:H4,1))", "42"},
                         {"=SUM(IFNA({1,#N/A,#DIV/0!},{5,6,7}))", "#DIV/0!"},
                         {"=SUM(IFNA({1,#N/A,3},{5,6,7}))", "10"},
                         {"=IFERROR(1/0,B1:B4)", "20"},
                         {"=IFERROR(30,B1:B4)", "30"},
                         {"=SUM(IFS({TRUE,FALSE},1,TRUE,2))", "3"},
                         {"=SUM(IFS({FALSE,FALSE},1,{TRUE,FALSE},2))", "#N/A"},
                     });
}

TEST(LogicalFunctions, LetBindsEachNameForTheValuesAfterIt) {
    FakeCellResolver cells;
    cells.set("A1", "4").set("C1", "1").set("C2", "2").set("C3", "3").set("Data!B2", "10");
    cells.defineName("Rate", "A1").setFormulaCell("D2");
    expectAll(cells, {
                         {"=LET(x,5,x+1)", "6"},
                         {"=LET(x,A1*2,y,x+1,x*y)", "72"},
                         // A bound name hides a defined name and an outer binding.
                         {"=LET(rate,2,rate*Rate)", "4"},
                         {"=LET(x,2,LET(x,3,x)+x)", "5"},
                         // A reference stays a reference: SUM reads its cells,
                         // one value its cell in the formula's row.
                         {"=LET(r,C1:C3,SUM(r)+ROWS(r))", "9"},
                         {"=LET(r,C1:C3,r*10)", "20"},
                         {"=LET(r,Data!B2,r/2)", "5"},
                         // Any other value is computed as an array: no intersection.
                         {"=LET(x,C1:C3*2,MAX(x))", "6"},
                         {"=LET(x,C1:C3*2,SUM(x))", "12"},
                         // A value not used decides nothing; an error bound flows on.
                         {"=LET(x,1/0,5)", "5"},
                         {"=LET(x,NA(),IFNA(x,\"none\"))", "none"},
                         {"=LET(x,1,5)", "5"},
                         {"=LET(x,1)", "#VALUE!"},
                         {"=LET(x,1,y,2)", "#VALUE!"},
                         // Where a name belongs, a call or a value is no name.
                         {"=LET(x(),1,5)", "#VALUE!"},
                         {"=LET(1,1,5)", "#VALUE!"},
                         // A name is bound once.
                         {"=LET(x,1,x,2,x)", "#VALUE!"},
                     });
}

TEST(LogicalFunctions, Connectives) {
    FakeCellResolver cells;
    cells.set("B1", "TRUE").set("B2", "FALSE").set("B3", "1");
    cells.set("C1", "TRUE").setText("C2", "FALSE").set("C3", "1").setText("C4", "TRUE");
    expectAll(cells, {
                         // Texts are passed over, whatever they say, given
                         // alone or in ranges and arrays.
                         {"=AND(C1:C3)", "TRUE"},
                         {"=AND(C2,C3)", "TRUE"},
                         {"=AND({TRUE,\"FALSE\"})", "TRUE"},
                         {"=AND(\"FALSE\",TRUE)", "TRUE"},
                         {"=AND(\"TRUE\")", "#VALUE!"},
                         {"=OR(C2,C4,FALSE)", "FALSE"},
                         {"=XOR(C1,C4)", "TRUE"},
                         {"=XOR(C1:C4)", "FALSE"},
                         // No logical value at all is #VALUE!: nothing, blank
                         // cells, texts in ranges.
                         {"=AND()", "#VALUE!"},
                         {"=OR()", "#VALUE!"},
                         {"=XOR()", "#VALUE!"},
                         {"=AND(C2,D1)", "#VALUE!"},
                         {"=OR(C2:C2,D1:D3)", "#VALUE!"},
                         {"=XOR(C4)", "#VALUE!"},
                         {"=AND(C2,D1,)", "FALSE"},
                         {"=AND(TRUE,\"abc\")", "TRUE"},
                         {"=AND(1,0)", "FALSE"},
                         {"=AND(FALSE,XNPV(1))", "#NAME? (XNPV)"},
                         {"=AND(1/0,TRUE)", "#DIV/0!"},
                         {"=OR(\"TRUE\")", "#VALUE!"},
                         {"=OR(0,\"x\",1/0)", "#DIV/0!"},
                         {"=OR(TRUE,XNPV(1))", "#NAME? (XNPV)"},
                         {"=NOT(\"abc\")", "#VALUE!"},
                         {"=NOT(\"5\")", "FALSE"},
                         {"=NOT(0)", "TRUE"},
                         {"=NOT(2)", "FALSE"},
                         {"=NOT()", "#VALUE!"},
                         {"=XOR(TRUE,TRUE,TRUE)", "TRUE"},
                         {"=XOR(B1:B3)", "FALSE"},
                         {"=XOR(B1:B3,\"2.5\")", "FALSE"},
                     });
}

TEST(LogicalFunctions, InformationTests) {
    FakeCellResolver cells;
    cells.setComputed("A1", "#DIV/0!").set("A2", "text").set("A3", "7").set("A4", "true");
    expectAll(cells, {
                         // Errors shown by other cells are errors here too.
                         {"=ISERROR(A1)", "TRUE"},
                         {"=ISTEXT(A1)", "FALSE"},
                         {"=IFERROR(A1,0)", "0"},
                         {"=ERROR.TYPE(A1)", "2"},
                         {"=ISNUMBER(A3)", "TRUE"},
                         {"=ISNUMBER(\"7\")", "FALSE"},
                         {"=ISTEXT(A2)", "TRUE"},
                         {"=ISNONTEXT(A2)", "FALSE"},
                         {"=ISNONTEXT(B9)", "TRUE"},
                         {"=ISLOGICAL(A4)", "TRUE"},
                         {"=ISBLANK(\"\")", "TRUE"},
                         {"=ISBLANK(0)", "FALSE"},
                         {"=ISBLANK(B9)", "TRUE"},
                         {"=ISERROR(NA())", "TRUE"},
                         {"=ISERROR(\"#N/A\")", "FALSE"},
                         {"=ISNA(NA())", "TRUE"},
                         {"=ISNA(1/0)", "FALSE"},
                         {"=ISEVEN(\"4\")", "TRUE"},
                         {"=ISEVEN(2.9)", "TRUE"},
                         {"=ISODD(-3.5)", "TRUE"},
                         {"=ISEVEN(\"x\")", "#VALUE!"},
                         {"=ISEVEN(B9)", "TRUE"},
                         {"=ISFORMULA(A1)", "FALSE"},
                         {"=TYPE(B9)", "1"},
                         {"=TYPE(\"a\")", "2"},
                         {"=TYPE(1/0)", "16"},
                         {"=TYPE(TRUE)", "4"},
                         {"=TYPE(A3)", "1"},
                         {"=ERROR.TYPE(1/0)", "2"},
                         {"=ERROR.TYPE(NA())", "7"},
                         {"=ERROR.TYPE(5)", "#N/A"},
                         {"=ERROR.TYPE(XNPV(1))", "5"},
                         {"=ERROR.TYPE(XLOOKUP(1,2))", "8"},
                         // Texts are 0, digits or not; an error stays the error.
                         {"=N(\"5\")", "0"},
                         {"=N(\"abc\")", "0"},
                         {"=N(TRUE)", "1"},
                         {"=N(\"true\")", "0"},
                         {"=N(1/0)", "#DIV/0!"},
                         {"=N(NA())", "#N/A"},
                         {"=T(\"a\")", "a"},
                         {"=T(1)", ""},
                         {"=T(1/0)", "#DIV/0!"},
                         {"=NA()", "#N/A"},
                     });
    EXPECT_EQ(cells.evaluate("=ISNA(NA())"), FormulaValue::boolean(true));
}
