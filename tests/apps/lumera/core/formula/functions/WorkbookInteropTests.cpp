/*
 * Evaluates formulas through a FakeCellResolver and compares what they show, or their numbers,
 * with the answers expected of other spreadsheet programs. Tables of formula and shown text go
 * through expectAll, while results that need a tolerance go through numberOf. The cases cover
 * error constants, errors passed through date functions, the 1904 date system, and mathematics at
 * the edges of the double range. The date system is a setting of the resolver, so it has to be set
 * before the formulas that depend on it.
 */
#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

// Formulas as workbooks written by other programs hold them, computed as those
// programs compute them.

namespace {

// A result that is not a number fails here with its formula, and the NaN returned then fails the
// caller's comparison too, since no tolerance or finiteness check accepts NaN.
double numberOf(const FakeCellResolver& cells, const char* formula) {
    const FormulaValue v = cells.evaluate(QString::fromUtf8(formula));
    EXPECT_TRUE(v.isNumber()) << formula << " gave " << v.description().toStdString();
    return v.isNumber() ? v.numberValue() : std::nan("");
}

} // namespace

// Every file of another format stores an error constant as a formula ("=#N/A").
TEST(WorkbookInterop, ErrorLiteralsAreTheErrorsTheyName) {
    FakeCellResolver cells;
    cells.set("A1", "=#N/A");
    // An error literal is a value like any other: it can be an argument, an operand or an array
    // element, and its case does not matter. Inside quotes the same characters are plain text, so
    // "#N/A"&"x" joins instead of failing.
    expectAll(cells, {
                         {"=#N/A", "#N/A"},
                         {"=#DIV/0!", "#DIV/0!"},
                         {"=#VALUE!", "#VALUE!"},
                         {"=#NAME?", "#NAME?"},
                         {"=#REF!", "#REF!"},
                         {"=#NUM!", "#NUM!"},
                         {"=#NULL!", "#NULL!"},
                         {"=#SPILL!", "#SPILL!"},
                         {"=#n/a", "#N/A"},
                         {"=ISNA(#N/A)", "TRUE"},
                         {"=ERROR.TYPE(#N/A)", "7"},
                         {"=ERROR.TYPE(#NULL!)", "1"},
                         {"=ERROR.TYPE(#NAME?)", "5"},
                         {"=IFERROR(#DIV/0!,5)", "5"},
                         {"=IF(TRUE,#NUM!,1)", "#NUM!"},
                         {"=1+#VALUE!", "#VALUE!"},
                         {"=ISNA(INDEX({1,#N/A},1,2))", "TRUE"},
                         {"=\"#N/A\"&\"x\"", "#N/Ax"},
                     });
}

// An error in an argument is the answer of the date and time functions.
TEST(WorkbookInterop, DateAndTimeFunctionsPassErrorsOn) {
    FakeCellResolver cells;
    // Errors keep their own kind instead of turning into #VALUE!, which is left for text that is
    // no time. HOUR(0.75) is the control without an error: 0.75 * 24 = 18.
    expectAll(cells, {
                         {"=HOUR(NOSUCHFUNC())", "#NAME? (NOSUCHFUNC)"},
                         {"=MINUTE(1/0)", "#DIV/0!"},
                         {"=SECOND(#N/A)", "#N/A"},
                         {"=HOUR(\"x\")", "#VALUE!"},
                         {"=HOUR(0.75)", "18"},
                         {"=YEAR(1/0)", "#DIV/0!"},
                         {"=DATEVALUE(#N/A)", "#N/A"},
                         {"=EDATE(#NUM!,1)", "#NUM!"},
                         {"=DAYS(NA(),1)", "#N/A"},
                         {"=NETWORKDAYS(1/0,5)", "#DIV/0!"},
                         {"=DATEDIF(1,#REF!,\"d\")", "#REF!"},
                     });
}

