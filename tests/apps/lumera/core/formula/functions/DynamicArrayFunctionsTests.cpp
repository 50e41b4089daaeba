/*
 * Checks formulas whose result is a whole array, by flattening the array to one line of text and
 * comparing that with the expected text. Most tests start from the cells that grid() fills, add
 * what they need, and hand a table of cases to expectAll, which evaluates each formula and renders
 * it through shown(). The last test goes through SheetCalculator instead and looks at the sheet's
 * cells, since spilling into neighbours does not show in a formula's own value.
 */
#include "support/FakeCellResolver.h"
#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"
#include "formula/SheetCalculator.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// An array as "a,b;c,d" (rows split by ";", blanks empty); any other value as
// its display text.
QString shown(const FormulaValue& v) {
    // A single value and an array of one element print alike, so a case expecting "1" does not
    // tell which of the two came back. Errors that replace the whole result also leave here, as
    // their text.
    if (!v.isArray())
        return v.description();
    // An array without rows yields an empty text, which is what MAKEARRAY(0,3) expects. Two rows
    // of one blank each yield ";", so blanks still show the shape.
    QStringList rows;
    const FormulaArray& array = v.arrayValue();
    for (qsizetype r = 0; r < array.rowCount(); ++r) {
        QStringList cells;
        for (const FormulaValue& cell : array.row(r))
            cells.append(cell.description());
        rows.append(cells.join(u','));
    }
    return rows.join(u';');
}

// Holds bare pointers and owns nothing; the string literals in the tables live for the whole
// program.
struct Case {
    const char* formula;
    const char* expected;
};

// Takes the cells as const, so one resolver serves a whole table and no case can set a cell for
// the next.
void expectAll(const FakeCellResolver& cells, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        // Puts the formula in the failure message; without it a failure would name this shared
        // loop and not the case. EXPECT_EQ lets the remaining cases run.
        SCOPED_TRACE(c.formula);
        // Both texts are decoded as UTF-8, which the accented letter in the sort cases needs.
        EXPECT_EQ(shown(cells.evaluate(QString::fromUtf8(c.formula))), QString::fromUtf8(c.expected));
    }
}

// A1:C3 holds a1..c3; D1:D6 a mixed column.
FakeCellResolver grid() {
    // Returned by value, so a test can add cells or names to its grid without touching another
    // test's.
    FakeCellResolver cells;
    for (const char* col : {"A", "B", "C"}) {
        for (int row = 1; row <= 3; ++row) {
            const QString ref = QString::fromLatin1(col) + QString::number(row);
            // Each cell holds its own address in lower case, B2 holding "b2", so an expected text
            // shows directly which cell landed where.
            cells.set(ref, ref.toLower());
        }
    }
    // D6 is deliberately left unset: the range D1:D6 then ends in a blank, next to texts, numbers
    // and TRUE.
    cells.set("D1", "b").set("D2", "3").set("D3", "TRUE").set("D4", "A").set("D5", "1");
    return cells;
}

} // namespace

// MAKEARRAY calls its LAMBDA once per element with the element's row and
// column; inside it the parameters hide defined names of the same name.
TEST(DynamicArrayFunctions, MakeArrayCallsItsLambda) {
    FakeCellResolver cells = grid();
    // D2 holds 3, so X*c gives 3,6. A parameter named x hides the name despite the different case,
    // and x*c then gives the row number times the column, 1,2.
    cells.defineName("X", "D2");
    // Swapping the arguments of INDEX transposes the block, which proves that r is the row and c
    // the column. An error stays in its own element and leaves its neighbours alone, but a LAMBDA
    // that returns an array, lacks a parameter or names one "1" turns the whole result into
    // #VALUE!.
    expectAll(cells, {
                         {"=MAKEARRAY(3,1,LAMBDA(r,c,10))", "10;10;10"},
                         {"=SUM(MAKEARRAY(3,1,LAMBDA(r,c,10)))", "30"},
                         {"=MAKEARRAY(2,3,LAMBDA(row,col,row*10+col))", "11,12,13;21,22,23"},
                         {"=MAKEARRAY(2,2,LAMBDA(r,c,INDEX(A1:C3,c,r)))", "a1,a2;b1,b2"},
                         {"=MAKEARRAY(1,2,LAMBDA(r,c,MAKEARRAY(1,1,LAMBDA(x,y,r+c+x))))", "3,4"},
                         {"=MAKEARRAY(1,2,LAMBDA(r,c,IF(c=1,1/0,D5)))", "#DIV/0!,1"},
                         {"=MAKEARRAY(1,1,LAMBDA(r,c,SEQUENCE(2)))", "#VALUE!"},
                         {"=MAKEARRAY(2,3,\"ignored\")", "#VALUE!"},
                         {"=MAKEARRAY(2,2,LAMBDA(r,r*2))", "#VALUE!"},
                         {"=MAKEARRAY(2,2,LAMBDA(r,1,r))", "#VALUE!"},
                         {"=MAKEARRAY(1,2,LAMBDA(r,c,X*c))", "3,6"},
                         {"=MAKEARRAY(1,2,LAMBDA(x,c,x*c))", "1,2"},
                     });
}

