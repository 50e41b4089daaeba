#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(FormulaEvaluator, Operators) {
    FakeCellResolver cells;
    cells.set("A1", "3").set("A2", "abc").set("A3", "5");
    expectAll(cells, {
                         {"=1+2*3", "7"},
                         {"=2^3^2", "512"},
                         {"=-2^2", "4"},
                         {"=-A1^2", "9"},
                         {"=10-4-3", "3"},
                         {"=8/4/2", "1"},
                         {"=1+2&3", "33"},
                         {"=\"5\"+1", "6"},
                         {"=1=\"1\"", "TRUE"},
                         {"=\"B\"<\"a\"", "FALSE"},
                         {"=\"b\">\"a\"", "TRUE"},
                         {"=\"Zebra\"<\"apple\"", "FALSE"},
                         {"=2<\"a\"", "TRUE"},
                         {"=\"10\">\"9\"", "TRUE"},
                         {"=B9<1", "TRUE"},
                         {"=B9=\"\"", "TRUE"},
                         {"=B9=0", "TRUE"},
                         {"=TRUE=1", "FALSE"},
                         {"=\"abc\"=\"ABC\"", "TRUE"},
                         {"=0.1+0.2=0.3", "TRUE"},
                         {"=1/0", "#DIV/0!"},
                         {"=0/0", "#DIV/0!"},
                         {"=1/B9", "#DIV/0!"},
                         {"=A2+1", "#VALUE!"},
                         {"=\"\"+1", "#VALUE!"},
                         {"=TRUE+TRUE", "2"},
                         {"=B9+1", "1"},
                         {"=(1/0)+(A2*1)", "#DIV/0!"},
                         {"=(A2*1)+(1/0)", "#VALUE!"},
                         // Each operand is read whole, left first: a text that is
                         // no number before an error is #VALUE!, after one the error.
                         {"=\"text\"+(1/0)", "#VALUE!"},
                         {"=A2-NA()", "#VALUE!"},
                         {"=A2*(1/0)", "#VALUE!"},
                         {"=A2/(1/0)", "#VALUE!"},
                         {"=A2^(1/0)", "#VALUE!"},
                         {"=(1/0)/A2", "#DIV/0!"},
                         {"=\"2\"+NA()", "#N/A"},
                         {"=A2&(1/0)", "#DIV/0!"},
                         {"=A2<(1/0)", "#DIV/0!"},
                         {"=INDEX({\"a\",1}+(1/0),1,1)", "#VALUE!"},
                         {"=INDEX({\"a\",1}+(1/0),1,2)", "#DIV/0!"},
                         {"=+\"7\"", "7"},
                         {"=-(1/0)", "#DIV/0!"},
                         {"=+NA()", "#N/A"},
                         {"=(1/0)%", "#DIV/0!"},
                         {"=-A2", "#VALUE!"},
                         {"=50%", "0.5"},
                         {"=B9%", "0"},
                         {"=10%*2", "0.2"},
                         {"=1&2", "12"},
                         {"=TRUE&1", "TRUE1"},
                         {"=1/3&\"\"", "0.333333333333333"},
                         {"=(-8)^(1/3)", "#NUM!"},
                         {"=10^400", "#NUM!"},
                         {"=1E999", "#NUM!"},
                         {"=A1:A3", "#VALUE!"}, // no formula cell for one of its cells
                         {"=A1:", "#REF!"},
                         {"=SUM(1", "#ERROR: Unexpected token"},
                         {"=#REF!+1", "#REF!"},
                         {"=é1", "#NAME?"},
                     });
}

// Numbers rank below texts and texts below logical values; a blank is 0,
// FALSE or the empty text as the other side needs, and a formula's empty
// text is a text. Texts order without regard to case, though "=" keeps it.
TEST(FormulaEvaluator, OrderingAcrossKinds) {
    FakeCellResolver cells;
    cells.set("A1", "10").set("A2", "apple").set("A3", "TRUE");
    cells.set("K3", "=IF(1>4,1,\"\")").setComputed("K3", "");
    expectAll(cells, {
                         {"=TRUE>1", "TRUE"},
                         {"=TRUE>=10", "TRUE"},
                         {"=FALSE>-1E+300", "TRUE"},
                         {"=FALSE<=\"apricot\"", "FALSE"},
                         {"=TRUE>\"TRUE\"", "TRUE"},
                         {"=FALSE<TRUE", "TRUE"},
                         {"=A3>A2", "TRUE"},
                         {"=\"1\"<TRUE", "TRUE"},
                         {"=1>\"\"", "FALSE"},
                         {"=\"\"<9", "FALSE"},
                         {"=\"!\"<0", "FALSE"},
                         {"=A1<\"9x\"", "TRUE"},
                         {"=K3>=9", "TRUE"},
                         {"=K3<9", "FALSE"},
                         {"=K3<TRUE", "TRUE"},
                         {"=K3=\"\"", "TRUE"},
                         {"=K3>=Z9", "TRUE"},
                         {"=K3>Z9", "FALSE"},
                         // Blanks.
                         {"=Z9<1", "TRUE"},
                         {"=Z9>-1", "TRUE"},
                         {"=Z9<\"a\"", "TRUE"},
                         {"=Z9<\"-5\"", "TRUE"},
                         {"=Z9<TRUE", "TRUE"},
                         {"=Z9>=FALSE", "TRUE"},
                         {"=Z9<=Z8", "TRUE"},
                         // Texts that read as numbers.
                         {"=\"2\">2", "FALSE"},
                         {"=\"10\">\"9\"", "TRUE"},
                         {"=A1>\"9\"", "TRUE"},
                         // Case.
                         {"=\"abc\">=\"B\"", "FALSE"},
                         {"=\"a\"<\"B\"", "TRUE"},
                         {"=\"a\"<=\"A\"", "TRUE"},
                         {"=\"a\"<\"A\"", "FALSE"},
                         {"=\"a\"=\"A\"", "TRUE"},
                         {"=A2>=\"APPLE\"", "TRUE"},
                         {"=\"_\"<\"a\"", "TRUE"},
                         {"=\"\u00c9t\u00e9\">\"\u00e9T\u00c9\"", "FALSE"},
                         {"=\"xe\u0301\">\"xf\"", "TRUE"},
                         {"=\"Stra\u00dfe\"<\"STRASSE\"", "FALSE"},
                         // The same order holds in conditions.
                         {"=IFS(1>\"\",1,TRUE>1,2)", "2"},
                         {"=XOR(\"\"<>TRUE,NOT(177.625>K3))", "FALSE"},
                     });
}

