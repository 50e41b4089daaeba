#include "formula/functions/FinanceMath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRateSteps = 100;
constexpr int kIrrSteps = 100;
constexpr double kTolerance = 1e-10;

// (1 + r)^n - 1, keeping its digits for small rates. A rate of -100% or
// below has a growth factor of zero or a negative one, which only whole
// period counts raise to a number.
double growthMinusOne(double r, double n) {
    if (r <= -1.0)
        return std::pow(1.0 + r, n) - 1.0;
    return std::expm1(n * std::log1p(r));
}

double roundHalfAway(double x, int places) {
    const double factor = std::pow(10.0, places);
    return std::round(x * factor) / factor;
}

// Newton's method: the root near `start`, or none when the steps do not
// settle on a finite value.
template <typename F> std::optional<double> newton(F valueAndSlope, double start, int maxSteps) {
    double x = start;
    for (int i = 0; i < maxSteps; ++i) {
        const auto [value, slope] = valueAndSlope(x);
        if (!std::isfinite(value) || !std::isfinite(slope) || slope == 0.0)
            return std::nullopt;
        const double next = x - value / slope;
        if (!std::isfinite(next))
            return std::nullopt;
        if (std::fabs(next - x) <= kTolerance * std::max(1.0, std::fabs(next)))
            return next;
        x = next;
    }
    return std::nullopt;
}

} // namespace

namespace FinanceMath {

double presentValue(double rate, double nper, double pmt, double fv, bool atStart) {
    if (rate == 0.0)
        return -(pmt * nper + fv);
    const double discountedAway = -growthMinusOne(rate, -nper); // 1 - (1 + r)^-n
    const double t = atStart ? 1.0 : 0.0;
    // Payments at the start of each period are worth one period's interest more.
    return -(pmt * (discountedAway / rate + t * discountedAway) + fv * (1.0 - discountedAway));
}

double futureValue(double rate, double nper, double pmt, double pv, bool atStart) {
    if (rate == 0.0)
        return -(pmt * nper + pv);
    const double growth = growthMinusOne(rate, nper);
    const double t = atStart ? 1.0 : 0.0;
    return -(pv * (1.0 + growth) + pmt * (growth / rate + t * growth));
}

double payment(double rate, double nper, double pv, double fv, double timing) {
    if (rate == 0.0)
        return -(pv + fv) / nper;
    const double growth = growthMinusOne(rate, nper);
    return -(pv * (1.0 + growth) + fv) / ((1.0 + rate * timing) * growth / rate);
}

double periods(double rate, double pmt, double pv, double fv, bool atStart) {
    if (rate == 0.0)
        return -(fv + pv) / pmt;
    const double p = atStart ? pmt * (1.0 + rate) : pmt;
    return std::log((p - fv * rate) / (p + pv * rate)) / std::log1p(rate);
}

double interestPart(double rate, double per, double nper, double pv, double fv) {
    if (rate == 0.0)
        return 0.0;
    const double growth = growthMinusOne(rate, nper);
    const double pmt = -(pv * (1.0 + growth) + fv) * rate / growth;
    const double hGrowth = growthMinusOne(rate, per - 1.0); // (1 + r)^(per - 1) - 1
    // The interest on the balance left after per - 1 payments.
    return -(pv * (1.0 + hGrowth) * rate + pmt * hGrowth);
}

double principalPart(double rate, double per, double nper, double pv, double fv) {
    if (rate == 0.0)
        return -(fv + pv) / nper;
    const double growth = growthMinusOne(rate, nper);
    const double pmt = -(pv * (1.0 + growth) + fv) * rate / growth;
    return pmt - interestPart(rate, per, nper, pv, fv);
}

std::optional<double> rate(double nper, double pmt, double pv, double fv, bool atStart, double guess) {
    const double t = atStart ? 1.0 : 0.0;
    const auto balance = [=](double r) -> std::pair<double, double> {
        if (r == 0.0) {
            // The limits of the balance and of its slope at r = 0.
            return {pv + pmt * nper + fv, pv * nper + pmt * t * nper + pmt * nper * (nper - 1.0) / 2.0};
        }
        const double q = 1.0 + r;
        const double g = std::pow(q, nper);
        const double dg = nper * std::pow(q, nper - 1.0);
        const double annuity = (g - 1.0) / r;
        const double dAnnuity = (dg * r - (g - 1.0)) / (r * r);
        const double p = pmt * (1.0 + r * t);
        return {pv * g + p * annuity + fv, pv * dg + pmt * t * annuity + p * dAnnuity};
    };
    const auto r = newton(balance, guess, kRateSteps);
    if (!r || *r <= -1.0)
        return std::nullopt;
    return r;
}

double netPresentValue(double rate, const QList<double>& flows) {
    const double v = 1.0 / (1.0 + rate);
    double sum = 0.0;
    double discount = 1.0; // v^period
    for (const double flow : flows) {
        discount *= v;
        sum += flow * discount;
    }
    return sum;
}

std::optional<double> internalRate(const QList<double>& flows, double guess) {
    const auto npv = [&flows](double r) -> std::pair<double, double> {
        const double v = 1.0 / (1.0 + r);
        double value = 0.0;
        double slope = 0.0;
        double power = 1.0; // v^i
        for (qsizetype i = 0; i < flows.size(); ++i) {
            value += flows[i] * power;
            slope -= double(i) * flows[i] * power * v;
            power *= v;
        }
        return {value, slope};
    };
    const auto r = newton(npv, guess, kIrrSteps);
    if (!r || *r <= -1.0)
        return std::nullopt;
    return r;
}

double decliningBalance(double cost, double salvage, double life, qint64 period) {
    const double rate = roundHalfAway(1.0 - std::pow(salvage / cost, 1.0 / life), 3);
    // Each period takes `rate` of what the periods before it left.
    return cost * rate * std::pow(1.0 - rate, double(period - 1));
}

std::optional<double> doubleDecliningBalance(double cost, double salvage, double life, qint64 period,
                                             double factor) {
    if (period > kMaxDepreciationPeriod)
        return std::nullopt;
    const double rate = factor / life;
    double book = cost;
    double depreciation = std::min(rate * book, book - salvage);
    for (qint64 p = 2; p <= period; ++p) {
        const double before = book;
        book -= depreciation;
        depreciation = std::min(rate * book, book - salvage);
        if (book == before)
            break; // nothing changes any more
    }
    return std::max(depreciation, 0.0);
}

} // namespace FinanceMath
