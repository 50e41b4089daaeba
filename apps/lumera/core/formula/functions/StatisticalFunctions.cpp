#include "formula/functions/CompensatedSum.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formula/functions/RunningAggregates.h"
#include "formula/functions/ValueFilters.h"
#include "model/DecimalRounding.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <numeric>

// Counts, means, extremes, order statistics, dispersion and shape, regression,
// the frequency distribution, the percentile rank and the Fisher transform.

namespace {

FormulaValue fnAverage(FunctionArgs& a) {
    if (std::optional<FormulaValue> running = RunningAggregates::average(a))
        return *running;
    const QList<double> xs = a.allNumbers();
    if (xs.isEmpty())
        return FormulaError::DivisionByZero;
    return CompensatedSum::mean(xs);
}

FormulaValue fnCount(FunctionArgs& a) {
    if (std::optional<FormulaValue> running = RunningAggregates::count(a))
        return *running;
    return qint64(a.allNumbers(FunctionArgs::Errors::Skip).size());
}

// The values of every argument that `keep` takes, read in place; the rows of
// a whole column past the stored ones (blanks, or an array's tail) are
// counted without reading.
qint64 countWhere(const FunctionArgs& a, bool (*keep)(const ValueView&)) {
    qint64 n = 0;
    for (int i = 0; i < a.count(); ++i) {
        const FunctionArgs::AggregateSource source = a.aggregateSource(i);
        a.visitValues(source, [&](const ValueView& v) {
            if (keep(v))
                ++n;
        });
        for (const FormulaValue& v : source.pastRow) {
            if (keep(ValueView(v)))
                n += source.pastRows;
        }
    }
    return n;
}

FormulaValue fnCountA(FunctionArgs& a) {
    if (std::optional<FormulaValue> running = RunningAggregates::countWhere(a, QStringLiteral("filled"), ValueFilters::isFilled))
        return *running;
    return countWhere(a, ValueFilters::isFilled);
}

FormulaValue fnCountBlank(FunctionArgs& a) {
    if (std::optional<FormulaValue> running = RunningAggregates::countWhere(a, QStringLiteral("blank"), ValueFilters::isBlank))
        return *running;
    return countWhere(a, ValueFilters::isBlank);
}

FormulaValue fnMin(FunctionArgs& a) {
    if (std::optional<FormulaValue> running = RunningAggregates::extreme(a, false))
        return *running;
    const QList<double> xs = a.allNumbers();
    return xs.isEmpty() ? 0.0 : *std::min_element(xs.begin(), xs.end());
}

FormulaValue fnMax(FunctionArgs& a) {
    if (std::optional<FormulaValue> running = RunningAggregates::extreme(a, true))
        return *running;
    const QList<double> xs = a.allNumbers();
    return xs.isEmpty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
}

FormulaValue fnMedian(FunctionArgs& a) {
    QList<double> xs = a.allNumbers();
    if (xs.isEmpty())
        return FormulaError::NotAvailable;
    std::sort(xs.begin(), xs.end());
    const qsizetype h = xs.size() / 2;
    return xs.size() % 2 ? xs[h] : (xs[h - 1] + xs[h]) * 0.5;
}

// The most frequent number; among equally frequent ones the first in input order.
FormulaValue fnMode(FunctionArgs& a) {
    const QList<double> xs = a.allNumbers();
    QHash<double, qsizetype> counts;
    qsizetype best = 0;
    for (double x : xs)
        best = std::max(best, ++counts[x == 0 ? 0.0 : x]);
    if (best < 2)
        return FormulaError::NotAvailable;
    for (double x : xs) {
        if (counts.value(x == 0 ? 0.0 : x) == best)
            return x;
    }
    return FormulaError::NotAvailable;
}

template <bool Sample, bool Root> FormulaValue dispersion(FunctionArgs& a) {
    const QList<double> xs = a.allNumbers();
    if (xs.size() < (Sample ? 2 : 1))
        return FormulaError::DivisionByZero;
    const double v = CompensatedSum::squaredDeviations(xs) / double(Sample ? xs.size() - 1 : xs.size());
    return Root ? std::sqrt(v) : v;
}

// LARGE and SMALL: the k-th number from the top or the bottom. Over the
// elements of an array formula the numbers are sorted once and each k looks
// its number up.
template <bool Largest> FormulaValue kth(FunctionArgs& a) {
    std::shared_ptr<const QList<double>> sorted;
    QList<double> xs;
    if (a.perElement())
        sorted = a.sortedNumbers(0);
    else
        xs = a.numbers(0);
    const qsizetype count = sorted ? sorted->size() : xs.size();
    const auto k = a.number(1);
    if (!k || std::isnan(*k) || *k < 1)
        return FormulaError::InvalidNumber;
    if (double(count) < std::trunc(*k))
        return FormulaError::InvalidNumber;
    const qsizetype index = qsizetype(*k) - 1;
    if (sorted)
        return (*sorted)[Largest ? count - 1 - index : index];
    const auto nth = xs.begin() + index;
    if (Largest)
        std::nth_element(xs.begin(), nth, xs.end(), std::greater<double>());
    else
        std::nth_element(xs.begin(), nth, xs.end());
    return *nth;
}

// Equal numbers (at 15 significant digits) share the best rank; later ranks
// are not shifted by ties. A number not in the list ranks where it would
// stand among them; a list without numbers gives #N/A.
FormulaValue fnRank(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x || a.isMissing(1))
        return FormulaError::InvalidValue;
    if (a.perElement()) {
        // The numbers sorted once for all the elements: two halvings each.
        const auto xs = a.sortedNumbers(1);
        const bool descending = a.number(2, 0) == 0;
        // A number not in the list takes the place it would have, as below.
        const auto [low, high] = std::equal_range(xs->begin(), xs->end(), *x);
        if (std::isnan(*x) || xs->isEmpty())
            return FormulaError::NotAvailable;
        return qint64(descending ? xs->end() - high : low - xs->begin()) + 1;
    }
    const QList<double> xs = a.numbers(1);
    if (xs.isEmpty())
        return FormulaError::NotAvailable;
    const bool descending = a.number(2, 0) == 0;
    qint64 before = 0;
    for (double v : xs) {
        const int c = DecimalRounding::compare(v, *x);
        if (descending ? c > 0 : c < 0)
            ++before;
    }
    return before + 1;
}

