/*
 * Checks how function names lead to their implementations and how the functions take their
 * arguments. The list kNames drives two tests: one compares it with the library's lookup and the
 * family tables, the other calls every listed function with arguments left empty. kPairs drives
 * the comparison of names that share one implementation. The remaining tests evaluate fixed
 * formulas over a fake resolver, some of them again as array formulas by way of the parser and an
 * evaluator set to work element by element. Each test builds its own cells, so their order does
 * not matter.
 */
#include "support/FakeCellResolver.h"
#include "support/FormulaCases.h"
#include "formula/functions/FunctionFamilies.h"
#include "formula/functions/FunctionLibrary.h"
#include "support/QtPrinters.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Every built-in name, by family.
const char16_t* const kNames[] = {
    // Math and trigonometric
    u"SUM", u"PRODUCT", u"SUMPRODUCT", u"SUMSQ", u"SUMXMY2", u"SUMX2MY2", u"SUMX2PY2", u"SUBTOTAL", u"ABS",
    u"SQRT", u"POWER", u"EXP", u"LN", u"LOG", u"LOG10", u"PI", u"RAND", u"RANDBETWEEN", u"SIN", u"COS",
    u"TAN", u"ASIN", u"ACOS", u"ATAN", u"ATAN2", u"COT", u"CSC", u"SEC", u"ACOT", u"SINH", u"COSH", u"TANH",
    u"ASINH", u"ACOSH", u"ATANH", u"COTH", u"DEGREES", u"RADIANS",
    // Rounding, integer and base conversion
    u"ROUND", u"ROUNDUP", u"ROUNDDOWN", u"MROUND", u"CEILING", u"FLOOR", u"CEILING.MATH", u"FLOOR.MATH",
    u"CEILING.PRECISE", u"FLOOR.PRECISE",
    u"INT", u"TRUNC", u"EVEN", u"ODD", u"SIGN", u"QUOTIENT", u"MOD", u"GCD", u"LCM", u"FACT", u"COMBIN",
    u"PERMUT", u"BASE", u"DECIMAL", u"DEC2BIN", u"DEC2OCT", u"DEC2HEX", u"BIN2DEC", u"OCT2DEC", u"HEX2DEC",
    u"BIN2OCT", u"BIN2HEX", u"OCT2BIN", u"OCT2HEX", u"HEX2BIN", u"HEX2OCT", u"ROMAN", u"ARABIC",
    // Financial
    u"PV", u"FV", u"PMT", u"RATE", u"NPER", u"NPV", u"IRR", u"IPMT", u"PPMT", u"SLN", u"SYD", u"DB", u"DDB",
    u"EFFECT", u"NOMINAL",
    // Statistical aggregates
    u"AVERAGE", u"COUNT", u"COUNTA", u"COUNTBLANK", u"MIN", u"MAX", u"MEDIAN", u"MODE", u"STDEV", u"STDEV.S",
    u"STDEVP", u"STDEV.P", u"VAR", u"VAR.S", u"VARP", u"LARGE", u"SMALL", u"RANK", u"RANK.EQ", u"PERCENTILE",
    u"QUARTILE", u"PERCENTRANK", u"PERCENTRANK.INC", u"CORREL", u"SLOPE", u"INTERCEPT", u"FORECAST",
    u"GEOMEAN", u"HARMEAN", u"TRIMMEAN", u"AVEDEV", u"DEVSQ", u"KURT", u"SKEW", u"FISHER", u"FISHERINV",
    u"STANDARDIZE", u"FREQUENCY",
    // Criteria and conditional aggregation
    u"COUNTIF", u"SUMIF", u"AVERAGEIF", u"COUNTIFS", u"SUMIFS", u"AVERAGEIFS", u"MAXIFS", u"MINIFS",
    // Distributions
    u"NORM.DIST", u"NORMDIST", u"NORM.S.DIST", u"NORMSDIST", u"NORM.INV", u"NORMINV", u"NORM.S.INV",
    u"NORMSINV", u"POISSON", u"POISSON.DIST", u"BINOM.DIST", u"BINOMDIST", u"EXPON.DIST", u"EXPONDIST",
    u"T.DIST", u"CONFIDENCE", u"CONFIDENCE.NORM",
    // Logical and information
    u"IF", u"IFS", u"AND", u"OR", u"NOT", u"XOR", u"IFERROR", u"IFNA", u"SWITCH", u"TRUE", u"FALSE", u"LET",
    u"ISNUMBER", u"ISTEXT", u"ISBLANK", u"ISERROR", u"ISNA", u"ISEVEN", u"ISODD", u"ISLOGICAL", u"ISNONTEXT",
    u"ISFORMULA", u"ERROR.TYPE", u"TYPE", u"N", u"NA", u"T",
    // Text
    u"LEFT", u"RIGHT", u"MID", u"LEN", u"UPPER", u"LOWER", u"PROPER", u"TRIM", u"CLEAN", u"SUBSTITUTE",
    u"REPLACE", u"FIND", u"SEARCH", u"CONCATENATE", u"CONCAT", u"TEXTJOIN", u"TEXT", u"VALUE", u"NUMBERVALUE",
    u"FIXED", u"DOLLAR", u"REPT", u"EXACT", u"CHAR", u"CODE", u"TEXTBEFORE", u"TEXTAFTER", u"TEXTSPLIT",
    u"VALUETOTEXT", u"ARRAYTOTEXT",
    // Date and time
    u"TODAY", u"NOW", u"YEAR", u"MONTH", u"DAY", u"DATE", u"WEEKDAY", u"HOUR", u"MINUTE", u"SECOND",
    u"DATEVALUE", u"TIMEVALUE", u"EDATE", u"EOMONTH", u"DAYS", u"DAYS360", u"NETWORKDAYS",
    u"NETWORKDAYS.INTL", u"WORKDAY", u"WORKDAY.INTL", u"YEARFRAC", u"ISOWEEKNUM", u"WEEKNUM", u"DATEDIF",
    // Lookup and reference
    u"XLOOKUP", u"VLOOKUP", u"HLOOKUP", u"INDEX", u"MATCH", u"XMATCH", u"CHOOSE", u"INDIRECT", u"ROW", u"COLUMN",
    u"ROWS", u"COLUMNS", u"ADDRESS",
    // Dynamic arrays
    u"SEQUENCE", u"TRANSPOSE", u"UNIQUE", u"SORT", u"FILTER", u"WRAPROWS", u"WRAPCOLS", u"TOCOL", u"TOROW",
    u"HSTACK", u"VSTACK", u"TAKE", u"DROP", u"EXPAND", u"CHOOSECOLS", u"CHOOSEROWS", u"MAKEARRAY"};