// A workbook of the 1904 date system: serial 0 is 1 January 1904.
TEST(WorkbookInterop, DateFunctionsCountFromTheWorkbooksNullDate) {
    FakeCellResolver cells;
    cells.setDate1904(true);
    // Serials are 1462 lower than in the default system: 45292 - 1462 = 43830. Serial 0 is a
    // Friday, so WORKDAY(0,1) skips the weekend to 3, and NETWORKDAYS(0,3) counts Friday and
    // Monday; holiday 0 removes one of them and holiday 100 lies outside. 1904 is a leap year,
    // hence 59 for the end of February and 366 for a full year.
    expectAll(cells, {
                         {"=DATE(2024,1,1)", "43830"},
                         {"=DATE(1904,1,1)", "0"},
                         {"=YEAR(0)&\"-\"&MONTH(0)&\"-\"&DAY(0)", "1904-1-1"},
                         {"=WEEKDAY(0)", "6"},
                         {"=EDATE(0,1)", "31"},
                         {"=EOMONTH(0,1)", "59"},
                         {"=DATEVALUE(\"2024-01-01\")", "43830"},
                         {"=TEXT(43830.5,\"yyyy-mm-dd hh:mm\")", "2024-01-01 12:00"},
                         {"=WORKDAY(0,1)", "3"},
                         {"=NETWORKDAYS(0,3)", "2"},
                         {"=NETWORKDAYS(0,3,{0,100})", "1"},
                         {"=DATEDIF(0,366,\"y\")", "1"},
                         {"=YEARFRAC(0,366,1)", "1"},
                         {"=INT(TODAY()-DATE(2000,1,1))=INT(TODAY())-DATE(2000,1,1)", "TRUE"},
                     });
    // The same resolver must follow the setting back, with nothing left over from the 1904
    // answers.
    cells.setDate1904(false);
    expectAll(cells, {{"=DATE(2024,1,1)", "45292"}, {"=YEAR(0)", "1899"}});
}

TEST(WorkbookInterop, ExactMath) {
    FakeCellResolver cells;
    // Dividing natural logarithms gives 2.9999999999999996 for 1000 in base 10, so the logarithms
    // need a more exact way. PV(-9,8,-200) raises 1 + rate = -8 to a whole power, which is
    // defined; a rate of -1 divides by zero, and -2 with half a period takes the root of -1.
    expectAll(cells, {
                         {"=LOG10(1000)", "3"},
                         {"=LOG(1000,10)", "3"},
                         {"=LOG(1000)", "3"},
                         {"=LOG(1E-300)", "-300"},
                         {"=LOG(8,2)", "3"},
                         {"=LOG(0.001,10)", "-3"},
                         {"=COMBIN(10,3)", "120"},
                         {"=COMBIN(1030,515)", "#NUM!"},
                         {"=PV(-9,8,-200)", "-22.22222089767456"},
                         {"=PV(-1,3,-200)", "#NUM!"},
                         {"=PV(-2,0.5,-200)", "#NUM!"},
                     });
    // C(4170, 4000) = 1.11065115686015...e307, just inside the double range.
    EXPECT_NEAR(numberOf(cells, "=COMBIN(4170,4000)") / 1.1106511568601555e307, 1.0, 1e-13);
    // Here e^x alone overflows, since x is above 709.78, but half of it still fits; at 711 the
    // half overflows as well.
    const double cosh = numberOf(cells, "=COSH(710.4758600739439)");
    EXPECT_TRUE(std::isfinite(cosh) && cosh > 1.79e308);
    EXPECT_EQ(cells.display("=COSH(711)"), "#NUM!");

    // The standard normal quantile to double precision (reference values to 17 digits).
    struct Quantile {
        const char* formula;
        double expected;
    };
    const Quantile quantiles[] = {
        {"=NORM.S.INV(0.975)", 1.9599639845400542},   {"=NORM.S.INV(0.025)", -1.9599639845400542},
        {"=NORM.S.INV(0.9)", 1.2815515655446004},     {"=NORMSINV(0.3)", -0.52440051270804067},
        {"=NORM.S.INV(1E-10)", -6.3613409024040557},  {"=NORM.S.INV(0.999)", 3.0902323061678132},
        {"=NORM.S.INV(0.02425)", -1.9729610513118845}, {"=NORM.INV(0.3,10,2)", 8.9511989745839187},
    };
    for (const Quantile& q : quantiles) {
        SCOPED_TRACE(q.formula);
        // The tolerance is relative, so it would shrink to zero for an expected 0; the median is
        // therefore checked by its shown text below.
        EXPECT_NEAR(numberOf(cells, q.formula), q.expected, 2e-15 * std::fabs(q.expected));
    }
    EXPECT_EQ(cells.display("=NORM.S.INV(0.5)"), "0");
}
