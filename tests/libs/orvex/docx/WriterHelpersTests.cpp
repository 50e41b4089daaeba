/*
 * Pins down helpers that turn lengths into integer document units, judge XML fragments, recognise
 * image bytes and parse ODT attribute text. The tests are independent and share no state. Most
 * walk a table of inputs and expected results, so a new rule usually means a new row. Much of the
 * weight lies on bad input: it has to end in a clamped number, a false, a fallback format or an
 * empty optional.
 */
#include "orvex/docx/ImageFormat.h"
#include "orvex/docx/LengthUnits.h"
#include "orvex/odt/ODTValues.h"
#include "support/QtPrinters.h"
#include "orvex/docx/XmlFragment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvex;

TEST(LengthUnits, TruncatesTowardZeroAndClampsWhatCannotBeWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double points;
        qint64 twips, emu, halfPoints;
    };
    // At 20 twips, 12700 EMU and 2 half-points per point, 10.99 gives 219.8 twips, cut to 219. The
    // -0.9 row separates truncation from flooring: -1.8 half-points must become -1, not -2. NaN
    // becomes 0. The limits are symmetric, so the lowest value is -2147483647, and the EMU limit
    // is 2147483647 points times 12700, which needs 64 bits.
    const Case cases[] = {
        {10.99, 219, 139573, 21},
        {-0.9, -18, -11430, -1},
        {1.5, 30, 19050, 3},
        {0.00001, 0, 0, 0},
        {nan, 0, 0, 0},
        {inf, 2147483647, 27273042316900, 2147483647},
        {-inf, -2147483647, -27273042316900, -2147483647},
        {1e300, 2147483647, 27273042316900, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(LengthUnits::twips(c.points), c.twips);
        EXPECT_EQ(LengthUnits::emu(c.points), c.emu);
        EXPECT_EQ(LengthUnits::halfPoints(c.points), c.halfPoints);
    }
    // A line-spacing factor is counted in 240ths: 1.15 * 240 = 276.
    EXPECT_EQ(LengthUnits::lineTwoForty(1.15), 276);
    EXPECT_EQ(LengthUnits::lineTwoForty(1.0), 240);
    EXPECT_EQ(LengthUnits::lineTwoForty(nan), 0);
}

TEST(XmlFragment, AcceptsOnlyWellFormedMarkupWithDeclaredPrefixes) {
    struct Case {
        const char* fragment;
        bool ok;
    };
    // An empty fragment passes, and a prefix may be declared by the fragment itself, as mc is
    // here; xml needs no declaration. The undeclared v prefix fails on an element and on an
    // attribute alike. "</w:p><w:p>" and "</fragment><fragment>" would balance if pasted inside an
    // element of that name, yet they must fail because they close something they did not open.
    const Case cases[] = {
        {"<w:rPr><w:b/></w:rPr>", true},
        {"", true},
        {"<w:pPr/>", true},
        {R"(<mc:AlternateContent xmlns:mc="urn:x"><mc:Choice/></mc:AlternateContent>)", true},
        {R"(<w:r xml:space="preserve"/>)", true},
        {"<w:rPr><w:b></w:rPr>", false},
        {"<w:rPr>", false},
        {"</w:p><w:p>", false},
        {"<v:shape/>", false},
        {R"(<w:r v:ext="1"/>)", false},
        {"<w:r/></fragment><fragment>", false},
        {R"(<?xml version="1.0"?><w:r/>)", false},
        {"<!DOCTYPE x [<!ENTITY a \"b\">]><w:r/>", false},
        {"<w:t>&undefined;</w:t>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        EXPECT_EQ(XmlFragment::isWellFormed(QString::fromUtf8(c.fragment), XmlFragment::documentPrefixes()),
                  c.ok);
    }
    // The prefix declared inside the fragment is gone after its element.
    EXPECT_FALSE(XmlFragment::isWellFormed(u"<x:a xmlns:x=\"u\"/><x:b/>", XmlFragment::documentPrefixes()));
    // Ten thousand nested open tags must produce an ordinary false, so the check has to survive
    // deep nesting as well as notice the missing end tags.
    QString deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<w:r>";
    EXPECT_FALSE(XmlFragment::isWellFormed(deep, XmlFragment::documentPrefixes()));
}

