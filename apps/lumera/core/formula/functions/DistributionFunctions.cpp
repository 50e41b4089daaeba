/*
 * Computes a probability, density, quantile or interval half-width from the numbers of one formula
 * call. Each function reads its leading arguments into an array as long as the count it needs,
 * tests them against the distribution's domain, then calls ProbabilityMath or a closed formula.
 * Arguments that cannot be read give the value error before any domain test runs. The functions
 * share no state, and the table at the end binds them to their formula names.
 */
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formula/functions/ProbabilityMath.h"

#include <cmath>

// The normal, Poisson, binomial, exponential and Student t distributions and
// the normal confidence interval. Parameters outside a distribution's domain
// (a spread of 0 or below, a probability outside 0..1, a negative count) give
// #NUM! rather than a number that is no probability.

namespace {

using namespace ProbabilityMath;

FormulaValue valueError() {
    return FormulaError::InvalidValue;
}

FormulaValue numError() {
    return FormulaError::InvalidNumber;
}

// The cumulative flag: cumulative unless the argument is there and reads 0.
bool cumulative(const FunctionArgs& a, int i) {
    // A flag that does not read as a number also counts as cumulative; it raises no error.
    const auto flag = a.number(i);
    return !flag || *flag != 0;
}

FormulaValue fnNormDist(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    const double sd = v[2];
    // Written as a negated comparison so that NaN is refused too; sd <= 0 would let it through.
    if (!(sd > 0))
        return numError();
    const double z = (v[0] - v[1]) / sd;
    // The density is per unit of x, not of z, hence the division: for x 12, mean 10 and spread 2,
    // z is 1 and the result 0.24197 / 2, about 0.121.
    return cumulative(a, 3) ? normalCdf(z) : normalDensity(z) / sd;
}

FormulaValue fnNormSDist(FunctionArgs& a) {
    double v[1];
    if (!a.leadingNumbers(v))
        return valueError();
    return cumulative(a, 1) ? normalCdf(v[0]) : normalDensity(v[0]);
}

// Both ends are excluded because the normal quantile is infinite at 0 and 1.
bool isOpenProbability(double p) {
    return p > 0 && p < 1;
}

FormulaValue fnNormInv(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    if (!isOpenProbability(v[0]) || !(v[2] > 0))
        return numError();
    return normalInverse(v[0]) * v[2] + v[1];
}

FormulaValue fnNormSInv(FunctionArgs& a) {
    double v[1];
    if (!a.leadingNumbers(v))
        return valueError();
    if (!isOpenProbability(v[0]))
        return numError();
    return normalInverse(v[0]);
}

FormulaValue fnPoisson(FunctionArgs& a) {
    double v[2];
    if (!a.leadingNumbers(v))
        return valueError();
    const auto k = FunctionArgs::toInteger(v[0]);
    const double mean = v[1];
    // The test of k comes first, since a count without an integer value must not be dereferenced.
    // A mean of 0 is allowed.
    if (!k || *k < 0 || !(mean >= 0))
        return numError();
    return cumulative(a, 2) ? poissonCumulative(*k, mean) : poissonMass(*k, mean);
}

FormulaValue fnBinomDist(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    const auto k = FunctionArgs::toInteger(v[0]);
    const auto n = FunctionArgs::toInteger(v[1]);
    const double p = v[2];
    if (!k || !n || *k < 0 || *n < 0 || !(p >= 0 && p <= 1))
        return numError();
    return cumulative(a, 3) ? binomialCumulative(*k, *n, p) : binomialMass(*k, *n, p);
}

FormulaValue fnExponDist(FunctionArgs& a) {
    double v[2];
    if (!a.leadingNumbers(v))
        return valueError();
    const double x = v[0];
    const double lambda = v[1];
    if (!(x >= 0) || !(lambda > 0))
        return numError();
    // expm1 keeps the digits of a tiny lambda * x: at 1e-20, 1 - exp(-1e-20) would be 0.
    return cumulative(a, 2) ? -std::expm1(-lambda * x) : lambda * std::exp(-lambda * x);
}

FormulaValue fnTDist(FunctionArgs& a) {
    double v[2];
    if (!a.leadingNumbers(v))
        return valueError();
    const double nu = v[1];
    if (!(nu >= 1))
        return numError();
    return cumulative(a, 2) ? studentTCdf(v[0], nu) : studentTDensity(v[0], nu);
}

FormulaValue fnConfidence(FunctionArgs& a) {
    double v[3];
    if (!a.leadingNumbers(v))
        return valueError();
    const double alpha = v[0];
    const double sd = v[1];
    const double size = v[2];
    if (!isOpenProbability(alpha) || !(sd > 0) || !(size >= 1))
        return numError();
    // Half of alpha lies in each tail: alpha 0.05, spread 2.5 and size 50 give 1.96 * 2.5 / 7.071,
    // about 0.693.
    return normalInverse(1 - alpha * 0.5) * sd / std::sqrt(size);
}

// Where the smallest and largest argument counts differ, the extra argument is the cumulative
// flag, at the index just past the leading numbers.
constexpr BuiltinFunction kRows[] = {
    {u"NORM.DIST", 3, 4, overElements<fnNormDist>, u"v"},
    {u"NORMDIST", 3, 4, overElements<fnNormDist>, u"v"},
    {u"NORM.S.DIST", 1, 2, overElements<fnNormSDist>, u"v"},
    {u"NORMSDIST", 1, 2, overElements<fnNormSDist>, u"v"},
    {u"NORM.INV", 3, 3, overElements<fnNormInv>, u"v"},
    {u"NORMINV", 3, 3, overElements<fnNormInv>, u"v"},
    {u"NORM.S.INV", 1, 1, overElements<fnNormSInv>, u"v"},
    {u"NORMSINV", 1, 1, overElements<fnNormSInv>, u"v"},
    {u"POISSON", 2, 3, overElements<fnPoisson>, u"v"},
    {u"POISSON.DIST", 2, 3, overElements<fnPoisson>, u"v"},
    {u"BINOM.DIST", 3, 4, overElements<fnBinomDist>, u"v"},
    {u"BINOMDIST", 3, 4, overElements<fnBinomDist>, u"v"},
    {u"EXPON.DIST", 2, 3, overElements<fnExponDist>, u"v"},
    {u"EXPONDIST", 2, 3, overElements<fnExponDist>, u"v"},
    {u"T.DIST", 2, 3, overElements<fnTDist>, u"v"},
    {u"CONFIDENCE", 3, 3, overElements<fnConfidence>, u"v"},
    {u"CONFIDENCE.NORM", 3, 3, overElements<fnConfidence>, u"v"},
};

} // namespace

std::span<const BuiltinFunction> distributionFunctions() {
    return kRows;
}