TEST(FormulaEvaluator, ErrorsReadBackFromCells) {
    FakeCellResolver cells;
    cells.setComputed("A1", "#DIV/0!").setComputed("A2", "#NAME? (FOO)");
    expectAll(cells, {{"=A1+1", "#DIV/0!"}, {"=A2&\"x\"", "#NAME? (FOO)"}, {"=SUM(A1,2)", "#DIV/0!"}});
}

TEST(FormulaEvaluator, FunctionFrame) {
    FakeCellResolver cells;
    cells.set("A1", "1").set("A2", "2").set("B1", "10").set("Sheet2!C3", "7");
    cells.defineName("One", "B1").defineName("Pair", "A1:A2");
    expectAll(cells, {
                         {"=FOO(1)", "#NAME? (FOO)"},
                         {"=foo()", "#NAME? (FOO)"},
                         {"=SUM(1/0,2)", "#DIV/0!"},
                         {"=ABS(-1,1/0)", "1"},
                         {"=ABS(1/0)", "#DIV/0!"},
                         {"=ABS()", "#VALUE!"},
                         {"=ABS(\"12\")", "12"},
                         {"=ABS(\" 12\")", "#VALUE!"},
                         {"=ABS(TRUE)", "1"},
                         {"=ABS(Z99)", "0"},
                         {"=LN()", "#NUM!"},
                         {"=LOG10(8,2)", "3"},
                         {"=One()", "10"},
                         {"=One()+1", "11"},
                         // Where one value is asked a name of several cells needs a formula's row.
                         {"=Pair()", "#VALUE!"},
                         {"=SUM(Pair())", "3"},
                         {"=SUM(Sheet2!C3, sheet2!C3:D4)", "14"},
                         {"=Nowhere!A1", "#REF!"},
                         {"=SUM(Nowhere!A1:A3)", "#REF!"},
                         {"=SUM(#REF!A1:A3)", "#REF!"},
                     });
}

TEST(FormulaEvaluator, OnlyThePickedReferenceDecidesWhetherItWasDeleted) {
    // A sheet's deletion leaves "#REF!" with the cells it named.
    FakeCellResolver cells;
    cells.set("Feb!I1", "20").set("Feb!I2", "22").set("Feb!B2", "4").set("Feb!B3", "8").set("Feb!P2", "200");
    expectAll(cells, {
                         {"=SUM(CHOOSE(2,#REF!I:I,Feb!I:I,#REF!I:I))", "42"},
                         {"=SUM(CHOOSE(1,#REF!I:I,Feb!I:I))", "#REF!"},
                         {"=COUNTIF(CHOOSE(1,#REF!B2:B4,Feb!B2:B4),\">3\")", "#REF!"},
                         {"=COUNTIF(CHOOSE(2,#REF!B2:B4,Feb!B2:B4),\">3\")", "2"},
                         {"=MATCH(8,CHOOSE(1,#REF!$B$2:$B$4,Feb!B2:B4),0)", "#REF!"},
                         {"=MATCH(8,CHOOSE(2,#REF!$B$2:$B$4,Feb!B2:B4),0)", "2"},
                         {"=IF(1,Feb!P2,#REF!P2)", "200"},
                         {"=SUM(IF(0,Feb!I:I,#REF!1:3))", "#REF!"},
                         {"=#REF!P2+1", "#REF!"},
                     });
}