// The k-quantile of numbers in ascending order, with linear interpolation
// between neighbours.
FormulaValue percentile(const QList<double>& xs, std::optional<double> k) {
    if (!k || std::isnan(*k) || *k < 0 || *k > 1)
        return FormulaError::InvalidNumber;
    if (xs.isEmpty())
        return FormulaError::InvalidNumber;
    const double h = *k * double(xs.size() - 1);
    const qsizetype lo = qsizetype(std::floor(h));
    const qsizetype hi = qsizetype(std::ceil(h));
    if (lo == hi)
        return xs[lo];
    return xs[lo] + (h - double(lo)) * (xs[hi] - xs[lo]);
}

FormulaValue fnPercentile(FunctionArgs& a) {
    const auto xs = a.sortedNumbers(0);
    return percentile(*xs, a.number(1));
}

FormulaValue fnQuartile(FunctionArgs& a) {
    const auto q = a.number(1);
    if (!q || std::isnan(*q) || *q < 0 || *q > 4)
        return FormulaError::InvalidNumber;
    return percentile(*a.sortedNumbers(0), *q * 0.25);
}

// The numbers of two arguments paired by position: a pair counts only when
// both of its values are numbers.
struct Pairs {
    QList<double> xs;
    QList<double> ys;
};

// #VALUE! when either list is left empty, or when the two hold different
// numbers of values (a range dragged one row short).
ArgResult<Pairs> pairs(const FunctionArgs& a, int xArg, int yArg) {
    if (a.isMissing(xArg) || a.isMissing(yArg))
        return FormulaError::InvalidValue;
    const QList<FormulaValue> xv = a.values(xArg);
    const QList<FormulaValue> yv = a.values(yArg);
    if (xv.size() != yv.size())
        return FormulaError::InvalidValue;
    Pairs p;
    for (qsizetype i = 0; i < std::min(xv.size(), yv.size()); ++i) {
        if (xv[i].isNumber() && yv[i].isNumber()) {
            p.xs.append(xv[i].numberValue());
            p.ys.append(yv[i].numberValue());
        }
    }
    return p;
}