// Names that are one function under two spellings.
const std::pair<const char16_t*, const char16_t*> kPairs[] = {
    {u"LOG", u"LOG10"},
    {u"STDEV", u"STDEV.S"},
    {u"STDEVP", u"STDEV.P"},
    {u"VAR", u"VAR.S"},
    {u"RANK", u"RANK.EQ"},
    {u"PERCENTRANK", u"PERCENTRANK.INC"},
    {u"NORM.DIST", u"NORMDIST"},
    {u"NORM.S.DIST", u"NORMSDIST"},
    {u"NORM.INV", u"NORMINV"},
    {u"NORM.S.INV", u"NORMSINV"},
    {u"POISSON", u"POISSON.DIST"},
    {u"BINOM.DIST", u"BINOMDIST"},
    {u"EXPON.DIST", u"EXPONDIST"},
    {u"CONFIDENCE", u"CONFIDENCE.NORM"},
};

} // namespace

// The list and the tables are checked against each other in both directions, so a new built-in
// needs a row in a family table, its name in kNames and both counts below raised.
TEST(FunctionDispatch, EveryBuiltinNameDispatches) {
    // The views point into the literals of kNames, which live as long as the program, so the set
    // needs no copies of the texts.
    QSet<QStringView> expected;
    for (const char16_t* name : kNames) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        // EXPECT rather than ASSERT: the pointer is not followed here, so one run can report every
        // name that is not found.
        EXPECT_NE(FunctionLibrary::find(name), nullptr);
        expected.insert(name);
    }
    // A name listed twice in kNames collapses in the set and leaves the size short of the count.
    EXPECT_EQ(expected.size(), 265);

    // The family tables hold exactly these names, each once.
    const std::span<const BuiltinFunction> families[] = {
        mathFunctions(),     roundingFunctions(),     financialFunctions(),    statisticalFunctions(),
        criteriaFunctions(), distributionFunctions(), logicalFunctions(),      textFunctions(),
        dateFunctions(),     lookupFunctions(),       dynamicArrayFunctions(),
    };
    QSet<QStringView> registered;
    // Rows are counted beside the set because the set hides repeats: a name registered twice would
    // raise this count to 266 and leave the set at 265.
    qsizetype rows = 0;
    for (const auto& family : families) {
        for (const BuiltinFunction& row : family) {
            registered.insert(row.name);
            ++rows;
        }
    }
    EXPECT_EQ(rows, 265);
    // Equal sizes are not enough: one name missing from the tables and a stray one in its place
    // would still count 265. Comparing the sets finds that.
    EXPECT_EQ(registered, expected);

    // Through a formula too: a name the library lacks reads "#NAME? (...)".
    FakeCellResolver cells;
    EXPECT_EQ(cells.display("=FOO(1)"), "#NAME? (FOO)");
    // 45292 is Monday, 1 January 2024, and 45298 the Sunday after it, so five working days lie
    // between them, both ends counted. The name also shows that a dot is read as part of a
    // function's name.
    EXPECT_EQ(cells.display("=NETWORKDAYS.INTL(45292,45298)"), "5");
}