// Sizes are checked on the result, not the inputs: stacking 1000 rows beside 1001 columns needs
// 1000 * 1002 elements, over a million, from inputs of about two thousand. Padding counts as well,
// so wrapping one cell at 1E12 is #NUM!.
TEST(DynamicArrayFunctions, BuildAndReshape) {
    const FakeCellResolver cells = grid();
    // SEQUENCE(1E15,1E15) asks for 1E30 elements, more than a 64-bit integer holds, so the product
    // must not wrap round to a small size. Gaps left by wrapping or stacking are blank, while
    // EXPAND fills with #N/A unless given a value. The tenths show their binary error because
    // nothing rounds them.
    expectAll(cells, {
                         {"=SEQUENCE(2,3)", "1,2,3;4,5,6"},
                         {"=SEQUENCE(3)", "1;2;3"},
                         {"=SEQUENCE()", "1"},
                         {"=SEQUENCE(0)", "#VALUE!"},
                         {"=SEQUENCE(2,2,10,-1)", "10,9;8,7"},
                         {"=SEQUENCE(1,4,0,0.1)", "0,0.1,0.2,0.30000000000000004"},
                         {"=SEQUENCE(1000001)", "#NUM!"},
                         {"=SEQUENCE(1E15,1E15)", "#NUM!"},
                         {"=MAKEARRAY(2,3)", "1,2,3;4,5,6"},
                         {"=MAKEARRAY(0,3)", ""},
                         {"=MAKEARRAY(1E6,2)", "#NUM!"},
                         {"=TRANSPOSE(A1:C2)", "a1,a2;b1,b2;c1,c2"},
                         {"=TOCOL(A1:B2)", "a1;b1;a2;b2"},
                         {"=TOROW(A1:B2)", "a1,b1,a2,b2"},
                         {"=WRAPROWS(A1:A3,2)", "a1,a2;a3,"},
                         {"=WRAPCOLS(A1:A3,2)", "a1,a3;a2,"},
                         {"=WRAPROWS(SEQUENCE(4),2)", "1,2;3,4"},
                         {"=WRAPROWS(A1:A3,0)", "#VALUE!"},
                         {"=WRAPCOLS(A1,1E12)", "#NUM!"},
                         {"=WRAPROWS(A1,1E12)", "#NUM!"},
                         {"=HSTACK(A1:A2,B1:B3)", "a1,b1;a2,b2;,b3"},
                         {"=VSTACK(A1:B1,C1)", "a1,b1;c1,"},
                         {"=VSTACK()", "#N/A"},
                         {"=HSTACK(SEQUENCE(1000),SEQUENCE(1,1001))", "#NUM!"},
                         {"=VSTACK(SEQUENCE(1,1000),SEQUENCE(1000))", "#NUM!"},
                         {"=EXPAND(A1:B2,3,3)", "a1,b1,#N/A;a2,b2,#N/A;#N/A,#N/A,#N/A"},
                         {"=EXPAND(A1:B2,3,3,0)", "a1,b1,0;a2,b2,0;0,0,0"},
                         {"=EXPAND(A1:B2,1,1)", "a1"},
                         {"=EXPAND(A1,1E6,1E6)", "#NUM!"},
                     });
}

