#include "io/ods/OpenFormula.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "formula/functions/FunctionLibrary.h"
#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

// The name each writer gives every function of the library: LibreOffice and
// Gnumeric compute a function only under the name their reader of each format
// knows. A function added to the library is added here with both names.
namespace {

const char* const kFunctions[] = {
        "ABS", "ACOS", "ACOSH", "ACOT", "ADDRESS", "AND", "ARABIC", "ARRAYTOTEXT",
        "ASIN", "ASINH", "ATAN", "ATAN2", "ATANH", "AVEDEV", "AVERAGE", "AVERAGEIF",
        "AVERAGEIFS", "BASE", "BIN2DEC", "BIN2HEX", "BIN2OCT", "BINOM.DIST", "BINOMDIST", "CEILING",
        "CEILING.MATH", "CEILING.PRECISE", "CHAR", "CHOOSE", "CHOOSECOLS", "CHOOSEROWS", "CLEAN", "CODE",
        "COLUMN", "COLUMNS", "COMBIN", "CONCAT", "CONCATENATE", "CONFIDENCE", "CONFIDENCE.NORM", "CORREL",
        "COS", "COSH", "COT", "COTH", "COUNT", "COUNTA", "COUNTBLANK", "COUNTIF",
        "COUNTIFS", "CSC", "DATE", "DATEDIF", "DATEVALUE", "DAY", "DAYS", "DAYS360",
        "DB", "DDB", "DEC2BIN", "DEC2HEX", "DEC2OCT", "DECIMAL", "DEGREES", "DEVSQ",
        "DOLLAR", "DROP", "EDATE", "EFFECT", "EOMONTH", "ERROR.TYPE", "EVEN", "EXACT",
        "EXP", "EXPAND", "EXPON.DIST", "EXPONDIST", "FACT", "FALSE", "FILTER", "FIND",
        "FISHER", "FISHERINV", "FIXED", "FLOOR", "FLOOR.MATH", "FLOOR.PRECISE", "FORECAST", "FREQUENCY",
        "FV", "GCD", "GEOMEAN", "HARMEAN", "HEX2BIN", "HEX2DEC", "HEX2OCT", "HLOOKUP",
        "HOUR", "HSTACK", "IF", "IFERROR", "IFNA", "IFS", "INDEX", "INDIRECT",
        "INT", "INTERCEPT", "IPMT", "IRR", "ISBLANK", "ISERROR", "ISEVEN", "ISFORMULA",
        "ISLOGICAL", "ISNA", "ISNONTEXT", "ISNUMBER", "ISODD", "ISOWEEKNUM", "ISTEXT", "KURT",
        "LARGE", "LCM", "LEFT", "LEN", "LET", "LN", "LOG", "LOG10",
        "LOWER", "MAKEARRAY", "MATCH", "MAX", "MAXIFS", "MEDIAN", "MID", "MIN",
        "MINIFS", "MINUTE", "MOD", "MODE", "MONTH", "MROUND", "N", "NA",
        "NETWORKDAYS", "NETWORKDAYS.INTL", "NOMINAL", "NORM.DIST", "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "NORMDIST",
        "NORMINV", "NORMSDIST", "NORMSINV", "NOT", "NOW", "NPER", "NPV", "NUMBERVALUE",
        "OCT2BIN", "OCT2DEC", "OCT2HEX", "ODD", "OR", "PERCENTILE", "PERCENTRANK", "PERCENTRANK.INC",
        "PERMUT", "PI", "PMT", "POISSON", "POISSON.DIST", "POWER", "PPMT", "PRODUCT",
        "PROPER", "PV", "QUARTILE", "QUOTIENT", "RADIANS", "RAND", "RANDBETWEEN", "RANK",
        "RANK.EQ", "RATE", "REPLACE", "REPT", "RIGHT", "ROMAN", "ROUND", "ROUNDDOWN",
        "ROUNDUP", "ROW", "ROWS", "SEARCH", "SEC", "SECOND", "SEQUENCE", "SIGN",
        "SIN", "SINH", "SKEW", "SLN", "SLOPE", "SMALL", "SORT", "SQRT",
        "STANDARDIZE", "STDEV", "STDEV.P", "STDEV.S", "STDEVP", "SUBSTITUTE", "SUBTOTAL", "SUM",
        "SUMIF", "SUMIFS", "SUMPRODUCT", "SUMSQ", "SUMX2MY2", "SUMX2PY2", "SUMXMY2", "SWITCH",
        "SYD", "T", "T.DIST", "TAKE", "TAN", "TANH", "TEXT", "TEXTAFTER",
        "TEXTBEFORE", "TEXTJOIN", "TEXTSPLIT", "TIMEVALUE", "TOCOL", "TODAY", "TOROW", "TRANSPOSE",
        "TRIM", "TRIMMEAN", "TRUE", "TRUNC", "TYPE", "UNIQUE", "UPPER", "VALUE",
        "VALUETOTEXT", "VAR", "VAR.S", "VARP", "VLOOKUP", "VSTACK", "WEEKDAY", "WEEKNUM",
        "WORKDAY", "WORKDAY.INTL", "WRAPCOLS", "WRAPROWS", "XLOOKUP", "XMATCH", "XOR", "YEAR",
        "YEARFRAC"};

// The XLSX names that differ from the engine's: newer functions take the
// prefix other programs read them under.
const std::map<std::string, std::string> kXlsxNames = {
        {"ACOT", "_xlfn.ACOT"}, {"ARABIC", "_xlfn.ARABIC"}, {"ARRAYTOTEXT", "_xlfn.ARRAYTOTEXT"},
        {"BASE", "_xlfn.BASE"}, {"BINOM.DIST", "_xlfn.BINOM.DIST"}, {"CEILING.MATH", "_xlfn.CEILING.MATH"},
        {"CEILING.PRECISE", "_xlfn.CEILING.PRECISE"}, {"CHOOSECOLS", "_xlfn.CHOOSECOLS"}, {"CHOOSEROWS", "_xlfn.CHOOSEROWS"},
        {"CONCAT", "_xlfn.CONCAT"}, {"CONFIDENCE.NORM", "_xlfn.CONFIDENCE.NORM"}, {"COT", "_xlfn.COT"},
        {"COTH", "_xlfn.COTH"}, {"CSC", "_xlfn.CSC"}, {"DAYS", "_xlfn.DAYS"},
        {"DECIMAL", "_xlfn.DECIMAL"}, {"DROP", "_xlfn.DROP"}, {"EXPAND", "_xlfn.EXPAND"},
        {"EXPON.DIST", "_xlfn.EXPON.DIST"}, {"FILTER", "_xlfn._xlws.FILTER"}, {"FLOOR.MATH", "_xlfn.FLOOR.MATH"},
        {"FLOOR.PRECISE", "_xlfn.FLOOR.PRECISE"}, {"HSTACK", "_xlfn.HSTACK"}, {"IFNA", "_xlfn.IFNA"},
        {"IFS", "_xlfn.IFS"}, {"ISFORMULA", "_xlfn.ISFORMULA"}, {"ISOWEEKNUM", "_xlfn.ISOWEEKNUM"},
        {"LET", "_xlfn.LET"}, {"MAKEARRAY", "_xlfn.MAKEARRAY"}, {"MAXIFS", "_xlfn.MAXIFS"},
        {"MINIFS", "_xlfn.MINIFS"}, {"NORM.DIST", "_xlfn.NORM.DIST"}, {"NORM.INV", "_xlfn.NORM.INV"},
        {"NORM.S.DIST", "_xlfn.NORM.S.DIST"}, {"NORM.S.INV", "_xlfn.NORM.S.INV"}, {"NUMBERVALUE", "_xlfn.NUMBERVALUE"},
        {"PERCENTRANK.INC", "_xlfn.PERCENTRANK.INC"}, {"POISSON.DIST", "_xlfn.POISSON.DIST"}, {"RANK.EQ", "_xlfn.RANK.EQ"},
        {"SEC", "_xlfn.SEC"}, {"SEQUENCE", "_xlfn.SEQUENCE"}, {"SORT", "_xlfn._xlws.SORT"},
        {"STDEV.P", "_xlfn.STDEV.P"}, {"STDEV.S", "_xlfn.STDEV.S"}, {"SWITCH", "_xlfn.SWITCH"},
        {"T.DIST", "_xlfn.T.DIST"}, {"TAKE", "_xlfn.TAKE"}, {"TEXTAFTER", "_xlfn.TEXTAFTER"},
        {"TEXTBEFORE", "_xlfn.TEXTBEFORE"}, {"TEXTJOIN", "_xlfn.TEXTJOIN"}, {"TEXTSPLIT", "_xlfn.TEXTSPLIT"},
        {"TOCOL", "_xlfn.TOCOL"}, {"TOROW", "_xlfn.TOROW"}, {"UNIQUE", "_xlfn.UNIQUE"},
        {"VALUETOTEXT", "_xlfn.VALUETOTEXT"}, {"VAR.S", "_xlfn.VAR.S"}, {"VSTACK", "_xlfn.VSTACK"},
        {"WRAPCOLS", "_xlfn.WRAPCOLS"}, {"WRAPROWS", "_xlfn.WRAPROWS"}, {"XLOOKUP", "_xlfn.XLOOKUP"},
        {"XMATCH", "_xlfn.XMATCH"}, {"XOR", "_xlfn.XOR"}};

// The ODS names that differ from the engine's: LibreOffice's namespace for
// functions newer than the file form's standard, and LEGACY for the older
// distributions beside the standard's own of the same name.
const std::map<std::string, std::string> kOdsNames = {
        {"BINOM.DIST", "COM.MICROSOFT.BINOM.DIST"}, {"CEILING.MATH", "COM.MICROSOFT.CEILING.MATH"}, {"CEILING.PRECISE", "COM.MICROSOFT.CEILING.PRECISE"},
        {"CONCAT", "COM.MICROSOFT.CONCAT"}, {"CONFIDENCE.NORM", "COM.MICROSOFT.CONFIDENCE.NORM"}, {"EXPON.DIST", "COM.MICROSOFT.EXPON.DIST"},
        {"FLOOR.MATH", "COM.MICROSOFT.FLOOR.MATH"}, {"FLOOR.PRECISE", "COM.MICROSOFT.FLOOR.PRECISE"}, {"IFS", "COM.MICROSOFT.IFS"},
        {"MAXIFS", "COM.MICROSOFT.MAXIFS"}, {"MINIFS", "COM.MICROSOFT.MINIFS"}, {"NETWORKDAYS.INTL", "COM.MICROSOFT.NETWORKDAYS.INTL"},
        {"NORM.DIST", "COM.MICROSOFT.NORM.DIST"}, {"NORM.INV", "COM.MICROSOFT.NORM.INV"}, {"NORM.S.DIST", "COM.MICROSOFT.NORM.S.DIST"},
        {"NORM.S.INV", "COM.MICROSOFT.NORM.S.INV"}, {"PERCENTRANK.INC", "COM.MICROSOFT.PERCENTRANK.INC"}, {"POISSON.DIST", "COM.MICROSOFT.POISSON.DIST"},
        {"RANK.EQ", "COM.MICROSOFT.RANK.EQ"}, {"STDEV.P", "COM.MICROSOFT.STDEV.P"}, {"STDEV.S", "COM.MICROSOFT.STDEV.S"},
        {"SWITCH", "COM.MICROSOFT.SWITCH"}, {"T.DIST", "COM.MICROSOFT.T.DIST"}, {"TEXTJOIN", "COM.MICROSOFT.TEXTJOIN"},
        {"VAR.S", "COM.MICROSOFT.VAR.S"}, {"WORKDAY.INTL", "COM.MICROSOFT.WORKDAY.INTL"}, {"NORMSDIST", "LEGACY.NORMSDIST"},
        {"NORMSINV", "LEGACY.NORMSINV"}};

} // namespace

