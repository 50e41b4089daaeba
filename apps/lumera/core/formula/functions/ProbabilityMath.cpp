/*
 * Evaluates normal, Student t, Poisson and binomial probabilities from a few numeric kernels. The
 * incomplete gamma and beta functions pick whichever expansion converges quickly for the
 * arguments, and the discrete cumulative probabilities and the t distribution reduce to them.
 * Factors that could overflow are mostly combined as logarithms, which is why zero and end-point
 * arguments are answered before any logarithm is taken. The functions share only constants and
 * keep no state.
 */
#include "formula/functions/ProbabilityMath.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrt2Pi = 2.5066282746310002;
constexpr double kPi = 3.141592653589793;
// Finer than the spacing of doubles around 1, so the continued fractions stop early only once a
// step's factor rounds to exactly 1; otherwise kMaxIterations ends them.
constexpr double kEpsilon = 1e-16;
// Stands in for a vanishing denominator in the continued fractions, so that the next division
// stays finite.
constexpr double kTiny = 1e-300;
constexpr int kMaxIterations = 100000;
// Past this size lgamma differences lose their digits; the normal
// approximations are then far more accurate than the exact forms.
constexpr double kLargeParameter = 1e8;

// x^a e^-x / Gamma(a), the common factor of both incomplete gamma forms.
double gammaPrefactor(double a, double x) {
    // Works in logarithms because the parts overflow on their own: for a = x = 200 both the power
    // and Gamma(a) are past the double range, though their quotient is not. Needs x > 0.
    return std::exp(a * std::log(x) - x - std::lgamma(a));
}

// P(a, x) as the prefactor times the sum 1/a + x/(a(a+1)) + ... Callers use it for x < a + 1,
// where each term is smaller than the one before. For a = x = 1 the sum is e - 1 and the result 1
// - 1/e.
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
    // Huge at the start, so that an / c vanishes in the first pass and c becomes b.
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i <= kMaxIterations; ++i) {
        // For a whole a this reaches 0 at i = a and the fraction ends there. With a = 1 and x = 3,
        // h starts at 1/3, the first pass leaves it alone, and the result is 3e^-3 / 3 = e^-3.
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
    // The cube root of x / a has a mean of about 1 - v and a variance of about v.
    const double v = 1.0 / (9.0 * a);
    return ProbabilityMath::normalCdf((std::cbrt(x / a) - (1.0 - v)) / std::sqrt(v));
}

// The continued fraction of I_x(a, b) without its front factor, which the caller multiplies in.
// Each pass applies two coefficients, an even and an odd one, and tests convergence after the
// second.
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
    // Wichura's algorithm AS 241 (PPND16): rational approximations accurate to
    // about 1e-16 in three regions.
    const double q = p - 0.5;
    double x = 0;
    if (std::fabs(q) <= 0.425) {
        // 0.180625 is 0.425 squared, so r runs from 0 at the region's edges (p = 0.075 and 0.925)
        // to its largest at p = 0.5, where q makes x exactly 0.
        const double r = 0.180625 - q * q;
        x = q *
            (((((((r * 2509.0809287301226727 + 33430.575583588128105) * r + 67265.770927008700853) * r +
                 45921.953931549871457) * r + 13731.693765509461125) * r + 1971.5909503065514427) * r +
              133.14166789178437745) * r + 3.387132872796366608) /
            (((((((r * 5226.495278852545925 + 28729.085735721942674) * r + 39307.89580009271061) * r +
                 21213.794301586595867) * r + 5394.1960214247511077) * r + 687.1870074920579083) * r +
              42.313330701600911252) * r + 1.0);
    } else {
        // Uses the smaller tail, so both sides share one approximation of the distance from 0; the
        // sign is put back below. r = 5 corresponds to a tail of e^-25, about 1.4e-11.
        double r = std::sqrt(-std::log(q < 0 ? p : 1.0 - p));
        if (r <= 5.0) {
            r -= 1.6;
            x = (((((((r * 7.7454501427834140764e-4 + 0.0227238449892691845833) * r + 0.24178072517745061177) * r +
                     1.27045825245236838258) * r + 3.64784832476320460504) * r + 5.7694972214606914055) * r +
                  4.6303378461565452959) * r + 1.42343711074968357734) /
                (((((((r * 1.05075007164441684324e-9 + 5.475938084995344946e-4) * r + 0.0151986665636164571966) * r +
                     0.14810397642748007459) * r + 0.68976733498510000455) * r + 1.6763848301838038494) * r +
                  2.05319162663775882187) * r + 1.0);
        } else {
            r -= 5.0;
            x = (((((((r * 2.01033439929228813265e-7 + 2.71155556874348757815e-5) * r + 0.0012426609473880784386) * r +
                     0.026532189526576123093) * r + 0.29656057182850489123) * r + 1.7848265399172913358) * r +
                  5.4637849111641143699) * r + 6.6579046435011037772) /
                (((((((r * 2.04426310338993978564e-15 + 1.4215117583164458887e-7) * r + 1.8463183175100546818e-5) * r +
                     7.868691311456132591e-4) * r + 0.0148753612908506148525) * r + 0.13692988092273580531) * r +
                  0.59983220655588793769) * r + 1.0);
        }
        if (q < 0)
            x = -x;
    }
    // One Newton step on the tail the argument lies in takes off the last ulps.
    if (std::isfinite(x)) {
        const double density = std::exp(-0.5 * x * x) / std::sqrt(2.0 * kPi);
        if (density > 0) {
            // Both branches equal normalCdf(x) - p, but each subtracts small tail values rather
            // than numbers near 1, which would lose the digits the step is meant to correct.
            const double error = q < 0 ? 0.5 * std::erfc(-x / std::sqrt(2.0)) - p
                                       : (1.0 - p) - 0.5 * std::erfc(x / std::sqrt(2.0));
            x -= error / density;
        }
    }
    return x;
}