// Compares the table entries themselves and runs no formula: with the same body and the same
// limits, two names cannot answer differently. It follows that LOG10 accepts as many arguments as
// LOG.
TEST(FunctionDispatch, SharedPairsBehaveIdentically) {
    for (const auto& [first, second] : kPairs) {
        SCOPED_TRACE(QString::fromUtf16(first).toStdString());
        const BuiltinFunction* a = FunctionLibrary::find(first);
        const BuiltinFunction* b = FunctionLibrary::find(second);
        // ASSERT, since both pointers are followed below; a name not found ends the test instead
        // of crashing it.
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->body, b->body);
        EXPECT_EQ(a->minArgs, b->minArgs);
        EXPECT_EQ(a->maxArgs, b->maxArgs);
        EXPECT_EQ(a->belowMinimum, b->belowMinimum);
    }
}

// A position left empty reads as both other spreadsheet programs read it:
// blank where a value is asked (0, "" or FALSE), a 0 in a list of numbers,
// the default where those programs take it for an omitted argument, and
// #VALUE! where a range is required.
TEST(FunctionDispatch, EmptyArgumentsReadAsOtherProgramsReadThem) {
    FakeCellResolver cells;
    const char* keys[] = {"apple", "Banana", "cherry", "Apple", "date", "x"};
    // Rows count from 1 as cell labels do, hence keys[r - 1]. A holds 1 to 6, B the texts and C 10
    // to 60, so row 3 reads 3, "cherry", 30.
    for (int r = 1; r <= 6; ++r) {
        cells.set(QStringLiteral("A%1").arg(r), QString::number(r));
        cells.set(QStringLiteral("B%1").arg(r), QString::fromLatin1(keys[r - 1]));
        cells.set(QStringLiteral("C%1").arg(r), QString::number(r * 10));
    }
    // 1 to 31 January 2023; Friday and Saturday off (Sunday first).
    cells.set("E1", "44927").set("E2", "44957").set("E3", "44930");
    // F1 to F7 stand for Sunday to Saturday, with 1 marking a day off, so only F6 and F7 are set
    // to 1.
    for (int d = 1; d <= 7; ++d)
        cells.set(QStringLiteral("F%1").arg(d), d >= 6 ? "1" : "0");
    // IF(FALSE,1,) has an empty third argument and gives a blank, while IF(FALSE,) has no third
    // argument and gives FALSE. DATE(2020,,1) takes month 0, which is December 2019, serial 43800.
    // January 2023 has 22 days from Monday to Friday, 21 without the holiday in E3; with Friday
    // and Saturday off it has 23. WORKDAY from Sunday the 1st counts the 2nd to the 5th, skips the
    // 6th and 7th and ends on the 8th, 44934.
    expectAll(cells, {
                         {"=SUM(1,,2)", "3"},
                         {"=SUM(,1)", "1"},
                         {"=AVERAGE(1,,3)", "1.3333333333333333"},
                         {"=COUNT(1,,2)", "3"},
                         {"=COUNTA(1,,2)", "3"},
                         {"=MAX(-1,)", "0"},
                         {"=PRODUCT(2,,3)", "0"},
                         {"=AND(TRUE,)", "FALSE"},
                         {"=OR(TRUE,)", "TRUE"},
                         {"=CONCATENATE(\"a\",,\"b\")", "ab"},
                         {"=IF(TRUE,,1)", ""},
                         {"=IF(FALSE,1,)", ""},
                         {"=IF(FALSE,)", "FALSE"},
                         {"=IF(TRUE,,1)+1", "1"},
                         {"=IF(TRUE,,1)&\"y\"", "y"},
                         {"=ISBLANK(IF(TRUE,,1))", "TRUE"},
                         {"=IFERROR(1/0,)", ""},
                         {"=CHOOSE(1,,2)", ""},
                         // The exact match: the empty flag is FALSE.
                         {"=VLOOKUP(3,A1:C6,2,)", "cherry"},
                         {"=VLOOKUP(2.5,A1:C6,2,)", "#N/A"},
                         {"=HLOOKUP(2,A1:C6,2,)", "#N/A"},
                         {"=MATCH(2.5,A1:A6,)", "#N/A"},
                         {"=MATCH(3,A1:A6,)", "3"},
                         {"=INDEX(C1:E1,,3)", "44927"},
                         {"=INDEX(A1:A6,3,)", "3"},
                         {"=SUM(INDEX(A1:C6,,3))", "210"},
                         {"=LEFT(\"abc\",)", ""},
                         {"=ROUND(2.5,)", "3"},
                         {"=DATE(2020,,1)", "43800"},
                         {"=SUBSTITUTE(\"abc\",\"b\",)", "ac"},
                         {"=TEXT(1.5,)", ""},
                         {"=FIND(\"b\",\"abc\",)", "#VALUE!"},
                         // Defaults: the decimals of FIXED, the kind of ADDRESS,
                         // the weekend of NETWORKDAYS.INTL.
                         {"=FIXED(1234.5,,TRUE)", "1234.50"},
                         {"=ADDRESS(2,3,)", "$C$2"},
                         {"=NETWORKDAYS.INTL(E1,E2,,E3)", "21"},
                         {"=NETWORKDAYS(E1,E2,)", "22"},
                         // The plain functions' fourth argument is the working week.
                         {"=NETWORKDAYS(E1,E2,,F1:F7)", "23"},
                         {"=NETWORKDAYS(E1,E2,E3,F1:F7)", "22"},
                         {"=NETWORKDAYS(E1,E2,E3,)", "#VALUE!"},
                         {"=WORKDAY(E1,5,,F1:F7)", "44934"},
                         // A range left empty is none.
                         {"=MATCH(2.5,,1)", "#VALUE!"},
                         {"=COUNTIF(,\">2\")", "#VALUE!"},
                         {"=SUMIF(A1:A6,\">2\",)", "#VALUE!"},
                         {"=AVERAGEIF(,\">2\",C1:C6)", "#VALUE!"},
                         {"=COUNTIFS(A1:A6,\">2\",,\"<50\")", "#VALUE!"},
                         {"=SUMIFS(C1:C6,A1:A6,\">2\",,\"<50\")", "#VALUE!"},
                         {"=RANK(3,,1)", "#VALUE!"},
                         {"=CORREL(A1:A6,)", "#VALUE!"},
                         {"=SUMXMY2(,A1:A6)", "#VALUE!"},
                         {"=SUM(1,2,)", "3"},
                     });
    // As array formulas the empty positions stay omitted: the defaults hold.
    for (const char* formula : {"ADDRESS(2,3,)", "ADDRESS(2,3,,)", "FIXED(1234.5,,TRUE)", "FIXED(1234.567,)",
                                "NETWORKDAYS.INTL(E1,E2,,E3)", "VLOOKUP(3,A1:C6,2,)", "ROUND(2.5,)"}) {
        SCOPED_TRACE(formula);
        const ParseResult parsed = FormulaParser::parseFormula(QString::fromUtf8(formula));
        // The tree is dereferenced below, so a formula that does not parse has to end the test
        // here.
        ASSERT_TRUE(parsed.ok());
        FormulaEvaluator evaluator(cells);
        // This switch is what makes the evaluation that of an array formula; without it both sides
        // of the comparison would take the same path.
        evaluator.setElementWise(true);
        // The expected text comes from the plain evaluation, whose answers for most of these
        // formulas are pinned above: ADDRESS(2,3,) must read "$C$2" both ways.
        EXPECT_EQ(evaluator.evaluateFormula(*parsed.tree()).description(), cells.display(QString::fromUtf8(formula)));
    }
}

