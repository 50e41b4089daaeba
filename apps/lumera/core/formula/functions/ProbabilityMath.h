#pragma once

#include <QtGlobal>

// The numerics behind the distribution functions: the standard normal and
// Student t distributions, the regularised incomplete gamma and beta
// functions, and the Poisson and binomial probabilities built on them. Pure
// functions of doubles; out-of-domain inputs are the caller's to refuse.
namespace ProbabilityMath {

// The standard normal distribution and its density.
double normalCdf(double z);
double normalDensity(double z);
// Its inverse, accurate to double precision, for 0 < p < 1.
double normalInverse(double p);

// P(a, x) and Q(a, x) = 1 - P(a, x), for a > 0 and x >= 0.
double regularizedGammaP(double a, double x);
double regularizedGammaQ(double a, double x);
// I_x(a, b), for a, b > 0 and 0 <= x <= 1.
double regularizedBeta(double x, double a, double b);

// Student's t distribution with nu > 0 degrees of freedom.
double studentTCdf(double t, double nu);
double studentTDensity(double t, double nu);

// The binomial coefficient as a double: 0 when k < 0 or k > n, infinite
// past the double range.
double combinations(qint64 n, qint64 k);

// The Poisson probability of exactly k events, and of at most k, for k >= 0
// and mean >= 0.
double poissonMass(qint64 k, double mean);
double poissonCumulative(qint64 k, double mean);
// The binomial probability of exactly k and of at most k successes in n
// trials of probability p, for n >= 0, k >= 0 and 0 <= p <= 1.
double binomialMass(qint64 k, qint64 n, double p);
double binomialCumulative(qint64 k, qint64 n, double p);

} // namespace ProbabilityMath