// Negative counts work from the end: TAKE with -1 gives the last row, DROP with -2 removes the
// last two.
TEST(DynamicArrayFunctions, TakeDropAndChoose) {
    const FakeCellResolver cells = grid();
    // TAKE clamps a count beyond the data, even -1E300, which no integer type could hold. DROP has
    // nothing left to return after three of three rows and gives #N/A. A chosen column or row past
    // the edge comes back blank, but 0 is #VALUE!.
    expectAll(cells, {
                         {"=TAKE(A1:C3,2)", "a1,b1,c1;a2,b2,c2"},
                         {"=TAKE(A1:C3,-1,2)", "a3,b3"},
                         {"=TAKE(A1:C3,5)", "a1,b1,c1;a2,b2,c2;a3,b3,c3"},
                         {"=TAKE(A1:C3,-1E300)", "a1,b1,c1;a2,b2,c2;a3,b3,c3"},
                         {"=DROP(A1:C3,1,-1)", "a2,b2;a3,b3"},
                         {"=DROP(A1:C3,3)", "#N/A"},
                         {"=DROP(A1:C3,-2)", "a1,b1,c1"},
                         {"=CHOOSECOLS(A1:C2,3,1,3)", "c1,a1,c1;c2,a2,c2"},
                         {"=CHOOSECOLS(A1:C2,5)", ";"},
                         {"=CHOOSECOLS(A1:C2,0)", "#VALUE!"},
                         {"=CHOOSEROWS(A1:C2,2,9)", "a2,b2,c2;,,"},
                     });
}

// UNIQUE tells "a" from "A" but not the number 1 from the text "1", whereas SORT ignores case.
TEST(DynamicArrayFunctions, UniqueSortAndFilter) {
    FakeCellResolver cells = grid();
    cells.set("E1", "2").set("E2", "a").set("E3", "A").set("E4", "2");
    cells.set("F1", "x").set("F2", "x").set("F3", "x");
    cells.set("G1", "TRUE").set("G2", "0").set("G3", "yes");
    cells.set("H1", "FALSE").set("H2", "0");
    // I2 and I4 stay blank between a positive and a negative number, to show where blanks land in
    // both directions.
    cells.set("I1", "5").set("I3", "-2").set("I5", "1");
    // In the CHAR(9) case the rows would look the same if their texts were merely joined with a
    // tab, yet they must count as two. Sorting puts numbers before texts and texts before TRUE,
    // and rows move whole: with descending keys the two blank ones keep their order, a2 first.
    // FILTER keeps TRUE and numbers other than 0; the text "yes" does not count as true.
    expectAll(cells, {
                         {"=UNIQUE(E1:E4)", "2;a;A"},
                         {"=UNIQUE(E1:E4,FALSE,TRUE)", "a;A"},
                         {"=UNIQUE(VSTACK(1,\"1\"))", "1"},
                         {"=UNIQUE(VSTACK(1,\"1\"),FALSE,TRUE)", "#N/A"},
                         {"=UNIQUE(F1:F3,FALSE,TRUE)", "#N/A"},
                         {"=UNIQUE(F1:F3,FALSE,FALSE)", "x"},
                         {"=UNIQUE(TRANSPOSE(F1:F3),TRUE,TRUE)", ""},
                         {"=UNIQUE(HSTACK(E1:E4,E1:E4),TRUE)", "2;a;A;2"},
                         // Rows of several columns, told by each value's text.
                         {"=UNIQUE(HSTACK(VSTACK(1,\"1\",\"a\"),VSTACK(\"b\",\"b\",\"b\")))", "1,b;a,b"},
                         {"=ROWS(UNIQUE(HSTACK(VSTACK(\"a\"&CHAR(9)&\"b\",\"a\"),VSTACK(\"c\",\"b\"&CHAR(9)&\"c\"))))", "2"},
                         // A blank sorts as the 0 it shows: after negatives, before positives.
                         {"=SORT(D1:D6)", ";1;3;A;b;TRUE"},
                         {"=SORT(D1:D6,1,-1)", "TRUE;b;A;3;1;"},
                         {"=SORT(I1:I5)", "-2;;;1;5"},
                         {"=SORT(I1:I5,1,-1)", "5;1;;;-2"},
                         {"=SORT(TRANSPOSE(I1:I5),1,-1,TRUE)", "5,1,,,-2"},
                         {"=SORT(HSTACK(I1:I5,A1:A5),1,-1)", "5,a1;1,;,a2;,;-2,a3"},
                         {"=SORT(A1:B3,5,-1)", "a3,b3;a2,b2;a1,b1"},
                         {"=SORT(TRANSPOSE(D1:D5),1,1,TRUE)", "1,3,A,b,TRUE"},
                         {"=SORT(A1:B3,0)", "#VALUE!"},
                         // Texts sort by the user's collation, case ignored: equal keys keep their order.
                         {"=SORT(VSTACK(\"b\",\"A\",\"a\",\"B\",\"\u00e9\",\"f\"))", "A;a;b;B;\u00e9;f"},
                         {"=FILTER(A1:B3,G1:G3)", "a1,b1"},
                         {"=FILTER(A1:B3,H1:H3)", "#N/A"},
                         {"=FILTER(A1:B3,H1:H3,\"none\")", "none"},
                         {"=FILTER(A1:A3,SEQUENCE(3))", "a1;a2;a3"},
                     });
}

