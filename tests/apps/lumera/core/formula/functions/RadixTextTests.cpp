/*
 * Whole numbers are written in bases up to 36 and read back, and Roman numerals go both ways.
 * Failed radix reads give no value, while Roman reading skips characters that are no numeral.
 */
#include "support/QtPrinters.h"
#include "formula/functions/RadixText.h"

#include <gtest/gtest.h>

using namespace RadixText;

TEST(RadixText, WritesAndReadsBases) {
    EXPECT_EQ(toRadix(255, 16, 0), "FF");
    EXPECT_EQ(toRadix(5, 2, 8), "00000101");
    EXPECT_EQ(toRadix(-5, 2, 0), "-101");
    // The width counts the minus sign and the zeros go before it: "-5" has two characters, so two
    // zeros reach 4.
    EXPECT_EQ(toRadix(-5, 10, 4), "00-5");
    EXPECT_EQ(toRadix(255, 16, 1), "FF");
    EXPECT_EQ(toRadix(0, 36, 0), "0");
    EXPECT_EQ(toRadix(std::numeric_limits<qint64>::min(), 16, 0), "-8000000000000000");

    const std::pair<const char16_t*, std::optional<qint64>> hex[] = {
        {u"ff", 255},
        {u"-FF", -255},
        {u"+10", 16},
        {u" FF", std::nullopt},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u"0x10", std::nullopt},
        {u"FG", std::nullopt},
        {u"7FFFFFFFFFFFFFFF", std::numeric_limits<qint64>::max()},
        {u"-8000000000000000", std::numeric_limits<qint64>::min()},
        {u"8000000000000000", std::nullopt}};
    for (const auto& [text, expected] : hex) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(fromRadix(text, 16), expected);
    }
    EXPECT_EQ(fromRadix(u"zz", 36), 1295);
    EXPECT_EQ(fromRadix(u"102", 2), std::nullopt);
}

TEST(RadixText, RomanNumerals) {
    EXPECT_EQ(toRoman(1994), "MCMXCIV");
    EXPECT_EQ(toRoman(3999), "MMMCMXCIX");
    EXPECT_EQ(toRoman(0), "");
    EXPECT_EQ(fromRoman(u"mcmxciv"), 1994);
    EXPECT_EQ(fromRoman(u"IIII"), 4);
    EXPECT_EQ(fromRoman(u"A1"), 0);
    EXPECT_EQ(fromRoman(u""), 0);
    EXPECT_EQ(fromRoman(u"#DIV/0!"), 504);
}
