#pragma once

// Rounding that sees through binary noise: a product or quotient that lands a
// few units in the last place beside a whole number (4.35 * 100 is
// 434.99999999999994, 0.3 / 0.1 is 2.9999999999999996) is taken as that
// whole number before it is rounded, so the rounding functions give what the
// decimal numbers say.
namespace DecimalRounding {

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
using Rounder = double (*)(double shifted, double x);
double roundAt(double x, double digits, Rounder round);
// x rounded to `digits` decimal places, halves away from zero, as ROUND does.
double roundHalfAway(double x, double digits);

} // namespace DecimalRounding