TEST(ImageFormat, ToldBySignature) {
    struct Case {
        QByteArray bytes;
        const char* extension;
    };
    // The smallest EMF header the test relies on: 44 bytes starting with 1, with " EMF" at offset
    // 40.
    QByteArray emf(44, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    // Explicit lengths keep the zero bytes inside the TIFF signatures; built from a plain C
    // string, "MM\0*" would stop after two bytes. JPEG is also the fallback, so a cut-off PNG
    // signature, empty data and plain text all report it.
    const Case cases[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), "png"},
        {QByteArray("\x89P", 2), "jpeg"},
        {QByteArray("\x89PXXXXXX", 8), "jpeg"},
        {QByteArray("\xff\xd8\xff\xe0", 4), "jpeg"},
        {"GIF89a....", "gif"},
        {"BM" + QByteArray(20, '\0'), "bmp"},
        {QByteArray("II*\0", 4), "tiff"},
        {QByteArray("MM\0*", 4), "tiff"},
        {emf, "emf"},
        {QByteArray("\xd7\xcd\xc6\x9a", 4), "wmf"},
        {QByteArray(), "jpeg"},
        {"plain text", "jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_STREQ(ImageFormat::of(c.bytes).extension, c.extension);
    }
    EXPECT_STREQ(ImageFormat::of(emf).contentType, "image/x-emf");
}

TEST(ODTValues, LengthsColoursAndPercentages) {
    struct LengthCase {
        const char* text;
        std::optional<double> points;
    };
    // A centimetre counts as 28.3465 points, so 2.5cm is 70.86625. The exact 72 / 2.54 differs by
    // about 0.00004 and would fail the 1e-9 tolerance below. A bare number is taken as points.
    // Outer whitespace is trimmed, but a space before the unit or an upper-case unit is rejected,
    // as are nan and the overflowing 1e999.
    const LengthCase lengths[] = {
        {"1in", 72.0},       {"10mm", 28.3465},   {"2.5cm", 70.86625}, {"11pt", 11.0},   {"11", 11.0},
        {" \t11pt\t ", 11.0}, {"-0.5cm", -14.17325}, {"11 pt", {}},     {"11PT", {}},     {"", {}},
        {"100%", {}},        {"3pc", {}},         {"cm", {}},          {"nan", {}},      {"1e999pt", {}},
    };
    for (const LengthCase& c : lengths) {
        SCOPED_TRACE(c.text);
        const auto got = ODTValues::length(QString::fromUtf8(c.text));
        // Stops the test on a mismatch, so the expected value is not dereferenced below when it is
        // empty.
        ASSERT_EQ(got.has_value(), c.points.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.points, 1e-9);
        }
    }

    // The # is optional, outer spaces are dropped and the result is upper case without the #.
    // Three-digit shorthand is refused, not expanded.
    EXPECT_EQ(ODTValues::color(u"#ff0000"), QString("FF0000"));
    EXPECT_EQ(ODTValues::color(u" ff00aa "), QString("FF00AA"));
    EXPECT_EQ(ODTValues::color(u"#f00"), std::nullopt);
    EXPECT_EQ(ODTValues::color(u"#gggggg"), std::nullopt);
    EXPECT_EQ(ODTValues::color(u"transparent"), std::nullopt);

    EXPECT_NEAR(*ODTValues::percentage(u"115%"), 1.15, 1e-12);
    EXPECT_EQ(ODTValues::percentage(u"abc%"), std::nullopt);
    EXPECT_EQ(ODTValues::percentage(u"0.5cm"), std::nullopt);
}
