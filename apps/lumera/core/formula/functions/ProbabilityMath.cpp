#include "formula/functions/ProbabilityMath.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrt2Pi = 2.5066282746310002;
constexpr double kPi = 3.141592653589793;
constexpr double kEpsilon = 1e-16;
constexpr double kTiny = 1e-300;
constexpr int kMaxIterations = 100000;
// Past this size lgamma differences lose their digits; the normal
// approximations are then far more accurate than the exact forms.
constexpr double kLargeParameter = 1e8;

// x^a e^-x / Gamma(a), the common factor of both incomplete gamma forms.
double gammaPrefactor(double a, double x) {
    return std::exp(a * std::log(x) - x - std::lgamma(a));
}

double gammaSeries(double a, double x) {
    double term = 1.0 / a;
    double sum = term;
    double ap = a;
    for (int i = 0; i < kMaxIterations; ++i) {
        ap += 1.0;
        term *= x / ap;
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * kEpsilon)
            break;
    }
    return sum * gammaPrefactor(a, x);
}

// Q(a, x) by its continued fraction (modified Lentz).
double gammaContinuedFraction(double a, double x) {
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i <= kMaxIterations; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny)
            d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny)
            c = kTiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < kEpsilon)
            break;
    }
    return gammaPrefactor(a, x) * h;
}

// Wilson-Hilferty: the cube root of a gamma variable is nearly normal.
double gammaPLarge(double a, double x) {
    const double v = 1.0 / (9.0 * a);
    return ProbabilityMath::normalCdf((std::cbrt(x / a) - (1.0 - v)) / std::sqrt(v));
}

double betaContinuedFraction(double x, double a, double b) {
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    if (std::fabs(d) < kTiny)
        d = kTiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= kMaxIterations; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny)
            d = kTiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny)
            c = kTiny;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny)
            d = kTiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny)
            c = kTiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < kEpsilon)
            break;
    }
    return h;
}

double logCombinations(double n, double k) {
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

} // namespace

namespace ProbabilityMath {

double normalCdf(double z) {
    // erfc keeps its digits far into the lower tail, where 1 + erf(x) would not.
    return 0.5 * std::erfc(-z / kSqrt2);
}

double normalDensity(double z) {
    return std::exp(-0.5 * z * z) / kSqrt2Pi;
}

double normalInverse(double p) {
    static constexpr double a[] = {-39.69683028665376, 220.9460984245205,  -275.9285104469687,
                                   138.357751867269,   -30.66479806614716, 2.506628277459239};
    static constexpr double b[] = {-54.47609879822406, 161.5858368580409, -155.6989798598866,
                                   66.80131188771972, -13.28068155288572};
    static constexpr double c[] = {-0.007784894002430293, -0.3223964580411365, -2.400758277161838,
                                   -2.549732539343734,    4.374664141464968,   2.938163982698783};
    static constexpr double d[] = {0.007784695709041462, 0.3224671290700398, 2.445134137142996,
                                   3.754408661907416};
    constexpr double low = 0.02425;
    constexpr double high = 1.0 - low;
    const auto tail = [&](double q) {
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    };
    if (p < low)
        return tail(std::sqrt(-2.0 * std::log(p)));
    if (p > high)
        return -tail(std::sqrt(-2.0 * std::log(1.0 - p)));
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

double regularizedGammaP(double a, double x) {
    if (x <= 0.0)
        return 0.0;
    if (a > kLargeParameter)
        return gammaPLarge(a, x);
    return x < a + 1.0 ? gammaSeries(a, x) : 1.0 - gammaContinuedFraction(a, x);
}

double regularizedGammaQ(double a, double x) {
    if (x <= 0.0)
        return 1.0;
    if (a > kLargeParameter)
        return 1.0 - gammaPLarge(a, x);
    return x < a + 1.0 ? 1.0 - gammaSeries(a, x) : gammaContinuedFraction(a, x);
}

double regularizedBeta(double x, double a, double b) {
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // The continued fraction converges fast on the side of the mean it starts from.
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * betaContinuedFraction(x, a, b) / a;
    return 1.0 - front * betaContinuedFraction(1.0 - x, b, a) / b;
}

double studentTCdf(double t, double nu) {
    if (nu > kLargeParameter)
        return normalCdf(t);
    const double tail = 0.5 * regularizedBeta(nu / (nu + t * t), 0.5 * nu, 0.5);
    return t > 0.0 ? 1.0 - tail : tail;
}

double studentTDensity(double t, double nu) {
    const double logScale = std::lgamma((nu + 1.0) * 0.5) - std::lgamma(nu * 0.5);
    return std::exp(logScale) / std::sqrt(kPi * nu) * std::pow(t * t / nu + 1.0, (nu + 1.0) * -0.5);
}

double combinations(qint64 n, qint64 k) {
    if (k < 0 || k > n)
        return 0.0;
    const qint64 m = std::min(k, n - k);
    double result = 1.0;
    // C(n, m) >= C(2m, m) outgrows the doubles within a few hundred steps.
    for (qint64 i = 1; i <= m && std::isfinite(result); ++i)
        result *= double(n - i + 1) / double(i);
    return result;
}

double poissonMass(qint64 k, double mean) {
    if (mean == 0.0)
        return k == 0 ? 1.0 : 0.0;
    return std::exp(double(k) * std::log(mean) - mean - std::lgamma(double(k) + 1.0));
}

double poissonCumulative(qint64 k, double mean) {
    if (mean == 0.0)
        return 1.0;
    return regularizedGammaQ(double(k) + 1.0, mean);
}

double binomialMass(qint64 k, qint64 n, double p) {
    if (k < 0 || k > n)
        return 0.0;
    if (p == 0.0)
        return k == 0 ? 1.0 : 0.0;
    if (p == 1.0)
        return k == n ? 1.0 : 0.0;
    if (n <= 1000)
        return combinations(n, k) * std::pow(p, double(k)) * std::pow(1.0 - p, double(n - k));
    return std::exp(logCombinations(double(n), double(k)) + double(k) * std::log(p) +
                    double(n - k) * std::log1p(-p));
}

double binomialCumulative(qint64 k, qint64 n, double p) {
    if (k < 0)
        return 0.0;
    if (k >= n || p == 0.0)
        return 1.0;
    if (p == 1.0)
        return 0.0;
    if (double(n) > kLargeParameter) {
        const double mean = double(n) * p;
        return normalCdf((double(k) + 0.5 - mean) / std::sqrt(mean * (1.0 - p)));
    }
    return regularizedBeta(1.0 - p, double(n - k), double(k) + 1.0);
}

} // namespace ProbabilityMath
