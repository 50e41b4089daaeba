/*
 * Pins the function names that the XLSX and ODS writers put into files, and checks that reading
 * those names gives the engine's formula back. The first test wraps each known function in a small
 * call, converts it to both formats with XlsxFormulaText::toFile and OpenFormula::fromEngine, and
 * converts it back. The second starts from ODS text as other programs write it and follows it
 * through the engine's form into XLSX and back. The name lists and the two maps are the expected
 * values, so a change to either converter's names has to be made here too. Formulas are handled as
 * text and none is calculated.
 */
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

// The functions the engine's library is expected to have. The first test checks that each function
// returned by FunctionLibrary::all() is listed here, and that each name here is also in
// kFileFunctions. Nothing is converted from this list: the conversions run over kFileFunctions,
// with the two maps giving the names that differ. A new library function therefore needs a row
// here, a row in kFileFunctions unless it has one, and a map entry for each format that writes it
// under another name.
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

// Every function of both formats, the engine's and those it lacks: a formula
// calling one of these keeps its value from the file and is written under the
// name the other format's programs know.
const char* const kFileFunctions[] = {
        "ABS", "ACCRINT", "ACCRINTM", "ACOS", "ACOSH", "ACOT", "ACOTH", "ADDRESS", "AGGREGATE", "AMORDEGRC",
        "AMORLINC", "AND", "ARABIC", "AREAS", "ARRAYTOTEXT", "ASC", "ASIN", "ASINH", "ATAN", "ATAN2", "ATANH",
        "AVEDEV", "AVERAGE", "AVERAGEA", "AVERAGEIF", "AVERAGEIFS", "BAHTTEXT", "BASE", "BESSELI", "BESSELJ",
        "BESSELK", "BESSELY", "BETADIST", "BETA.DIST", "BETAINV", "BETA.INV", "BIN2DEC", "BIN2HEX", "BIN2OCT",
        "BINOMDIST", "BINOM.DIST", "BINOM.DIST.RANGE", "BINOM.INV", "BITAND", "BITLSHIFT", "BITOR", "BITRSHIFT",
        "BITXOR", "BYCOL", "BYROW", "CALL", "CEILING", "CEILING.MATH", "CEILING.PRECISE", "CELL", "CHAR", "CHIDIST",
        "CHIINV", "CHITEST", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST", "CHOOSE",
        "CHOOSECOLS", "CHOOSEROWS", "CLEAN", "CODE", "COLUMN", "COLUMNS", "COMBIN", "COMBINA", "COMPLEX", "CONCAT",
        "CONCATENATE", "CONFIDENCE", "CONFIDENCE.NORM", "CONFIDENCE.T", "CONVERT", "CORREL", "COS", "COSH", "COT",
        "COTH", "COUNT", "COUNTA", "COUNTBLANK", "COUNTIF", "COUNTIFS", "COUPDAYBS", "COUPDAYS", "COUPDAYSNC",
        "COUPNCD", "COUPNUM", "COUPPCD", "COVAR", "COVARIANCE.P", "COVARIANCE.S", "CRITBINOM", "CSC", "CSCH",
        "CUBEKPIMEMBER", "CUBEMEMBER", "CUBEMEMBERPROPERTY", "CUBERANKEDMEMBER", "CUBESET", "CUBESETCOUNT",
        "CUBEVALUE", "CUMIPMT", "CUMPRINC", "DATE", "DATEDIF", "DATEVALUE", "DAVERAGE", "DAY", "DAYS", "DAYS360",
        "DB", "DBCS", "DCOUNT", "DCOUNTA", "DDB", "DEC2BIN", "DEC2HEX", "DEC2OCT", "DECIMAL", "DEGREES", "DELTA",
        "DEVSQ", "DGET", "DISC", "DMAX", "DMIN", "DOLLAR", "DOLLARDE", "DOLLARFR", "DPRODUCT", "DROP", "DSTDEV",
        "DSTDEVP", "DSUM", "DURATION", "DVAR", "DVARP", "ECMA.CEILING", "EDATE", "EFFECT", "ENCODEURL", "EOMONTH",
        "ERF", "ERF.PRECISE", "ERFC", "ERFC.PRECISE", "ERROR.TYPE", "EUROCONVERT", "EVEN", "EXACT", "EXP", "EXPAND",
        "EXPON.DIST", "EXPONDIST", "FACT", "FACTDOUBLE", "FALSE", "F.DIST", "FDIST", "F.DIST.RT", "FIELDVALUE",
        "FILTER", "FILTERXML", "FIND", "FINDB", "F.INV", "FINV", "F.INV.RT", "FISHER", "FISHERINV", "FIXED", "FLOOR",
        "FLOOR.MATH", "FLOOR.PRECISE", "FORECAST", "FORECAST.ETS", "FORECAST.ETS.CONFINT",
        "FORECAST.ETS.SEASONALITY", "FORECAST.ETS.STAT", "FORECAST.LINEAR", "FORMULATEXT", "FREQUENCY", "F.TEST",
        "FTEST", "FV", "FVSCHEDULE", "GAMMA", "GAMMA.DIST", "GAMMADIST", "GAMMA.INV", "GAMMAINV", "GAMMALN",
        "GAMMALN.PRECISE", "GAUSS", "GCD", "GEOMEAN", "GESTEP", "GETPIVOTDATA", "GROUPBY", "GROWTH", "HARMEAN",
        "HEX2BIN", "HEX2DEC", "HEX2OCT", "HLOOKUP", "HOUR", "HSTACK", "HYPERLINK", "HYPGEOM.DIST", "HYPGEOMDIST",
        "IF", "IFERROR", "IFNA", "IFS", "IMABS", "IMAGE", "IMAGINARY", "IMARGUMENT", "IMCONJUGATE", "IMCOS",
        "IMCOSH", "IMCOT", "IMCSC", "IMCSCH", "IMDIV", "IMEXP", "IMLN", "IMLOG10", "IMLOG2", "IMPOWER", "IMPRODUCT",
        "IMREAL", "IMSEC", "IMSECH", "IMSIN", "IMSINH", "IMSQRT", "IMSUB", "IMSUM", "IMTAN", "INDEX", "INDIRECT",
        "INFO", "INT", "INTERCEPT", "INTRATE", "IPMT", "IRR", "ISBLANK", "ISERR", "ISERROR", "ISEVEN", "ISFORMULA",
        "ISLOGICAL", "ISNA", "ISNONTEXT", "ISNUMBER", "ISODD", "ISOMITTED", "ISOWEEKNUM", "ISO.CEILING", "ISPMT",
        "ISREF", "ISTEXT", "JIS", "KURT", "LAMBDA", "LARGE", "LCM", "LEFT", "LEFTB", "LEN", "LENB", "LET", "LINEST",
        "LN", "LOG", "LOG10", "LOGEST", "LOGINV", "LOGNORM.DIST", "LOGNORMDIST", "LOGNORM.INV", "LOOKUP", "LOWER",
        "MAKEARRAY", "MAP", "MATCH", "MAX", "MAXA", "MAXIFS", "MDETERM", "MDURATION", "MEDIAN", "MID", "MIDB", "MIN",
        "MINA", "MINIFS", "MINUTE", "MINVERSE", "MIRR", "MMULT", "MOD", "MODE", "MODE.MULT", "MODE.SNGL", "MONTH",
        "MROUND", "MULTINOMIAL", "MUNIT", "N", "NA", "NEGBINOM.DIST", "NEGBINOMDIST", "NETWORKDAYS",
        "NETWORKDAYS.INTL", "NOMINAL", "NORM.DIST", "NORMDIST", "NORMINV", "NORM.INV", "NORM.S.DIST", "NORMSDIST",
        "NORM.S.INV", "NORMSINV", "NOT", "NOW", "NPER", "NPV", "NUMBERVALUE", "OCT2BIN", "OCT2DEC", "OCT2HEX", "ODD",
        "ODDFPRICE", "ODDFYIELD", "ODDLPRICE", "ODDLYIELD", "OFFSET", "OR", "PDURATION", "PEARSON", "PERCENTILE.EXC",
        "PERCENTILE.INC", "PERCENTILE", "PERCENTOF", "PERCENTRANK.EXC", "PERCENTRANK.INC", "PERCENTRANK", "PERMUT",
        "PERMUTATIONA", "PHI", "PHONETIC", "PI", "PIVOTBY", "PMT", "POISSON.DIST", "POISSON", "POWER", "PPMT",
        "PRICE", "PRICEDISC", "PRICEMAT", "PROB", "PRODUCT", "PROPER", "PV", "QUARTILE", "QUARTILE.EXC",
        "QUARTILE.INC", "QUOTIENT", "RADIANS", "RAND", "RANDARRAY", "RANDBETWEEN", "RANK.AVG", "RANK.EQ", "RANK",
        "RATE", "RECEIVED", "REDUCE", "REGISTER.ID", "REPLACE", "REPLACEB", "REPT", "RIGHT", "RIGHTB", "ROMAN",
        "ROUND", "ROUNDDOWN", "ROUNDUP", "ROW", "ROWS", "RRI", "RSQ", "RTD", "SCAN", "SEARCH", "SEARCHB", "SEC",
        "SECH", "SECOND", "SEQUENCE", "SERIESSUM", "SHEET", "SHEETS", "SIGN", "SIN", "SINGLE", "SINH", "SKEW",
        "SKEW.P", "SLN", "SLOPE", "SMALL", "SORT", "SORTBY", "SQRT", "SQRTPI", "STANDARDIZE", "STDEV", "STDEV.P",
        "STDEV.S", "STDEVA", "STDEVP", "STDEVPA", "STEYX", "SUBSTITUTE", "SUBTOTAL", "SUM", "SUMIF", "SUMIFS",
        "SUMPRODUCT", "SUMSQ", "SUMX2MY2", "SUMX2PY2", "SUMXMY2", "SWITCH", "SYD", "T", "TAN", "TANH", "TAKE",
        "TBILLEQ", "TBILLPRICE", "TBILLYIELD", "T.DIST", "T.DIST.2T", "T.DIST.RT", "TDIST", "TEXT", "TEXTAFTER",
        "TEXTBEFORE", "TEXTJOIN", "TEXTSPLIT", "TIME", "TIMEVALUE", "T.INV", "T.INV.2T", "TINV", "TOCOL", "TOROW",
        "TODAY", "TRANSPOSE", "TREND", "TRIM", "TRIMMEAN", "TRIMRANGE", "TRUE", "TRUNC", "T.TEST", "TTEST", "TYPE",
        "UNICHAR", "UNICODE", "UNIQUE", "UPPER", "USDOLLAR", "VALUE", "VALUETOTEXT", "VAR", "VAR.P", "VAR.S", "VARA",
        "VARP", "VARPA", "VDB", "VLOOKUP", "VSTACK", "WEBSERVICE", "WEEKDAY", "WEEKNUM", "WEIBULL", "WEIBULL.DIST",
        "WORKDAY", "WORKDAY.INTL", "WRAPCOLS", "WRAPROWS", "XIRR", "XLOOKUP", "XMATCH", "XNPV", "XOR", "YEAR",
        "YEARFRAC", "YIELD", "YIELDDISC", "YIELDMAT", "Z.TEST", "ZTEST"};

