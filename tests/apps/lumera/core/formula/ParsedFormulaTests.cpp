#include "ParsedFormula.h"

#include <gtest/gtest.h>

TEST(ParsedFormula, ShapeKeysMatchOnlyFormulasThatDifferByPosition) {
    struct Case {
        const char* a;
        int rowA, colA;
        const char* b;
        int rowB, colB;
        bool same;
    };
    const Case cases[] = {
        {"C2*D2", 1, 4, "C3*D3", 2, 4, true},
        {"C2*D2", 1, 4, "C3*D3", 2, 5, false},             // another column
        {"$C$2*D2", 1, 4, "$C$2*D3", 2, 4, true},          // "$" parts stay
        {"$C$2*D2", 1, 4, "$C$3*D3", 2, 4, false},
        {"C$2+1", 1, 4, "D$2+1", 1, 5, true},
        {"SUM(A$1:A2)", 1, 1, "SUM(A$1:A3)", 2, 1, true},
        {"\"A2\"&A2", 1, 1, "\"A2\"&A3", 2, 1, true},      // text is not a reference
        {"\"A2\"&A2", 1, 1, "\"A3\"&A3", 2, 1, false},
        {"Data!A2", 1, 1, "Data!A3", 2, 1, true},
        {"Data!A2", 1, 1, "data!A3", 2, 1, false},         // kept as written
        {"a2+1", 1, 1, "a3+1", 2, 1, false},               // small letters: its own form
        {"a2+1", 1, 1, "A3+1", 2, 1, false},
        {"A2 + 1", 1, 1, "A3+1", 2, 1, false},
        {"x\u0001c0r0\u0001", 0, 0, "xA1", 0, 0, false},   // marker text in the formula
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const QString a = ParsedFormula::shapeKey(QString::fromUtf8(c.a), c.rowA, c.colA);
        const QString b = ParsedFormula::shapeKey(QString::fromUtf8(c.b), c.rowB, c.colB);
        EXPECT_EQ(a == b, c.same);
    }
}

TEST(ParsedFormula, KeepsTreeErrorAndTextOfEachCell) {
    const ParsedFormulaPtr form = ParsedFormula::parse(QStringLiteral("SUM(A$1:A2)+$B$1*RAND()"), 1, 2);
    ASSERT_TRUE(form->ok());
    EXPECT_TRUE(form->isVolatile());
    EXPECT_EQ(form->textAt(1, 2), "SUM(A$1:A2)+$B$1*RAND()");
    EXPECT_EQ(form->textAt(5, 3), "SUM(B$1:B6)+$B$1*RAND()");

    const ParsedFormulaPtr broken = ParsedFormula::parse(QStringLiteral("SUM(A1"), 0, 0);
    EXPECT_FALSE(broken->ok());
    EXPECT_EQ(broken->error().description(), "#ERROR: Unexpected token");
    EXPECT_FALSE(ParsedFormula::parse(QStringLiteral("A1+1"), 0, 1)->isVolatile());
}