struct Regression {
    double mx = 0, my = 0, sxy = 0, sxx = 0, syy = 0;
};

ArgResult<Regression> regression(const ArgResult<Pairs>& found) {
    if (!found)
        return found.error();
    const Pairs& p = *found;
    if (p.xs.size() < 2)
        return FormulaError::DivisionByZero;
    Regression r;
    r.mx = CompensatedSum::mean(p.xs);
    r.my = CompensatedSum::mean(p.ys);
    CompensatedSum sxy, sxx, syy;
    for (qsizetype i = 0; i < p.xs.size(); ++i) {
        const double dx = p.xs[i] - r.mx;
        const double dy = p.ys[i] - r.my;
        sxy.add(dx * dy);
        sxx.add(dx * dx);
        syy.add(dy * dy);
    }
    r.sxy = sxy.result();
    r.sxx = sxx.result();
    r.syy = syy.result();
    return r;
}

FormulaValue fnCorrel(FunctionArgs& a) {
    const auto found = regression(pairs(a, 0, 1));
    if (!found)
        return found.error();
    const Regression& r = *found;
    if (r.sxx == 0 || r.syy == 0)
        return FormulaError::DivisionByZero;
    return r.sxy / std::sqrt(r.sxx * r.syy);
}

FormulaValue fnSlope(FunctionArgs& a) {
    const auto found = regression(pairs(a, 1, 0));
    if (!found)
        return found.error();
    const Regression& r = *found;
    if (r.sxx == 0)
        return FormulaError::DivisionByZero;
    return r.sxy / r.sxx;
}

FormulaValue fnIntercept(FunctionArgs& a) {
    const auto found = regression(pairs(a, 1, 0));
    if (!found)
        return found.error();
    const Regression& r = *found;
    if (r.sxx == 0)
        return FormulaError::DivisionByZero;
    return r.my - r.sxy / r.sxx * r.mx;
}

FormulaValue fnForecast(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x)
        return FormulaError::InvalidValue;
    const auto found = regression(pairs(a, 2, 1));
    if (!found)
        return found.error();
    const Regression& r = *found;
    if (r.sxx == 0)
        return FormulaError::DivisionByZero;
    const double b = r.sxy / r.sxx;
    return (r.my - b * r.mx) + b * *x;
}

// GEOMEAN and HARMEAN are defined over positive numbers only: a zero or a
// negative number among them (a loss in a list of growth factors) is #NUM!,
// never passed over.
bool allPositive(const QList<double>& xs) {
    return !xs.isEmpty() && std::all_of(xs.begin(), xs.end(), [](double x) { return x > 0; });
}

FormulaValue fnGeoMean(FunctionArgs& a) {
    const QList<double> xs = a.allNumbers();
    if (!allPositive(xs))
        return FormulaError::InvalidNumber;
    double logs = 0;
    for (double x : xs)
        logs += std::log(x);
    return std::exp(logs / double(xs.size()));
}

FormulaValue fnHarMean(FunctionArgs& a) {
    const QList<double> xs = a.allNumbers();
    if (!allPositive(xs))
        return FormulaError::InvalidNumber;
    double inverses = 0;
    for (double x : xs)
        inverses += 1 / x;
    return double(xs.size()) / inverses;
}

FormulaValue fnTrimMean(FunctionArgs& a) {
    const auto p = a.number(1);
    if (!p)
        return FormulaError::InvalidValue;
    if (!std::isfinite(*p))
        return FormulaError::InvalidNumber;
    // Sorted once for every call when taken element by element.
    QList<double> xs = *a.sortedNumbers(0);
    // No numbers at all (texts only) is no list to trim.
    if (xs.isEmpty())
        return FormulaError::InvalidValue;
    const double t = std::trunc(double(xs.size()) * *p * 0.5);
    if (t > 0) {
        if (2 * t >= double(xs.size()))
            return FormulaError::InvalidNumber;
        xs = xs.mid(qsizetype(t), xs.size() - 2 * qsizetype(t));
    }
    if (xs.isEmpty())
        return FormulaError::InvalidNumber;
    return CompensatedSum::mean(xs);
}

