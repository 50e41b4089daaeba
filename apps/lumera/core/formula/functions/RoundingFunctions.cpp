#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formula/functions/RadixText.h"
#include "model/DecimalRounding.h"

#include <cmath>
#include <limits>
#include <numeric>

// Rounding, integer arithmetic, number bases and Roman numerals.

namespace {

FormulaValue valueError() {
    return FormulaError::InvalidValue;
}

// Decimal-place rounding: ROUND, ROUNDUP, ROUNDDOWN and TRUNC.
template <double (*Round)(double, double), bool WholeHalves = false> FormulaValue decimalRound(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x)
        return valueError();
    return DecimalRounding::roundAt(*x, a.number(1, 0), Round, WholeHalves);
}

double halfAway(double v, double) {
    return std::round(v);
}
double awayFromZero(double v, double x) {
    return x > 0 ? std::ceil(v) : std::floor(v);
}
double towardZero(double v, double x) {
    return x > 0 ? std::floor(v) : std::ceil(v);
}
double truncate(double v, double) {
    return std::trunc(v);
}

// How many steps make x, as the 15 digits of x and of the quotient show it:
// 19.544999999999998 (13.03*1.5) is 1954.5 steps of 0.01.
double stepsOf(double x, double step) {
    return DecimalRounding::denoised(DecimalRounding::denoised(x) / step);
}

FormulaValue fnMround(FunctionArgs& a) {
    const auto x = a.number(0);
    const auto m = x ? a.number(1) : std::nullopt;
    if (!m)
        return valueError();
    if (*m == 0)
        return FormulaError::DivisionByZero;
    return DecimalRounding::multiple(std::round(stepsOf(*x, *m)), *m);
}

FormulaValue fnCeiling(FunctionArgs& a) {
    const auto x = a.number(0);
    const auto s = x ? a.number(1) : std::nullopt;
    if (!s)
        return valueError();
    if (*s == 0)
        return 0.0;
    if (*x > 0 && *s < 0)
        return FormulaError::InvalidNumber;
    return DecimalRounding::multiple(std::ceil(stepsOf(*x, *s)), *s);
}

FormulaValue fnFloor(FunctionArgs& a) {
    const auto x = a.number(0);
    const auto s = x ? a.number(1) : std::nullopt;
    if (!s)
        return valueError();
    // No step divides a number, but 0 is a multiple of every step.
    if (*s == 0)
        return *x == 0 ? FormulaValue(0.0) : FormulaValue(FormulaError::DivisionByZero);
    // A positive number has no multiple of a negative step on its side.
    if (*x > 0 && *s < 0)
        return FormulaError::InvalidNumber;
    return DecimalRounding::multiple(std::floor(stepsOf(*x, *s)), *s);
}

// CEILING.MATH and FLOOR.MATH round up or down to a multiple of the
// significance, whatever its sign; with a non-zero mode, negative numbers
// round the other way: CEILING away from zero, FLOOR toward it. The
// .PRECISE forms are these without the mode.
template <bool Ceiling> double mathRounded(double x, double step, double mode) {
    step = std::fabs(step);
    if (step == 0)
        return 0.0;
    const bool up = (mode != 0 && x < 0) ? !Ceiling : Ceiling;
    const double steps = stepsOf(x, step);
    return DecimalRounding::multiple(up ? std::ceil(steps) : std::floor(steps), step);
}

// A step or mode left out takes its default; one given that is no number
// (a text, a text cell) is an error.
template <bool Ceiling> FormulaValue mathRound(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x)
        return valueError();
    const auto step = a.has(1) ? a.number(1) : 1.0;
    const auto mode = step && a.has(2) ? a.number(2) : 0.0;
    if (!step || !mode)
        return valueError();
    return mathRounded<Ceiling>(*x, *step, *mode);
}

// CEILING and FLOOR with a mode, as OpenDocument files write them: the MATH
// rounding, but a number and a step of different signs have no multiple to
// round to, and a step of 0 gives 0.
template <bool Ceiling> FormulaValue modeRound(FunctionArgs& a) {
    const auto x = a.number(0);
    const auto s = x ? a.number(1) : std::nullopt;
    const auto mode = s ? a.number(2) : std::nullopt;
    if (!mode)
        return valueError();
    if ((*x > 0 && *s < 0) || (*x < 0 && *s > 0))
        return FormulaError::InvalidNumber;
    return mathRounded<Ceiling>(*x, *s, *mode);
}