// Rows of long texts that differ only at their end, as stored in cells that
// share them: each distinct row once, whichever column tells them apart.
TEST(DynamicArrayFunctions, UniqueTellsRowsOfLongTextsApart) {
    FakeCellResolver cells;
    // The texts share their first 5000 characters, so comparing only a beginning or the length
    // would merge them.
    const QString a = QString(5000, u't') + u'a';
    const QString b = QString(5000, u't') + u'b';
    for (int row = 1; row <= 40; ++row) {
        cells.set(QStringLiteral("A%1").arg(row), row % 2 ? a : b);
        // A alternates every row, and B runs a, b, b, a. Rows 1 to 4 are therefore (a,a), (b,b),
        // (a,b) and (b,a), and the pattern repeats from row 5.
        cells.set(QStringLiteral("B%1").arg(row), row % 4 < 2 ? a : b);
    }
    // Over 40 rows each pair occurs ten times, so none occurs exactly once and the answer is #N/A.
    // In the first five rows only (a,a) repeats, which leaves three.
    expectAll(cells, {
                         {"=ROWS(UNIQUE(A1:B40))", "4"},
                         {"=ROWS(UNIQUE(A1:A40))", "2"},
                         {"=ROWS(UNIQUE(A1:B40,FALSE,TRUE))", "#N/A"},
                         {"=ROWS(UNIQUE(A1:B5,FALSE,TRUE))", "3"},
                         {"=RIGHT(INDEX(UNIQUE(A1:B40),2,2),1)", "b"},
                     });
}

// An include argument computed over a range, in a formula typed in: any
// array of the data's height.
TEST(DynamicArrayFunctions, FilterByAComputedCondition) {
    FakeCellResolver cells;
    // The text "x" tests how a comparison treats mixed types: it ranks above any number.
    const char* values[] = {"1", "5", "3", "12", "x", "8"};
    for (int r = 0; r < 6; ++r)
        cells.set(QStringLiteral("A%1").arg(r + 1), QString::fromLatin1(values[r]));
    // So x passes >2 but fails <9, and needs ISNUMBER to keep it out of the first condition.
    // Multiplying two conditions acts as AND, since a FALSE makes the product 0.
    expectAll(cells, {
                         {"=FILTER(A1:A6,A1:A6>2)", "5;3;12;x;8"},
                         {"=FILTER(A1:A6,(A1:A6>2)*(A1:A6<9))", "5;3;8"},
                         {"=FILTER(A1:A6,ISNUMBER(A1:A6)*(A1:A6>2))", "5;3;12;8"},
                         {"=FILTER(A1:A6,A1:A6=\"y\",\"none\")", "none"},
                         {"=FILTER(A1:A6,A1:A6=\"y\")", "#N/A"},
                     });
}

TEST(DynamicArrayFunctions, SequenceSpillsIntoTheSheet) {
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 5, 5);
    // The formula sits in one cell; the other five values can appear only if the calculator spills
    // them.
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("=SEQUENCE(2,3)"));
    SheetCalculator calc;
    calc.setSheet(sheet);
    calc.setWorkbook({sheet}, sheet.name, {});
    // Comes after the sheet and workbook are handed over, and before any result is read from
    // calc.sheet().
    calc.recalculateAll();
    QStringList shown;
    // Reads one row and one column more than the 2 by 3 result, so a spill that ran too far would
    // show in place of a blank.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            shown.append(calc.sheet().cellAt(r, c).displayValue());
    }
    EXPECT_EQ(shown.join(u','), "1,2,3,,4,5,6,,,,,");
}
