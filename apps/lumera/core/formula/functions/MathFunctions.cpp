#include "formula/ElementPlan.h"
#include "formula/FormulaEvaluator.h"
#include "formula/functions/CompensatedSum.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formula/functions/RunningAggregates.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <cmath>
#include <numbers>

// Arithmetic aggregates, elementary, trigonometric and hyperbolic functions.

Q_LOGGING_CATEGORY(lcFormulaSum, "lumera.formula.sum", QtWarningMsg)

namespace {

constexpr double kPi = std::numbers::pi;

// The arguments are read in order and added last first, each range in its
// own order, as other programs add them: where huge terms cancel
// (SUM(1E15,-1E15,0.5) against SUM(0.5,1E15,-1E15)) the number held back to
// the end is theirs, and so is the total.
FormulaValue fnSum(FunctionArgs& a) {
    if (std::optional<FormulaValue> running = RunningAggregates::sum(a))
        return *running;
    QList<double> numbers;
    QList<qsizetype> starts;
    for (int i = 0; i < a.count(); ++i) {
        starts.append(numbers.size());
        a.appendNumbers(i, numbers);
        qCDebug(lcFormulaSum) << "SUM: argument" << i << "gave" << numbers.size() - starts.last() << "numbers";
    }
    CompensatedSum total;
    qsizetype end = numbers.size();
    for (qsizetype i = starts.size() - 1; i >= 0; --i) {
        for (qsizetype k = starts[i]; k < end; ++k)
            total.add(numbers[k]);
        end = starts[i];
    }
    return total.result();
}

FormulaValue fnProduct(FunctionArgs& a) {
    double product = 1;
    for (double n : a.allNumbers())
        product *= n;
    return product;
}

double numberOrZero(const FormulaValue& v, bool logicals) {
    if (logicals && v.isBool())
        return v.boolValue() ? 1 : 0;
    return v.isNumber() ? v.numberValue() : 0;
}

// SUMPRODUCT reads the logical values of the cells an argument names (a
// range, a name, the range CHOOSE or INDEX gives) as 1 and 0, as SUM and the
// other aggregates of a range do; those an expression computes
// (`A1:A5>0`) add nothing.
std::vector<bool> namesCells(const FunctionArgs& a) {
    std::vector<bool> cells(size_t(a.count()));
    for (int i = 0; i < a.count(); ++i)
        cells[size_t(i)] = a.namesCells(i);
    return cells;
}

// Each argument is evaluated as an array formula evaluates it (a condition
// over a range is an array of TRUE and FALSE, a name its range); the arrays,
// of one shape, pair by position, anything but a number (or a logical value
// of a cell, above) counting as 0. An
// error in any of them is the result. The rows where every array reads alike
// (the blank rows of whole columns) are multiplied once.
// SUMPRODUCT over arrays an ElementPlan computes, a block of rows at a time:
// the same products added in the same order, the first error of the first
// argument holding one the answer; none when no plan is made.
std::optional<FormulaValue> plannedSumProduct(FunctionArgs& a) {
    std::vector<const FormulaNode*> roots;
    for (int i = 0; i < a.count(); ++i) {
        if (a.isMissing(i))
            return std::nullopt;
        roots.push_back(&a.node(i));
    }
    FormulaEvaluator arrays(a.evaluator());
    arrays.setElementWise(true);
    std::optional<FormulaValue> error;
    const std::unique_ptr<ElementPlan> plan = ElementPlan::make(arrays, a, roots, &error);
    if (!plan)
        return error;
    std::vector<std::optional<FormulaError>> errors(roots.size());
    bool anyError = false;
    const std::vector<bool> logicals = namesCells(a);
    CompensatedSum total;
    plan->run([&](std::span<const ElementPlan::Block> blocks) {
        const qsizetype n = blocks[0].size;
        for (size_t k = 0; k < blocks.size(); ++k) {
            if (errors[k])
                continue;
            const quint8* kinds = blocks[k].kinds;
            const quint8* found = std::find(kinds, kinds + n, quint8(ElementPlan::Error));
            if (found != kinds + n) {
                errors[k] = blocks[k].values[found - kinds]->errorValue();
                anyError = true;
            }
        }
        // The first argument's first error is the answer whatever follows.
        if (errors[0])
            return false;
        if (anyError)
            return true;
        const double times = double(blocks[0].repeat);
        for (qsizetype i = 0; i < n; ++i) {
            double product = 1;
            for (size_t k = 0; k < blocks.size(); ++k) {
                const quint8 kind = blocks[k].kinds[i];
                const bool counts = kind == ElementPlan::Number || (kind == ElementPlan::Bool && logicals[k]);
                product *= counts ? blocks[k].numbers[i] : 0.0;
            }
            total.add(product * times);
        }
        return true;
    });
    for (const std::optional<FormulaError>& e : errors) {
        if (e)
            return FormulaValue(*e);
    }
    return total.result();
}

FormulaValue fnSumProduct(FunctionArgs& a) {
    if (std::optional<FormulaValue> planned = plannedSumProduct(a))
        return *planned;
    QList<FormulaValue> arrays;
    std::pair<qsizetype, qsizetype> shape;
    for (int i = 0; i < a.count(); ++i) {
        FormulaValue v = a.arrayValue(i);
        if (v.isError())
            return v;
        if (i == 0)
            shape = FormulaEvaluator::shapeOf(v);
        else if (FormulaEvaluator::shapeOf(v) != shape)
            return FormulaError::InvalidValue;
        if (v.isArray()) {
            if (const std::optional<FormulaError> e = v.arrayValue().firstError())
                return *e;
        }
        arrays.append(std::move(v));
    }
    const auto [rows, cols] = shape;
    const std::vector<bool> logicals = namesCells(a);
    const auto products = [&](qsizetype r, double times, CompensatedSum& total) {
        for (qsizetype c = 0; c < cols; ++c) {
            double product = 1;
            for (qsizetype k = 0; k < arrays.size(); ++k)
                product *= numberOrZero(FormulaEvaluator::elementAt(arrays[k], r, c), logicals[size_t(k)]);
            total.add(product * times);
        }
    };
    const qsizetype held = FormulaEvaluator::heldRows({arrays.constData(), size_t(arrays.size())}, rows);
    CompensatedSum total;
    for (qsizetype r = 0; r < held; ++r)
        products(r, 1, total);
    if (held < rows)
        products(held, double(rows - held), total);
    return total.result();
}

// SUMSQ: the squares of the numbers; texts in ranges and arrays add nothing,
// as in SUM.
FormulaValue fnSumSq(FunctionArgs& a) {
    CompensatedSum total;
    for (int i = 0; i < a.count(); ++i) {
        for (double n : a.numbers(i))
            total.add(n * n);
    }
    return total.result();
}

// SUMXMY2 and the like over the pairs at the same position; a pair counts
// only when both are numbers (a text, a logical value or a blank on either
// side leaves it out), and an error on either side is the answer. Lists of
// different lengths are #VALUE!.
template <double (*Pair)(double, double)> FormulaValue pairedSum(FunctionArgs& a) {
    if (a.isMissing(0) || a.isMissing(1))
        return FormulaError::InvalidValue;
    const QList<FormulaValue> xs = a.values(0);
    const QList<FormulaValue> ys = a.values(1);
    if (xs.size() != ys.size())
        return FormulaError::InvalidValue;
    const qsizetype n = xs.size();
    CompensatedSum total;
    for (qsizetype i = 0; i < n; ++i) {
        if (xs[i].isError())
            return xs[i];
        if (ys[i].isError())
            return ys[i];
        if (xs[i].isNumber() && ys[i].isNumber())
            total.add(Pair(xs[i].numberValue(), ys[i].numberValue()));
    }
    return total.result();
}
double xMinusYSquared(double x, double y) {
    return (x - y) * (x - y);
}
double xSquaredMinusYSquared(double x, double y) {
    return x * x - y * y;
}
double xSquaredPlusYSquared(double x, double y) {
    return x * x + y * y;
}

// Sample (n - 1) or population (n) variance; none below the needed count.
std::optional<double> variance(const QList<double>& xs, bool sample) {
    const qsizetype n = xs.size();
    if (n < (sample ? 2 : 1))
        return std::nullopt;
    return CompensatedSum::squaredDeviations(xs) / double(sample ? n - 1 : n);
}

FormulaValue fnSubtotal(FunctionArgs& a) {
    const auto code = a.number(0);
    if (!code)
        return FormulaError::InvalidValue;
    const auto whole = FunctionArgs::toInteger(*code);
    if (!whole)
        return FormulaError::InvalidValue;
    const qint64 kind = *whole > 100 ? *whole - 100 : *whole;
    if (*whole < 1 || kind < 1 || kind > 11 || (*whole > 11 && *whole < 101))
        return FormulaError::InvalidValue;
    // Every reference after the code is read, in turn.
    if (kind == 3) {
        qint64 count = 0;
        for (int i = 1; i < a.count(); ++i) {
            for (const FormulaValue& v : a.values(i)) {
                if (!v.isEmpty())
                    ++count;
            }
        }
        return count;
    }
    QList<double> xs;
    for (int i = 1; i < a.count(); ++i)
        xs += a.convertedNumbers(i);
    switch (kind) {
    case 1:
        return xs.isEmpty() ? 0.0 : CompensatedSum::mean(xs);
    case 2:
        return qint64(xs.size());
    case 4:
        return xs.isEmpty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
    case 5:
        return xs.isEmpty() ? 0.0 : *std::min_element(xs.begin(), xs.end());
    case 6: {
        double product = 1;
        for (double x : xs)
            product *= x;
        return product;
    }
    case 7:
    case 8:
    case 10:
    case 11: {
        const auto v = variance(xs, kind == 7 || kind == 10);
        if (!v)
            return FormulaError::DivisionByZero;
        return kind <= 8 ? std::sqrt(*v) : *v;
    }
    default:
        return CompensatedSum::total(xs);
    }
}

// One numeric argument through a C library function; #VALUE! when missing.
template <double (*F)(double)> FormulaValue unary(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x)
        return FormulaError::InvalidValue;
    return F(*x);
}