TEST(FunctionNameTable, EveryFunctionHasItsNameInEachFormat) {
    const std::set<std::string> listed(std::begin(kFunctions), std::end(kFunctions));
    for (const BuiltinFunction* f : FunctionLibrary::all()) {
        const std::string name = f->name.toString().toStdString();
        EXPECT_TRUE(listed.count(name)) << name << " has no row in this table";
    }
    const XlsxSheetNames sheets({LumeraDocument::newSheet(QStringLiteral("Sheet1"))});
    for (const char* name : kFunctions) {
        SCOPED_TRACE(name);
        const auto xlsx = kXlsxNames.find(name);
        const auto ods = kOdsNames.find(name);
        const QString call = QString::fromLatin1(name) + QStringLiteral("(A1,B1)");
        const QString xlsxName = QString::fromStdString(xlsx == kXlsxNames.end() ? name : xlsx->second);
        const QString odsName = QString::fromStdString(ods == kOdsNames.end() ? name : ods->second);
        EXPECT_EQ(XlsxFormulaText::toFile(call, sheets), xlsxName + QStringLiteral("(A1,B1)"));
        const QString odsText = OpenFormula::fromEngine(call);
        // FLOOR and CEILING of both families take forms of their own (tested
        // with the rounding); their names are among them.
        if (QString::fromLatin1(name).startsWith(QStringLiteral("FLOOR")) ||
            QString::fromLatin1(name).startsWith(QStringLiteral("CEILING")))
            EXPECT_TRUE(odsText.contains(odsName + QStringLiteral("([.A1];[.B1])"))) << odsText.toStdString();
        else
            EXPECT_EQ(odsText, odsName + QStringLiteral("([.A1];[.B1])"));
        // Read back, each is the engine's function again.
        EXPECT_EQ(OpenFormula::toEngine(odsText), call);
    }
}