TEST(FormulaEvaluator, NamesWrittenBare) {
    FakeCellResolver cells;
    cells.set("A1", "1").set("A2", "2").set("B1", "10");
    cells.defineName("One", "B1").defineName("Pair", "A1:A2");
    cells.defineFormulaName("Tax", "0.2").defineFormulaName("Twice", "B1*2");
    cells.defineFormulaName("Loop", "SUM(Loop)+1").defineFormulaName("Broken", "1+");
    expectAll(cells, {
                         {"=SUM(Pair)", "3"},
                         {"=One*2", "20"},
                         {"=Tax*2", "0.4"},
                         {"=Twice+Tax()", "20.2"},
                         {"=Undefined", "#NAME?"},
                         {"=Undefined()", "#NAME? (UNDEFINED)"},
                         {"=ISERROR(Undefined)", "TRUE"},
                         {"=Loop", "#CIRC!"},
                         {"=Broken", "#ERROR: Unexpected end of formula"},
                         {"=PI", "#NAME?"},
                     });
}

TEST(FormulaEvaluator, WholeLinesAndArrayConstants) {
    FakeCellResolver cells;
    cells.set("A1", "k").set("B1", "2").set("C1", "x").set("A2", "m").set("B2", "5").set("C2", "y");
    cells.set("B900000", "3").set("Data!D7", "4");
    expectAll(cells, {
                         {"=SUM(B:B)", "10"},
                         {"=SUM($A:$C)", "10"},
                         {"=VLOOKUP(\"m\",A:C,3,FALSE)", "y"},
                         {"=SUM(2:2)", "5"},
                         {"=COUNTA(1:2)", "6"},
                         {"=SUM(Data!D:D)", "4"},
                         {"=SUM({1,2;3,4})", "10"},
                         {"=INDEX({1,2;3,4},2,1)", "3"},
                         {"=ROWS({3;1;2})", "3"},
                         {"=INDEX(SORT({3;1;2}),1)", "1"},
                         {"=SUM({-1,\"2\",3})", "2"},
                     });
}

TEST(FormulaEvaluator, ErrorsPropagateThroughArguments) {
    FakeCellResolver cells;
    cells.set("A1", "1").set("A2", "4").setComputed("A3", "#N/A").set("B1", "x");
    expectAll(cells, {
                         {"=SUM(1,1/0)", "#DIV/0!"},
                         {"=SUM(A1:A3)", "#N/A"},
                         {"=MAX(A1:A3)", "#N/A"},
                         {"=AVERAGE(A1:A3)", "#N/A"},
                         {"=LEN(1/0)", "#DIV/0!"},
                         {"=CONCATENATE(\"a\",1/0)", "#DIV/0!"},
                         {"=IF(1/0,1,2)", "#DIV/0!"},
                         {"=AND(TRUE,1/0)", "#DIV/0!"},
                         {"=SUM(Missing!A1:A3)", "#REF!"},
                         // The functions that look at errors keep their meaning.
                         {"=COUNT(A1:A3,1/0)", "2"},
                         {"=COUNTA(A1:A3,B1)", "4"},
                         {"=ISERROR(A3)", "TRUE"},
                         {"=IFERROR(SUM(A1:A3),-1)", "-1"},
                         {"=ISNA(A3)", "TRUE"},
                         {"=IFNA(MAX(A1:A3),0)", "0"},
                         {"=ERROR.TYPE(SUM(1/0))", "2"},
                         // Array results are read element by element.
                         {"=COUNTA(FILTER(A1:A2,A1:A2>2))", "1"},
                         {"=COUNT(SEQUENCE(3))", "3"},
                         {"=MAX(SEQUENCE(3))+AVERAGE(SEQUENCE(3))", "5"},
                         {"=COLUMNS(SEQUENCE(2,4))", "4"},
                         {"=INDEX(SORT({3;1;2}),3)", "3"},
                     });
}

TEST(FormulaEvaluator, NumbersCompareAndRoundAsWritten) {
    FakeCellResolver cells;
    expectAll(cells, {
                         {"=0.1+0.2=0.3", "TRUE"},
                         {"=0.1+0.2<>0.3", "FALSE"},
                         {"=0.1+0.2>0.3", "FALSE"},
                         {"=1=1.0000000000001", "FALSE"},
                         {"=1+5E-14=1", "FALSE"},
                         {"=1+2E-15=1", "TRUE"},
                         {"=99999.99999999999=100000", "TRUE"},
                         {"=-0.1-0.2<-0.3", "FALSE"},
                         {"=ROUND(1.005,2)", "1.01"},
                         {"=ROUND(-1.005,2)", "-1.01"},
                         {"=ROUNDDOWN(2.675,2)", "2.67"},
                         {"=ROUND(1234.5,-2)", "1200"},
                         {"=ROUND(1E300,400)", "1e+300"},
                         {"=ROUND(5E-324,2)", "0"},
                         // A sum or difference of two numbers = calls equal is 0.
                         {"=0.7*1.5-1.05", "0"},
                         {"=0.1+0.2-0.3", "0"},
                         {"=-0.3+(0.1+0.2)", "0"},
                         {"=1E15+1-1E15", "1"},
                         {"=(1E15+1)=1E15", "FALSE"},
                         {"=1.00000000000001-1>0", "TRUE"},
                         // Chains whose middle step lands a hair across the
                         // fifteenth digit still close at 0.
                         {"=2.86-2.8-0.06", "0"},
                         {"=2.86-2.8=0.06", "TRUE"},
                         {"=1826.66-1768.61-58.05", "0"},
                         {"=IF(8.63-9.94+0.6+0.71=0,\"zero\",\"not\")", "zero"},
                         {"=-58.05+(1826.66-1768.61)", "0"},
                         // A real difference stays, however small.
                         {"=1234.5678-1234.5677>0", "TRUE"},
                         {"=1E-20-0", "1e-20"},
                         {"=1+5E-15=1", "FALSE"},
                         {"=1+5E-15-1>0", "TRUE"},
                     });
}

