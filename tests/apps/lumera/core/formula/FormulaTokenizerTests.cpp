#include "formula/FormulaTokenizer.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Tokens in a compact form: numbers, "s:text", "b:TRUE", refs as A1 / $A$1 /
// Sheet!B2 (a range of sheets First:Last!B2), "f:NAME", operators and
// punctuation as written, "_" for an intersection, "#REF!", "!msg".
QString describe(const QString& formula) {
    QStringList out;
    for (const Token& t : FormulaTokenizer(formula).tokenize()) {
        switch (t.kind) {
        case Token::Kind::Number:
            out << QString::number(t.number, 'g', 17);
            break;
        case Token::Kind::String:
            out << "s:" + t.text;
            break;
        case Token::Kind::Bool:
            out << (t.boolean ? "b:TRUE" : "b:FALSE");
            break;
        case Token::Kind::CellRef:
        case Token::Kind::SheetCellRef: {
            QString ref = QStringLiteral("%1%2,%3%4")
                              .arg(t.absCol ? "$" : "")
                              .arg(t.col)
                              .arg(t.absRow ? "$" : "")
                              .arg(t.row);
            const QString sheets = t.lastSheet.isEmpty() ? t.text : t.text + ":" + t.lastSheet;
            out << (t.kind == Token::Kind::SheetCellRef ? sheets + "!" + ref : ref);
            break;
        }
        case Token::Kind::FunctionName:
            out << "f:" + t.text;
            break;
        case Token::Kind::Op:
            out << t.text;
            break;
        case Token::Kind::LParen:
            out << "(";
            break;
        case Token::Kind::RParen:
            out << ")";
            break;
        case Token::Kind::Comma:
            out << ",";
            break;
        case Token::Kind::Colon:
            out << ":";
            break;
        case Token::Kind::Percent:
            out << "%";
            break;
        case Token::Kind::LBrace:
            out << "{";
            break;
        case Token::Kind::RBrace:
            out << "}";
            break;
        case Token::Kind::Semicolon:
            out << ";";
            break;
        case Token::Kind::Intersect:
            out << "_";
            break;
        case Token::Kind::RefError:
            out << "#REF!";
            break;
        case Token::Kind::ErrorLiteral:
            out << "e:" + t.text;
            break;
        case Token::Kind::Invalid:
            out << "!" + t.text;
            break;
        }
    }
    return out.join(u' ');
}

} // namespace

