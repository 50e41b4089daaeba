/*
 * Checks the small text conversions a spreadsheet model rests on: column letters and cell
 * references, numbers read from and written to text, and the comparing, cutting and composing of
 * Unicode strings. Most tests walk a table of inputs with expected results and name the current
 * row through SCOPED_TRACE. Where a fast path has to match a plain definition, the test computes
 * the plain answer beside it and compares the two over fixed, paired or generated texts. The tests
 * share no data, and the one that changes the process locale puts it back before it ends.
 */
#include "model/LumeraDocument.h"
#include "formatkit/NumberText.h"
#include "support/QtPrinters.h"
#include "model/TextUnits.h"

#include <bit>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// Letters count in base 26 without a zero digit, and the index starts at 0. "XFD" is 24*676 + 6*26
// + 4 = 16384, less one 16383, the last column accepted. The pairs sit on both sides of each
// change of length: 25 to 26 and 701 to 702.
TEST(ColumnLetters, BothWays) {
    const std::pair<int, const char*> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {51, "AZ"},
                                                 {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto& [index, letters] : cases) {
        SCOPED_TRACE(letters);
        EXPECT_EQ(LumeraDocument::columnLetter(index), letters);
        EXPECT_EQ(LumeraDocument::columnIndex(QString::fromLatin1(letters)), index);
        EXPECT_EQ(LumeraDocument::columnIndex(QString::fromLatin1(letters).toLower()), index);
    }
    // Bad input is reported in the result itself: -1 for letters that name no column, and an empty
    // string for an index outside 0 to 16383. "XFE" would be 16384, one past the end, and "A1"
    // fails because a digit is no column letter.
    EXPECT_EQ(LumeraDocument::columnIndex(u""), -1);
    EXPECT_EQ(LumeraDocument::columnIndex(u"XFE"), -1);
    EXPECT_EQ(LumeraDocument::columnIndex(u"A1"), -1);
    EXPECT_EQ(LumeraDocument::columnLetter(16384), "");
    EXPECT_EQ(LumeraDocument::columnLetter(-1), "");
}

// Positions are column first, then row, both counted from 0, so "B3" is {1, 2} and "AB12" is {27,
// 11}. Dollar signs, letter case and the order of letters and digits make no difference, which is
// why "3B" names the same cell as "B3".
TEST(LenientReference, PicksOutLettersAndDigits) {
    struct Case {
        const char16_t* text;
        std::optional<CellPosition> expected;
    };
    // The refusals cover both ends of the grid: row 0 does not exist, and XFE and row 1048577 are
    // one past the last column and row. The twenty-digit row is there so that a number too large
    // for an integer is refused instead of wrapping round to some valid row.
    const Case cases[] = {
        {u"B3", CellPosition{1, 2}},     {u"b3", CellPosition{1, 2}},
        {u"$B$3", CellPosition{1, 2}},   {u"3B", CellPosition{1, 2}},
        {u"AB12", CellPosition{27, 11}}, {u"XFD1048576", CellPosition{16383, 1048575}},
        {u"A0", std::nullopt},           {u"A", std::nullopt},
        {u"12", std::nullopt},           {u"", std::nullopt},
        {u"XFE1", std::nullopt},         {u"A1048577", std::nullopt},
        {u"Ä1", std::nullopt},           {u"A99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(LumeraDocument::parseCellRef(c.text), c.expected);
    }
}

// Whatever a sheet may show around a number, such as spaces, grouping commas, a percent or
// currency sign, makes the whole text unreadable here. "1e999" has the right form but exceeds a
// double, so it is refused along with "inf" and "nan"; digits of other scripts are refused too.
TEST(NumberText, ReadsOnlyFiniteDecimalLiterals) {
    const std::pair<const char16_t*, double> numbers[] = {{u"0", 0},      {u"42", 42},       {u"-1.5", -1.5},
                                                          {u"+3", 3},     {u".5", 0.5},      {u"5.", 5},
                                                          {u"1e3", 1000}, {u"2.5E-2", 0.025}};
    for (const auto& [text, value] : numbers) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        // The ASSERT ends the test before the next line can dereference an empty optional.
        ASSERT_TRUE(NumberText::parse(QStringView(text)));
        EXPECT_DOUBLE_EQ(*NumberText::parse(QStringView(text)), value);
    }
    const char16_t* texts[] = {u"",     u" 1", u"1 ", u"1,000", u"5%", u"$5",    u"inf",   u"nan",
                               u"0x10", u"1e", u"e5", u"-",     u".",  u"1e999", u"1.2.3", u"١٢"};
    for (const char16_t* text : texts) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_FALSE(NumberText::parse(QStringView(text)));
    }
}

