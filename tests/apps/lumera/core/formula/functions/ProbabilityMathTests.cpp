/*
 * Normal, incomplete gamma and beta, Student t, Poisson and binomial functions are held against
 * reference values, closed forms, symmetries and directly summed masses. Tolerances follow the
 * size of the result, so far tails are checked for their leading digits and not merely for being
 * small. Extreme arguments pin the limits: certain events, impossible counts, overflow, and counts
 * too large to loop over.
 */
#include "formula/functions/ProbabilityMath.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ProbabilityMath;

TEST(ProbabilityMath, NormalAndItsInverse) {
    EXPECT_DOUBLE_EQ(normalCdf(0), 0.5);
    EXPECT_NEAR(normalCdf(1.96), 0.9750021048517795, 1e-15);
    // The tolerance is about 1e-13 of the value. Computing this tail as 1 minus the other one
    // would give 0, since 7.6e-24 is far below the spacing of doubles near 1.
    EXPECT_NEAR(normalCdf(-10), 7.619853024160527e-24, 1e-36);
    EXPECT_DOUBLE_EQ(normalDensity(0), 1 / 2.5066282746310002);
    EXPECT_EQ(normalInverse(0.5), 0.0);
    EXPECT_NEAR(normalInverse(0.975), 1.959963984540054, 1e-8);
    // Both tails and the central region, against the distribution itself
    // (a relative error e in z is about z^2 e in p).
    for (const double p : {1e-300, 1e-10, 0.01, 0.02425, 0.3, 0.97575, 0.99, 1 - 1e-12}) {
        SCOPED_TRACE(p);
        const double z = normalInverse(p);
        // At p = 1e-300, z is about -37 and the bound about 1.6e-6. The 1 in the bound keeps it
        // from vanishing near p = 0.5, where z nears 0.
        EXPECT_NEAR(normalCdf(z) / p, 1.0, 1.2e-9 * (1 + z * z));
    }
    EXPECT_NEAR(normalInverse(0.01), -normalInverse(0.99), 1e-12);
}

TEST(ProbabilityMath, IncompleteGammaAndBeta) {
    // P(1, x) = 1 - e^-x; I_x(1, 1) = x; I_x(a, 1) = x^a.
    for (const double x : {0.1, 1.0, 5.0, 30.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(regularizedGammaP(1, x), -std::expm1(-x), 1e-15);
        EXPECT_NEAR(regularizedGammaP(3.5, x) + regularizedGammaQ(3.5, x), 1.0, 1e-15);
    }
    for (const double x : {0.01, 0.3, 0.7, 0.99}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(regularizedBeta(x, 1, 1), x, 1e-15);
        EXPECT_NEAR(regularizedBeta(x, 2.5, 1), std::pow(x, 2.5), 1e-14);
        EXPECT_NEAR(regularizedBeta(x, 3, 7) + regularizedBeta(1 - x, 7, 3), 1.0, 1e-14);
    }
}

TEST(ProbabilityMath, StudentT) {
    EXPECT_NEAR(studentTCdf(1, 10), 0.8295534338489701, 1e-12);
    EXPECT_NEAR(studentTCdf(-1, 10), 1 - 0.8295534338489701, 1e-12);
    // With one degree of freedom the distribution has this arctangent form; with very many it
    // nears the normal one, by a gap shrinking as one over the degrees.
    EXPECT_NEAR(studentTCdf(2, 1), 0.5 + std::atan(2) / M_PI, 1e-14);
    EXPECT_DOUBLE_EQ(studentTCdf(0, 3), 0.5);
    EXPECT_NEAR(studentTDensity(0, 1), 1 / M_PI, 1e-15);
    EXPECT_NEAR(studentTDensity(1.5, 1e6), normalDensity(1.5), 1e-6);
    EXPECT_NEAR(studentTCdf(1.5, 1e12), normalCdf(1.5), 1e-12);
}

TEST(ProbabilityMath, PoissonAndBinomial) {
    EXPECT_EQ(combinations(5, 2), 10);
    EXPECT_EQ(combinations(2, 5), 0);
    EXPECT_EQ(combinations(7, 0), 1);
    EXPECT_TRUE(std::isinf(combinations(std::numeric_limits<qint64>::max(), 1LL << 62)));

    EXPECT_NEAR(poissonMass(2, 3), 4.5 * std::exp(-3), 1e-15);
    EXPECT_NEAR(poissonCumulative(2, 3), 8.5 * std::exp(-3), 1e-15);
    EXPECT_EQ(poissonMass(0, 0), 1);
    EXPECT_EQ(poissonCumulative(3, 0), 1);
    // The sum of the masses, for a large mean where e^-mean underflows.
    double sum = 0;
    for (qint64 k = 0; k <= 1000; ++k)
        sum += poissonMass(k, 1000);
    EXPECT_NEAR(poissonCumulative(1000, 1000), sum, 1e-12);
    // A count far past any loop returns at once.
    EXPECT_NEAR(poissonCumulative(4'000'000'000'000'000'000, 1e6), 1.0, 1e-15);

    EXPECT_DOUBLE_EQ(binomialMass(2, 4, 0.5), 0.375);
    EXPECT_NEAR(binomialCumulative(2, 4, 0.5), 0.6875, 1e-15);
    EXPECT_EQ(binomialMass(5, 4, 0.5), 0);
    EXPECT_EQ(binomialCumulative(5, 4, 0.5), 1);
    EXPECT_EQ(binomialCumulative(0, 4, 0), 1);
    EXPECT_EQ(binomialCumulative(3, 4, 1), 0);
    sum = 0;
    for (qint64 k = 0; k <= 2100; ++k)
        sum += binomialMass(k, 5000, 0.43);
    EXPECT_NEAR(binomialCumulative(2100, 5000, 0.43), sum, 1e-12);
    // The exact value lies above one half by half the central mass, about 4e-7, hence the
    // tolerance.
    EXPECT_NEAR(binomialCumulative(500'000'000'000, 1'000'000'000'000, 0.5), 0.5, 1e-6);
}
