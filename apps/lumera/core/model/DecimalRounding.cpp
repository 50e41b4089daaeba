#include "model/DecimalRounding.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace DecimalRounding {

namespace {

// x's 15 significant digits, "d.dddddddddddddde+x".
std::string_view digits15(double x, char (&text)[32]) {
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14);
    return {text, size_t(written.ptr - text)};
}

} // namespace

double shown(double x) {
    // Whole numbers below 1e15 have no more digits than 15.
    if (!std::isfinite(x) || (std::fabs(x) < 1e15 && std::trunc(x) == x))
        return x;
    char text[32];
    const std::string_view d = digits15(x, text);
    double out = x;
    if (std::from_chars(d.data(), d.data() + d.size(), out).ec != std::errc())
        return x;
    return out;
}

double denoised(double x) {
    const double out = shown(x);
    // A few units in the last place, always less than a 64th: far from 0 an
    // ulp reaches a 64th and the sixteenth digit is the user's
    // (99999999999999.99, 5E14+0.9375).
    constexpr double kUnits = 4 * std::numeric_limits<double>::epsilon();
    const double off = std::fabs(out - x);
    return off <= kUnits * std::fabs(x) && off < 1.0 / 64 ? out : x;
}

bool sameWhenClose(double x, double y) {
    const double larger = std::max(std::fabs(x), std::fabs(y));
    // Whole numbers that a double holds exactly are exact.
    if (std::trunc(x) == x && std::trunc(y) == y && larger < 0x1p53)
        return false;
    // Within the noise a few steps of arithmetic leave past the fifteenth
    // digit, 2^-48 of either: 2.86-2.8 is 0.06000000000000005, a hair across
    // the fifteenth digit from 0.06, and is 0.06 all the same.
    const double apart = std::fabs(x - y);
    if (apart < 0x1p-48 * std::fabs(x) && apart < 0x1p-48 * std::fabs(y))
        return true;
    char a[32];
    char b[32];
    return digits15(x, a) == digits15(y, b);
}

double difference(double x, double y) {
    return same(x, y) ? 0.0 : x - y;
}

double nearWhole(double v) {
    const double whole = std::round(v);
    // A whole number of 0 has no last place to speak of: only 0 itself is 0.
    constexpr double kUnits = 4 * std::numeric_limits<double>::epsilon();
    // Far from 0 a few units in the last place are real fractions (above 5.6e14
    // four of them reach a half): the window never passes a 64th.
    constexpr double kWidest = 1.0 / 64;
    return std::fabs(v - whole) <= std::min(kUnits * std::fabs(whole), kWidest) ? whole : v;
}

bool dividesWhole(double x, double y) {
    const double quotient = x / y;
    // Past 2^52 every quotient is whole in binary while the remainder is not 0.
    if (!(std::fabs(quotient) < 0x1p52))
        return false;
    const double whole = nearWhole(quotient);
    constexpr double kUnits = 4 * std::numeric_limits<double>::epsilon();
    return whole == std::round(quotient) && std::fabs(whole * y - x) <= kUnits * std::fabs(x);
}

double decimalShift(double x, int shift) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
    std::string_view digits(text, size_t(written.ptr - text));
    const size_t e = digits.find('e');
    int exponent = 0;
    std::from_chars(digits.data() + e + 1 + (digits[e + 1] == '+'), digits.data() + digits.size(), exponent);
    const std::string moved = std::string(digits.substr(0, e)) + 'e' + std::to_string(exponent + shift);
    double out = 0;
    if (std::from_chars(moved.data(), moved.data() + moved.size(), out).ec == std::errc::result_out_of_range)
        return exponent + shift > 0 ? std::copysign(HUGE_VAL, x) : 0.0;
    return out;
}

double multiple(double whole, double step) {
    const double product = whole * step;
    if (product == 0 || !std::isfinite(product))
        return product;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, product, std::chars_format::scientific, 14);
    double out = product;
    std::from_chars(text, written.ptr, out);
    // Only noise goes: a product whose digits run past 15 keeps them.
    return std::fabs(out - product) <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(product) ? out : product;
}

double roundAt(double x, double digits, Rounder round, bool wholeHalves) {
    digits = std::trunc(digits);
    if (digits > 400)
        return x;
    if (digits < -400 || x == 0)
        return 0.0;
    const double scaled = decimalShift(digits == 0 && wholeHalves ? x : denoised(x), int(digits));
    if (!std::isfinite(scaled))
        return x;
    const double rounded = round(nearWhole(scaled), x);
    return rounded == 0 ? 0.0 : decimalShift(rounded, -int(digits));
}

double roundHalfAway(double x, double digits) {
    return roundAt(x, digits, [](double v, double) { return std::round(v); }, true);
}

} // namespace DecimalRounding