// The XLSX names that differ from the engine's: newer functions take the
// prefix other programs read them under.
const std::map<std::string, std::string> kXlsxFileNames = {
        {"ACOT", "_xlfn.ACOT"}, {"ACOTH", "_xlfn.ACOTH"}, {"AGGREGATE", "_xlfn.AGGREGATE"},
        {"ARABIC", "_xlfn.ARABIC"}, {"ARRAYTOTEXT", "_xlfn.ARRAYTOTEXT"}, {"BASE", "_xlfn.BASE"},
        {"BETA.DIST", "_xlfn.BETA.DIST"}, {"BETA.INV", "_xlfn.BETA.INV"}, {"BINOM.DIST", "_xlfn.BINOM.DIST"},
        {"BINOM.DIST.RANGE", "_xlfn.BINOM.DIST.RANGE"}, {"BINOM.INV", "_xlfn.BINOM.INV"}, {"BITAND", "_xlfn.BITAND"},
        {"BITLSHIFT", "_xlfn.BITLSHIFT"}, {"BITOR", "_xlfn.BITOR"}, {"BITRSHIFT", "_xlfn.BITRSHIFT"},
        {"BITXOR", "_xlfn.BITXOR"}, {"BYCOL", "_xlfn.BYCOL"}, {"BYROW", "_xlfn.BYROW"},
        {"CEILING.MATH", "_xlfn.CEILING.MATH"}, {"CEILING.PRECISE", "_xlfn.CEILING.PRECISE"},
        {"CHISQ.DIST", "_xlfn.CHISQ.DIST"}, {"CHISQ.DIST.RT", "_xlfn.CHISQ.DIST.RT"},
        {"CHISQ.INV", "_xlfn.CHISQ.INV"}, {"CHISQ.INV.RT", "_xlfn.CHISQ.INV.RT"}, {"CHISQ.TEST", "_xlfn.CHISQ.TEST"},
        {"CHOOSECOLS", "_xlfn.CHOOSECOLS"}, {"CHOOSEROWS", "_xlfn.CHOOSEROWS"}, {"COMBINA", "_xlfn.COMBINA"},
        {"CONCAT", "_xlfn.CONCAT"}, {"CONFIDENCE.NORM", "_xlfn.CONFIDENCE.NORM"},
        {"CONFIDENCE.T", "_xlfn.CONFIDENCE.T"}, {"COT", "_xlfn.COT"}, {"COTH", "_xlfn.COTH"},
        {"COVARIANCE.P", "_xlfn.COVARIANCE.P"}, {"COVARIANCE.S", "_xlfn.COVARIANCE.S"}, {"CSC", "_xlfn.CSC"},
        {"CSCH", "_xlfn.CSCH"}, {"DAYS", "_xlfn.DAYS"}, {"DECIMAL", "_xlfn.DECIMAL"}, {"DROP", "_xlfn.DROP"},
        {"ENCODEURL", "_xlfn.ENCODEURL"}, {"ERF.PRECISE", "_xlfn.ERF.PRECISE"},
        {"ERFC.PRECISE", "_xlfn.ERFC.PRECISE"}, {"EXPAND", "_xlfn.EXPAND"}, {"EXPON.DIST", "_xlfn.EXPON.DIST"},
        {"F.DIST", "_xlfn.F.DIST"}, {"F.DIST.RT", "_xlfn.F.DIST.RT"}, {"FIELDVALUE", "_xlfn.FIELDVALUE"},
        {"FILTER", "_xlfn._xlws.FILTER"}, {"FILTERXML", "_xlfn.FILTERXML"}, {"F.INV", "_xlfn.F.INV"},
        {"F.INV.RT", "_xlfn.F.INV.RT"}, {"FLOOR.MATH", "_xlfn.FLOOR.MATH"}, {"FLOOR.PRECISE", "_xlfn.FLOOR.PRECISE"},
        {"FORECAST.ETS", "_xlfn.FORECAST.ETS"}, {"FORECAST.ETS.CONFINT", "_xlfn.FORECAST.ETS.CONFINT"},
        {"FORECAST.ETS.SEASONALITY", "_xlfn.FORECAST.ETS.SEASONALITY"},
        {"FORECAST.ETS.STAT", "_xlfn.FORECAST.ETS.STAT"}, {"FORECAST.LINEAR", "_xlfn.FORECAST.LINEAR"},
        {"FORMULATEXT", "_xlfn.FORMULATEXT"}, {"F.TEST", "_xlfn.F.TEST"}, {"GAMMA", "_xlfn.GAMMA"},
        {"GAMMA.DIST", "_xlfn.GAMMA.DIST"}, {"GAMMA.INV", "_xlfn.GAMMA.INV"},
        {"GAMMALN.PRECISE", "_xlfn.GAMMALN.PRECISE"}, {"GAUSS", "_xlfn.GAUSS"}, {"GROUPBY", "_xlfn.GROUPBY"},
        {"HSTACK", "_xlfn.HSTACK"}, {"HYPGEOM.DIST", "_xlfn.HYPGEOM.DIST"}, {"IFNA", "_xlfn.IFNA"},
        {"IFS", "_xlfn.IFS"}, {"IMAGE", "_xlfn.IMAGE"}, {"ISFORMULA", "_xlfn.ISFORMULA"},
        {"ISOMITTED", "_xlfn.ISOMITTED"}, {"ISOWEEKNUM", "_xlfn.ISOWEEKNUM"}, {"LAMBDA", "_xlfn.LAMBDA"},
        {"LET", "_xlfn.LET"}, {"LOGNORM.DIST", "_xlfn.LOGNORM.DIST"}, {"LOGNORM.INV", "_xlfn.LOGNORM.INV"},
        {"MAKEARRAY", "_xlfn.MAKEARRAY"}, {"MAP", "_xlfn.MAP"}, {"MAXIFS", "_xlfn.MAXIFS"},
        {"MINIFS", "_xlfn.MINIFS"}, {"MODE.MULT", "_xlfn.MODE.MULT"}, {"MODE.SNGL", "_xlfn.MODE.SNGL"},
        {"MUNIT", "_xlfn.MUNIT"}, {"NEGBINOM.DIST", "_xlfn.NEGBINOM.DIST"}, {"NORM.DIST", "_xlfn.NORM.DIST"},
        {"NORM.INV", "_xlfn.NORM.INV"}, {"NORM.S.DIST", "_xlfn.NORM.S.DIST"}, {"NORM.S.INV", "_xlfn.NORM.S.INV"},
        {"NUMBERVALUE", "_xlfn.NUMBERVALUE"}, {"PDURATION", "_xlfn.PDURATION"},
        {"PERCENTILE.EXC", "_xlfn.PERCENTILE.EXC"}, {"PERCENTILE.INC", "_xlfn.PERCENTILE.INC"},
        {"PERCENTOF", "_xlfn.PERCENTOF"}, {"PERCENTRANK.EXC", "_xlfn.PERCENTRANK.EXC"},
        {"PERCENTRANK.INC", "_xlfn.PERCENTRANK.INC"}, {"PERMUTATIONA", "_xlfn.PERMUTATIONA"}, {"PHI", "_xlfn.PHI"},
        {"PIVOTBY", "_xlfn.PIVOTBY"}, {"POISSON.DIST", "_xlfn.POISSON.DIST"}, {"QUARTILE.EXC", "_xlfn.QUARTILE.EXC"},
        {"QUARTILE.INC", "_xlfn.QUARTILE.INC"}, {"RANDARRAY", "_xlfn.RANDARRAY"}, {"RANK.AVG", "_xlfn.RANK.AVG"},
        {"RANK.EQ", "_xlfn.RANK.EQ"}, {"REDUCE", "_xlfn.REDUCE"}, {"RRI", "_xlfn.RRI"}, {"SCAN", "_xlfn.SCAN"},
        {"SEC", "_xlfn.SEC"}, {"SECH", "_xlfn.SECH"}, {"SEQUENCE", "_xlfn.SEQUENCE"}, {"SHEET", "_xlfn.SHEET"},
        {"SHEETS", "_xlfn.SHEETS"}, {"SINGLE", "_xlfn.SINGLE"}, {"SKEW.P", "_xlfn.SKEW.P"},
        {"SORT", "_xlfn._xlws.SORT"}, {"SORTBY", "_xlfn.SORTBY"}, {"STDEV.P", "_xlfn.STDEV.P"},
        {"STDEV.S", "_xlfn.STDEV.S"}, {"SWITCH", "_xlfn.SWITCH"}, {"TAKE", "_xlfn.TAKE"}, {"T.DIST", "_xlfn.T.DIST"},
        {"T.DIST.2T", "_xlfn.T.DIST.2T"}, {"T.DIST.RT", "_xlfn.T.DIST.RT"}, {"TEXTAFTER", "_xlfn.TEXTAFTER"},
        {"TEXTBEFORE", "_xlfn.TEXTBEFORE"}, {"TEXTJOIN", "_xlfn.TEXTJOIN"}, {"TEXTSPLIT", "_xlfn.TEXTSPLIT"},
        {"T.INV", "_xlfn.T.INV"}, {"T.INV.2T", "_xlfn.T.INV.2T"}, {"TOCOL", "_xlfn.TOCOL"}, {"TOROW", "_xlfn.TOROW"},
        {"TRIMRANGE", "_xlfn.TRIMRANGE"}, {"T.TEST", "_xlfn.T.TEST"}, {"UNICHAR", "_xlfn.UNICHAR"},
        {"UNICODE", "_xlfn.UNICODE"}, {"UNIQUE", "_xlfn.UNIQUE"}, {"VALUETOTEXT", "_xlfn.VALUETOTEXT"},
        {"VAR.P", "_xlfn.VAR.P"}, {"VAR.S", "_xlfn.VAR.S"}, {"VSTACK", "_xlfn.VSTACK"},
        {"WEBSERVICE", "_xlfn.WEBSERVICE"}, {"WEIBULL.DIST", "_xlfn.WEIBULL.DIST"}, {"WRAPCOLS", "_xlfn.WRAPCOLS"},
        {"WRAPROWS", "_xlfn.WRAPROWS"}, {"XLOOKUP", "_xlfn.XLOOKUP"}, {"XMATCH", "_xlfn.XMATCH"},
        {"XOR", "_xlfn.XOR"}, {"Z.TEST", "_xlfn.Z.TEST"}};