// Values of different kinds are unequal, but for a text that reads as a
// number, which equals that number, and a blank, which is 0, FALSE or the
// empty text as the other side needs. Texts are equal without regard to
// case, as in other programs (EXACT minds case).
TEST(FormulaEvaluator, EqualityAcrossKinds) {
    FakeCellResolver cells;
    cells.set("A1", "TRUE").setText("A2", "TRUE").set("A3", "0.3").setText("A4", "2.50");
    cells.set("B1", "apple").set("B2", "Apple").set("B3", "\u00c9cole").set("B4", "\u01c4").set("F12", "100");
    expectAll(cells, {
                         {"=TRUE=\"TRUE\"", "FALSE"},
                         {"=A1=A2", "FALSE"},
                         {"=A1<>A2", "TRUE"},
                         {"=A1=TRUE", "TRUE"},
                         {"=TRUE=1", "FALSE"},
                         {"=\"2\"=2", "TRUE"},
                         {"=A4=2.5", "TRUE"},
                         {"=0.1+0.2=\"0.3\"", "TRUE"},
                         {"=A3=0.1+0.2", "TRUE"},
                         {"=Z9=0", "TRUE"},
                         {"=0=Z9", "TRUE"},
                         {"=Z9<>0", "FALSE"},
                         {"=Z9=FALSE", "TRUE"},
                         {"=Z9=\"\"", "TRUE"},
                         {"=Z9=Z8", "TRUE"},
                         {"=Z9=\"0\"", "FALSE"},
                         {"=Z9=1E-300", "FALSE"},
                         {"=IF(H12=0,0,F12/H12)", "0"},
                         {"=B1=B2", "TRUE"},
                         {"=B1<>B2", "FALSE"},
                         {"=B1=\"APPLE \"", "FALSE"},
                         {"=B3=\"\u00e9COLE\"", "TRUE"},
                         {"=B3=\"e\u0301cole\"", "TRUE"},
                         {"=B4=\"\u01c5\"", "TRUE"},
                         {"=EXACT(B1,B2)", "FALSE"},
                         {"=SWITCH(\"APPLE\",B1,1,2)", "1"},
                         {"=SWITCH(Z9,0,1,2)", "1"},
                         {"=SUMPRODUCT(--(A1:A4=\"TRUE\"))", "1"},
                         {"=SUMPRODUCT(--(B1:B4=\"APPLE\"))", "2"},
                         {"=SUMPRODUCT(--(Z1:Z4=0))", "4"},
                         {"={\"a\",\"b\"}=\"A\"", "TRUE"},
                         {"=SWITCH(TRUE,\"TRUE\",1,TRUE,2)", "2"},
                     });
}

TEST(FormulaEvaluator, HostileInputGivesAnErrorValue) {
    FakeCellResolver cells;
    const QString nul = QStringLiteral("=1+") + QChar(u'\0') + QStringLiteral("2");
    EXPECT_EQ(cells.display(nul), "#ERROR: Unexpected character U+0000");
    const QString surrogate = QStringLiteral("=\"a") + QChar(0xD800) + QStringLiteral("\"&") + QChar(0xDC00);
    EXPECT_TRUE(cells.evaluate(surrogate).isError() || cells.evaluate(surrogate).isText());

    QString megabyte = QStringLiteral("=SUM(");
    while (megabyte.size() < 1000000)
        megabyte += QStringLiteral("1,");
    EXPECT_EQ(cells.display(megabyte), "#ERROR: Unexpected end of formula");
    EXPECT_EQ(cells.display(megabyte.chopped(1) + u')'), QString::number((megabyte.size() - 5) / 2));
    EXPECT_TRUE(cells.evaluate(QStringLiteral("=") + QString(1000000, u'(')).isError());
    EXPECT_TRUE(cells.evaluate(QStringLiteral("=\"") + QString(1000000, u'x')).isError());
    EXPECT_EQ(cells.display(QStringLiteral("=REPT") + QString(40000, u'x')), "#NAME?");
}