TEST(NumberText, ReadsOnlyWholeIntegerTexts) {
    struct Case {
        const char* text;
        std::optional<qint64> expected;
    };
    // The last two rows lie on either side of the largest qint64: 9223372036854775807 is read, and
    // one more gives no value instead of a wrapped or clamped one. "1.0" and "1e3" are whole in
    // value but not in form, so they are refused as well.
    const Case cases[] = {{"12", 12},    {"+12", 12},          {"-3", -3},          {"0", 0},
                          {"", {}},      {"+", {}},            {"-", {}},           {"+-5", {}},
                          {"--5", {}},   {" 5", {}},           {"5 ", {}},          {"12a", {}},
                          {"1.0", {}},   {"1e3", {}},          {"9223372036854775807", 9223372036854775807LL},
                          {"9223372036854775808", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The byte and the QString overload must give the same answer for every row, so a rule
        // changed in one has to be changed in the other.
        EXPECT_EQ(NumberText::parseInteger(std::string_view(c.text)), c.expected);
        EXPECT_EQ(NumberText::parseInteger(QString::fromLatin1(c.text)), c.expected);
    }
}

// Whole numbers stay plain up to fifteen digits and turn to an exponent at 1e15. Other values get
// the fewest digits that read back as the same double, hence seventeen for 0.1 + 0.2. Negative
// zero loses its sign, and values that are not finite become the error text "#NUM!".
TEST(NumberText, WritesWholeNumbersPlainAndOthersShortest) {
    EXPECT_EQ(NumberText::format(0), "0");
    EXPECT_EQ(NumberText::format(-0.0), "0");
    EXPECT_EQ(NumberText::format(42), "42");
    EXPECT_EQ(NumberText::format(-7), "-7");
    EXPECT_EQ(NumberText::format(999999999999999), "999999999999999");
    EXPECT_EQ(NumberText::format(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(NumberText::format(1.5), "1.5");
    EXPECT_EQ(NumberText::format(1e15), "1e+15");
    EXPECT_EQ(NumberText::format(std::numeric_limits<double>::infinity()), "#NUM!");
    EXPECT_EQ(NumberText::format(std::nan("")), "#NUM!");
}

// A text is canonical exactly when it is the text the number is written as,
// however the answer is reached.
TEST(NumberText, TellsCanonicalTextsAsFormattingWould) {
    // Many of these are near misses: "2.50" is written as "2.5", "-0" as "0", and
    // "1000000000000000" as "1e+15", so none of the three is canonical. "9007199254740993" is 2^53
    // + 1, which no double holds, so its value is already a neighbour's.
    const char* cases[] = {"0",     "-0",        "00",       "7",        "-7",         "007",
                           "2.25",  "2.50",      "0.5",      "-0.5",     "0.05",       "0.0001",
                           "0.001", "0.000123",  "1e3",      "1E3",      "+1",         "1.",
                           ".5",    "0.0",       "-0.0",     "10.01",    "123456789012345",
                           "999999999999999",    "1000000000000000",     "0.1000000000000001",
                           "12345678.9012345",   "1234567890.12345678",  "0.30000000000000004",
                           "4.35",  "1.0000000000000002", "99999999999999.9", "0.07", "0.001",
                           "0.0015", "0.00012", "0.000999999999999999", "0.0123456789012345",
                           "-", "", "-.5", "1e", "abc", "1.2.3", "--1", "0.0000123", "-00.5", "9007199254740993",
                           "1234567890123456", "0.123456789012345", "-999999999999999", "100", "-100.25"};
    // read() answers both questions at once, as parse() and isCanonical() do.
    const auto agrees = [](const std::string& text) {
        SCOPED_TRACE(text);
        const std::optional<double> value = NumberText::parse(std::string_view(text));
        const std::optional<NumberText::Reading> reading = NumberText::read(text);
        // An ASSERT inside a lambda leaves just the lambda, so after a failure the loops below
        // still go on to the next text.
        ASSERT_EQ(reading.has_value(), value.has_value());
        if (!value)
            return;
        // The expected answer is made the slow way, by formatting the value into this buffer and
        // comparing it with the text. Any shortcut in isCanonical() or read() is held to that.
        char buf[NumberText::kFormatBufferSize];
        EXPECT_EQ(NumberText::isCanonical(text, *value), NumberText::formatInto(*value, buf) == text);
        // Comparing bits tells 0.0 from -0.0, which == would call equal; "-0" and "-0.0" among the
        // cases depend on it.
        EXPECT_EQ(std::bit_cast<quint64>(reading->value), std::bit_cast<quint64>(*value));
        EXPECT_EQ(reading->canonical, NumberText::formatInto(*value, buf) == text);
    };
    for (const char* text : cases)
        agrees(text);
    // Decimals of every length of whole part and fraction, from a fixed seed.
    quint64 seed = 0x9E3779B97F4A7C15ull;
    // A linear congruential step that wraps modulo 2^64. The shift keeps the upper 31 bits,
    // because the low bits of such a generator repeat after short periods and the small remainders
    // taken below would show it.
    const auto next = [&] { return (seed = seed * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
    for (int i = 0; i < 20000; ++i) {
        std::string text = next() % 4 == 0 ? "-" : "";
        // The whole part has 0 to 16 digits and the fraction 0 to 17, so the texts fall on both
        // sides of the fifteen digits that format() writes plainly and of the seventeen a double
        // may need. A length of 0 still writes "0", and longer whole parts start with 1 to 9, so
        // leading zeros come from the fixed cases alone.
        const int whole = int(next() % 17);
        const int fraction = int(next() % 18);
        text += whole == 0 ? "0" : std::to_string(1 + next() % 9);
        for (int d = 1; d < whole; ++d)
            text += char('0' + next() % 10);
        // About four fraction digits in ten are zero (one third forced, plus a tenth of the rest),
        // which makes trailing zeros, and so texts that are not canonical, common.
        if (fraction > 0) {
            text += '.';
            for (int d = 0; d < fraction; ++d)
                text += char('0' + (next() % 3 == 0 ? 0 : next() % 10));
        }
        agrees(text);
    }
}

TEST(NumberText, IgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The returned pointer refers to storage that the next setlocale() call may overwrite, so the
    // name is copied before the locale changes.
    const std::string saved = old ? old : "C";
    // German writes a decimal comma, so any use of the C locale would show up as "1,5". Where this
    // locale is not installed the call returns null and the checks are skipped, so a pass there
    // proves nothing about locales.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        EXPECT_EQ(NumberText::format(1.5), "1.5");
        EXPECT_DOUBLE_EQ(*NumberText::parse(u"1.5"), 1.5);
        EXPECT_FALSE(NumberText::parse(u"1,5"));
    }
    // The locale belongs to the whole process, and tests that run later would inherit the German
    // one.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(TextUnits, CountsGraphemesAndComparesCanonically) {
    EXPECT_EQ(TextUnits::graphemeCount(u"abc"), 3);
    EXPECT_EQ(TextUnits::graphemeCount(u"e\u0301"), 1);
    EXPECT_EQ(TextUnits::graphemeCount(u"\U0001F600x"), 2);
    // A carriage return with its line feed is one grapheme, so the four characters count as three.
    EXPECT_EQ(TextUnits::graphemeCount(u"a\r\nb"), 3);
    EXPECT_TRUE(TextUnits::canonicalEquals(QString::fromUtf16(u"\u00e9"), QString::fromUtf16(u"e\u0301")));
    EXPECT_FALSE(TextUnits::canonicalEquals("a", "A"));
    EXPECT_TRUE(TextUnits::canonicalEqualsIgnoreCase("a", "A"));
    // U+10000 is stored as the pair D800 DC00, and D800 is less than FFFF. Comparing UTF-16 units
    // would therefore put these two the wrong way round.
    EXPECT_LT(TextUnits::compareCodePoints(u"\uFFFF", u"\U00010000"), 0);
    // The offset is in UTF-16 units: the first grapheme is "e" plus its accent, so the second
    // starts at 2.
    EXPECT_EQ(TextUnits::graphemeOffset(u"e\u0301x", 1), 2);
}

TEST(TextUnits, PrefixThatCanShowCutsOnlyWhatCannotBeSeen) {
    const QString million(1 << 20, u'x');
    // 80 points of 10-point text show at most 160 glyphs that advance.
    const QStringView cut = TextUnits::prefixThatCanShow(million, 80, 10);
    // The cut must keep at least the 160 glyphs that could be seen, or visible text would vanish.
    // The upper bound leaves the helper a small margin without letting the prefix grow with the
    // million characters.
    EXPECT_GE(cut.size(), 160);
    EXPECT_LT(cut.size(), 200);
    EXPECT_EQ(TextUnits::prefixThatCanShow(u"short", 80, 10), u"short");
    // A surrogate pair is never split.
    QString pairs;
    for (int i = 0; i < 1000; ++i)
        pairs += QStringLiteral("\U0001F600");
    const QStringView emoji = TextUnits::prefixThatCanShow(pairs, 80, 10);
    EXPECT_FALSE(emoji.back().isHighSurrogate());
    // A width of zero or NaN must still cut. NaN makes every ordered comparison false, so a limit
    // written without thought for it could let the whole text through.
    EXPECT_LE(TextUnits::prefixThatCanShow(million, 0, 10).size(), 8);
    EXPECT_LE(TextUnits::prefixThatCanShow(million, std::nan(""), 10).size(), 8);
}

TEST(TextUnits, CodePointOrderAroundSurrogates) {
    // Texts that differ at, inside and around surrogate pairs (some unpaired).
    const QString texts[] = {QString(),
                             QStringLiteral("a"),
                             QStringLiteral("ab"),
                             QString::fromUtf16(u"a\uFFFF"),
                             QString::fromUtf16(u"a\U00010000"),
                             QString::fromUtf16(u"a\U00010001"),
                             QString::fromUtf16(u"a\U0001F600b"),
                             QStringLiteral("a") + QChar(0xD83D),
                             QStringLiteral("a") + QChar(0xD83D) + u'x',
                             QStringLiteral("a") + QChar(0xDE00),
                             QString::fromUtf16(u"a\uE000")};
    // Each text as its code points (unpaired surrogates as themselves).
    const auto codePoints = [](const QString& s) {
        std::u32string out;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // The bound is tested before the next unit is read, so a high surrogate at the very
            // end falls to the other branch and stands for its own value.
            if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                out += char32_t(QChar::surrogateToUcs4(s[i], s[i + 1]));
                ++i;
            } else {
                out += char32_t(s[i].unicode());
            }
        }
        return out;
    };
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            const int expected = codePoints(a).compare(codePoints(b));
            // compare() promises a sign and no particular size, so it is reduced to -1, 0 or 1,
            // the exact values compareCodePoints() has to return. Running all ordered pairs also
            // checks that swapping the arguments flips the answer and that a text equals itself.
            EXPECT_EQ(TextUnits::compareCodePoints(a, b), expected < 0 ? -1 : (expected > 0 ? 1 : 0));
        }
    }
}

