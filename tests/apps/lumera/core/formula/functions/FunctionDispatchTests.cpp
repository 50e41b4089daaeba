#include "support/FakeCellResolver.h"
#include "formula/functions/FunctionFamilies.h"
#include "formula/functions/FunctionLibrary.h"
#include "support/QtPrinters.h"

#include <QSet>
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
    {u"CONCATENATE", u"CONCAT"},
    {u"NETWORKDAYS", u"NETWORKDAYS.INTL"},
    {u"WORKDAY", u"WORKDAY.INTL"},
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

TEST(FunctionDispatch, EveryBuiltinNameDispatches) {
    QSet<QStringView> expected;
    for (const char16_t* name : kNames) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_NE(FunctionLibrary::find(name), nullptr);
        expected.insert(name);
    }
    EXPECT_EQ(expected.size(), 265);

    // The family tables hold exactly these names, each once.
    const std::span<const BuiltinFunction> families[] = {
        mathFunctions(),     roundingFunctions(),     financialFunctions(),    statisticalFunctions(),
        criteriaFunctions(), distributionFunctions(), logicalFunctions(),      textFunctions(),
        dateFunctions(),     lookupFunctions(),       dynamicArrayFunctions(),
    };
    QSet<QStringView> registered;
    qsizetype rows = 0;
    for (const auto& family : families) {
        for (const BuiltinFunction& row : family) {
            registered.insert(row.name);
            ++rows;
        }
    }
    EXPECT_EQ(rows, 265);
    EXPECT_EQ(registered, expected);

    // Through a formula too: a name the library lacks reads "#NAME? (...)".
    FakeCellResolver cells;
    EXPECT_EQ(cells.display("=FOO(1)"), "#NAME? (FOO)");
    EXPECT_EQ(cells.display("=NETWORKDAYS.INTL(45292,45298)"), "5");
}

TEST(FunctionDispatch, SharedPairsBehaveIdentically) {
    for (const auto& [first, second] : kPairs) {
        SCOPED_TRACE(QString::fromUtf16(first).toStdString());
        const BuiltinFunction* a = FunctionLibrary::find(first);
        const BuiltinFunction* b = FunctionLibrary::find(second);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->body, b->body);
        EXPECT_EQ(a->minArgs, b->minArgs);
        EXPECT_EQ(a->maxArgs, b->maxArgs);
        EXPECT_EQ(a->belowMinimum, b->belowMinimum);
    }
}