FormulaValue fnAveDev(FunctionArgs& a) {
    const QList<double> xs = a.allNumbers();
    if (xs.isEmpty())
        return FormulaError::InvalidValue;
    const double m = CompensatedSum::mean(xs);
    CompensatedSum total;
    for (double x : xs)
        total.add(std::fabs(x - m));
    return total.result() / double(xs.size());
}

FormulaValue fnDevSq(FunctionArgs& a) {
    const QList<double> xs = a.allNumbers();
    if (xs.isEmpty())
        return FormulaError::InvalidValue;
    return CompensatedSum::squaredDeviations(xs);
}

// KURT (power 4) and SKEW (power 3) of the standardised values, over the
// numbers the sample deviation reads; fewer than 4 (3) of them divide by zero.
template <int Power> FormulaValue shape(FunctionArgs& a) {
    const QList<double> xs = a.allNumbers();
    const double n = double(xs.size());
    if (xs.size() < Power)
        return FormulaError::DivisionByZero;
    const double m = CompensatedSum::mean(xs);
    const double s = std::sqrt(CompensatedSum::squaredDeviations(xs) / (n - 1));
    if (!(s > 0))
        return FormulaError::DivisionByZero;
    CompensatedSum sum;
    for (double x : xs)
        sum.add(std::pow((x - m) / s, double(Power)));
    const double moments = sum.result();
    if (Power == 4)
        return n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * moments -
               3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
    return n / ((n - 1) * (n - 2)) * moments;
}

// One count per bin, in the bins' own order, of the numbers up to it and
// above the next lower bin (a number equal to a bin counts in it; of equal
// bins the last takes them, as LibreOffice has it), and one for the numbers
// above every bin, as a column.
FormulaValue fnFrequency(FunctionArgs& a) {
    const QList<double> data = a.convertedNumbers(0);
    // Bins left empty ("FREQUENCY(A1:A5,)") are the one bin 0.
    const QList<double> bins = a.isMissing(1) ? QList<double>{0} : a.convertedNumbers(1);
    QList<qsizetype> order(bins.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) { return bins[x] < bins[y]; });
    QList<double> sorted;
    sorted.reserve(bins.size());
    for (qsizetype i : order)
        sorted.append(bins[i]);
    QList<qint64> counts(bins.size() + 1, 0);
    for (double d : data) {
        const auto above = std::lower_bound(sorted.begin(), sorted.end(), d);
        const qsizetype place = above == sorted.end() ? -1 : std::upper_bound(above, sorted.end(), *above) - sorted.begin() - 1;
        ++counts[place < 0 ? bins.size() : order[place]];
    }
    QList<FormulaValue> column;
    column.reserve(counts.size());
    for (qint64 c : counts)
        column.append(FormulaValue(c));
    return FormulaValue::array(FormulaArray::column(std::move(column)));
}

// The share of the numbers below x, at most 1.
// PERCENTRANK: the place of x among the numbers as a fraction of the places
// after the first, between two numbers interpolated, cut (not rounded) to
// `significance` digits (3); x outside the numbers is no place.
FormulaValue fnPercentRank(FunctionArgs& a) {
    const auto x = a.number(1);
    if (!x)
        return FormulaError::InvalidValue;
    const auto significance = a.integer(2, 3);
    if (!significance)
        return significance.error();
    if (*significance < 1)
        return FormulaError::InvalidValue;
    // Sorted once for every call when taken element by element.
    const std::shared_ptr<const QList<double>> sorted = a.sortedNumbers(0);
    const QList<double>& xs = *sorted;
    if (xs.isEmpty())
        return FormulaError::InvalidValue;
    if (*x < xs.front() || *x > xs.back())
        return FormulaError::InvalidValue;
    if (xs.size() == 1)
        return 1.0;
    const qsizetype below = std::lower_bound(xs.begin(), xs.end(), *x) - xs.begin();
    double place = double(below);
    if (xs[below] != *x) {
        const double lower = xs[below - 1], upper = xs[below];
        place = double(below - 1) + (*x - lower) / (upper - lower);
    }
    const double rank = place / double(xs.size() - 1);
    if (*significance > 15)
        return rank;
    return DecimalRounding::roundAt(rank, double(*significance), [](double shifted, double) { return std::trunc(shifted); });
}

FormulaValue fnFisher(FunctionArgs& a) {
    const auto x = a.number(0);
    if (!x)
        return FormulaError::InvalidValue;
    if (!(std::fabs(*x) < 1))
        return FormulaError::InvalidNumber;
    return 0.5 * std::log((1 + *x) / (1 - *x));
}