// The short way over ASCII gives what comparing the folded canonical forms
// gives, also where a combining mark or a character outside ASCII follows.
TEST(TextUnits, CompareIgnoringCaseOrdersTheFoldedForms) {
    // "xe" with an accent against "xf" is the telling pair: "e" is below "f", but the accent turns
    // it into U+00E9, which is above, so the shortcut may not decide at the "e". The underscore,
    // 5F, lies between "B", 42, and "b", 62, and so shows whether letters are folded before they
    // are ordered.
    const QString texts[] = {QString(),
                             QStringLiteral("a"),
                             QStringLiteral("A"),
                             QStringLiteral("B"),
                             QStringLiteral("ab"),
                             QStringLiteral("Ab_"),
                             QStringLiteral("_"),
                             QStringLiteral("xe"),
                             QStringLiteral("xf"),
                             QStringLiteral("XF1"),
                             QString::fromUtf16(u"xe\u0301"),
                             QString::fromUtf16(u"x\u00e9"),
                             QString::fromUtf16(u"X\u00c9z"),
                             QString::fromUtf16(u"\u00e9"),
                             QString::fromUtf16(u"Z\U0001F600")};
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            SCOPED_TRACE((a + u'|' + b).toStdString());
            const int expected =
                TextUnits::compareCodePoints(TextUnits::foldedForOrder(a), TextUnits::foldedForOrder(b));
            EXPECT_EQ(TextUnits::compareIgnoringCase(a, b), expected);
        }
    }
    EXPECT_EQ(TextUnits::compareIgnoringCase(QStringLiteral("Apple"), QStringLiteral("aPPLE")), 0);
    // Unfolded, "a" (61) would come after "B" (42) and the answer would be 1.
    EXPECT_EQ(TextUnits::compareIgnoringCase(QStringLiteral("a"), QStringLiteral("B")), -1);
}

