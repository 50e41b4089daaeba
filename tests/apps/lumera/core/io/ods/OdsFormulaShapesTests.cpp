#include "formula/ParsedFormula.h"
#include "io/ods/OdsFormulaShapes.h"
#include "io/ods/OpenFormula.h"
#include "model/GridLimits.h"

#include <gtest/gtest.h>

// A shape converted once and moved to each cell writes what converting the
// cell's own text writes: references moved, absolute parts kept, whole
// columns and rows, ranges of sheets, literals and names left alone, and
// references pushed off the sheet as "#REF!".
TEST(OdsFormulaShapes, AShapeMovedWritesWhatEachCellsTextConverts) {
    const char* formulas[] = {
        "SUM(A1:A2)*2",
        "'Other Sheet'!B3*2+Data!$A$1:B$2+data!c3",
        "SUM(Jan:Mar!B5)+SUM('Jan 1':'Mar 1'!B5:C6)",
        "COUNT(Jan:Mar!B:B)*Jan:Mar!$1:$2",
        "IF(a1>0,\"a,B1\",\"\"\"C1\")&LOG10(100)",
        "SUM(B:B)+SUMIF(S1!X:AA,1)+SUM($A:$C)+SUM(2:$3)",
        "SUM((A1:A3,C1),{1,2;3,4})+SUM(A1:B5  (B2:C3))",
        "FLOOR(-7,-2)+CEILING(A1, MAX(1,2) )+FLOOR.MATH(B2,2)",
        "SUM(CHOOSE(2,Jan!I:I,#REF!I:I))+#REF!$P$2*myName",
        "VLOOKUP(A2,$D$2:$F$900,3,FALSE)*(1+$H$1)-IFERROR(INDEX(Rates!$B:$B,MATCH(C2,Rates!$A:$A,0)),0)",
    };
    const std::pair<int, int> places[] = {{4, 3}, {5, 3}, {4, 4}, {0, 0}, {900, 2}, {kMaxRows - 1, kMaxColumns - 1}};
    for (const char* text : formulas) {
        SCOPED_TRACE(text);
        const ParsedFormulaPtr form = ParsedFormula::parse(QString::fromUtf8(text), 4, 3);
        OdsFormulaShapes shapes;
        for (const auto& [r, c] : places) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            Cell cell;
            cell.setSharedFormula(form.ref(), r, c);
            const OdsFormulaShapes::Shape* shape = shapes.of(cell);
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(shape->at(r, c), OpenFormula::fromEngine(form->textAt(r, c)));
        }
    }
    // A formula held as text has no shape.
    Cell own;
    own.setFormula(QStringLiteral("A1+1"));
    EXPECT_EQ(OdsFormulaShapes().of(own), nullptr);
}
