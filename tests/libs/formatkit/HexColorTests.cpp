/*
 * Checks which colour texts the parser takes, and that values are written back as six capital
 * digits.
 */
#include "formatkit/HexColor.h"

#include <gtest/gtest.h>

TEST(HexColor, StrictnessAsAsked) {
    EXPECT_EQ(HexColor::parse(u"FF0000"), 0xFFFF0000u);
    EXPECT_EQ(HexColor::parse(u"#00ff00"), 0xFF00FF00u);
    // Eight digits are refused unless the caller asks for them, and the first two are then the
    // alpha.
    EXPECT_FALSE(HexColor::parse(u"80FF0000"));
    EXPECT_EQ(HexColor::parse(u"80FF0000", HexColor::Accept::SixOrEightAlpha), 0x80FF0000u);
    // Near misses, tried with the more lenient setting: wrong lengths, a bad digit, a leading
    // space and prefixes other than #.
    const char16_t* bad[] = {u"", u"FFF", u"GG0000", u"FF00001", u" FF0000", u"DATABAR:FF0000", u"0xFF00"};
    for (const char16_t* text : bad)
        EXPECT_FALSE(HexColor::parse(text, HexColor::Accept::SixOrEightAlpha))
            << QString::fromUtf16(text).toStdString();
    EXPECT_EQ(HexColor::normalized(u"abcdef"), QString("ABCDEF"));
    // The alpha byte FF is dropped, and each channel keeps its leading zero.
    EXPECT_EQ(HexColor::toHex(0xFF0A0B0C), "0A0B0C");
}