// A run of one operator is as long as the text allows and computes as the
// nested operations would, left to right; errors come from the first
// operand that has one, and arrays combine element by element.
TEST(FormulaEvaluator, LongRunsOfOneOperator) {
    FakeCellResolver cells;
    const auto run = [](const QString& op, int operands) {
        QString text = QStringLiteral("=A1");
        for (int r = 2; r <= operands; ++r)
            text += op + u'A' + QString::number(r);
        return text;
    };
    for (int r = 1; r <= 1300; ++r)
        cells.set(QStringLiteral("A%1").arg(r).toUtf8().constData(), QString::number(r).toUtf8().constData());
    EXPECT_EQ(cells.display(run(QStringLiteral("+"), 1300)), "845650");
    EXPECT_EQ(cells.display(run(QStringLiteral("-"), 1100)), QString::number(1 - (1100 * 1101 / 2 - 1)));
    EXPECT_EQ(cells.display(run(QStringLiteral("*"), 1100)), "#NUM!");
    const QString joined = cells.display(run(QStringLiteral("&"), 1100));
    EXPECT_EQ(joined.size(), 9 + 90 * 2 + 900 * 3 + 101 * 4);
    EXPECT_TRUE(joined.startsWith(u"12345678910111213") && joined.endsWith(u"10991100"));

    FakeCellResolver mixed;
    mixed.set("B1", "x").setComputed("B2", "#N/A");
    expectAll(mixed, {
                         {"=1-2+3-4+5", "3"},
                         {"=2*3/4*8", "12"},
                         {"=\"a\"&1+1&\"b\"&TRUE", "a2bTRUE"},
                         {"=1+B1+1/0+1", "#VALUE!"},
                         {"=1+1/0+B1+1", "#DIV/0!"},
                         {"=1+B2+B1", "#N/A"},
                         {"=1=1=TRUE", "TRUE"},
                         {"=SUMPRODUCT({1,2}+{10,20}+1)", "35"},
                         {"=SUMPRODUCT({1;2}*{1,2}*2)", "18"},
                     });
}

namespace {

// Keys in A1:A5, numbers in B1:B5 and C1:C5, a selector in E1; the names
// Qty (B1:B5) and Price (C1:C5).
FakeCellResolver pickTable() {
    FakeCellResolver cells;
    const char* keys[] = {"one", "two", "three", "four", "five"};
    for (int r = 1; r <= 5; ++r) {
        const QString row = QString::number(r);
        cells.set("A" + row, QString::fromUtf8(keys[r - 1]));
        cells.set("B" + row, QString::number(r * 10));
        cells.set("C" + row, QString::number(r * 2.5));
    }
    cells.set("E1", "2");
    cells.defineName("Qty", "B1:B5").defineName("Price", "C1:C5");
    return cells;
}

} // namespace

// CHOOSE, IF, IFS and SWITCH hand on the range they pick: every function
// that takes a range takes it, criteria and lookups included, at any depth.
// What picks is read as the function reads it; an array there picks values.
TEST(FormulaEvaluator, PickedRangesAreRanges) {
    expectAll(pickTable(), {
                               {"=SUM(CHOOSE($E$1,A1:A5,B1:B5))", "150"},
                               {"=AVERAGE(CHOOSE(E1,A1:A5,C1:C5))", "7.5"},
                               {"=COUNT(CHOOSE(2,A1:A5,C1:C5))", "5"},
                               {"=COUNTIF(CHOOSE(2,A1:A5,B1:B5),\">20\")", "3"},
                               {"=SUMIF(CHOOSE(1,A1:A5,B1:B5),\"two\",C1:C5)", "5"},
                               {"=MATCH(30,CHOOSE(2,A1:A5,B1:B5),0)", "3"},
                               {"=INDEX(CHOOSE(2,B1:B5,C1:C5),3)", "7.5"},
                               {"=VLOOKUP(\"three\",CHOOSE(1,A1:C5,A1:B5),3,FALSE)", "7.5"},
                               {"=ROWS(CHOOSE(1,A1:A5,B1:B3))+COLUMNS(IF(FALSE,A1,A1:C1))", "8"},
                               {"=SUM(IF(B1>0,B1:B5))+SUM(IF(B1<0,B1:B5))", "150"},
                               {"=SUM(IF(E1=2,Qty,Price))", "150"},
                               {"=SUM(IFS(FALSE,A1:A5,B1>0,C1:C5))", "37.5"},
                               {"=SUM(SWITCH(E1,1,A1:A5,2,C1:C5))+SUM(SWITCH(9,1,A1:A5,B1:B2))", "67.5"},
                               {"=SUM(CHOOSE(1,IF(TRUE,INDEX(B1:C5,0,2)),B1:B5))", "37.5"},
                               {"=SUM(CHOOSE(1,B1:B5):C5)", "187.5"},
                               // Errors: a choice past the list, a failing test, a
                               // reference that cannot be made.
                               {"=SUM(CHOOSE(3,B1:B5,C1:C5))", "#VALUE!"},
                               {"=SUM(IF(1/0,B1:B5))", "#DIV/0!"},
                               {"=SUM(CHOOSE(1,INDEX(B1:B5,9)))", "#REF!"},
                               {"=COUNT(IFS(FALSE,B1:B5))", "0"},
                               // An array picks element by element: values, not a range.
                               {"=SUM(CHOOSE({1,2},B1:B5,C1:C5))", "187.5"},
                               {"=SUM(IF({1,0},B1:B5,0))", "150"},
                               {"=VLOOKUP(7.5,IF({1,0},C1:C5,A1:A5),2,FALSE)", "three"},
                               {"=VLOOKUP(7.5,CHOOSE({1,2},C1:C5,A1:A5),2,FALSE)", "three"},
                               {"=ROWS(IF({1;1;1},B1:B5))", "5"},
                           });
}

