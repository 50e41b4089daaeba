/*
 * Reads the arguments of spreadsheet finance calls, checks their domains and returns a number or
 * an error value. The table at the end ties each function name to a body, wrapped so that array
 * arguments run it once per element. A body takes its required numbers first and gives
 * InvalidValue when that fails, then reads the optional ones with defaults. Annuities, cash flows
 * and declining balances go on to FinanceMath, whose empty results become InvalidNumber, while the
 * shorter formulas are worked out here.
 */
#include "formula/functions/FinanceMath.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"

#include <cmath>

// Annuities, cash flows, depreciation and interest-rate conversions.

namespace {

FormulaValue valueError() {
    return FormulaError::InvalidValue;
}

// An omitted type reads as 0, the end of each period, and any other number than 0 means the start.
// One that is no number raises InvalidValue on the call, which outlives the false returned here.
bool atStart(const FunctionArgs& a, int i) {
    return a.number(i, 0) != 0;
}

FormulaValue fnPv(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    return FinanceMath::presentValue(v[0], v[1], v[2], a.number(3, 0), atStart(a, 4));
}

// The fourth argument is the present value here, where PV takes the future value.
FormulaValue fnFv(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    return FinanceMath::futureValue(v[0], v[1], v[2], a.number(3, 0), atStart(a, 4));
}

FormulaValue fnPmt(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    // The type's value scales the payment (1 + rate * type), so 1 is the
    // beginning of each period.
    return FinanceMath::payment(v[0], v[1], v[2], a.number(3, 0), a.number(4, 0));
}

FormulaValue fnRate(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    // Read into locals before the guess, because the call keeps the first error raised and C++
    // leaves the order of evaluation within an argument list open.
    const double fv = a.number(3, 0);
    const bool start = atStart(a, 4);
    const auto r = FinanceMath::rate(v[0], v[1], v[2], fv, start, a.number(5, 0.1));
    return r ? FormulaValue(*r) : FormulaValue(FormulaError::InvalidNumber);
}

FormulaValue fnNper(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    return FinanceMath::periods(v[0], v[1], v[2], a.number(3, 0), atStart(a, 4));
}

// IPMT and PPMT share this body and differ only in Part. The four numbers are rate, period, term
// and present value, so v[1] is checked against v[2].
template <double (*Part)(double, double, double, double, double, bool)> FormulaValue paymentPart(FunctionArgs& a) {
    double v[4];
    if (!a.leadingNumbers(v))
        return valueError();
    // A period outside the term has no payment.
    if (!(v[1] >= 1 && v[1] <= v[2]))
        return valueError();
    const double fv = a.count() >= 5 ? a.number(4, 0) : 0;
    return Part(v[0], v[1], v[2], v[3], fv, atStart(a, 5));
}

FormulaValue fnNpv(FunctionArgs& a) {
    const auto rate = a.number(0);
    if (!rate)
        return valueError();
    // Order matters, as a flow's place in the list is its period, from 1: NPV(0.1,110,121) is
    // 110/1.1 + 121/1.21 = 200.
    QList<double> flows;
    for (int i = 1; i < a.count(); ++i)
        a.appendNumbers(i, flows);
    return FinanceMath::netPresentValue(*rate, flows);
}

FormulaValue fnIrr(FunctionArgs& a) {
    // The flows are a list: a logical value in their place is none.
    if (!a.reference(0) && a.value(0).isBool())
        return FormulaError::InvalidValue;
    const QList<double> flows = a.numbers(0);
    if (flows.isEmpty())
        return FormulaError::DivisionByZero;
    // The first flow is at period 0, unlike in NPV: -100 then 110 gives 0.1.
    const auto r = FinanceMath::internalRate(flows, a.number(1, 0.1));
    return r ? FormulaValue(*r) : FormulaValue(FormulaError::InvalidNumber);
}

FormulaValue fnSln(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    if (v[2] == 0)
        return FormulaError::DivisionByZero;
    return (v[0] - v[1]) / v[2];
}

FormulaValue fnSyd(FunctionArgs& a) {
    double v[4];
    if (!a.leadingNumbers(v))
        return valueError();
    // The sum of the years' digits: a life of 5 gives 15, so year 1 takes 5/15 of the cost less
    // salvage and year 5 takes 1/15.
    const double sum = v[2] * (v[2] + 1) / 2;
    if (sum == 0)
        return FormulaError::DivisionByZero;
    return (v[0] - v[1]) * (v[2] - v[3] + 1) / sum;
}

// The period is truncated: a fraction of the first (0.5) takes nothing yet.
FormulaValue fnDb(FunctionArgs& a) {
    double v[4];
    if (!a.leadingNumbers(v))
        return valueError();
    const auto period = FunctionArgs::toInteger(v[3]);
    const auto months = a.count() >= 5 ? a.integer(4) : ArgResult<qint64>(12);
    if (!months)
        return months.error();
    // The untruncated period is tested for being above 0, since -0.5 would truncate to 0 and pass.
    // The empty period of a value too large for an integer is caught here, before it is
    // dereferenced below.
    if (v[0] <= 0 || v[2] <= 0 || !(v[3] > 0) || !period || *months < 1 || *months > 12)
        return FormulaError::InvalidNumber;
    if (*period == 0)
        return 0.0;
    const auto depreciation = FinanceMath::decliningBalance(v[0], v[1], v[2], *period, *months);
    return depreciation ? FormulaValue(*depreciation) : FormulaValue(FormulaError::InvalidNumber);
}

// A period may be a fraction, but none lies past the life.
FormulaValue fnDdb(FunctionArgs& a) {
    double v[4];
    if (!a.leadingNumbers(v))
        return valueError();
    const double factor = a.count() >= 5 ? a.number(4, 2) : 2;
    // The negated comparisons also turn away values that are not a number.
    if (v[0] < 0 || v[1] < 0 || !(v[2] > 0) || !(factor > 0) || !(v[3] >= 1) || v[3] > v[2])
        return FormulaError::InvalidNumber;
    // For cost 1000, salvage 100, life 5 and factor 2, period 1 takes 400; period 5 starts at
    // 129.6 and takes 29.6 instead of 51.84, stopping at the salvage.
    const auto depreciation = FinanceMath::doubleDecliningBalance(v[0], v[1], v[2], v[3], factor);
    return depreciation ? FormulaValue(*depreciation) : FormulaValue(FormulaError::InvalidNumber);
}

FormulaValue fnEffect(FunctionArgs& a) {
    double v[2];
    if (!a.leadingNumbers(v))
        return valueError();
    // Periods per year count whole; a rate of no interest or less than one
    // period a year has no effective rate.
    const double periods = std::trunc(v[1]);
    if (v[0] <= 0 || periods < 1)
        return FormulaError::InvalidNumber;
    return std::pow(1 + v[0] / periods, periods) - 1;
}

FormulaValue fnNominal(FunctionArgs& a) {
    double v[2];
    if (!a.leadingNumbers(v))
        return valueError();
    const double periods = std::trunc(v[1]);
    if (v[0] <= 0 || periods < 1)
        return FormulaError::InvalidNumber;
    // The inverse of EFFECT: 0.21 over 2 periods gives (1.1 - 1) * 2 = 0.2.
    return (std::pow(1 + v[0], 1 / periods) - 1) * periods;
}

// NPV is lifted over its rate alone and IRR over its guess alone, because their flows must reach
// the body as one list.
constexpr BuiltinFunction kRows[] = {
    {u"PV", 3, 5, overElements<fnPv>, u"v"},
    {u"FV", 3, 5, overElements<fnFv>, u"v"},
    {u"PMT", 3, 5, overElements<fnPmt>, u"v"},
    {u"RATE", 3, 6, overElements<fnRate>, u"v"},
    {u"NPER", 3, 5, overElements<fnNper>, u"v"},
    {u"NPV", 2, BuiltinFunction::kAnyCount, overElementsAt<fnNpv, argumentsAt({0})>, u"vr"},
    {u"IRR", 1, 2, overElementsAt<fnIrr, argumentsAt({1})>, u"rv"},
    {u"IPMT", 4, 6, overElements<paymentPart<FinanceMath::interestPart>>, u"v"},
    {u"PPMT", 4, 6, overElements<paymentPart<FinanceMath::principalPart>>, u"v"},
    {u"SLN", 3, 3, overElements<fnSln>, u"v"},
    {u"SYD", 4, 4, overElements<fnSyd>, u"v"},
    {u"DB", 4, 5, overElements<fnDb>, u"v"},
    {u"DDB", 4, 5, overElements<fnDdb>, u"v"},
    {u"EFFECT", 2, 2, overElements<fnEffect>, u"v"},
    {u"NOMINAL", 2, 2, overElements<fnNominal>, u"v"},
};

} // namespace

std::span<const BuiltinFunction> financialFunctions() {
    return kRows;
}