FormulaValue ceilingOrModeRound(FunctionArgs& a) {
    return a.count() == 3 ? modeRound<true>(a) : fnCeiling(a);
}

FormulaValue floorOrModeRound(FunctionArgs& a) {
    return a.count() == 3 ? modeRound<false>(a) : fnFloor(a);
}

template <double (*F)(double)> FormulaValue unary(FunctionArgs& a) {
    const auto x = a.number(0);
    return x ? FormulaValue(F(*x)) : valueError();
}

double floorOf(double x) {
    return std::floor(DecimalRounding::denoised(x));
}

double sign(double x) {
    return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0);
}

// EVEN and ODD: away from zero to the next whole number of the parity.
template <bool Even> double parityRound(double x) {
    x = DecimalRounding::nearWhole(x);
    const double r = x >= 0 ? std::ceil(x) : std::floor(x);
    const bool isEven = std::fmod(r, 2.0) == 0;
    if (isEven == Even)
        return r;
    return x >= 0 ? r + 1 : r - 1;
}

FormulaValue fnQuotient(FunctionArgs& a) {
    const auto x = a.number(0);
    const auto y = x ? a.number(1) : std::nullopt;
    if (!y)
        return valueError();
    if (*y == 0)
        return FormulaError::DivisionByZero;
    return std::trunc(DecimalRounding::nearWhole(*x / *y));
}

// The remainder with the sign of the divisor, as spreadsheets compute it.
FormulaValue fnMod(FunctionArgs& a) {
    const auto x = a.number(0);
    const auto y = x ? a.number(1) : std::nullopt;
    if (!y)
        return valueError();
    if (*y == 0)
        return FormulaError::DivisionByZero;
    if (DecimalRounding::dividesWhole(*x, *y))
        return 0.0;
    double r = std::fmod(*x, *y);
    if (r != 0 && ((r < 0) != (*y < 0)))
        r += *y;
    return r;
}

// GCD and LCM read the numbers of every argument: a range's cells (texts and
// blanks in it add nothing), an array's elements, a value given. A negative
// number has no divisors to share: #NUM!.
ArgResult<QList<qint64>> wholeArguments(FunctionArgs& a) {
    QList<qint64> values;
    for (const double n : a.allNumbers()) {
        const auto whole = FunctionArgs::toInteger(n);
        if (!whole || n < 0)
            return FormulaError::InvalidNumber;
        values.append(*whole);
    }
    return values;
}

FormulaValue fnGcd(FunctionArgs& a) {
    const auto values = wholeArguments(a);
    if (!values)
        return values.error();
    if ((*values).isEmpty())
        return valueError();
    qint64 g = 0;
    for (const qint64 v : *values)
        g = std::gcd(g, v);
    return g;
}

FormulaValue fnLcm(FunctionArgs& a) {
    const auto found = wholeArguments(a);
    if (!found)
        return found.error();
    const QList<qint64>& values = *found;
    if (values.isEmpty())
        return valueError();
    qint64 l = values.front();
    for (qsizetype i = 1; i < values.size(); ++i) {
        const qint64 v = values[i];
        if (l == 0 || v == 0) {
            l = 0;
            continue;
        }
        if (__builtin_mul_overflow(l / std::gcd(l, v), v, &l))
            return FormulaError::InvalidNumber;
    }
    return l;
}

// Whole numbers of n and k for COMBIN and PERMUT: #VALUE! when missing or
// when k < 0 or n < k.
bool countsOf(FunctionArgs& a, qint64& n, qint64& k, FormulaValue& error) {
    const auto rawN = a.number(0);
    const auto rawK = rawN ? a.number(1) : std::nullopt;
    if (!rawK) {
        error = valueError();
        return false;
    }
    const auto wholeN = FunctionArgs::toInteger(*rawN);
    const auto wholeK = FunctionArgs::toInteger(*rawK);
    if (!wholeN || !wholeK) {
        error = FormulaError::InvalidNumber;
        return false;
    }
    n = *wholeN;
    k = *wholeK;
    if (k < 0 || n < k) {
        error = valueError();
        return false;
    }
    return true;
}

FormulaValue fnFact(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x || *x < 0)
        return valueError();
    // 171! is past the double range.
    if (*x >= 171)
        return FormulaError::InvalidNumber;
    double product = 1;
    for (int i = 2; i <= int(*x); ++i)
        product *= i;
    return product;
}