FormulaValue fnFisherInv(FunctionArgs& a) {
    const auto y = a.number(0);
    if (!y)
        return FormulaError::InvalidValue;
    // tanh is the same quotient without overflowing for large y.
    return std::tanh(*y);
}

FormulaValue fnStandardize(FunctionArgs& a) {
    const auto x = a.number(0);
    const auto mean = x ? a.number(1) : std::nullopt;
    const auto sd = mean ? a.number(2) : std::nullopt;
    if (!sd)
        return FormulaError::InvalidValue;
    if (!(*sd > 0))
        return FormulaError::InvalidNumber;
    return (*x - *mean) / *sd;
}

constexpr int kAny = BuiltinFunction::kAnyCount;

constexpr BuiltinFunction kStatisticalFunctions[] = {
    {u"AVERAGE", 0, kAny, fnAverage, u"r"},
    {u"COUNT", 0, kAny, fnCount, u"r"},
    {u"COUNTA", 0, kAny, fnCountA, u"r"},
    {u"COUNTBLANK", 0, kAny, fnCountBlank, u"r"},
    {u"MIN", 0, kAny, fnMin, u"r"},
    {u"MAX", 0, kAny, fnMax, u"r"},
    {u"MEDIAN", 0, kAny, fnMedian, u"r"},
    {u"MODE", 0, kAny, fnMode, u"r"},
    {u"STDEV", 0, kAny, dispersion<true, true>, u"r"},
    {u"STDEV.S", 0, kAny, dispersion<true, true>, u"r"},
    {u"STDEVP", 0, kAny, dispersion<false, true>, u"r"},
    {u"STDEV.P", 0, kAny, dispersion<false, true>, u"r"},
    {u"VAR", 0, kAny, dispersion<true, false>, u"r"},
    {u"VAR.S", 0, kAny, dispersion<true, false>, u"r"},
    {u"VARP", 0, kAny, dispersion<false, false>, u"r"},
    {u"LARGE", 2, 2, overElements<kth<true>, 1>, u"rv"},
    {u"SMALL", 2, 2, overElements<kth<false>, 1>, u"rv"},
    {u"RANK", 2, 3, overElements<fnRank, 0, 2>, u"vrv"},
    {u"RANK.EQ", 2, 3, overElements<fnRank, 0, 2>, u"vrv"},
    {u"PERCENTILE", 2, 2, overElements<fnPercentile, 1>, u"rv"},
    {u"QUARTILE", 2, 2, overElements<fnQuartile, 1>, u"rv"},
    {u"PERCENTRANK", 2, 3, overElements<fnPercentRank, 1>, u"rvv"},
    {u"PERCENTRANK.INC", 2, 3, overElements<fnPercentRank, 1>, u"rvv"},
    {u"CORREL", 2, 2, fnCorrel, u"aa"},
    {u"SLOPE", 2, 2, fnSlope, u"aa"},
    {u"INTERCEPT", 2, 2, fnIntercept, u"aa"},
    {u"FORECAST", 3, 3, overElementsAt<fnForecast, argumentsAt({0})>, u"vaa"},
    {u"GEOMEAN", 0, kAny, fnGeoMean, u"r"},
    {u"HARMEAN", 0, kAny, fnHarMean, u"r"},
    {u"TRIMMEAN", 1, 2, overElements<fnTrimMean, 1>, u"rv"},
    {u"AVEDEV", 0, kAny, fnAveDev, u"r"},
    {u"DEVSQ", 0, kAny, fnDevSq, u"r"},
    {u"KURT", 0, kAny, shape<4>, u"r"},
    {u"SKEW", 0, kAny, shape<3>, u"r"},
    {u"FISHER", 1, 1, overElements<fnFisher>, u"v"},
    {u"FISHERINV", 1, 1, overElements<fnFisherInv>, u"v"},
    {u"STANDARDIZE", 3, 3, overElements<fnStandardize>, u"v"},
    {u"FREQUENCY", 2, 2, fnFrequency, u"bb"},
};

} // namespace

std::span<const BuiltinFunction> statisticalFunctions() {
    return kStatisticalFunctions;
}
