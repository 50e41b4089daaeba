/*
 * Tests the financial calculations directly, without going through formulas. Money received is
 * positive and money paid negative, so a loan of 1000 has negative payments. The annuity functions
 * are checked by hand-worked values and by feeding one's result to the others, and those that may
 * have no answer return an optional that is empty then.
 */
#include "formula/functions/FinanceMath.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace FinanceMath;

TEST(FinanceMath, AnnuityFormsAgree) {
    // At rate 0 the usual formula would divide by zero, so the result is the plain sum, 10 * 100.
    EXPECT_DOUBLE_EQ(presentValue(0, 10, -100, 0, false), 1000);
    EXPECT_DOUBLE_EQ(futureValue(0, 10, -100, 0, false), 1000);
    EXPECT_DOUBLE_EQ(payment(0, 10, 1000, 0, 0), -100);
    EXPECT_NEAR(presentValue(0.1, 1, -100, 0, true), 100, 1e-12);
    EXPECT_NEAR(futureValue(0.1, 2, -100, 0, false), 210, 1e-12);
    EXPECT_NEAR(payment(0.1, 2, 1000, 0, 0), -576.1904761904761, 1e-9);
    // The last argument of payment is a number, not a flag: 2 divides by 1 + 0.1 * 2 = 1.2.
    EXPECT_NEAR(payment(0.1, 2, 1000, 0, 2), -576.1904761904761 / 1.2, 1e-9);
    EXPECT_DOUBLE_EQ(periods(0, -100, 1000, 0, false), 10);
    EXPECT_NEAR(periods(0.1, -576.1904761904761, 1000, 0, false), 2, 1e-12);

    // Every form inverts the others, with a future value and both timings.
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart);
        const double r = 0.0125, n = 48, pv = 20000, fv = -5000;
        const double pmt = payment(r, n, pv, fv, atStart ? 1 : 0);
        EXPECT_NEAR(presentValue(r, n, pmt, fv, atStart), pv, 1e-8);
        EXPECT_NEAR(futureValue(r, n, pmt, pv, atStart), fv, 1e-8);
        EXPECT_NEAR(periods(r, pmt, pv, fv, atStart), n, 1e-9);
        const auto found = rate(n, pmt, pv, fv, atStart, 0.1);
        // Stops the test here if no rate was found, since the next line dereferences the optional.
        ASSERT_TRUE(found);
        EXPECT_NEAR(*found, r, 1e-12);
    }
    // The limit at rate 0 is continuous.
    EXPECT_NEAR(periods(1e-9, -100, 1000, -200, false), 8, 1e-5);
}

TEST(FinanceMath, PaymentParts) {
    EXPECT_NEAR(interestPart(0.1, 1, 2, 1000, 0, false), -100, 1e-12);
    double principal = 0;
    for (int per = 1; per <= 12; ++per) {
        const double i = interestPart(0.01, per, 12, 1000, -100, false);
        const double p = principalPart(0.01, per, 12, 1000, -100, false);
        EXPECT_NEAR(i + p, payment(0.01, 12, 1000, -100, 0), 1e-9);
        principal += p;
    }
    // The principal parts cover the loan less the 100 still owed at the end.
    EXPECT_NEAR(principal, -1000 + 100, 1e-9);
    // Payments at the start of each period: the first bears no interest, and
    // the principal parts still add up to the loan.
    double atStart = 0;
    for (int per = 1; per <= 12; ++per) {
        const double i = interestPart(0.01, per, 12, 1000, 0, true);
        const double p = principalPart(0.01, per, 12, 1000, 0, true);
        EXPECT_NEAR(i + p, payment(0.01, 12, 1000, 0, 1), 1e-9);
        atStart += p;
    }
    EXPECT_EQ(interestPart(0.01, 1, 12, 1000, -100, true), 0);
    EXPECT_NEAR(atStart, -1000, 1e-9);
    EXPECT_EQ(interestPart(0, 1, 10, 1000, 0, false), 0);
    EXPECT_EQ(principalPart(0, 1, 10, 1000, 0, false), -100);
}

TEST(FinanceMath, RatesThatDoNotSettleAreNone) {
    EXPECT_NEAR(*internalRate({-100, 110}, 0.1), 0.1, 1e-12);
    EXPECT_NEAR(*internalRate({-1000, 300, 400, 500}, 0.1), 0.0889633947, 1e-9);
    // Without both a payment in and one out, no rate can bring the sum to 0.
    EXPECT_FALSE(internalRate({100, 110}, 0.1));
    EXPECT_FALSE(internalRate({0, 0}, 0.1));
    // Payments that never repay the loan have no rate.
    EXPECT_FALSE(rate(10, 10, 1000, 0, false, 0.1));
    // The first amount is already discounted by one period: 110 / 1.1 + 121 / 1.21 = 200.
    EXPECT_NEAR(netPresentValue(0.1, {110, 121}), 200, 1e-12);
}

TEST(FinanceMath, Depreciation) {
    // The rate 1 - (100 / 1000)^(1/5) is rounded to three places, 0.369, so the first year takes
    // exactly 369.
    EXPECT_NEAR(*decliningBalance(1000, 100, 5, 1, 12), 369, 1e-12);
    EXPECT_NEAR(*decliningBalance(1000, 100, 5, 2, 12), 631 * 0.369, 1e-9);
    // Bought in July: half a year first, the rest of that year after the life.
    EXPECT_NEAR(*decliningBalance(1000, 100, 5, 1, 6), 184.5, 1e-12);
    EXPECT_NEAR(*decliningBalance(1000, 100, 1, 2, 6), (1000 - 450) * 0.9 / 2, 1e-9);
    EXPECT_EQ(*decliningBalance(1000, 100, 5, 6, 12), 0);
    // With six months in the first year the life of five reaches into period 6, so period 7 is the
    // first with nothing.
    EXPECT_EQ(*decliningBalance(1000, 100, 5, 7, 6), 0);
    EXPECT_EQ(*decliningBalance(1000, 100, 5, 4'000'000'000'000, 12), 0);
    EXPECT_FALSE(decliningBalance(1000, 100, 1e9, kMaxDepreciationPeriod + 1, 12));
    EXPECT_NEAR(*doubleDecliningBalance(1000, 100, 5, 1, 2), 400, 1e-12);
    // A fractional period continues the curve: 1000 * 0.4 * 0.6^0.5.
    EXPECT_NEAR(*doubleDecliningBalance(1000, 100, 5, 1.5, 2), 400 * std::sqrt(0.6), 1e-9);
    EXPECT_NEAR(*doubleDecliningBalance(1000, 100, 5, 2, 2), 240, 1e-12);
    // Once the book value reaches the salvage nothing is left to take.
    EXPECT_NEAR(*doubleDecliningBalance(1000, 500, 5, 2, 2), 100, 1e-12);
    EXPECT_EQ(*doubleDecliningBalance(1000, 500, 5, 3, 2), 0);
    EXPECT_EQ(*doubleDecliningBalance(1000, 500, 5, kMaxDepreciationPeriod, 2), 0);
    // With salvage 0 the book value never quite gets there, so a period past the limit has no
    // answer.
    EXPECT_FALSE(doubleDecliningBalance(1000, 0, 5, kMaxDepreciationPeriod + 1, 2));
}