// The ODS names that differ from the engine's, as LibreOffice writes them:
// its namespace for functions newer than the file form's standard, LEGACY for
// the older distributions beside the standard's own of the same name, and
// the standard's own names (FDIST is the XLSX F.DIST, FORMULA FORMULATEXT).
const std::map<std::string, std::string> kOdsFileNames = {
        {"AGGREGATE", "COM.MICROSOFT.AGGREGATE"}, {"BETA.DIST", "COM.MICROSOFT.BETA.DIST"},
        {"BETA.INV", "COM.MICROSOFT.BETA.INV"}, {"BINOM.DIST", "COM.MICROSOFT.BINOM.DIST"},
        {"BINOM.INV", "COM.MICROSOFT.BINOM.INV"}, {"CEILING.MATH", "COM.MICROSOFT.CEILING.MATH"},
        {"CEILING.PRECISE", "COM.MICROSOFT.CEILING.PRECISE"}, {"CHIDIST", "LEGACY.CHIDIST"},
        {"CHIINV", "LEGACY.CHIINV"}, {"CHITEST", "LEGACY.CHITEST"}, {"CHISQ.DIST", "COM.MICROSOFT.CHISQ.DIST"},
        {"CHISQ.DIST.RT", "COM.MICROSOFT.CHISQ.DIST.RT"}, {"CHISQ.INV", "COM.MICROSOFT.CHISQ.INV"},
        {"CHISQ.INV.RT", "COM.MICROSOFT.CHISQ.INV.RT"}, {"CHISQ.TEST", "COM.MICROSOFT.CHISQ.TEST"},
        {"CONCAT", "COM.MICROSOFT.CONCAT"}, {"CONFIDENCE.NORM", "COM.MICROSOFT.CONFIDENCE.NORM"},
        {"CONFIDENCE.T", "COM.MICROSOFT.CONFIDENCE.T"}, {"COVARIANCE.P", "COM.MICROSOFT.COVARIANCE.P"},
        {"COVARIANCE.S", "COM.MICROSOFT.COVARIANCE.S"}, {"ENCODEURL", "COM.MICROSOFT.ENCODEURL"},
        {"ERF.PRECISE", "COM.MICROSOFT.ERF.PRECISE"}, {"ERFC.PRECISE", "COM.MICROSOFT.ERFC.PRECISE"},
        {"EXPON.DIST", "COM.MICROSOFT.EXPON.DIST"}, {"F.DIST", "FDIST"}, {"FDIST", "LEGACY.FDIST"},
        {"F.DIST.RT", "COM.MICROSOFT.F.DIST.RT"}, {"FILTERXML", "COM.MICROSOFT.FILTERXML"}, {"F.INV", "FINV"},
        {"FINV", "LEGACY.FINV"}, {"F.INV.RT", "COM.MICROSOFT.F.INV.RT"}, {"FLOOR.MATH", "COM.MICROSOFT.FLOOR.MATH"},
        {"FLOOR.PRECISE", "COM.MICROSOFT.FLOOR.PRECISE"}, {"FORECAST.ETS", "COM.MICROSOFT.FORECAST.ETS"},
        {"FORECAST.ETS.CONFINT", "COM.MICROSOFT.FORECAST.ETS.CONFINT"},
        {"FORECAST.ETS.SEASONALITY", "COM.MICROSOFT.FORECAST.ETS.SEASONALITY"},
        {"FORECAST.ETS.STAT", "COM.MICROSOFT.FORECAST.ETS.STAT"},
        {"FORECAST.LINEAR", "COM.MICROSOFT.FORECAST.LINEAR"}, {"FORMULATEXT", "FORMULA"},
        {"F.TEST", "COM.MICROSOFT.F.TEST"}, {"GAMMA.DIST", "COM.MICROSOFT.GAMMA.DIST"},
        {"GAMMA.INV", "COM.MICROSOFT.GAMMA.INV"}, {"GAMMALN.PRECISE", "COM.MICROSOFT.GAMMALN.PRECISE"},
        {"HYPGEOM.DIST", "COM.MICROSOFT.HYPGEOM.DIST"}, {"IFS", "COM.MICROSOFT.IFS"},
        {"ISO.CEILING", "COM.MICROSOFT.ISO.CEILING"}, {"LOGNORM.DIST", "COM.MICROSOFT.LOGNORM.DIST"},
        {"LOGNORM.INV", "COM.MICROSOFT.LOGNORM.INV"}, {"MAXIFS", "COM.MICROSOFT.MAXIFS"},
        {"MINIFS", "COM.MICROSOFT.MINIFS"}, {"MODE.MULT", "COM.MICROSOFT.MODE.MULT"},
        {"MODE.SNGL", "COM.MICROSOFT.MODE.SNGL"}, {"NEGBINOM.DIST", "COM.MICROSOFT.NEGBINOM.DIST"},
        {"NETWORKDAYS.INTL", "COM.MICROSOFT.NETWORKDAYS.INTL"}, {"NORM.DIST", "COM.MICROSOFT.NORM.DIST"},
        {"NORM.INV", "COM.MICROSOFT.NORM.INV"}, {"NORM.S.DIST", "COM.MICROSOFT.NORM.S.DIST"},
        {"NORMSDIST", "LEGACY.NORMSDIST"}, {"NORM.S.INV", "COM.MICROSOFT.NORM.S.INV"},
        {"NORMSINV", "LEGACY.NORMSINV"}, {"PERCENTILE.EXC", "COM.MICROSOFT.PERCENTILE.EXC"},
        {"PERCENTILE.INC", "COM.MICROSOFT.PERCENTILE.INC"}, {"PERCENTRANK.EXC", "COM.MICROSOFT.PERCENTRANK.EXC"},
        {"PERCENTRANK.INC", "COM.MICROSOFT.PERCENTRANK.INC"}, {"POISSON.DIST", "COM.MICROSOFT.POISSON.DIST"},
        {"QUARTILE.EXC", "COM.MICROSOFT.QUARTILE.EXC"}, {"QUARTILE.INC", "COM.MICROSOFT.QUARTILE.INC"},
        {"RANK.AVG", "COM.MICROSOFT.RANK.AVG"}, {"RANK.EQ", "COM.MICROSOFT.RANK.EQ"}, {"SKEW.P", "SKEWP"},
        {"STDEV.P", "COM.MICROSOFT.STDEV.P"}, {"STDEV.S", "COM.MICROSOFT.STDEV.S"},
        {"SWITCH", "COM.MICROSOFT.SWITCH"}, {"T.DIST", "COM.MICROSOFT.T.DIST"},
        {"T.DIST.2T", "COM.MICROSOFT.T.DIST.2T"}, {"T.DIST.RT", "COM.MICROSOFT.T.DIST.RT"},
        {"TDIST", "LEGACY.TDIST"}, {"TEXTJOIN", "COM.MICROSOFT.TEXTJOIN"}, {"T.INV", "COM.MICROSOFT.T.INV"},
        {"T.INV.2T", "COM.MICROSOFT.T.INV.2T"}, {"T.TEST", "COM.MICROSOFT.T.TEST"}, {"VAR.P", "COM.MICROSOFT.VAR.P"},
        {"VAR.S", "COM.MICROSOFT.VAR.S"}, {"WEBSERVICE", "COM.MICROSOFT.WEBSERVICE"},
        {"WEIBULL.DIST", "COM.MICROSOFT.WEIBULL.DIST"}, {"WORKDAY.INTL", "COM.MICROSOFT.WORKDAY.INTL"},
        {"Z.TEST", "COM.MICROSOFT.Z.TEST"}};

} // namespace

