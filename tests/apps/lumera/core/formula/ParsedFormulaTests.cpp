/*
 * Parses a formula for the cell it was written in, then checks the text derived for other cells,
 * the error kept from a failed parse and the volatile flag.
 */
#include "formula/ParsedFormula.h"

#include <gtest/gtest.h>

TEST(ParsedFormula, KeepsTreeErrorAndTextOfEachCell) {
    const ParsedFormulaPtr form = ParsedFormula::parse(QStringLiteral("SUM(A$1:A2)+$B$1*RAND()"), 1, 2);
    ASSERT_TRUE(form->ok());
    EXPECT_TRUE(form->isVolatile());
    EXPECT_EQ(form->textAt(1, 2), "SUM(A$1:A2)+$B$1*RAND()");
    // From row 1, column 2 to row 5, column 3 is four rows down and one column right: A2 becomes
    // B6, A$1 becomes B$1 and $B$1 stays.
    EXPECT_EQ(form->textAt(5, 3), "SUM(B$1:B6)+$B$1*RAND()");
    // Text, function names and sheet names stay as written.
    const ParsedFormulaPtr quoted = ParsedFormula::parse(QStringLiteral("\"A2\"&'My Data'!A2&LOG10(A2)"), 1, 0);
    EXPECT_EQ(quoted->textAt(3, 0), "\"A2\"&'My Data'!A4&LOG10(A4)");

    // A failed parse still returns an object, which carries the error.
    const ParsedFormulaPtr broken = ParsedFormula::parse(QStringLiteral("SUM(A1"), 0, 0);
    EXPECT_FALSE(broken->ok());
    EXPECT_EQ(broken->error().description(), "#ERROR: Unexpected token");
    EXPECT_FALSE(ParsedFormula::parse(QStringLiteral("A1+1"), 0, 1)->isVolatile());
}
