/*
 * Converts lengths to integers through one shared helper that scales, truncates and clamps; the
 * public functions differ in factor and limit.
 */
#include "orvex/docx/LengthUnits.h"

#include <cmath>

namespace orvex::LengthUnits {

namespace {

// The 32-bit measures of WordprocessingML and the coordinate range of DrawingML.
constexpr double kWordLimit = 2147483647.0;
constexpr double kDrawingLimit = 27273042316900.0;

qint64 whole(double value, double factor, double limit) {
    // Not-a-number fails both limit comparisons below and would reach the integer cast, whose
    // result is then undefined.
    if (std::isnan(value))
        return 0;
    // Half points of 10.75 scale to 21.5 and become 21; -10.75 becomes -21. Clamping follows
    // before the cast, as an out-of-range double cannot be converted.
    const double scaled = std::trunc(value * factor);
    if (scaled >= limit)
        return qint64(limit);
    if (scaled <= -limit)
        return -qint64(limit);
    return qint64(scaled);
}

} // namespace

qint64 twips(double points) {
    return whole(points, 20.0, kWordLimit);
}

qint64 emu(double points) {
    return whole(points, 12700.0, kDrawingLimit);
}

qint64 halfPoints(double points) {
    return whole(points, 2.0, kWordLimit);
}

qint64 lineTwoForty(double factor) {
    return whole(factor, 240.0, kWordLimit);
}

} // namespace orvex::LengthUnits