// Long texts are compared through what is kept of them: every answer is the
// straightforward comparison's, whether the two share a storage, are copies
// stored apart, differ only at their end or in case, are decomposed, or one
// is short; asked again, from what is kept, they give it again.
TEST(TextUnits, LongTextsCompareAsTheirFormsDo) {
    const QString tail(3000, u't');
    const QString a = tail + u'a';
    // The first entry shares its storage with the string above, while the second has equal content
    // in its own. Two entries are also looked up by index after the loops, so new texts belong at
    // the end of the list.
    const QString texts[] = {
        a,
        tail + u'a', // a copy stored apart
        tail + u'b',
        tail.toUpper() + u'A',
        QString::fromUtf16(u"e\u0301") + tail,
        QString::fromUtf16(u"\u00e9") + tail,
        QString::fromUtf16(u"e\u0301").repeated(200), // long, its canonical form short
        QString(200, QChar(0xE9)),
        QStringLiteral("e"),
        QStringLiteral("x"),
    };
    // The plain definition every answer is held to: compose the whole text, then fold its case
    // where case is ignored.
    const auto composed = [](const QString& s) { return s.normalized(QString::NormalizationForm_C); };
    for (int round = 0; round < 2; ++round) {
        for (const QString& x : texts) {
            for (const QString& y : texts) {
                SCOPED_TRACE((x.left(4) + u'|' + y.left(4)).toStdString());
                EXPECT_EQ(TextUnits::canonicalEquals(x, y), composed(x) == composed(y));
                EXPECT_EQ(TextUnits::canonicalEqualsIgnoreCase(x, y),
                          composed(x).toCaseFolded() == composed(y).toCaseFolded());
                EXPECT_EQ(TextUnits::compareIgnoringCase(x, y),
                          TextUnits::compareCodePoints(composed(x).toCaseFolded(), composed(y).toCaseFolded()));
                // Equal folded forms must hash alike, or a lookup would miss them. The other
                // direction is no general promise of a hash; here it asks that these few texts do
                // not collide.
                EXPECT_EQ(TextUnits::canonicalHash(x, Qt::CaseInsensitive) ==
                              TextUnits::canonicalHash(y, Qt::CaseInsensitive),
                          composed(x).toCaseFolded() == composed(y).toCaseFolded());
            }
        }
    }
    EXPECT_EQ(TextUnits::nfc(texts[4]), texts[5]);
    EXPECT_FALSE(TextUnits::holdsLineBreak(a));
    EXPECT_TRUE(TextUnits::holdsLineBreak(tail + u'\n'));
}

