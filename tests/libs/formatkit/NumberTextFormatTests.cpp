#include "formatkit/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The text every number had before formatting took shortcuts: a whole number
// below 1e15 as plain digits, anything else as the standard library's
// shortest text that reads back.
std::string generalText(double value) {
    if (!std::isfinite(value))
        return "#NUM!";
    if (value == 0)
        return "0";
    char buf[64];
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value)).ptr);
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

std::string formatted(double value) {
    char buf[NumberText::kFormatBufferSize];
    return std::string(NumberText::formatInto(value, buf));
}

double fromBits(quint64 bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Every value is written byte for byte as the general path writes it: values
// at the edges of each shortcut, then many drawn from a fixed seed in the
// shapes spreadsheets hold (few decimals, sums of them, any bits at all).
TEST(NumberTextFormat, WritesEveryValueAsTheGeneralPath) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  0.2,
                                  0.1 + 0.2,
                                  0.1 * 3,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  2.5,
                                  -2.5,
                                  0.25,
                                  0.125,
                                  1e-3,
                                  0.0015,
                                  0.00012,
                                  0.000999999999999999,
                                  1e-4,
                                  1e-5,
                                  -1e-5,
                                  1.5e-5,
                                  1e15,
                                  -1e15,
                                  1e15 + 0.5,
                                  999999999999999.9,
                                  99999999999999.9,
                                  4503599627370495.5, // the last halves
                                  9007199254740991.0,
                                  9007199254740993.0,
                                  1e16,
                                  1e21,
                                  1e22,
                                  1e23,
                                  123456789.123,
                                  61868741.25,
                                  0.30000000000000004,
                                  1.0000000000000002,
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::min() / 3,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::epsilon(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::nan("")};
    // Just below, at and just above powers of ten and of two, and the halves between.
    for (int e = -8; e <= 17; ++e) {
        const double p = std::pow(10.0, e);
        for (double v : {p, p / 2, p * 1.5, p * 9.5})
            for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)})
                values.insert(values.end(), {w, -w});
    }
    for (int e = -12; e <= 54; ++e) {
        const double p = std::ldexp(1.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), p + 0.5, p - 0.5});
    }
    quint64 seed = 0x2545F4914F6CDD1Dull;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    double runningTotal = 0;
    for (int i = 0; i < 300000; ++i) {
        // An integer of 1 to 17 digits over a power of ten up to 10^20.
        const quint64 digits = next() % 100000000000000000ull / quint64(std::pow(10.0, double(next() % 17)));
        const double decimal = double(digits) / std::pow(10.0, double(next() % 21));
        values.push_back(next() % 2 ? decimal : -decimal);
        // Sums and products of few decimals, as running totals and amounts give.
        const double price = double(next() % 100000) / 100;
        runningTotal += price * double(next() % 100);
        values.insert(values.end(), {runningTotal, price * 0.07, price / 3});
        // Any finite bits, subnormals included.
        const double any = fromBits(next());
        if (std::isfinite(any))
            values.push_back(any);
        values.push_back(fromBits(next() & 0x000FFFFFFFFFFFFFull));
    }
    int mismatches = 0;
    for (double value : values) {
        const std::string expected = generalText(value);
        const std::string actual = formatted(value);
        if (actual != expected && ++mismatches <= 20)
            ADD_FAILURE() << "value with bits " << std::hex << std::bit_cast<quint64>(value) << ": " << actual
                          << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

// Whether a text reads as a number is told as parse() tells it, the plain
// decimals without reading them included.
TEST(NumberTextFormat, ReadsAsParseReads) {
    const std::string cases[] = {
        "1", "-2.5", ".5", "5.", "-.", "-", "", ".", "1e5", "1.2.3", "--1", "+1", "1e999", "0x10",
        "00012", " 1", "1 ", "-0", std::string(32, '9'), std::string(33, '9'), std::string(400, '9'),
        "9" + std::string(400, '0') + ".5",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(NumberText::reads(text), NumberText::parse(std::string_view(text)).has_value()) << text;
}
