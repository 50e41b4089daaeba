/*
 * Evaluates statistical distribution formulas and compares them with known values, mostly rounded
 * because the exact digits depend on the approximation used. Where a result has a closed form or
 * an older name for the same function, the formula compares the two itself and expects TRUE. No
 * cells are set, so each formula stands on its literals.
 */
#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// The cumulative form is the default, and even the text "x" as the flag selects it. The inverse
// accepts probabilities strictly between 0 and 1.
TEST(DistributionFunctions, Normal) {
    FakeCellResolver cells;
    // The value 12 lies one deviation above the mean 10, hence 0.841345. CONFIDENCE is 1.95996 * 2
    // / sqrt(100) = 0.39199.
    expectAll(cells, {
                         {"=NORM.S.DIST(0)", "0.5"},
                         {"=NORM.S.DIST(0,FALSE)=1/2.5066282746310002", "TRUE"},
                         {"=ROUND(NORMSDIST(1.96),4)", "0.975"},
                         {"=ROUND(NORM.DIST(12,10,2),6)", "0.841345"},
                         {"=NORM.DIST(12,10,2,\"x\")=NORM.DIST(12,10,2)", "TRUE"},
                         {"=ROUND(NORM.DIST(12,10,2,FALSE),6)", "0.120985"},
                         {"=NORM.DIST(10,10,0)", "#NUM!"},
                         {"=NORM.DIST(\"a\",10,2)", "#VALUE!"},
                         {"=NORM.S.INV(0.5)", "0"},
                         {"=ROUND(NORM.S.INV(0.975),5)", "1.95996"},
                         {"=ROUND(NORMSINV(0.99)+NORM.S.INV(0.01),9)", "0"},
                         {"=NORM.S.INV(0)", "#NUM!"},
                         {"=NORM.S.INV(1)", "#NUM!"},
                         {"=NORM.INV(0.5,10,2)", "10"},
                         {"=NORMINV(1.5,10,2)", "#NUM!"},
                         {"=ROUND(CONFIDENCE(0.05,2,100),5)", "0.39199"},
                         {"=CONFIDENCE.NORM(0.05,2,100)=CONFIDENCE(0.05,2,100)", "TRUE"},
                         {"=CONFIDENCE(0,2,100)", "#NUM!"},
                     });
}

// The very large counts must give an answer near one half without adding up terms one by one,
// which would take far too long.
TEST(DistributionFunctions, DiscreteExponentialAndT) {
    FakeCellResolver cells;
    // Two successes in four even trials are 6/16 = 0.375, and at most two are 11/16 = 0.6875. More
    // successes than trials have probability 0, yet a cumulative value of 1. T.DIST gives the left
    // tail, so its values at 1 and -1 add up to 1.
    expectAll(cells, {
                         {"=ROUND(POISSON(2,3,FALSE),4)", "0.224"},
                         {"=ROUND(POISSON.DIST(2,3),4)", "0.4232"},
                         {"=POISSON(2.9,3,FALSE)=POISSON(2,3,FALSE)", "TRUE"},
                         {"=POISSON(-1,3)", "#NUM!"},
                         {"=POISSON(2,-3,FALSE)", "#NUM!"},
                         {"=ROUND(POISSON(1E15,1E15),2)", "0.5"},
                         {"=BINOM.DIST(2,4,0.5,FALSE)", "0.375"},
                         {"=BINOM.DIST(2,4,0.5,TRUE)", "0.6875"},
                         {"=BINOMDIST(5,4,0.5,FALSE)", "0"},
                         {"=BINOMDIST(5,4,0.5,TRUE)", "1"},
                         {"=BINOM.DIST(2,4,1.5)", "#NUM!"},
                         {"=ROUND(BINOM.DIST(5E11,1E12,0.5),3)", "0.5"},
                         {"=EXPON.DIST(1,2)=1-EXP(-2)", "TRUE"},
                         {"=EXPONDIST(1,2,FALSE)=2*EXP(-2)", "TRUE"},
                         {"=EXPON.DIST(-1,2)", "#NUM!"},
                         {"=EXPON.DIST(1,0)", "#NUM!"},
                         {"=ROUND(T.DIST(1,10,TRUE),5)", "0.82955"},
                         {"=ROUND(T.DIST(-1,10),5)", "0.17045"},
                         {"=ROUND(T.DIST(0,1,FALSE),4)", "0.3183"},
                         {"=T.DIST(1,0.5)", "#NUM!"},
                     });
}