// First compares the lists with each other and with the library, then converts one call per name.
// The comparisons use EXPECT, so a single run reports each missing or wrong name instead of
// stopping at the first. A name in neither map must be written as it stands: ABS gives ABS(A1,B1)
// in XLSX and ABS([.A1];[.B1]) in ODS. XLOOKUP is in the XLSX map alone, so it becomes
// _xlfn.XLOOKUP there and stays XLOOKUP in ODS.
TEST(FunctionNameTable, EveryFunctionHasItsNameInEachFormat) {
    // The sets hold std::string so that names are compared by their characters; a set of const
    // char* would compare addresses. A name listed twice simply collapses into one entry.
    const std::set<std::string> listed(std::begin(kFunctions), std::end(kFunctions));
    const std::set<std::string> inFiles(std::begin(kFileFunctions), std::end(kFileFunctions));
    // Library to list: a function added to the library without a row in kFunctions fails here,
    // with its name in the message. This is the check that makes the tables grow along with the
    // library.
    for (const BuiltinFunction* f : FunctionLibrary::all()) {
        const std::string name = f->name.toString().toStdString();
        EXPECT_TRUE(listed.count(name)) << name << " has no row in this table";
    }
    // List to formats: a library function absent from kFileFunctions would be skipped by the
    // conversion loop below, so its file names would go untested without this check.
    for (const char* name : kFunctions)
        EXPECT_TRUE(inFiles.count(name)) << name << " is no function of the formats";
    // toFile needs the workbook's sheet names. The formulas here refer to no sheet by name, so a
    // single default sheet is enough, and one object serves the whole loop.
    const XlsxSheetNames sheets({LumeraDocument::newSheet(QStringLiteral("Sheet1"))});
    // Runs over the wider list, because a function the engine cannot calculate still has to keep
    // its name when a file is read and saved.
    for (const char* name : kFileFunctions) {
        SCOPED_TRACE(name);
        // A missing entry is the normal case and means that the file uses the engine's own name.
        // That is why both iterators are compared with end() before second is read.
        const auto xlsx = kXlsxFileNames.find(name);
        const auto ods = kOdsFileNames.find(name);
        // The same two arguments are used for each function, whether or not it takes two, since
        // the converters work on text. Two cell references joined by a comma are enough to show
        // the differences in syntax as well as in name: ODS writes A1 as [.A1] and separates
        // arguments with a semicolon.
        const QString call = QString::fromLatin1(name) + QStringLiteral("(A1,B1)");
        // Some names take a second prefix: FILTER and SORT are expected as _xlfn._xlws.FILTER and
        // _xlfn._xlws.SORT, where UNIQUE has _xlfn. alone.
        const QString xlsxName = QString::fromStdString(xlsx == kXlsxFileNames.end() ? name : xlsx->second);
        // Two pairs change places and must not be mixed up: F.DIST is written as FDIST while the
        // engine's FDIST is written as LEGACY.FDIST, and F.INV and FINV work the same way. If one
        // half of a pair lost its entry, two different functions would share one name in the file.
        const QString odsName = QString::fromStdString(ods == kOdsFileNames.end() ? name : ods->second);
        const QString xlsxText = XlsxFormulaText::toFile(call, sheets);
        // XLSX keeps the engine's references and commas, so the name is the one part that may
        // change.
        EXPECT_EQ(xlsxText, xlsxName + QStringLiteral("(A1,B1)"));
        // Taking the prefixes off must restore the exact call, so both _xlfn. and the longer
        // _xlfn._xlws. have to go.
        EXPECT_EQ(XlsxFormulaText::withoutPrefixes(xlsxText), call);
        // The name, the references and the separator all change here. F.DIST(A1,B1), for example,
        // becomes FDIST([.A1];[.B1]), and reading that must give F.DIST(A1,B1) again, without the
        // cumulative argument that the second test expects for an FDIST of three arguments. The
        // prefix test that follows covers FLOOR, FLOOR.MATH and FLOOR.PRECISE and the same three
        // of CEILING; ISO.CEILING and ECMA.CEILING do not start with the word and are compared
        // exactly.
        const QString odsText = OpenFormula::fromEngine(call);
        // FLOOR and CEILING of both families take forms of their own (tested
        // with the rounding); their names are among them.
        if (QString::fromLatin1(name).startsWith(QStringLiteral("FLOOR")) ||
            QString::fromLatin1(name).startsWith(QStringLiteral("CEILING")))
            EXPECT_TRUE(odsText.contains(odsName + QStringLiteral("([.A1];[.B1])"))) << odsText.toStdString();
        else
            EXPECT_EQ(odsText, odsName + QStringLiteral("([.A1];[.B1])"));
        // Read back, each is the engine's function again; the standard's
        // BINOM.DIST.RANGE is LibreOffice's B, as its XLSX files name it.
        EXPECT_EQ(OpenFormula::toEngine(odsText),
                  name == std::string("BINOM.DIST.RANGE") ? QStringLiteral("B(A1,B1)") : call);
    }
}