TEST(FormulaTokenizer, Tokens) {
    struct Case {
        const char* formula;
        const char* tokens;
    };
    const Case cases[] = {
        {"SUM(A1:B2)*2", "f:SUM ( 0,0 : 1,1 ) * 2"},
        {"a1+$B$3", "0,0 + $1,$2"},
        {"$A1&A$1", "$0,0 & 0,$0"},
        {"Sheet2!A1-1", "Sheet2!0,0 - 1"},
        {"'My Sheet'!B2:C3", "My Sheet!1,1 : 2,2"},
        {"-5+3", "-5 + 3"},
        {"2*-3", "2 * -3"},
        {"2-3", "2 - 3"},
        {"2 -3", "2 - 3"},
        {"-A1", "- 0,0"},
        {"\"a\"\"b\"", "s:a\"b"},
        {"\"open", "!Unterminated text"},
        {"true&False", "b:TRUE & b:FALSE"},
        {"TRUE()", "f:TRUE ( )"},
        {".5", "0.5"},
        {"-.5", "-0.5"},
        {"1E3", "1000"},
        {"1.2.3", "!Invalid number"},
        {"2e", "!Invalid number"},
        {"1<>2 1<=2 1>=2 1><2", "1 <> 2 1 <= 2 1 >= 2 1 > < 2"},
        {"A0 A 12B A1B", "f:A0 _ f:A 12 f:B _ f:A1B"},
        {"XFD1048576 XFE1 A1048577", "16383,1048575 _ f:XFE1 _ f:A1048577"},
        {"LOG10(1)", "f:LOG10 ( 1 )"},
        {"{1,2;3}", "{ 1 , 2 ; 3 }"},
        {"B:B+$A:$C", "1,0 : 1,1048575 + $0,0 : $2,1048575"},
        {"1:1 $2:$5", "0,0 : 16383,0 _ 0,$1 : 16383,$4"},
        {"Data!B:B", "Data!1,0 : 1,1048575"},
        {"'It''s'!A1 'It''s'!C:D", "It's!0,0 _ It's!2,0 : 3,1048575"},
        {"A:A1 AB:XFE 0:1 SUM:X(", "f:A : 0,0 _ f:AB : f:XFE 0 : 1 f:SUM : f:X ("},
        {"   ", ""},
        {"'Data", "!Unterminated sheet name"},
        {"Data!Total+'My Data'!rate", "f:Data!TOTAL + f:My Data!RATE"},
        {"Data!Total(", "!Invalid reference ("},
        {"#n/a+#DIV/0!&#VALUE!,#NAME?;#NUM! #NULL! #SPILL!", "e:#N/A + e:#DIV/0! & e:#VALUE! , e:#NAME? ; e:#NUM! e:#NULL! e:#SPILL!"},
        // A deleted reference is one token with the cells it named.
        {"#REF!A1:A3+#ref!", "#REF! + #REF!"},
        {"#REF!I:I*#REF!$P$2-#REF!1:3&#REF!A1:B", "#REF! * #REF! - #REF! & #REF! : f:B"},
        {"SORT(#REF!C1#)+#REF!$A$1#*#REF!#", "f:SORT ( #REF! ) + #REF! * #REF! !Unexpected character \"#\""},
        {"NORM.S.DIST(1)", "f:NORM.S.DIST ( 1 )"},
        {"é1", "f:É1"},
        // Sheet names that start with digits, read as sheet names before "!".
        {"2020Q1!A1*2", "2020Q1!0,0 * 2"},
        {"SUM(2020Q1!A1:B1)-1st!$B$2", "f:SUM ( 2020Q1!0,0 : 1,0 ) - 1st!$1,$1"},
        {"-1996CR1!A:A+2020", "- 1996CR1!0,0 : 0,1048575 + 2020"},
        {"2020+1.5*3", "2020 + 1.5 * 3"},
        // Sheets of other workbooks, by their number in the file.
        {"[1]Sheet1!$A$1+'[4]Exp Comp'!$G$7", "[1]Sheet1!$0,$0 + [4]Exp Comp!$6,$6"},
        {"SUM([1]Sheet1!A1:A3)", "f:SUM ( [1]Sheet1!0,0 : 0,2 )"},
        {"[2]2020Q1!B:B", "[2]2020Q1!1,0 : 1,1048575"},
        {"[x]A!A1", "!Unexpected character \"[\" f:X !Unexpected character \"]\" A!0,0"},
        // A character the grammar does not know is never passed over.
        {"SUM(A1#)", "f:SUM ( 0,0 !Unexpected character \"#\" )"},
        {"A1?+1", "0,0 !Unexpected character \"?\" 1"},
        {"1\u2212" "2", "1 !Unexpected character \"\u2212\" 2"},
        // Blanks between two operands that name cells intersect them; any
        // other blanks are only blanks.
        {"SUM( A1 , B1 )", "f:SUM ( 0,0 , 1,0 )"},
        {"1 + 2 & \"a b\"", "1 + 2 & s:a b"},
        {"A1:B3 B2:C4", "0,0 : 1,2 _ 1,1 : 2,3"},
        {"Price Qty+(A1) (B1) INDEX(A1:B2,1)", "f:PRICE _ f:QTY + ( 0,0 ) _ ( 1,0 ) _ f:INDEX ( 0,0 : 1,1 , 1 )"},
        {"SUM (A1) 2 A1", "f:SUM ( 0,0 ) 2 0,0"},
        {"A1\n\t B1", "0,0 _ 1,0"},
        // Ranges of sheets, the names plain or quoted; a quoted name holding
        // ":" is one sheet's.
        {"Jan:Mar!B5+Jan:Mar!B:B", "Jan:Mar!1,4 + Jan:Mar!1,0 : 1,1048575"},
        {"'Jan 1':'Mar 1'!B5:C6", "Jan 1:Mar 1!1,4 : 2,5"},
        {"'Q1: plan'!$B$5 Jan:'It''s'!A1", "Q1: plan!$1,$4 _ Jan:It's!0,0"},
        {"2020Q1:2020Q4!A1", "2020Q1:2020Q4!0,0"},
        {"Jan:jan!A1", "Jan!0,0"},
        // Before "!", names that read as cells are sheets all the same (the
        // quarters Q1 to Q4); TRUE and FALSE are not, nor a cell before a
        // sheet of another name.
        {"Q1:Q4!B5+q1:Q4!A:A+Jan:Q1!B5", "Q1:Q4!1,4 + q1:Q4!0,0 : 0,1048575 + Jan:Q1!1,4"},
        {"A1:Sheet2!B3", "0,0 : Sheet2!1,2"},
        {"TRUE:Mar!B5", "b:TRUE : Mar!1,4"},
        {"Jan:Mar!Total", "!Invalid reference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(describe(QString::fromUtf8(c.formula)), QString::fromUtf8(c.tokens));
    }
}

TEST(FormulaTokenizer, StrictReferenceReader) {
    struct Case {
        const char* text;
        int col, row;
        bool absCol, absRow;
    };
    const Case accepted[] = {
        {"A1", 0, 0, false, false},  {"$A$1", 0, 0, true, true},
        {"A$1", 0, 0, false, true},  {"$A1", 0, 0, true, false},
        {"a1", 0, 0, false, false},  {"AA10", 26, 9, false, false},
        {"Z1", 25, 0, false, false}, {"XFD1048576", 16383, 1048575, false, false},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.text);
        const auto t = FormulaTokenizer::parseCellRef(QString::fromUtf8(c.text));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->col, c.col);
        EXPECT_EQ(t->row, c.row);
        EXPECT_EQ(t->absCol, c.absCol);
        EXPECT_EQ(t->absRow, c.absRow);
    }
    for (const char* text : {"A0", "A", "$1", "1A", "A1B", "A1.5", "$$A1", "A$$1", "$", "",
                             "A12345678901234567890", "XFE1", "A1048577", "é1", "A 1"}) {
        EXPECT_FALSE(FormulaTokenizer::parseCellRef(QString::fromUtf8(text))) << text;
    }
}