double regularizedGammaP(double a, double x) {
    if (x <= 0.0)
        return 0.0;
    if (a > kLargeParameter)
        return gammaPLarge(a, x);
    // The series suits x below about a, the fraction suits x above it; each is complemented where
    // the other function is wanted.
    return x < a + 1.0 ? gammaSeries(a, x) : 1.0 - gammaContinuedFraction(a, x);
}

double regularizedGammaQ(double a, double x) {
    if (x <= 0.0)
        return 1.0;
    if (a > kLargeParameter)
        return 1.0 - gammaPLarge(a, x);
    // Above a + 1 the fraction gives Q directly, so small tails survive: Q(1, 50) is about
    // 1.9e-22, which 1 - P would round away.
    return x < a + 1.0 ? 1.0 - gammaSeries(a, x) : gammaContinuedFraction(a, x);
}

double regularizedBeta(double x, double a, double b) {
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    // x^a (1-x)^b / B(a, b). log1p keeps the digits of a small x that 1 - x would drop. For x =
    // 0.25 and a = b = 1 this is 0.1875, the fraction is 1 / 0.75, and the result is 0.25.
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // The continued fraction converges fast on the side of the mean it starts from.
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * betaContinuedFraction(x, a, b) / a;
    // Uses I_x(a, b) = 1 - I_(1-x)(b, a). The front factor is the same under that swap, so only
    // the divisor changes.
    return 1.0 - front * betaContinuedFraction(1.0 - x, b, a) / b;
}

double studentTCdf(double t, double nu) {
    if (nu > kLargeParameter)
        return normalCdf(t);
    // The beta value is the probability of both tails beyond |t|, so half of it is one tail. For
    // nu = 1 and t = 1 it is 0.5, the tail 0.25 and the result 0.75.
    const double tail = 0.5 * regularizedBeta(nu / (nu + t * t), 0.5 * nu, 0.5);
    return t > 0.0 ? 1.0 - tail : tail;
}

double studentTDensity(double t, double nu) {
    // The gamma functions themselves overflow for arguments past about 171; the difference of
    // their logarithms does not.
    const double logScale = std::lgamma((nu + 1.0) * 0.5) - std::lgamma(nu * 0.5);
    return std::exp(logScale) / std::sqrt(kPi * nu) * std::pow(t * t / nu + 1.0, (nu + 1.0) * -0.5);
}

double combinations(qint64 n, qint64 k) {
    if (k < 0 || k > n)
        return 0.0;
    // C(n, k) = C(n, n - k), so the shorter product is enough: C(5, 3) runs as C(5, 2) = 5/1 * 4/2
    // = 10.
    const qint64 m = std::min(k, n - k);
    double result = 1.0;
    // C(n, m) >= C(2m, m) outgrows the doubles within a few hundred steps.
    for (qint64 i = 1; i <= m && std::isfinite(result); ++i)
        result *= double(n - i + 1) / double(i);
    return result;
}

double poissonMass(qint64 k, double mean) {
    // With a mean of 0 and k = 0 the formula below would multiply 0 by minus infinity and give
    // NaN.
    if (mean == 0.0)
        return k == 0 ? 1.0 : 0.0;
    return std::exp(double(k) * std::log(mean) - mean - std::lgamma(double(k) + 1.0));
}

double poissonCumulative(qint64 k, double mean) {
    if (mean == 0.0)
        return 1.0;
    // At most k events has probability Q(k + 1, mean); for k = 0 that is e^-mean.
    return regularizedGammaQ(double(k) + 1.0, mean);
}

double binomialMass(qint64 k, qint64 n, double p) {
    if (k < 0 || k > n)
        return 0.0;
    if (p == 0.0)
        return k == 0 ? 1.0 : 0.0;
    if (p == 1.0)
        return k == n ? 1.0 : 0.0;
    // Up to n = 1000 the coefficient stays finite, at most about 2.7e299. Larger n go through
    // logarithms.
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
        // The normal approximation with the binomial's mean and variance; the added 0.5 takes in
        // the whole step at k.
        return normalCdf((double(k) + 0.5 - mean) / std::sqrt(mean * (1.0 - p)));
    }
    // k < n holds here, so both parameters are at least 1. For n = 1 and k = 0 this is I_(1-p)(1,
    // 1) = 1 - p.
    return regularizedBeta(1.0 - p, double(n - k), double(k) + 1.0);
}

} // namespace ProbabilityMath