// An optional number given that is no number (a text, a text cell) is
// #VALUE!, as both other programs answer, not its default; a number text
// reads as its number, and the default still stands for one left out.
TEST(FunctionDispatch, OptionalNumbersGivenAsOtherTextsAreErrors) {
    FakeCellResolver cells;
    cells.set("A1", "45000").set("A2", "45100").set("B1", "1").set("B2", "2").set("B3", "3").set("C1", "x");
    // Rows that leave the argument out stand beside those that give a text, so that an error
    // cannot come from the other arguments: MATCH(2,B1:B3) is 2, with "x" added it is #VALUE!. B9
    // is never set, so DAYS360 reads a blank cell there and answers as if the method were left
    // out. 45000 is a Wednesday, day 4 counted from Sunday.
    expectAll(cells, {
                         {"=ROUND(1.55,\"x\")", "#VALUE!"},
                         {"=ROUND(1.55,C1)", "#VALUE!"},
                         {"=ROUND(1.55,\"1\")", "1.6"},
                         {"=PV(0.1,10,100,\"x\")", "#VALUE!"},
                         {"=PMT(0.1,10,100,0,C1)", "#VALUE!"},
                         {"=RATE(10,-100,800,0,0,\"x\")", "#VALUE!"},
                         {"=IRR({-100,60,60},\"x\")", "#VALUE!"},
                         {"=DDB(1000,100,5,1,\"x\")", "#VALUE!"},
                         {"=DDB(1000,100,5,1)", "400"},
                         {"=MATCH(2,B1:B3,\"x\")", "#VALUE!"},
                         {"=MATCH(2,B1:B3)", "2"},
                         {"=INDEX(B1:B3,1,C1)", "#VALUE!"},
                         {"=WEEKDAY(A1,\"x\")", "#VALUE!"},
                         {"=WEEKDAY(A1)", "4"},
                         {"=YEARFRAC(A1,A2,\"x\")", "#VALUE!"},
                         {"=DAYS360(A1,A2,C1)", "#VALUE!"},
                         // DAYS360's method reads as a number does.
                         {"=DAYS360(A1,A2,\"1\")=DAYS360(A1,A2,TRUE)", "TRUE"},
                         {"=DAYS360(A1,A2,)=DAYS360(A1,A2)", "TRUE"},
                         {"=DAYS360(A1,A2,B9)=DAYS360(A1,A2)", "TRUE"},
                         {"=PERCENTRANK(B1:B3,2,\"x\")", "#VALUE!"},
                         {"=DOLLAR(1.5,\"x\")", "#VALUE!"},
                         {"=FIXED(1.5,1,\"x\")", "#VALUE!"},
                         {"=FIND(\"b\",\"abc\",\"x\")", "#VALUE!"},
                         {"=RANK(2,B1:B3,\"x\")", "#VALUE!"},
                         {"=RANK(2,B1:B3,1)", "2"},
                         {"=ADDRESS(2,3,\"x\")", "#VALUE!"},
                         {"=SEARCH(\"b\",\"abc\")", "2"},
                         {"=LOG(8,\"x\")", "#VALUE!"},
                         {"=LOG(\"x\")", "#VALUE!"},
                         {"=LOG(100)", "2"},
                         // An error given stays itself.
                         {"=ROUND(1.55,1/0)", "#DIV/0!"},
                     });
}