TEST(FormulaTokenizer, SpansCoverTheSource) {
    const QString formula = QStringLiteral("SUM('Q1 Data'!B3, \"x\")");
    const QList<Token> tokens = FormulaTokenizer(formula).tokenize();
    ASSERT_EQ(tokens.size(), 6);
    EXPECT_EQ(formula.mid(tokens[2].begin, tokens[2].end - tokens[2].begin), "'Q1 Data'!B3");
    EXPECT_EQ(formula.mid(tokens[4].begin, tokens[4].end - tokens[4].begin), "\"x\"");
}

// A sheet name met again is handed out as the string met before, however it
// was written; names differing only in case stay apart.
TEST(FormulaTokenizer, SheetNamesMetAgainShareOneString) {
    const auto sheetOf = [](const QString& formula) {
        const QList<Token> tokens = FormulaTokenizer(formula).tokenize();
        EXPECT_FALSE(tokens.isEmpty()) << formula.toStdString();
        return tokens.isEmpty() ? QString() : tokens.front().text;
    };
    const QString first = sheetOf(QStringLiteral("Rates2!B7"));
    const QString quoted = sheetOf(QStringLiteral("'Rates2'!C1:D4"));
    const QString plain = sheetOf(QStringLiteral("Data!A1"));
    EXPECT_EQ(first, "Rates2");
    EXPECT_TRUE(first.isSharedWith(quoted));
    EXPECT_TRUE(plain.isSharedWith(sheetOf(QStringLiteral("Data!$B$2"))));
    const QString lower = sheetOf(QStringLiteral("data!A1"));
    EXPECT_EQ(lower, "data");
    EXPECT_FALSE(lower.isSharedWith(plain));
}

// Given the parser's cap, tokens stop just past where the text nests deeper
// for certain, ending in the parser's message; texts as deep as the cap, and
// long runs that do not nest, are read whole.
TEST(FormulaTokenizer, TokensStopWhereTheTextNestsTooDeep) {
    constexpr int kMost = 1024;
    const auto deep = [](int n) { return QString(n, u'(') + u'1' + QString(n, u')'); };
    struct Case {
        QString text;
        qsizetype tokens; // read before the stop, or -1: every token
    };
    const Case cases[] = {
        {deep(kMost), -1},
        {deep(kMost + 1), kMost + 1},
        {deep(1000000), kMost + 1},
        {QStringLiteral("1-") + QString(kMost, u'-') + QStringLiteral("A1"), -1},
        {QStringLiteral("1-") + QString(kMost + 1, u'-') + QStringLiteral("A1"), kMost + 3},
        {QString(3000000, u'-') + u'1', kMost + 1},
        {u'1' + QString(kMost, u'%'), -1},
        {u'1' + QString(3000000, u'%'), kMost + 2},
        {u'1' + QStringLiteral("^1").repeated(kMost), -1},
        {u'1' + QStringLiteral("^(1)").repeated(3000000), 2 + 4 * kMost},
        // Chains broken by commas and other operators, and flat runs, do not nest.
        {QStringLiteral("SUM(") + QStringLiteral("2^2,").repeated(3000) + QStringLiteral("1)"), -1},
        {u'1' + QStringLiteral("^2+1").repeated(3000), -1},
        {u'1' + QStringLiteral("+1").repeated(100000), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        const QList<Token> all = FormulaTokenizer(c.text).tokenize();
        const QList<Token> capped = FormulaTokenizer(c.text).tokenize(kMost);
        if (c.tokens < 0) {
            EXPECT_EQ(capped.size(), all.size());
            EXPECT_NE(capped.last().kind, Token::Kind::Invalid);
        } else {
            ASSERT_EQ(capped.size(), c.tokens + 1);
            EXPECT_EQ(capped.last().kind, Token::Kind::Invalid);
            EXPECT_EQ(capped.last().text, "Formula is nested too deeply");
        }
    }
}