// What LibreOffice writes in each format for functions one format names
// otherwise, or only one format has, read and written again.
TEST(FunctionNameTable, OtherProgramsNamesReadAsTheFunctionsTheyMean) {
    // As in the first test, the writer needs sheet names although none of these formulas uses one.
    const XlsxSheetNames sheets({LumeraDocument::newSheet(QStringLiteral("Sheet1"))});
    // One formula in three notations. The ODS text is input alone and is never compared with what
    // fromEngine writes, because several ODS spellings may lead to one engine formula: FORMULA and
    // COM.MICROSOFT.FORMULATEXT both arrive as FORMULATEXT, and the writer can return just one of
    // them.
    struct Case {
        const char* ods;    // as LibreOffice's ODS holds it
        const char* engine; // as the engine holds it
        const char* xlsx;   // as the XLSX save writes it
    };
    // In the nested row both FDIST calls have three arguments, so each gains its own TRUE, the
    // inner one inside the outer one's argument list. The FDIST with four arguments keeps its 0
    // and gains nothing. In the LET rows the _xlpm. marks vanish in the engine's form and return
    // in XLSX at the definition of x and at its use. The last row has FORMULA without a
    // parenthesis, so it must stay a name and not turn into FORMULATEXT.
    const Case cases[] = {
        {"LEGACY.CHIDIST([.A1];[.A2])", "CHIDIST(A1,A2)", "CHIDIST(A1,A2)"},
        {"LEGACY.TDIST(1;2;2)", "TDIST(1,2,2)", "TDIST(1,2,2)"},
        {"FORMULA([.B1])", "FORMULATEXT(B1)", "_xlfn.FORMULATEXT(B1)"},
        {"COM.MICROSOFT.FORMULATEXT([.B1])", "FORMULATEXT(B1)", "_xlfn.FORMULATEXT(B1)"},
        {"FDIST(1.5;3;10;0)", "F.DIST(1.5,3,10,0)", "_xlfn.F.DIST(1.5,3,10,0)"},
        // The standard's FDIST and CHISQDIST are cumulative unless told otherwise.
        {"FDIST(1.5;3;FDIST(1;2;3))", "F.DIST(1.5,3,F.DIST(1,2,3,TRUE),TRUE)",
         "_xlfn.F.DIST(1.5,3,_xlfn.F.DIST(1,2,3,TRUE),TRUE)"},
        {"CHISQDIST(1;2)", "CHISQ.DIST(1,2,TRUE)", "_xlfn.CHISQ.DIST(1,2,TRUE)"},
        {"FINV(0.5;3;10)", "F.INV(0.5,3,10)", "_xlfn.F.INV(0.5,3,10)"},
        {"COM.MICROSOFT.ISO.CEILING(1.5;1)", "ISO.CEILING(1.5,1)", "ISO.CEILING(1.5,1)"},
        {"SKEWP([.A1:.A3])", "SKEW.P(A1:A3)", "_xlfn.SKEW.P(A1:A3)"},
        // LET as a program that lacks it keeps it, its names marked.
        {"_xlfn.let(_xlpm.x;[.A1];_xlpm.x*2)", "LET(x,A1,x*2)", "_xlfn.LET(_xlpm.x,A1,_xlpm.x*2)"},
        {"COM.MICROSOFT.LET(_xlpm.x;1;_xlpm.x*2)", "LET(x,1,x*2)", "_xlfn.LET(_xlpm.x,1,_xlpm.x*2)"},
        // LibreOffice's B, under the name its XLSX reader knows.
        {"BINOM.DIST.RANGE(10;0.5;3)", "B(10,0.5,3)", "B(10,0.5,3)"},
        // A spill's reference (A1#) as files hold it: a function the engine lacks.
        {"ANCHORARRAY([.A1])", "ANCHORARRAY(A1)", "_xlfn.ANCHORARRAY(A1)"},
        // LibreOffice's own functions keep their namespace; in XLSX under
        // the prefix, those of its date add-in without.
        {"ORG.OPENOFFICE.EASTERSUNDAY(2020)", "ORG.OPENOFFICE.EASTERSUNDAY(2020)",
         "_xlfn.ORG.OPENOFFICE.EASTERSUNDAY(2020)"},
        {"ORG.LIBREOFFICE.ROUNDSIG(1.234;2)", "ORG.LIBREOFFICE.ROUNDSIG(1.234,2)",
         "_xlfn.ORG.LIBREOFFICE.ROUNDSIG(1.234,2)"},
        {"ORG.OPENOFFICE.DAYSINMONTH(40000)", "ORG.OPENOFFICE.DAYSINMONTH(40000)",
         "ORG.OPENOFFICE.DAYSINMONTH(40000)"},
        // A name of the file is no function.
        {"[.A1]*FORMULA", "A1*FORMULA", "A1*FORMULA"},
    };
    // Each row runs through four conversions: ODS to engine, engine to XLSX, XLSX back to engine,
    // and engine to ODS and back.
    for (const Case& c : cases) {
        // Many rows share a function, so the ODS text is added to each failure message to tell
        // them apart.
        SCOPED_TRACE(c.ods);
        // The later steps use this converted text, not the expected one from the table. If the
        // first comparison fails, the following ones may fail with it, so the first message for a
        // row is the one to look at.
        const QString engine = OpenFormula::toEngine(QString::fromLatin1(c.ods));
        EXPECT_EQ(engine, QString::fromLatin1(c.engine));
        const QString xlsx = XlsxFormulaText::toFile(engine, sheets);
        // The XLSX text is compared whole, because the prefix has to appear on nested calls too:
        // the row with two F.DIST calls expects _xlfn. twice. It also shows which names must stay
        // bare, such as ISO.CEILING, CHIDIST and ORG.OPENOFFICE.DAYSINMONTH.
        EXPECT_EQ(xlsx, QString::fromLatin1(c.xlsx));
        // The XLSX file read again is the same formula, and so is its ODS form.
        EXPECT_EQ(XlsxFormulaText::withoutPrefixes(xlsx), engine);
        // Saving and opening again must not alter a formula a second time. FDIST(1;2;3) has become
        // F.DIST(1,2,3,TRUE) by now; written out it carries four arguments, so reading it must not
        // add another TRUE. CHISQ.DIST(1,2,TRUE) has to hold in the same way, though the first
        // test expects it to be written under COM.MICROSOFT.CHISQ.DIST and not under the CHISQDIST
        // it was read from.
        EXPECT_EQ(OpenFormula::toEngine(OpenFormula::fromEngine(engine)), engine);
    }
}
