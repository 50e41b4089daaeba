/*
 * Checks how typed formulas are grouped, rejected and completed by parsing strings and comparing
 * the outcome as text. The shape and failure cases go through tree(), which gives the printed
 * prefix form of a good parse or the error description of a failed one, so one string comparison
 * covers both. Tables drive these cases and the missing-parenthesis ones, while the nesting test
 * builds its long inputs in code. The tests share no state and can run in any order.
 */
#include "formula/FormulaParser.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QString tree(const QString& formula) {
    const ParseResult r = FormulaParser::parseFormula(formula);
    // The string alone does not tell which branch produced it: "#REF!" is expected both in the
    // table of trees and in the table of errors.
    return r.ok() ? r.tree()->toString() : r.error().description();
}

} // namespace

// The nesting of the printed form shows grouping. "1-2-3" must group from the left, giving -4 and
// not 2, while "2^3^2" groups from the right, giving 512 and not 64. A sign binds tighter than
// "^", so "-A1^2" with 3 in A1 means 9.
TEST(FormulaParser, Trees) {
    struct Case {
        const char* formula;
        // The printed form loses detail: "$" and sheet quotes are dropped, and a name looks like a
        // call without arguments. "_" heading a list is an intersection; in an argument's place it
        // is an empty argument.
        const char* tree;
    };
    const Case cases[] = {
        {"1+2*3", "(+ 1 (* 2 3))"},
        {"1-2-3", "(- (- 1 2) 3)"},
        {"1-2+3-4", "(- (+ (- 1 2) 3) 4)"},
        {"1*2/3+4-5*6*7", "(- (+ (/ (* 1 2) 3) 4) (* (* 5 6) 7))"},
        {"1&2&3=4=5", "(= (= (& (& 1 2) 3) 4) 5)"},
        {"(1+2+3)%*4", "(* (% (+ (+ 1 2) 3)) 4)"},
        {"2^3^2", "(^ 2 (^ 3 2))"},
        {"A1&B1=C1", "(= (& A1 B1) C1)"},
        {"A1=B1&C1", "(= A1 (& B1 C1))"},
        {"1+2&3", "(& (+ 1 2) 3)"},
        {"A1*10%", "(* A1 (% 10))"},
        {"(A1+B1)%", "(% (+ A1 B1))"},
        {"10%*2", "(* (% 10) 2)"},
        {"-A1^2", "(^ (- A1) 2)"},
        {"+A1", "(+ A1)"},
        {"--1", "(- -1)"},
        {"SUM()", "(SUM)"},
        {"=sum(A1:B2, 3)", "(SUM A1:B2 3)"},
        {"Data!A1:B2", "Data!A1:B2"},
        {"A1:Data!B2", "A1:B2"},
        // Corners on two sheets span the sheets between them, as "Data:Other!A1:B2" does.
        {"Data!A1:Other!B2", "Data:Other!A1:B2"},
        {"SUM(Jan:Mar!B5,'Jan 1':'Mar 1'!B:B)", "(SUM Jan:Mar!B5:B5 Jan 1:Mar 1!B1:B1048576)"},
        {"Jan:jan!B5", "Jan!B5"},
        // The intersection binds tighter than a sign and looser than ":".
        {"SUM(A1:B3 B2:C4)", "(SUM (_ A1:B3 B2:C4))"},
        {"-A1:B3 B2 C2*2", "(* (- (_ (_ A1:B3 B2) C2)) 2)"},
        {"(A1:A3,C1:C3) A2:C2", "(_ (, A1:A3 C1:C3) A2:C2)"},
        {"Price Qty", "(_ (PRICE) (QTY))"},
        {"$A$1", "A1"},
        {"#REF!A1:A3", "#REF!"},
        {"TRUE()", "(TRUE)"},
        {"MyRange+1", "(+ (MYRANGE) 1)"},
        {"SUM(B:B)", "(SUM B1:B1048576)"},
        {"'It''s'!A1*2", "(* It's!A1 2)"},
        {"INDEX(G1:G9,2):INDEX(G1:G9,4)", "(: (INDEX G1:G9 2) (INDEX G1:G9 4))"},
        {"SUM(G1:INDIRECT(\"G3\"))", "(SUM (: G1 (INDIRECT \"G3\")))"},
        {"-INDEX(A1:A3,1):A3*2", "(* (- (: (INDEX A1:A3 1) A3)) 2)"},
        {"Start:Finish", "(: (START) (FINISH))"},
        {"SUM((A1:A3,C1))", "(SUM (, A1:A3 C1))"},
        {"((A1,B2))", "(, A1 B2)"},
        {"Data!A1:A3,Data!C1,Total", "(, Data!A1:A3 Data!C1 (TOTAL))"},
        // Positions left empty are missing arguments.
        {"SUM(1,,2)", "(SUM 1 _ 2)"},
        {"IF(A1,)", "(IF A1 _)"},
        {"INDEX(A1:C3,,3)", "(INDEX A1:C3 _ 3)"},
        {"F(,)", "(F _ _)"},
        {"SUM(,(A1,B1))", "(SUM _ (, A1 B1))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(tree(QString::fromUtf8(c.formula)), QString::fromUtf8(c.tree));
    }
}

// The message depends on what was expected at the point of failure. "(" still needs an operand and
// reports the end of the formula; "(1" lacks only its closer and reports an unexpected token. "*2"
// fails where an operand should start, which has its own wording.
TEST(FormulaParser, Errors) {
    struct Case {
        const char* formula;
        const char* error;
    };
    // "{1,2;3}" fails because its rows differ in length, two values against one.
    const Case cases[] = {
        {"", "#ERROR: Unexpected end of formula"},
        {"1+", "#ERROR: Unexpected end of formula"},
        {"(", "#ERROR: Unexpected end of formula"},
        {"(1", "#ERROR: Unexpected token"},
        {"SUM(1", "#ERROR: Unexpected token"},
        {"{1,2;3}", "#ERROR: Unexpected token"},
        {"{1,A1}", "#ERROR: Unexpected token"},
        {"{1,2", "#ERROR: Unexpected end of formula"},
        {"*2", "#ERROR: Unexpected token in formula"},
        {")", "#ERROR: Unexpected token in formula"},
        {"==1", "#ERROR: Unexpected token in formula"},
        {"SUM(1,2", "#ERROR: Unexpected token"},
        {"SUM(1,,", "#ERROR: Unexpected end of formula"},
        {"SUM((1,))", "#ERROR: Unexpected token"},
        {"{1,,2}", "#ERROR: Unexpected token"},
        {"LAMBDA(x,x+1)(2)", "#ERROR: Unexpected token"},
        {"ANCHORARRAY(A1)*2", "#ERROR: Spill references are not supported"},
        {"A1:", "#REF!"},
        {"A1:5", "#REF!"},
        {"1 2", "#ERROR: Unexpected token"},
        {"SUM(1)2", "#ERROR: Unexpected token"},
        {"(50%+1", "#ERROR: Unexpected token"},
        {"\"abc", "#ERROR: Unterminated text"},
        {"'My Sheet!A1", "#ERROR: Unterminated sheet name"},
        {"1.2.3", "#ERROR: Invalid number"},
        {"INDEX(A1:A3,1):5", "#REF!"},
        {"1:A1", "#ERROR: Unexpected token"},
        {"SUM((A1,1))", "#ERROR: Unexpected token"},
        {"SUM((A1,B1)", "#ERROR: Unexpected token"},
        {"(A1,", "#ERROR: Unexpected end of formula"},
        {"1,A1", "#ERROR: Unexpected token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(tree(QString::fromUtf8(c.formula)), QString::fromUtf8(c.error));
    }
    // Comparisons rank at 1, looser than "&". Zero is not a weaker rank still: "10%*2" applies the
    // percent first.
    EXPECT_EQ(FormulaParser::precedence(u"<="), 1);
    EXPECT_EQ(FormulaParser::precedence(u"%"), 0);
    EXPECT_EQ(FormulaParser::precedence(u":"), 0);
}

// What a typed formula left open is closed with: only parentheses, only when
// that makes it parse and the formula is finished; those inside texts and
// sheet names are not counted.
TEST(FormulaParser, MissingParentheses) {
    // An empty result covers both a formula with nothing open and one that closing cannot
    // complete. Parsing alone cannot decide: "SUM()" and "IF(A1,)" both parse, so a text ending in
    // "(" or a separator needs its own check.
    const std::pair<const char*, const char*> cases[] = {
        {"=SUM(B:B", ")"},
        {"=SUM(A1,MAX(B1", "))"},
        {"=(1+2", ")"},
        {"=\"(\"&LEFT(A1", ")"},
        {"='(a'!A1+SUM(B1", ")"},
        {"=SUM(B:B)", ""},
        {"=1+", ""},
        {"=SUM(1+", ""},
        {"=A1)", ""},
        {"=\"abc", ""},
        {"=SUM(A1:", ""},
        // Unfinished: an empty call or a trailing separator would mean
        // something else once closed.
        {"=SUM(", ""},
        {"=AVERAGE(B2:B5,", ""},
        {"=AVERAGE(B2:B5, ", ""},
        {"=SUM(A1,MAX(", ""},
        {"=IF(A1>0,\"(\",", ""},
        {"=SUM(A1,\",\"", ")"},
    };
    for (const auto& [formula, closing] : cases) {
        SCOPED_TRACE(formula);
        EXPECT_EQ(FormulaParser::missingParentheses(QString::fromUtf8(formula)), QString::fromUtf8(closing));
    }
}

TEST(FormulaParser, NestingIsCapped) {
    const auto nested = [](int depth) { return QString(depth, u'(') + u'1' + QString(depth, u')'); };
    EXPECT_TRUE(FormulaParser::parseFormula(nested(1000)).ok());
    // 1025 is one past the cap of 1024. Parentheses count towards it even though they add nothing
    // to the printed tree.
    EXPECT_EQ(tree(nested(1025)), "#ERROR: Formula is nested too deeply");
    EXPECT_EQ(tree(nested(100000)), "#ERROR: Formula is nested too deeply");
    EXPECT_EQ(tree(QString(200000, u'-') + u'1'), "#ERROR: Formula is nested too deeply");

    // A run of one strength is flat however long; nesting written out is not.
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 100000; ++i)
        chain += i % 3 == 0 ? QStringLiteral("-1") : QStringLiteral("+1");
    // The product sits inside the sum and the sum inside "&", which accounts for the three levels
    // allowed below. One level per operator would make the height exceed 100000.
    const ParseResult flat = FormulaParser::parseFormula(chain + QStringLiteral("*2*3&4"));
    ASSERT_TRUE(flat.ok());
    EXPECT_LE(flat.tree()->height(), 3);
    // The same "+" throughout, but each step is wrapped in its own parentheses, so the text itself
    // nests 2000 deep.
    EXPECT_EQ(tree(QString(2000, u'(') + u'1' + QStringLiteral("+1)").repeated(2000)),
              "#ERROR: Formula is nested too deeply");
    // "^" groups from the right, so each further power nests inside the one before and a long run
    // counts as depth.
    EXPECT_EQ(tree(QStringLiteral("2^").repeated(2000) + u'2'), "#ERROR: Formula is nested too deeply");

    QString calls;
    for (int i = 0; i < 2000; ++i)
        calls += QStringLiteral("ABS(");
    EXPECT_EQ(tree(calls + u'1' + QString(2000, u')')), "#ERROR: Formula is nested too deeply");
}
