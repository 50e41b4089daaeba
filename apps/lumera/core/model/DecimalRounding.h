#pragma once

#include <algorithm>
#include <cmath>

// Numbers as the user sees them: `=`, the lookups, criteria and their indexes,
// and the comparisons of conditional formats (which stand below the formula
// engine, hence this home in the model) compare two numbers at the 15
// significant digits the display shows, and the rounding functions round that
// decimal (13.03*1.5 is 19.544999999999998 in binary, 19.545 on the screen,
// and ROUND of it to 2 places is 19.55).
//
// Rounding that sees through binary noise: a product or quotient that lands a
// few units in the last place beside a whole number (4.35 * 100 is
// 434.99999999999994, 0.3 / 0.1 is 2.9999999999999996) is taken as that
// whole number before it is rounded, so the rounding functions give what the
// decimal numbers say.
namespace DecimalRounding {

// x as its 15 significant digits read back (59.49999999999999 -> 59.5); x
// itself when those digits leave the double range.
double shown(double x);
// shown(x) where x is binary noise away from it, a few units in the last
// place (19.544999999999998 -> 19.545, what 13.03*1.5 gives); x itself
// otherwise (far from 0 an ulp is a real fraction: 99999999999999.99 and
// 5E14+0.9375 keep their sixteenth digit).
double denoised(double x);
// Whether x and y show the same 15 significant digits, or lie within 2^-48
// of each other (the noise past those digits that a chain of sums leaves:
// 2.86-2.8 and 0.06): 0.1+0.2 and 0.3 are the same, -0 and 0 too. Two
// different whole numbers below 2^53 are never the same (1E15+1 is not
// 1E15): they are exact.
bool same(double x, double y);
// -1, 0 or 1 as x is below, the same as or above y. Over ascending numbers
// those the same as y form one run.
int compare(double x, double y);
// same() for numbers that are not equal, finite and close: whether their
// 15 digits meet.
bool sameWhenClose(double x, double y);

inline bool same(double x, double y) {
    if (x == y)
        return true;
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    // Numbers that differ by more than 1e-13 of the larger are apart in the
    // fifteenth digit already (one unit there is at most 1e-14 of it): no
    // need to write them out. Tiny magnitudes take the exact way.
    const double larger = std::max(std::fabs(x), std::fabs(y));
    if (larger > 1e-290 && std::fabs(x - y) > 1e-13 * larger)
        return false;
    return sameWhenClose(x, y);
}

inline int compare(double x, double y) {
    if (same(x, y))
        return 0;
    return x < y ? -1 : 1;
}
// x - y, or 0 when x and y are the same (0.7*1.5 - 1.05 is 0 as
// 0.7*1.5 = 1.05 says).
double difference(double x, double y);

// v, or the whole number within a few units in the last place of it (and
// within a 64th: far from 0 those units are real fractions).
double nearWhole(double v);
// Whether y goes into x a whole number of times but for binary noise
// (0.3 and 0.1, 434.99999999999994 and 1), so that MOD leaves nothing.
bool dividesWhole(double x, double y);
// x times 10^shift, moved on the number's shortest decimal text rather than
// multiplied in binary: 1.005 shifted by 2 is exactly 100.5, not 100.49999.
// Past the double range: an infinity of x's sign, or 0.
double decimalShift(double x, int shift);
// `whole` steps of `step`, noise past 15 significant digits dropped: 3 steps
// of 0.1 are 0.3.
double multiple(double whole, double step);
// x shifted by `digits` decimal places (truncated; negative: tens, hundreds,
// ...), taken to a whole number by `round` (given the shifted value, near
// whole numbers made whole, and x), shifted back. Shifts past the double range
// leave x as it is (it has no digits there) or make it 0.
// The rounding sees denoised(x); with `wholeHalves`, a half at 0 places is
// taken as it stands (2.4999999999999996 rounds to 2).
using Rounder = double (*)(double shifted, double x);
double roundAt(double x, double digits, Rounder round, bool wholeHalves = false);
// x rounded to `digits` decimal places, halves away from zero, as ROUND does.
double roundHalfAway(double x, double digits);

} // namespace DecimalRounding