double absolute(double x) {
    return std::fabs(x);
}
double exponential(double x) {
    return std::exp(x);
}
double sine(double x) {
    return std::sin(x);
}
double cosine(double x) {
    return std::cos(x);
}
double tangent(double x) {
    return std::tan(x);
}
double arcSine(double x) {
    return std::asin(x);
}
double arcCosine(double x) {
    return std::acos(x);
}
double arcTangent(double x) {
    return std::atan(x);
}
double cotangent(double x) {
    return 1 / std::tan(x);
}
double cosecant(double x) {
    return 1 / std::sin(x);
}
double secant(double x) {
    return 1 / std::cos(x);
}
double arcCotangent(double x) {
    return x == 0 ? kPi / 2 : std::atan(1 / x);
}
double hyperbolicSine(double x) {
    return std::sinh(x);
}
double hyperbolicCosine(double x) {
    return std::cosh(x);
}
double hyperbolicTangent(double x) {
    return std::tanh(x);
}
double hyperbolicArcSine(double x) {
    return std::asinh(x);
}
double hyperbolicCotangent(double x) {
    return 1 / std::tanh(x);
}
double degrees(double x) {
    return x * 180 / kPi;
}
double radians(double x) {
    return x * kPi / 180;
}

FormulaValue fnSqrt(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x)
        return FormulaError::InvalidValue;
    if (*x < 0)
        return FormulaError::InvalidNumber;
    return std::sqrt(*x);
}