FormulaValue fnCombin(FunctionArgs& a) {
    qint64 n = 0, k = 0;
    FormulaValue error;
    if (!countsOf(a, n, k, error))
        return error;
    const qint64 m = std::min(k, n - k);
    double result = 1;
    // Each step's value is C(n - m + i, i), a whole number; past the double
    // range the loop stops (C(2m, m) overflows within about 520 steps). Near
    // the top of the range the division goes first, so a result that fits is
    // not lost to an overflowing product.
    for (qint64 i = 1; i <= m && std::isfinite(result); ++i) {
        const double factor = double(n - m + i);
        result = result > std::numeric_limits<double>::max() / factor ? result / double(i) * factor
                                                                       : std::round(result * factor / double(i));
    }
    return std::isfinite(result) ? FormulaValue(result) : FormulaValue(FormulaError::InvalidNumber);
}

FormulaValue fnPermut(FunctionArgs& a) {
    qint64 n = 0, k = 0;
    FormulaValue error;
    if (!countsOf(a, n, k, error))
        return error;
    double result = 1;
    // Factors are at least 2 until the last one, so the loop ends within
    // about a thousand steps by overflowing.
    for (qint64 i = 0; i < k && std::isfinite(result); ++i)
        result *= double(n - i);
    return std::isfinite(result) ? FormulaValue(result) : FormulaValue(FormulaError::InvalidNumber);
}

// A whole number written in a radix, padded to `minLength` (at most 255).
FormulaValue radixText(double number, int radix, std::optional<double> minLength) {
    const auto whole = FunctionArgs::toInteger(number);
    if (!whole)
        return FormulaError::InvalidNumber;
    qint64 length = 0;
    if (minLength) {
        if (*minLength > double(RadixText::kMaxPadding))
            return FormulaError::InvalidNumber;
        length = qint64(std::max(0.0, std::trunc(*minLength)));
    }
    return RadixText::toRadix(*whole, radix, length);
}

// The padding length of a conversion (BASE's minimum length, DEC2BIN's
// places): none when left out; given, a number or a text that spells one, and
// a logical value or any other text is #VALUE!.
ArgResult<std::optional<double>> paddingLength(const FunctionArgs& a, int i) {
    if (!a.given(i))
        return std::optional<double>();
    if (a.value(i).isBool())
        return FormulaError::InvalidValue;
    const auto n = a.number(i);
    if (!n)
        return FormulaError::InvalidValue;
    return std::optional<double>(n);
}

FormulaValue fnBase(FunctionArgs& a) {
    const auto number = a.number(0);
    const auto radix = number ? a.number(1) : std::nullopt;
    if (!radix)
        return valueError();
    const double r = std::trunc(*radix);
    if (!(r >= 2 && r <= 36))
        return FormulaError::InvalidNumber;
    const auto length = paddingLength(a, 2);
    if (!length)
        return length.error();
    return radixText(*number, int(r), *length);
}

FormulaValue fnDecimal(FunctionArgs& a) {
    const auto text = a.text(0);
    const auto radix = text ? a.number(1) : std::nullopt;
    if (!radix)
        return valueError();
    const double r = std::trunc(*radix);
    if (!(r >= 2 && r <= 36))
        return FormulaError::InvalidNumber;
    const auto value = RadixText::fromRadix(*text, int(r));
    return value ? FormulaValue(*value) : FormulaValue(FormulaError::InvalidNumber);
}

template <int Radix> FormulaValue fromDecimal(FunctionArgs& a) {
    const auto number = a.number(0);
    if (!number)
        return valueError();
    const auto places = paddingLength(a, 1);
    if (!places)
        return places.error();
    return radixText(*number, Radix, *places);
}

template <int Radix> FormulaValue toDecimal(FunctionArgs& a) {
    const auto text = a.text(0);
    const auto value = text ? RadixText::fromRadix(*text, Radix) : std::nullopt;
    return value ? FormulaValue(*value) : FormulaValue(FormulaError::InvalidNumber);
}

// From one radix to another; only BIN2HEX and HEX2BIN read a places argument,
// and a places that is no number is the answer before the text is examined.
template <int From, int To, bool Padded> FormulaValue convertRadix(FunctionArgs& a) {
    const auto text = a.text(0);
    const auto places = Padded ? paddingLength(a, 1) : ArgResult<std::optional<double>>(std::optional<double>());
    if (!places)
        return places.error();
    const auto value = text ? RadixText::fromRadix(*text, From) : std::nullopt;
    if (!value)
        return FormulaError::InvalidNumber;
    return radixText(double(*value), To, *places);
}