// An array of conditions makes IF pick element by element in any formula
// (a single value shows the array's first element); functions of single
// values take each element of an array constant.
TEST(FormulaEvaluator, ArraysOfConditions) {
    expectAll(pickTable(), {
                               {"=IF({1},\"a\",\"b\")", "a"},
                               {"=IF({0,1},\"a\",\"b\")", "b"},
                               {"=SUM(--IF({1,0,1},TRUE))", "2"},
                               {"=SUM(--NOT({1,0,0}))", "2"},
                               {"=SUM(--ISTEXT({1,\"a\",\"b\"}))", "2"},
                               {"=SUM(ROUND(1.25,{0,1}))", "2.3"},
                               {"=IF({1,0},1/0,2)", "#DIV/0!"},
                               {"=SUM(IF({1,\"x\"},1,2))", "#VALUE!"},
                           });
}

// Where one value is asked, a range (a name of one, what INDEX, INDIRECT or a
// picking function gives) is its cell in the formula's row, for a column, in
// its column, for a row, or that cell of a block; #VALUE! outside it.
TEST(FormulaEvaluator, OneValueOfARangeIsInTheFormulasRowOrColumn) {
    FakeCellResolver cells = pickTable();
    cells.set("Other!H3", "77").set("G1", "a").set("H1", "bb").set("I1", "ccc");
    cells.setFormulaCell("H3");
    expectAll(cells, {
                         {"=B1:B5", "30"},
                         {"=B1:B5*2+Qty", "90"},
                         {"=Price*Qty", "225"},
                         {"=LEN(A1:A5)", "5"},
                         {"=B:B", "30"},
                         {"=LEN(G1:I1)+LEN(1:1)", "4"},
                         {"=Other!A1:Z9", "77"},
                         {"=INDEX(B1:C5,0,2)", "7.5"},
                         {"=INDIRECT(\"B1:B5\")", "30"},
                         {"=CHOOSE(2,A1:A5,B1:B5)&IF(TRUE,A1:A5)", "30three"},
                         {"=B1:B2", "#VALUE!"},
                         {"=A3:C3", "#VALUE!"},
                         {"=B1:C5", "#VALUE!"},
                         {"=SUM(B1:B5*2)", "60"},
                     });
    cells.setFormulaCell("H9");
    expectAll(cells, {{"=Qty", "#VALUE!"}, {"=B:B", ""}, {"=B1:B5+1", "#VALUE!"}});
}

// An argument that takes an array (MATCH's list, a lookup's table, the lists
// of CORREL and the SUMX family, FREQUENCY's data) computes an expression over
// ranges as an array in any cell, inside the rows of its ranges or not; only
// arguments of one value intersect. A range of sheets there is #VALUE! (but
// for FREQUENCY, which reads its cells), and a range of criteria on a row
// outside it makes the call #VALUE!.
TEST(FormulaEvaluator, ArrayArgumentsComputeTheirArrayInAnyCell) {
    FakeCellResolver cells;
    const char* names[] = {"north", "east", "south", "west"};
    for (int r = 1; r <= 4; ++r) {
        const QString row = QString::number(r);
        cells.set("D!A" + row, QString::number(r * 10)).set("D!B" + row, row);
        cells.set("D!C" + row, QString::fromLatin1(names[r - 1]));
        int shift = 0;
        for (const char* month : {"Jan", "Feb", "Mar"})
            cells.set(QString::fromLatin1(month) + "!B" + row, QString::number(r + shift++));
    }
    cells.set("D!E1", ">15").set("D!E2", "<3").set("D!E3", "north");
    for (const char* at : {"H2", "H3", "H9"}) {
        SCOPED_TRACE(at);
        cells.setFormulaCell(QString::fromLatin1(at));
        expectAll(cells, {
                             {"=INDEX(D!C1:C4,MATCH(1,(D!A1:A4=30)*(D!B1:B4=3),0))", "south"},
                             {"=MATCH(TRUE,D!A1:A4>15,0)", "2"},
                             {"=MATCH(6,D!B1:B4*2,0)", "3"},
                             {"=VLOOKUP(4,D!B1:B4*2,1,FALSE)", "4"},
                             {"=HLOOKUP(4,TRANSPOSE(D!B1:B4*2),1,FALSE)", "4"},
                             {"=CORREL(D!A1:A4*2,D!B1:B4)", "1"},
                             {"=SLOPE(D!A1:A4*2,D!B1:B4)+INTERCEPT(D!A1:A4,D!B1:B4-1)", "30"},
                             {"=FORECAST(5,D!A1:A4+0,D!B1:B4*1)", "50"},
                             {"=SUMX2MY2(D!B1:B4*2,D!B1:B4)", "90"},
                             {"=SUMX2PY2(D!B1:B4*2,D!B1:B4)+SUMXMY2(D!B1:B4*2,D!B1:B4)", "180"},
                             {"=FREQUENCY(D!B1:B4*2,5)", "2"},
                             {"=ISNA(MATCH(1,(D!A1:A4=30)*(D!B1:B4=3),0))", "FALSE"},
                             {"=FREQUENCY(Jan:Mar!B2,2)", "1"},
                             {"=CORREL(Jan:Mar!B2,D!B1:B3)", "#VALUE!"},
                             {"=SLOPE(D!B1:B3,Jan:Mar!B2)", "#VALUE!"},
                             {"=INTERCEPT(Jan:Mar!B2,D!B1:B3)", "#VALUE!"},
                             {"=FORECAST(1,Jan:Mar!B2,D!B1:B3)", "#VALUE!"},
                             {"=SUMX2MY2(Jan:Mar!B2,D!B1:B3)", "#VALUE!"},
                             {"=SUMXMY2(D!B1:B3,Jan:Mar!B2)", "#VALUE!"},
                             {"=SUMX2PY2(Jan:Mar!B2,D!B1:B3)", "#VALUE!"},
                             {"=MATCH(2,Jan:Mar!B2,0)", "#VALUE!"},
                             {"=MATCH(5,D!B1:B4*2,2)", "2"},
                             {"=SUMIFS(D!A1:A4,D!A1:A4,Jan:Mar!B2)&COUNTIF(D!A1:A4,Jan:Mar!B2)", "#VALUE!"},
                             // Arguments of one value and of references still intersect.
                             {"=SUM(D!B1:B4*2)", at == QStringLiteral("H9") ? "#VALUE!" : at == QStringLiteral("H2") ? "4" : "6"},
                         });
    }
    cells.setFormulaCell("H1");
    expectAll(cells, {{"=COUNTIF(D!A1:A4,D!E1:E3)", "3"}});
    cells.setFormulaCell("H5");
    expectAll(cells, {{"=COUNTIF(D!A1:A6,D!E1:E3)", "#VALUE!"},
                      {"=SUMIF(D!A1:A4,D!E1:E3,D!B1:B4)", "#VALUE!"},
                      {"=SUMPRODUCT(COUNTIF(D!A1:A4,D!E1:E3))", "3"}});
}