// Every function given an empty argument in each position, one past its
// last included, in a plain cell, as an array formula and inside SUMPRODUCT:
// run under the sanitizers, no body reads past what it has.
TEST(FunctionDispatch, EveryFunctionTakesAnEmptyArgumentAnywhere) {
    FakeCellResolver cells;
    cells.set("A1", "1").set("A2", "2").set("A3", "x").set("B1", "44927").set("B2", "3");
    for (const char16_t* name : kNames) {
        const BuiltinFunction* f = FunctionLibrary::find(name);
        ASSERT_NE(f, nullptr);
        // A function without an upper limit has no last position to go past, so three arguments,
        // or its minimum if larger, stand in for its maximum.
        const int most = f->maxArgs == BuiltinFunction::kAnyCount ? std::max(f->minArgs, 3) : f->maxArgs;
        // Starts at 1 even for functions that need no argument, because a count of 0 has no
        // position to leave empty. With limits 1 and 2 the counts run 1, 2, 3 and give 1 + 2 + 3 =
        // 6 calls, each evaluated four times: two formulas in two modes.
        for (int count = std::max(f->minArgs, 1); count <= most + 1; ++count) {
            for (int empty = 0; empty < count; ++empty) {
                QStringList args;
                // Odd positions get a range mixing numbers and a text, even ones a single number.
                // Three arguments with position 1 empty read (B2,,B2), with position 0 empty
                // (,A1:A3,B2). A lone empty argument leaves just the parentheses.
                for (int i = 0; i < count; ++i)
                    args << (i == empty ? QString() : i % 2 ? QStringLiteral("A1:A3") : QStringLiteral("B2"));
                const QString call = QString::fromUtf16(name) + u'(' + args.join(u',') + u')';
                for (const QString& formula : {call, QStringLiteral("SUMPRODUCT(%1)").arg(call)}) {
                    SCOPED_TRACE(formula.toStdString());
                    const ParseResult parsed = FormulaParser::parseFormula(formula);
                    // One argument too many must still parse: the count is a matter for the
                    // evaluation, not for the grammar.
                    ASSERT_TRUE(parsed.ok());
                    for (const bool elementWise : {false, true}) {
                        // A new evaluator for each mode, so that nothing carries over from the
                        // plain run to the element-wise one; the parsed tree serves both.
                        FormulaEvaluator evaluator(cells);
                        evaluator.setElementWise(elementWise);
                        const FormulaValue v = evaluator.evaluateFormula(*parsed.tree());
                        // No value is compared, since many of these calls are rightly errors such
                        // as #VALUE!. Only an error of the Generic kind fails the test. isError()
                        // comes first so that errorValue() is asked of errors alone.
                        EXPECT_FALSE(v.isError() && v.errorValue().kind() == FormulaError::Generic);
                    }
                }
            }
        }
    }
}
