#include "formula/functions/FinanceMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
// settle on a finite value. A step from above `floor` to it or past it goes
// halfway there instead, so a root at the edge of the domain is approached
// from inside it.
template <typename F>
std::optional<double> newton(F valueAndSlope, double start, int maxSteps,
                             double floor = -std::numeric_limits<double>::infinity()) {
    double x = start;
    for (int i = 0; i < maxSteps; ++i) {
        const auto [value, slope] = valueAndSlope(x);
        if (!std::isfinite(value) || !std::isfinite(slope) || slope == 0.0)
            return std::nullopt;
        double next = x - value / slope;
        if (!std::isfinite(next))
            return std::nullopt;
        if (x > floor && next <= floor)
            next = (x + floor) / 2;
        if (std::fabs(next - x) <= kTolerance * std::max(1.0, std::fabs(next)))
            return next;
        x = next;
    }
    return std::nullopt;
}

// A root of `value` (a function of the rate) where Newton's method from the
// guess found none: the rates above -100% are scanned on a grid even in
// log(1 + r), from -99.9999% to about 1,000 times, and the sign change
// nearest the guess is narrowed by bisection. None when the value changes
// sign nowhere on the grid.
template <typename F> std::optional<double> bracketed(F value, double guess) {
    constexpr double kLow = -13.8; // log(1 + r) of r = -0.999999
    constexpr double kHigh = 7.0;  // of r = 1096
    constexpr double kStep = 0.02;
    const auto at = [&](double u) { return value(std::expm1(u)); };
    const double guessU = guess > -1.0 ? std::log1p(guess) : 0.0;
    std::optional<std::pair<double, double>> best;
    double lastU = kLow;
    double last = at(lastU);
    for (double u = kLow + kStep; u <= kHigh + kStep / 2; u += kStep) {
        const double v = at(u);
        if (std::isfinite(v) && std::isfinite(last) && last != 0.0 && (v == 0.0 || (last < 0.0) != (v < 0.0))) {
            const auto nearer = [&](const std::pair<double, double>& b) {
                return std::fabs((lastU + u) / 2 - guessU) < std::fabs((b.first + b.second) / 2 - guessU);
            };
            if (!best || nearer(*best))
                best = std::pair(lastU, u);
        }
        lastU = u;
        last = v;
    }
    if (!best)
        return std::nullopt;
    auto [lo, hi] = *best;
    double valueLo = at(lo);
    for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
        const double mid = (lo + hi) / 2;
        const double v = at(mid);
        if (v == 0.0)
            return std::expm1(mid);
        if ((v < 0.0) == (valueLo < 0.0)) {
            lo = mid;
            valueLo = v;
        } else {
            hi = mid;
        }
    }
    return std::expm1((lo + hi) / 2);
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

double interestPart(double rate, double per, double nper, double pv, double fv, bool atStart) {
    if (rate == 0.0)
        return 0.0;
    if (atStart) {
        // The interest on the balance left after per - 1 payments, the last
        // of them made at the start of this period.
        if (per <= 1.0)
            return 0.0;
        const double pmt = payment(rate, nper, pv, fv, 1.0);
        return (futureValue(rate, per - 2.0, pmt, pv, true) - pmt) * rate;
    }
    const double growth = growthMinusOne(rate, nper);
    const double pmt = -(pv * (1.0 + growth) + fv) * rate / growth;
    const double hGrowth = growthMinusOne(rate, per - 1.0); // (1 + r)^(per - 1) - 1
    // The interest on the balance left after per - 1 payments.
    return -(pv * (1.0 + hGrowth) * rate + pmt * hGrowth);
}

double principalPart(double rate, double per, double nper, double pv, double fv, bool atStart) {
    if (rate == 0.0)
        return -(fv + pv) / nper;
    return payment(rate, nper, pv, fv, atStart ? 1.0 : 0.0) - interestPart(rate, per, nper, pv, fv, atStart);
}