FormulaValue fnPower(FunctionArgs& a) {
    const auto x = a.number(0);
    const auto y = x ? a.number(1) : std::nullopt;
    if (!x || !y)
        return FormulaError::InvalidValue;
    return std::pow(*x, *y);
}

FormulaValue fnLn(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x || *x <= 0)
        return FormulaError::InvalidNumber;
    return std::log(*x);
}

FormulaValue fnLog(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x)
        return FormulaError::InvalidValue;
    if (*x <= 0)
        return FormulaError::InvalidNumber;
    // Bases 10 and 2 through their own logarithms, exact at the powers of the base.
    const double base = a.number(1, 10);
    if (base == 10)
        return std::log10(*x);
    if (base == 2)
        return std::log2(*x);
    return std::log(*x) / std::log(base);
}

FormulaValue fnPi(FunctionArgs&) {
    return kPi;
}

FormulaValue fnRand(FunctionArgs&) {
    return double(QRandomGenerator::system()->generate64() >> 11) * 0x1.0p-53;
}

FormulaValue fnRandBetween(FunctionArgs& a) {
    const auto bottom = a.number(0);
    const auto top = bottom ? a.number(1) : std::nullopt;
    if (!bottom || !top)
        return FormulaError::InvalidValue;
    const auto lo = FunctionArgs::toInteger(*bottom);
    const auto hi = FunctionArgs::toInteger(*top);
    if (!lo || !hi || *hi < *lo)
        return FormulaError::InvalidNumber;
    // Uniform over [lo, hi] by rejection, so no value is favoured.
    const quint64 span = quint64(*hi) - quint64(*lo);
    quint64 draw = QRandomGenerator::system()->generate64();
    if (span != std::numeric_limits<quint64>::max()) {
        const quint64 size = span + 1;
        const quint64 limit =
            std::numeric_limits<quint64>::max() - std::numeric_limits<quint64>::max() % size;
        while (draw >= limit)
            draw = QRandomGenerator::system()->generate64();
        draw %= size;
    }
    return double(qint64(quint64(*lo) + draw));
}