// Blanks between two references that name cells are the intersection: the
// cells both name, #NULL! when they share none. Other blanks are blanks.
TEST(FormulaEvaluator, IntersectionOperator) {
    FakeCellResolver cells = pickTable();
    cells.setFormulaCell("H3");
    expectAll(cells, {
                         {"=SUM(B2:B3 A2:C3)", "50"},
                         {"=SUM(A1:C5 B3:D9 B:B)", "120"},
                         {"=Qty A4:C4", "40"},
                         {"=SUM(Qty Price)", "#NULL!"},
                         {"=ERROR.TYPE(B1:B2 C1:C2)", "1"},
                         {"=ROWS(A1:C3 B2:D4)+COLUMNS(A1:C3 B2:D4)", "4"},
                         {"=A1:C3 B2:D4", "#VALUE!"},
                         {"=(A1:B2 B2:C3)", "20"},
                         {"=SUM((B1:B2,C1:C2) A2:C2)", "25"},
                         {"=SUM( B1 , C1 )+1 + 2", "15.5"},
                         {"=SUM(INDEX(A1:C5,0,2) A2:C3)", "50"},
                         {"=SUM(B1:B5 Other!B1:B5)", "#NULL!"},
                     });
}

// A range across sheets reads the same cells of every sheet from the first
// to the last (either way round) in the workbook's order, in the functions
// that take lists; elsewhere it is #VALUE! (criteria and lookups search one
// sheet), and #REF! when an end names no sheet.
TEST(FormulaEvaluator, RangesAcrossSheets) {
    FakeCellResolver cells;
    cells.set("Jan!B5", "1").set("Feb!B5", "2").set("Mar!B5", "3").set("Apr!B5", "100");
    cells.set("Jan!B6", "x").set("Mar!C6", "y");
    cells.set("Q1!B5", "10").set("Q2!B5", "20").set("Q3!B5", "30").set("Q4!B5", "40");
    cells.setFormulaCell("B5");
    expectAll(cells, {
                         {"=SUM(Jan:Mar!B5)", "6"},
                         {"=SUM(Q1:Q3!B5)+COUNT(q2:Q4!B4:B5)", "63"},
                         {"=STDEV(Jan:Mar!B5)+SUMSQ(Jan:Mar!B5)+MEDIAN(Jan:Mar!B5)", "17"},
                         {"=VARP(Jan:Mar!B5)*3+STDEVP(Jan:Mar!B5)^2*3", "4"},
                         {"=LARGE(Jan:Mar!B5,2)+SMALL(Jan:Mar!B5,1)+COUNTBLANK(Jan:Mar!B5:B6)", "5"},
                         {"=SUM(mar:JAN!B5)", "6"},
                         {"=COUNT(Jan:Apr!B5:C6)+COUNTA(Jan:Mar!B5:C6)", "9"},
                         {"=AVERAGE(Jan:Mar!B5)*MAX(Jan:Mar!B:B)+MIN(Feb:Apr!B5)", "8"},
                         {"=PRODUCT(Jan:Mar!B5)+VAR(Jan:Mar!B5)", "7"},
                         {"=SUM(CHOOSE(1,Jan:Mar!B5,B1))+SUM(IF(TRUE,Jan:Mar!B5))", "12"},
                         {"=SUM(Jan:Mar!B5:C6 Jan:Mar!B5)", "6"},
                         {"=ROWS(Jan:Mar!B5:B7)+ROW(Jan:Mar!C5)", "8"},
                         {"=SUM(Jan:Nowhere!B5)", "#REF!"},
                         {"=Jan:Mar!B5", "#VALUE!"},
                         {"=Jan:Mar!B5+1", "#VALUE!"},
                         {"=VLOOKUP(1,Jan:Mar!B5:C6,1,FALSE)", "#VALUE!"},
                         {"=INDEX(Jan:Mar!B5:B6,1)", "#VALUE!"},
                         {"=COUNTIF(Jan:Mar!B5,\">0\")", "#VALUE!"},
                         {"=SUMIF(B1:B3,\">0\",Jan:Mar!B5)", "#VALUE!"},
                         {"=MATCH(1,Jan:Mar!B5,0)", "#VALUE!"},
                         {"=ABS(Jan:Mar!B5)", "#VALUE!"},
                         {"=SUMPRODUCT(Jan:Mar!B5)", "#VALUE!"},
                     });
}