std::optional<double> rate(double nper, double pmt, double pv, double fv, bool atStart, double guess) {
    const double t = atStart ? 1.0 : 0.0;
    // The balance, its slope and the size of its terms and of the amounts.
    struct Balance {
        double value, slope, size;
    };
    const auto terms = [=](double r) -> Balance {
        if (r == 0.0) {
            // The limits of the balance and of its slope at r = 0.
            return {pv + pmt * nper + fv, pv * nper + pmt * t * nper + pmt * nper * (nper - 1.0) / 2.0,
                    std::fabs(pv) + std::fabs(pmt * nper) + std::fabs(fv) + std::fabs(pmt)};
        }
        const double q = 1.0 + r;
        const double g = std::pow(q, nper);
        const double dg = nper * std::pow(q, nper - 1.0);
        const double annuity = (g - 1.0) / r;
        const double dAnnuity = (dg * r - (g - 1.0)) / (r * r);
        const double p = pmt * (1.0 + r * t);
        return {pv * g + p * annuity + fv, pv * dg + pmt * t * annuity + p * dAnnuity,
                std::fabs(pv * g) + std::fabs(p * annuity) + std::fabs(fv) + std::fabs(pv) + std::fabs(pmt)};
    };
    const auto balance = [&terms](double r) {
        const Balance b = terms(r);
        return std::pair(b.value, b.slope);
    };
    // Steps stay above -100%, where the balance of payments made at the start
    // of each period can tend to zero (RATE(10,-1000,1000,0,1) is a rate just
    // above -100%); a point the steps settle on counts only where the
    // balance is nought beside its terms.
    if (const auto r = newton(balance, guess, kRateSteps, -1.0); r && *r > -1.0) {
        const Balance b = terms(*r);
        if (std::fabs(b.value) <= 1e-7 * std::max(b.size, 1e-300))
            return r;
    }
    // The balance divided by (1 + r)^n, which keeps its sign and stays finite
    // where the growth factor overflows.
    const auto discounted = [=](double r) {
        if (r == 0.0)
            return pv + pmt * nper + fv;
        const double discount = std::pow(1.0 + r, -nper);
        return pv + pmt * (1.0 + r * t) * -growthMinusOne(r, -nper) / r + fv * discount;
    };
    return bracketed(discounted, guess);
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
    if (const auto r = newton(npv, guess, kIrrSteps); r && *r > -1.0)
        return r;
    return bracketed([&npv](double r) { return npv(r).first; }, guess);
}

std::optional<double> decliningBalance(double cost, double salvage, double life, qint64 period, qint64 months) {
    if (double(period) > life + 1)
        return 0.0;
    if (period > kMaxDepreciationPeriod)
        return std::nullopt;
    const double rate = roundHalfAway(1.0 - std::pow(salvage / cost, 1.0 / life), 3);
    double left = cost;
    double depreciation = cost * rate * double(months) / 12;
    for (qint64 p = 2; p <= period; ++p) {
        left -= depreciation;
        depreciation = left * rate;
        if (double(p) > life)
            depreciation = depreciation * double(12 - months) / 12;
    }
    return depreciation;
}

std::optional<double> doubleDecliningBalance(double cost, double salvage, double life, double period,
                                             double factor) {
    if (!(period <= double(kMaxDepreciationPeriod)))
        return std::nullopt;
    const double rate = std::min(factor / life, 1.0);
    // The book value at the period's start: whole periods one by one, then
    // the fraction along the curve.
    const double whole = std::floor(period - 1);
    double book = cost;
    for (qint64 p = 1; p <= qint64(whole); ++p) {
        const double before = book;
        book -= rate * book;
        if (book == before)
            break; // nothing changes any more
    }
    if (period - 1 > whole)
        book *= std::pow(1.0 - rate, period - 1 - whole);
    return std::max(std::min(rate * book, book - salvage), 0.0);
}

} // namespace FinanceMath