FormulaValue fnAtan2(FunctionArgs& a) {
    const auto x = a.number(0);
    const auto y = x ? a.number(1) : std::nullopt;
    if (!x || !y)
        return FormulaError::InvalidValue;
    return std::atan2(*y, *x);
}

FormulaValue fnAcosh(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x)
        return FormulaError::InvalidValue;
    if (*x < 1)
        return FormulaError::InvalidNumber;
    return std::acosh(*x);
}

FormulaValue fnAtanh(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x)
        return FormulaError::InvalidValue;
    if (std::fabs(*x) >= 1)
        return FormulaError::InvalidNumber;
    return std::atanh(*x);
}

constexpr int kAny = BuiltinFunction::kAnyCount;

constexpr BuiltinFunction kMathFunctions[] = {
    {u"SUM", 0, kAny, fnSum, u"r"},
    {u"PRODUCT", 0, kAny, fnProduct, u"r"},
    {u"SUMPRODUCT", 1, kAny, fnSumProduct, u"a"},
    {u"SUMSQ", 0, kAny, fnSumSq, u"r"},
    {u"SUMXMY2", 2, 2, pairedSum<xMinusYSquared>, u"aa"},
    {u"SUMX2MY2", 2, 2, pairedSum<xSquaredMinusYSquared>, u"aa"},
    {u"SUMX2PY2", 2, 2, pairedSum<xSquaredPlusYSquared>, u"aa"},
    {u"SUBTOTAL", 2, kAny, overElementsAt<fnSubtotal, argumentsAt({0})>, u"vr"},
    {u"ABS", 1, 1, overElements<unary<absolute>>, u"v"},
    {u"SQRT", 1, 1, overElements<fnSqrt>, u"v"},
    {u"POWER", 2, 2, overElements<fnPower>, u"v"},
    {u"EXP", 1, 1, overElements<unary<exponential>>, u"v"},
    {u"LN", 1, 1, overElements<fnLn>, u"v", FormulaError::InvalidNumber},
    {u"LOG", 1, 2, overElements<fnLog>, u"v", FormulaError::InvalidNumber},
    {u"LOG10", 1, 2, overElements<fnLog>, u"v", FormulaError::InvalidNumber},
    {u"PI", 0, 0, fnPi, u"v"},
    {u"RAND", 0, 0, fnRand, u"v", FormulaError::InvalidValue, true},
    {u"RANDBETWEEN", 2, 2, overElements<fnRandBetween>, u"v", FormulaError::InvalidValue, true},
    {u"SIN", 1, 1, overElements<unary<sine>>, u"v"},
    {u"COS", 1, 1, overElements<unary<cosine>>, u"v"},
    {u"TAN", 1, 1, overElements<unary<tangent>>, u"v"},
    {u"ASIN", 1, 1, overElements<unary<arcSine>>, u"v"},
    {u"ACOS", 1, 1, overElements<unary<arcCosine>>, u"v"},
    {u"ATAN", 1, 1, overElements<unary<arcTangent>>, u"v"},
    {u"ATAN2", 2, 2, overElements<fnAtan2>, u"v"},
    {u"COT", 1, 1, overElements<unary<cotangent>>, u"v"},
    {u"CSC", 1, 1, overElements<unary<cosecant>>, u"v"},
    {u"SEC", 1, 1, overElements<unary<secant>>, u"v"},
    {u"ACOT", 1, 1, overElements<unary<arcCotangent>>, u"v"},
    {u"SINH", 1, 1, overElements<unary<hyperbolicSine>>, u"v"},
    {u"COSH", 1, 1, overElements<unary<hyperbolicCosine>>, u"v"},
    {u"TANH", 1, 1, overElements<unary<hyperbolicTangent>>, u"v"},
    {u"ASINH", 1, 1, overElements<unary<hyperbolicArcSine>>, u"v"},
    {u"ACOSH", 1, 1, overElements<fnAcosh>, u"v"},
    {u"ATANH", 1, 1, overElements<fnAtanh>, u"v"},
    {u"COTH", 1, 1, overElements<unary<hyperbolicCotangent>>, u"v"},
    {u"DEGREES", 1, 1, overElements<unary<degrees>>, u"v"},
    {u"RADIANS", 1, 1, overElements<unary<radians>>, u"v"},
};

} // namespace

std::span<const BuiltinFunction> mathFunctions() {
    return kMathFunctions;
}