FormulaValue fnRoman(FunctionArgs& a) {
    const auto number = a.number(0);
    if (!number)
        return valueError();
    const double whole = std::trunc(*number);
    if (!(whole >= 0 && whole <= 3999))
        return valueError();
    return RadixText::toRoman(int(whole));
}

FormulaValue fnArabic(FunctionArgs& a) {
    const auto text = a.text(0);
    if (!text)
        return valueError();
    return RadixText::fromRoman(*text);
}

constexpr auto kNum = FormulaError::InvalidNumber;

constexpr BuiltinFunction kRows[] = {
    {u"ROUND", 1, 2, overElements<decimalRound<halfAway, true>>, u"v"},
    {u"ROUNDUP", 1, 2, overElements<decimalRound<awayFromZero>>, u"v"},
    {u"ROUNDDOWN", 1, 2, overElements<decimalRound<towardZero>>, u"v"},
    {u"MROUND", 2, 2, overElements<fnMround>, u"v"},
    {u"CEILING", 2, 3, overElements<ceilingOrModeRound>, u"v"},
    {u"FLOOR", 2, 3, overElements<floorOrModeRound>, u"v"},
    {u"CEILING.MATH", 1, 3, overElements<mathRound<true>>, u"v"},
    {u"FLOOR.MATH", 1, 3, overElements<mathRound<false>>, u"v"},
    {u"CEILING.PRECISE", 1, 2, overElements<mathRound<true>>, u"v"},
    {u"FLOOR.PRECISE", 1, 2, overElements<mathRound<false>>, u"v"},
    {u"INT", 1, 1, overElements<unary<floorOf>>, u"v"},
    {u"TRUNC", 1, 2, overElements<decimalRound<truncate>>, u"v"},
    {u"EVEN", 1, 1, overElements<unary<parityRound<true>>>, u"v"},
    {u"ODD", 1, 1, overElements<unary<parityRound<false>>>, u"v"},
    {u"SIGN", 1, 1, overElements<unary<sign>>, u"v"},
    {u"QUOTIENT", 2, 2, overElements<fnQuotient>, u"v"},
    {u"MOD", 2, 2, overElements<fnMod>, u"v"},
    {u"GCD", 1, BuiltinFunction::kAnyCount, fnGcd, u"r"},
    {u"LCM", 1, BuiltinFunction::kAnyCount, fnLcm, u"r"},
    {u"FACT", 1, 1, overElements<fnFact>, u"v"},
    {u"COMBIN", 2, 2, overElements<fnCombin>, u"v"},
    {u"PERMUT", 2, 2, overElements<fnPermut>, u"v"},
    {u"BASE", 2, 3, overElements<fnBase>, u"v"},
    {u"DECIMAL", 2, 2, overElements<fnDecimal>, u"v"},
    {u"DEC2BIN", 1, 2, overElements<fromDecimal<2>>, u"v"},
    {u"DEC2OCT", 1, 2, overElements<fromDecimal<8>>, u"v"},
    {u"DEC2HEX", 1, 2, overElements<fromDecimal<16>>, u"v"},
    {u"BIN2DEC", 1, 1, overElements<toDecimal<2>>, u"v", kNum},
    {u"OCT2DEC", 1, 1, overElements<toDecimal<8>>, u"v", kNum},
    {u"HEX2DEC", 1, 1, overElements<toDecimal<16>>, u"v", kNum},
    {u"BIN2OCT", 1, 2, overElements<convertRadix<2, 8, false>>, u"v", kNum},
    {u"BIN2HEX", 1, 2, overElements<convertRadix<2, 16, true>>, u"v", kNum},
    {u"OCT2BIN", 1, 2, overElements<convertRadix<8, 2, false>>, u"v", kNum},
    {u"OCT2HEX", 1, 2, overElements<convertRadix<8, 16, false>>, u"v", kNum},
    {u"HEX2BIN", 1, 2, overElements<convertRadix<16, 2, true>>, u"v", kNum},
    {u"HEX2OCT", 1, 2, overElements<convertRadix<16, 8, false>>, u"v", kNum},
    {u"ROMAN", 1, 2, overElements<fnRoman>, u"v"},
    {u"ARABIC", 1, 1, overElements<fnArabic>, u"v"},
};

} // namespace

std::span<const BuiltinFunction> roundingFunctions() {
    return kRows;
}