// ROW of a whole column, element by element, costs the rows its sheet
// stores: the rows past those where every result is the same (a number
// compared with, times 0) are held once. Each result equals the one every
// row gives when ROW's numbers are all made (+ROW(...) makes them).
TEST(FormulaEvaluator, RowOfAWholeColumnGivesWhatEachRowGives) {
    FakeCellResolver cells;
    cells.set("A1", "Unit").set("B1", "Amount");
    for (int r = 2; r <= 200; ++r) {
        cells.set(QStringLiteral("A%1").arg(r), QStringLiteral("U%1").arg(r % 7));
        cells.set(QStringLiteral("B%1").arg(r), QString::number(r * 3));
    }
    const auto elementWise = [&](const char* formula) {
        const ParseResult parsed = FormulaParser::parseFormula(QString::fromUtf8(formula));
        FormulaEvaluator evaluator(cells);
        evaluator.setElementWise(true);
        return evaluator.evaluate(*parsed.tree());
    };
    struct Pair {
        const char* quick;
        const char* made;
        bool heldOnce; // the rows past the stored ones held once
    };
    const Pair pairs[] = {
        {"ROW(A:A)>1", "(+ROW(A:A))>1", true},
        {"1<ROW(A:A)", "1<(+ROW(A:A))", true},
        {"ROW(A:A)<=150.5", "(+ROW(A:A))<=150.5", true},
        {"ROW(A:A)=\"7\"", "(+ROW(A:A))=\"7\"", true},
        {"ROW(A:A)<>\"x\"", "(+ROW(A:A))<>\"x\"", true},
        {"ROW(A:A)>TRUE", "(+ROW(A:A))>TRUE", true},
        {"ROW(A:A)>=1048570", "(+ROW(A:A))>=1048570", false},
        {"(A:A<>\"\")*ROW(A:A)", "(A:A<>\"\")*(+ROW(A:A))", true},
        {"ROW(A:A)*(A:B=\"U5\")", "(+ROW(A:A))*(A:B=\"U5\")", true},
        {"ROW(A:A)*(A:A=\"U5\")*2", "(+ROW(A:A))*(A:A=\"U5\")*2", true},
        {"(A:A=\"U5\")*2*ROW(A:A)", "(A:A=\"U5\")*2*(+ROW(A:A))", true},
        {"ROW(A:A)/B:B", "(+ROW(A:A))/B:B", true},
        {"0/ROW(A:A)", "0/(+ROW(A:A))", true},
        {"ROW(A:A)-B:B", "(+ROW(A:A))-B:B", false},
        {"ROW(A:A)*\"x\"", "(+ROW(A:A))*\"x\"", true},
        {"ROW(A:A)>{1,500}", "(+ROW(A:A))>{1,500}", true},
        {"ROW(A10:A1048576)>20", "(+ROW(A10:A1048576))>20", true},
        {"ROW(A:A)>A1:A5", "(+ROW(A:A))>A1:A5", false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.quick);
        const FormulaValue quick = elementWise(p.quick);
        EXPECT_EQ(quick, elementWise(p.made));
        ASSERT_TRUE(quick.isArray());
        if (p.heldOnce) {
            EXPECT_LE(quick.arrayValue().heldRows(), 600);
        }
    }
    expectAll(cells, {
                         {"=SUMPRODUCT((ROW(A:A)>1)*(A:A=\"U5\"))", "28"},
                         {"=SUMPRODUCT(MAX((A:A<>\"\")*ROW(A:A)))", "200"},
                         {"=SUMPRODUCT(--(ROW(A:A)>100),B:B)", "45150"},
                         {"=SUMPRODUCT((ROW(A:A)>1)*(A:C=\"U5\"))", "28"},
                     });
}