// A long text is composed a stretch at a time, in time that grows with its
// length: five million characters of "e" and its accent take a moment, and
// a text mixing what composes (marks in any order, Hangul jamo, vowel signs,
// characters outside the basic plane) comes out as Qt composes it whole.
TEST(TextUnits, LongDecomposedTextsAreComposedInTimeAsTheirLength) {
    const QString decomposed = QString::fromUtf16(u"e\u0301").repeated(2'500'000) + u'a';
    EXPECT_EQ(TextUnits::nfc(decomposed), QString(2'500'000, QChar(0xE9)) + u'a');
    // Each group tries another rule: the two marks on "a" join it one after the other, the jamo
    // and the syllable AC00 with 11A8 both end as AC01, and U+212B becomes U+00C5. U+1D15E goes
    // the other way, since NFC leaves it decomposed.
    const QString mixed =
        QString::fromUtf16(u"a\u0323\u0302 \u1100\u1161\u11A8\uAC00\u11A8 \u0B47\u0B3E\u0B47\u0B57 "
                           u"\u0438\u0306\U0001D15E\u0041\u030A\u212B\u00C5\u0301o\u0308\u0304")
            .repeated(600);
    // One repeat is 27 units, 16200 in all. Should the pattern be shortened, this stops the test
    // from quietly passing on a text too short to be composed in stretches.
    ASSERT_GT(mixed.size(), 8192);
    EXPECT_EQ(TextUnits::nfc(mixed), mixed.normalized(QString::NormalizationForm_C));
}

TEST(NumberText, WritesFixedAndScientificDigits) {
    struct Case {
        double value;
        int decimals;
        const char* fixed;
        const char* scientific;
    };
    // Rounding follows the exact binary value. 0.125 and 2.5 are true ties and go to the even
    // digit, "0.12" and "2", while 9.995 is stored slightly below its decimal text and gives
    // "9.99". A negative value that rounds to zero keeps its sign.
    const Case cases[] = {
        {0.125, 2, "0.12", "1.25e-01"},     {0.375, 2, "0.38", "3.75e-01"},
        {1234.5, 2, "1234.50", "1.23e+03"}, {2.5, 0, "2", "2e+00"},
        {-0.001, 2, "-0.00", "-1.00e-03"},  {9.995, 2, "9.99", "9.99e+00"},
        {12345, 2, "12345.00", "1.23e+04"}, {1e20, 1, "100000000000000000000.0", "1.0e+20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        EXPECT_EQ(NumberText::formatFixed(c.value, c.decimals), QString::fromLatin1(c.fixed));
        EXPECT_EQ(NumberText::formatScientific(c.value, c.decimals), QString::fromLatin1(c.scientific));
    }
    // 1 followed by 300 zeros: large values are written out in full, never cut to a buffer.
    EXPECT_EQ(NumberText::formatFixed(1e300, 0)->size(), 301);
    EXPECT_FALSE(NumberText::formatFixed(std::numeric_limits<double>::infinity(), 2));
    EXPECT_FALSE(NumberText::formatScientific(std::nan(""), 2));
    // 42 characters are "1." and 40 decimals, so 40 is the cap.
    EXPECT_EQ(NumberText::formatFixed(1.0, 1000)->size(), 42); // decimals are capped
}

// The shown forms round the shortest decimal text with halves away from zero.
TEST(NumberText, WritesShownDigitsRoundedOnTheDecimalValue) {
    struct Case {
        double value;
        int decimals;
        const char* fixed;
        const char* scientific;
    };
    // The same values as above now round differently: 0.125 gives "0.13" and 9.995 gives "10.00",
    // where the carry adds a digit and raises the scientific exponent to e+01. In the last row,
    // digits beyond the shortest text are filled with zeros.
    const Case cases[] = {
        {0.125, 2, "0.13", "1.25e-01"},       {2.5, 0, "3", "3e+00"},
        {-2.5, 0, "-3", "-3e+00"},            {177.625, 2, "177.63", "1.78e+02"},
        {1234.5, 0, "1235", "1e+03"},         {9.995, 2, "10.00", "1.00e+01"},
        {-0.001, 2, "-0.00", "-1.00e-03"},    {0.5, 0, "1", "5e-01"},
        {0.05, 1, "0.1", "5.0e-02"},          {0.005, 1, "0.0", "5.0e-03"},
        {0, 2, "0.00", "0.00e+00"},           {1e20, 1, "100000000000000000000.0", "1.0e+20"},
        {99999.5, 0, "100000", "1e+05"},      {1e-300, 3, "0.000", "1.000e-300"},
        {123456789012345678.0, 0, "123456789012345680", "1e+17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        EXPECT_EQ(NumberText::formatFixedShown(c.value, c.decimals), QString::fromLatin1(c.fixed));
        EXPECT_EQ(NumberText::formatScientificShown(c.value, c.decimals), QString::fromLatin1(c.scientific));
    }
    // The third argument moves the decimal point to the right before rounding, as a percentage
    // needs. 0.00125 moved by two is 0.125 and rounds to "0.13"; rounding first would have left
    // nothing but zeros.
    EXPECT_EQ(NumberText::formatFixedShown(0.125, 1, 2), "12.5");
    EXPECT_EQ(NumberText::formatFixedShown(0.00125, 2, 2), "0.13");
    EXPECT_EQ(NumberText::formatFixedShown(0, 0, 2), "0");
    EXPECT_EQ(NumberText::formatFixedShown(1e300, 0)->size(), 301);
    EXPECT_FALSE(NumberText::formatFixedShown(std::numeric_limits<double>::infinity(), 2));
    EXPECT_FALSE(NumberText::formatScientificShown(std::nan(""), 2));
    EXPECT_EQ(NumberText::formatFixedShown(1.0, 1000)->size(), 42);
}
