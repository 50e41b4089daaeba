/*
 * Checks the exact text CellTextFormatter gives for a value under a built-in identifier, a format
 * code or both, mostly through tables of cases that one helper runs row by row. The formatter
 * objects are built with a fixed locale, so results do not hang on the machine's settings; one
 * test changes the process-wide default locale instead and puts it back. Where a plain value is
 * not enough, the tests build a Cell, which knows whether it holds a text, a number or a boolean.
 * Colours of sections and the messages for faulty codes are checked apart from the text.
 */
#include "model/CellTextFormatter.h"
#include "formatkit/NumberText.h"
#include "model/Cell.h"
#include "support/FormatCodeCases.h"
#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// One row: a value as a cell would hold it, the identifier and code it is shown under, and the
// text expected. Identifier and code are kept apart because they can disagree: 44 with
// "(#,##0.00)" follows the code and shows -3 as "-(3.00)", while 4 with "General" follows the
// identifier and shows "1,234.56". The pointers refer to string literals, so rows can be copied
// freely.
struct Case {
    const char16_t* value;
    int id;
    // An empty literal is not the same as nullptr: it reaches the formatter as a code that is
    // present but empty.
    const char16_t* code; // nullptr: no code
    const char16_t* expected;
};

// Keeps "no code" apart from "an empty code". Passed straight to QString::fromUtf16, a nullptr
// would turn into an optional that holds an empty string.
std::optional<QString> codeOf(const char16_t* code) {
    return code ? std::optional<QString>(QString::fromUtf16(code)) : std::nullopt;
}

// Runs a table against one formatter. The check inside is an EXPECT, so a failing row is reported
// and the rows after it still run.
void expectCases(const CellTextFormatter& formatter, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const QString value = QString::fromUtf16(c.value);
        // All rows fail on the same source line, so the trace is what tells them apart. Chained
        // arg calls search text already put in for markers too; the code goes in last, so a
        // percent sign in it is not taken for one.
        SCOPED_TRACE(QStringLiteral("%1 | id %2 | %3")
                         .arg(value)
                         .arg(c.id)
                         .arg(c.code ? QString::fromUtf16(c.code) : QStringLiteral("(none)"))
                         .toStdString());
        EXPECT_EQ(formatter.format(value, c.id, codeOf(c.code)), QString::fromUtf16(c.expected));
    }
}

} // namespace

// The plain rules for numbers. A value counts as a number only when its whole text reads as one: a
// blank at either end, a grouping comma or a percent sign makes it a text, which comes back
// unchanged whatever the code. The sign is settled after rounding, so -0.001 under "0.00" is
// "0.00" and not "-0.00". A zero needs a third section to be shown apart: "0.00;0" still shows it
// through the first.
TEST(CellTextFormatter, NumbersInEnglish) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    expectCases(f, {
                       // No code in force: the text stays, or the identifier decides.
                       {u"1234.5678", 0, nullptr, u"1234.5678"},
                       {u"1234.5678", 0, u"General", u"1234.5678"},
                       {u"1234.5678", 0, u"@", u"1234.5678"},
                       {u"1234.5678", 0, u"", u"1234.5678"},
                       {u"1234.56", 1, nullptr, u"1235"},
                       {u"1234.56", 4, u"General", u"1,234.56"},
                       // Texts are never numbers.
                       {u" 12", 0, u"0.00", u" 12"},
                       {u"12 ", 44, nullptr, u"12 "},
                       {u"1,234", 0, u"#,##0", u"1,234"},
                       {u"12%", 9, nullptr, u"12%"},
                       {u"abc", 14, nullptr, u"abc"},
                       {u"", 0, u"0.00", u""},
                       {u"inf", 0, u"0.00", u"inf"},
                       // Plain numbers.
                       {u"1234.5", 0, u"#,##0.00", u"1,234.50"},
                       {u"0.125", 0, u"0.00", u"0.13"},
                       {u"0.375", 0, u"0.00", u"0.38"},
                       {u"1e3", 0, u"0.00", u"1000.00"},
                       {u"-1234.5", 0, u"#,##0.00", u"-1,234.50"},
                       {u"-0.001", 0, u"0.00", u"0.00"},
                       {u"0.5", 0, u"#.##", u".5"},
                       {u"1234567", 0, u"#,##0", u"1,234,567"},
                       // Sections: negative through the second, zero through the third.
                       {u"-5", 0, u"0.00;(0.00)", u"(5.00)"},
                       {u"0", 0, u"0.00;0", u"0.00"},
                       {u"0", 0, u"0.00;0.00;0", u"0"},
                       {u"5", 0, u"0.0;-0.0;0", u"5.0"},
                       // Quoted literals, and blanks as they stand.
                       {u"3", 0, u"0.00 \"kg\"", u"3.00 kg"},
                       {u"7", 0, u"\"Total: \"0", u"Total: 7"},
                       {u"3", 0, u"0.00 \"p.c.\"", u"3.00 p.c."},
                       {u"3", 0, u"\"US$ \"0.00", u"US$ 3.00"},
                   });
}

// A code with one section formats the number without its sign and puts the minus before the whole
// result, brackets and currency included: -3 under "($#,##0.00)" is "-($3.00)". With a second
// section the minus is left to that section, so -3 under "$#,##0.00;$#,##0.00" is "$3.00".
TEST(CellTextFormatter, CurrencyPercentFractionScientific) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // Fractions take the nearest one whose denominator fits the digits given. For 3.14159 one
    // digit gives 1/7 and two give the closer 14/99; for 5.96 the whole is nearer than 8/9, so it
    // carries to 6. An exponent carries likewise: 99999 is 9.9999 times ten to the fourth, which
    // rounds to 10.00 and so shows as "1.00E+05". "E-00" writes a sign only for negative
    // exponents.
    expectCases(f, {
                       {u"1234.5", 44, nullptr, u"$1,234.50"},
                       {u"-3", 44, nullptr, u"-$3.00"},
                       {u"-3", 44, u"(#,##0.00)", u"-(3.00)"},
                       {u"-3", 0, u"($#,##0.00)", u"-($3.00)"},
                       {u"-3", 0, u"$#,##0.00;$#,##0.00", u"$3.00"},
                       {u"-3", 0, u"$#,##0.00", u"-$3.00"},
                       {u"1234", 0, u"$#,###", u"$1,234"},
                       {u"1234.5", 0, u"[$€-407]#,##0.00", u"€1,234.50"},
                       {u"1234.5", 0, u"[$CHF-807] #,##0.00", u"CHF 1,234.50"},
                       {u"1234.5", 0, u"_([$€-407]* #,##0.00_)", u"€1,234.50"},
                       {u"1234.5", 0, u"#,##0.00 [$zł-415]", u"1,234.50 zł"},
                       {u"-1234.5", 0, u"#,##0.00 [$zł-415];(#,##0.00 [$zł-415])", u"(1,234.50 zł)"},
                       {u"1234.5", 44, u"General", u"$1,234.50"},

                       {u"0.1234", 10, u"0.00%", u"12.34%"},
                       {u"0.1234", 9, nullptr, u"12%"},
                       {u"0.1234", 0, u"0.0%", u"12.3%"},
                       {u"-0.5", 0, u"0%", u"-50%"},
                       {u"-0.5", 0, u"0%;(0%)", u"(50%)"},
                       {u"1234.5", 0, u"0%", u"123450%"},

                       {u"2.5", 0, u"# ?/?", u"2 1/2"},
                       // Without a whole part the blank between stays; a whole
                       // number keeps the fraction's room blank.
                       {u"0.75", 0, u"# ?/?", u" 3/4"},
                       {u"5", 0, u"# ?/?", u"5    "},
                       {u"0.01", 0, u"# ?/?", u"0    "},
                       {u"5.96", 0, u"# ?/?", u"6    "},
                       {u"3.14159", 0, u"# ?/?", u"3 1/7"},
                       {u"3.14159", 0, u"# ?\?/??", u"3 14/99"},
                       {u"-2.5", 0, u"# ?/?", u"-2 1/2"},
                       {u"-2.5", 0, u"# ?/?;# ?/?", u"2 1/2"},
                       {u"1e300", 0, u"# ?/?", u"1E+300"},

                       {u"12345", 0, u"0.00E+00", u"1.23E+04"},
                       {u"12345", 0, u"0.0E+0", u"1.2E+4"},
                       {u"0.00012", 0, u"0.00E+00", u"1.20E-04"},
                       {u"12345", 0, u"0.00E-00", u"1.23E04"},
                       {u"-12345", 0, u"0.00E+00", u"-1.23E+04"},
                       {u"99999", 0, u"0.00E+00", u"1.00E+05"},
                       {u"0", 0, u"0.00E+00", u"0.00E+00"},
                       {u"1e300", 0, u"0.00E+000", u"1.00E+300"},
                   });
    // The symbol runs from "[$" to the hyphen before the locale number, so a symbol may itself
    // hold a dollar sign, as "R$" does. A bracket that names only a locale answers "$".
    EXPECT_EQ(CellTextFormatter::extractCurrencySymbol(u"[$R$-416] #,##0.00"), "R$");
    EXPECT_EQ(CellTextFormatter::extractCurrencySymbol(u"[$kr-41D] #,##0.00"), "kr");
    EXPECT_EQ(CellTextFormatter::extractCurrencySymbol(u"#,##0.00 [$zł-415]"), "zł");
    EXPECT_EQ(CellTextFormatter::extractCurrencySymbol(u"[$-409]0.00"), "$");
    EXPECT_EQ(CellTextFormatter::extractCurrencySymbol(u"$0"), "$");
    // A code without a currency gives no value at all rather than an empty string.
    EXPECT_EQ(CellTextFormatter::extractCurrencySymbol(u"0.00"), std::nullopt);
}

// A date is a count of days with 0 on 30 December 1899, and its fraction is the time of day, so
// 45000.75 is 15 March 2023 at 18:00. Negative counts go back from there. A number past 31
// December 9999, such as 2958466, is shown as a number instead.
TEST(CellTextFormatter, DatesAndTimes) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // "mm" means minutes beside hours or seconds and months otherwise. Times round to the smallest
    // unit shown: 0.0006944 of a day is 59.996 seconds, which "mm:ss" shows as "01:00", and
    // 0.999999 is 86399.91 seconds, which rounds to a full day and shows as "0:00:00".
    expectCases(f, {
                       {u"45000", 14, nullptr, u"3/15/2023"},
                       {u"9788", 14, nullptr, u"10/18/1926"}, // four-digit years: no 2026 on reading back
                       {u"45000", 15, nullptr, u"15-Mar-23"},
                       {u"45000", 16, nullptr, u"15-Mar"},
                       {u"45000", 17, nullptr, u"Mar-23"},
                       {u"0.75", 18, nullptr, u"6:00 PM"},
                       {u"0.75", 19, nullptr, u"6:00:00 PM"},
                       {u"0.5", 20, nullptr, u"12:00"},
                       {u"0.5", 0, u"h:mm", u"12:00"},
                       {u"45000.75", 22, nullptr, u"3/15/23 18:00"},
                       {u"45000.75", 0, u"m/d/yy h:mm", u"3/15/23 18:00"},
                       {u"0", 14, nullptr, u"12/30/1899"},
                       {u"-1", 14, nullptr, u"12/29/1899"},
                       {u"2958466", 14, nullptr, u"2958466"},
                       {u"1e300", 0, u"yyyy-mm-dd", u"1E+300"},
                       {u"61", 0, u"yyyy-mm-dd", u"1900-03-01"},
                       {u"45292", 0, u"yyyy-mm-dd", u"2024-01-01"},
                       {u"45000", 0, u"YYYY-MM-DD", u"2023-03-15"},
                       {u"0.75", 0, u"hh:mm", u"18:00"},
                       {u"0.75", 0, u"hh:mm AM/PM", u"06:00 PM"},
                       {u"0.0006944", 0, u"mm:ss", u"01:00"},
                       {u"0.999999", 0, u"h:mm:ss", u"0:00:00"},
                       {u"45000", 0, u"dddd, mmmm d, yyyy", u"Wednesday, March 15, 2023"},
                       {u"45000", 0, u"ddd d mmm", u"Wed 15 Mar"},
                       {u"45000", 0, u"[$-409]m/d/yy", u"3/15/23"},
                       {u"1234.5", 0, u"[$-409]#,##0.00", u"1,234.50"},
                       {u"45000", 0, u"dd \"days\" mm", u"15 days 03"},
                       {u"45000", 0, u"dd\\-mm", u"15-03"},
                   });
}

// A format rounds halves away from zero on the number's shortest decimal text,
// not on its binary value (177.625 is 177.624999... in binary).
TEST(CellTextFormatter, RoundsHalvesAwayFromZeroOnTheDecimalValue) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // Scaling comes before rounding and must stay decimal too: 0.125 under "0%" is 12.5, hence
    // "13%", and 1.0005 under "0.0%" is 100.05, hence "100.1%". "##0.0E+0" keeps the exponent a
    // multiple of three: 12250 is 12.25 thousands and shows "12.3E+3", while 1225 is 1.225
    // thousands and shows "1.2E+3". In the 18-digit row the shortest text ends in 80, so that is
    // what the grouped digits show.
    expectCases(f, {
                       {u"2.5", 0, u"0", u"3"},
                       {u"-2.5", 0, u"0", u"-3"},
                       {u"0.5", 0, u"0", u"1"},
                       {u"1234.5", 0, u"#,##0", u"1,235"},
                       {u"177.625", 0, u"0.00", u"177.63"},
                       {u"1.005", 0, u"0.00", u"1.01"},
                       {u"0.045", 0, u"#.##", u".05"},
                       {u"0.005", 0, u"0.0", u"0.0"},
                       {u"9.995", 0, u"0.00", u"10.00"},
                       {u"-0.0049", 0, u"0.00", u"0.00"},
                       {u"1e-320", 0, u"0.00", u"0.00"},
                       {u"123456789012345678", 0, u"#,##0", u"123,456,789,012,345,680"},
                       {u"2.5", 1, nullptr, u"3"},
                       {u"1.005", 44, nullptr, u"$1.01"},
                       {u"-1.005", 0, u"$#,##0.00", u"-$1.01"},
                       {u"0.125", 0, u"0%", u"13%"},
                       {u"0.00125", 0, u"0.00%", u"0.13%"},
                       {u"1.0005", 0, u"0.0%", u"100.1%"},
                       {u"12.5", 0, u"0.0E+0", u"1.3E+1"},
                       {u"1.25", 0, u"0.0E+00", u"1.3E+00"},
                       {u"-1.25", 0, u"0.0E+00", u"-1.3E+00"},
                       {u"99.95", 0, u"0.00E+00", u"1.00E+02"},
                       {u"1225", 0, u"##0.0E+0", u"1.2E+3"},
                       {u"12250", 0, u"##0.0E+0", u"12.3E+3"},
                       {u"2.5", 0, u"0;0", u"3"},
                   });
}

// Without a format a number shows at most 15 significant digits; the text of
// the number itself keeps every digit.
TEST(CellTextFormatter, GeneralShowsAtMostFifteenDigits) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // Rounding to 15 digits comes before the choice between plain digits and an exponent. So
    // 999999999999999.9, which is not whole, rounds up to "1E+15", while 1e15 is whole and below
    // 2^53 and keeps its sixteen digits. 9007199254740992 is 2^53 itself and takes the exponent.
    // The rows with "@" and identifier 163 show that a number gets the same treatment there as
    // without a format.
    expectCases(f, {
                       {u"266.40000000000003", 0, nullptr, u"266.4"},
                       {u"0.30000000000000004", 0, nullptr, u"0.3"},
                       {u"-0.30000000000000004", 0, u"General", u"-0.3"},
                       {u"0.30000000000000004", 0, u"@", u"0.3"},
                       {u"0.30000000000000004", 163, nullptr, u"0.3"},
                       {u"1.0000000000000002", 0, nullptr, u"1"},
                       {u"3.3333333333333335", 0, nullptr, u"3.33333333333333"},
                       {u"6.6666666666666667", 0, nullptr, u"6.66666666666667"},
                       {u"123456789012345678", 0, nullptr, u"1.23456789012346E+17"},
                       {u"1.2345678901234567e-7", 0, nullptr, u"1.23456789012346E-07"},
                       {u"0.000012345678901234", 0, nullptr, u"1.2345678901234E-05"},
                       {u"999999999999999.9", 0, nullptr, u"1E+15"},
                       {u"1.50", 0, nullptr, u"1.5"},
                       // However a number was typed or stored: no trailing
                       // zeros, an exponent from 1E+15 up (but for whole
                       // numbers below 2^53) and below 0.0001.
                       {u"336443120.0", 0, nullptr, u"336443120"},
                       {u"167787.22000000067", 0, nullptr, u"167787.220000001"},
                       {u"1e15", 0, nullptr, u"1000000000000000"},
                       {u"1000000000000000.0", 0, nullptr, u"1000000000000000"},
                       {u"-1.5e15", 0, nullptr, u"-1500000000000000"},
                       {u"9007199254740992", 0, nullptr, u"9.00719925474099E+15"},
                       {u"1e-7", 0, nullptr, u"1E-07"},
                       {u"1e100", 0, nullptr, u"1E+100"},
                       {u"-1e-100", 0, nullptr, u"-1E-100"},
                       {u"0.0001", 0, nullptr, u"0.0001"},
                       {u"0.00012345", 0, nullptr, u"0.00012345"},
                       {u"99999999999999.9", 0, nullptr, u"99999999999999.9"},
                       {u"-0", 0, nullptr, u"0"},
                       {u"123456789012345", 0, nullptr, u"123456789012345"},
                       {u"ID 1234567890123456789", 0, nullptr, u"ID 1234567890123456789"},
                       // A section that says General, with its literals.
                       {u"0.30000000000000004", 0, u"General\" m\"", u"0.3 m"},
                       {u"-5", 0, u"General;(General)", u"(5)"},
                       {u"-5", 0, u"General;General", u"5"},
                       // Past a date's range (1 January of the year 1 to
                       // 31 December 9999) a number shows as General.
                       {u"-0.30000000000000004", 0, u"yyyy-mm-dd", u"1899-12-29"},
                       {u"-693593", 0, u"yyyy-mm-dd", u"0001-01-01"},
                       {u"-693593.5", 0, u"yyyy-mm-dd", u"-693593.5"},
                       {u"2958465.5", 0, u"yyyy-mm-dd", u"9999-12-31"},
                       {u"2958466", 0, u"yyyy-mm-dd", u"2958466"},
                   });
    // The limit of 15 digits belongs to what is shown. NumberText, which writes a number as text
    // in full, must keep all 17 digits here, or a value would change when read back.
    EXPECT_EQ(NumberText::format(0.1 + 0.2), "0.30000000000000004");
}

// "h" and "hh" count the hours of the day from 0 to 23 unless the code shows
// AM/PM or A/P.
TEST(CellTextFormatter, HoursAreTwentyFourHourUnlessAmPm) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // Whole days are dropped by "h", so 1.0 is midnight: "0:00", or "12:00 AM" on the twelve-hour
    // clock. "[h]" counts them in instead: 1.75 days are 42 hours. The short marker keeps the case
    // of the code, so "A/P" gives "P" and "a/p" gives "a". An "h" in quotes is a literal and shows
    // as it stands.
    expectCases(f, {
                       {u"0.75", 0, u"h:mm", u"18:00"},
                       {u"0.75", 0, u"h:mm AM/PM", u"6:00 PM"},
                       {u"0.75", 0, u"hh:mm:ss", u"18:00:00"},
                       {u"0.25", 0, u"h:mm", u"6:00"},
                       {u"0", 20, nullptr, u"0:00"},
                       {u"1.0", 0, u"h:mm", u"0:00"},
                       {u"1.0", 0, u"h:mm AM/PM", u"12:00 AM"},
                       {u"0.75", 20, nullptr, u"18:00"},
                       {u"0.75", 21, nullptr, u"18:00:00"},
                       {u"0.75", 18, nullptr, u"6:00 PM"},
                       {u"0.75", 0, u"h:mm A/P", u"6:00 P"},
                       {u"0.25", 0, u"h:mm a/p", u"6:00 a"},
                       {u"0.75", 0, u"h:mm \"h\"", u"18:00 h"},
                       {u"1.75", 0, u"[h]:mm", u"42:00"},
                       {u"45000.75", 0, u"d/m/yyyy h:mm", u"15/3/2023 18:00"},
                   });
}

// Sections read from files show as the code says: a negative section's own
// sign, a zero section, a section of literals, empty sections and the text
// section.
TEST(CellTextFormatter, SectionsShowAsTheCodeSays) {
    // An empty section and an absent one differ: -5 under "0;;0" shows nothing, because the second
    // section is there and empty. A section with "@" is for texts and does not count as the
    // negative one, so -5 under "0;\"x\"@" goes through the first section and gets its minus.
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // A condition is tested on the number as stored, before rounding: -1E-08 meets "[<0]" and is
    // hidden, though "0%" would round it to zero.
    expectCases(f, {
                       {u"-1234", 0, u"#,##0;(#,##0)", u"(1,234)"},
                       {u"1234", 0, u"#,##0;(#,##0)", u"1,234"},
                       {u"-1234", 0, u"#,##0;-#,##0", u"-1,234"},
                       {u"-1234", 0, u"#,##0;[Red]-#,##0", u"-1,234"},
                       {u"-1234", 0, u"#,##0;\"minus \"#,##0", u"minus 1,234"},
                       {u"-1234.5", 0, u"$#,##0.00;($#,##0.00)", u"($1,234.50)"},
                       {u"-0.5", 0, u"0.0%;(0.0%)", u"(50.0%)"},
                       {u"-12345", 0, u"0.00E+00;(0.00E-00)", u"(1.23E04)"},
                       {u"-2.5", 0, u"# ?/?;(# ?/?)", u"(2 1/2)"},
                       {u"0", 0, u"0.00;-0.00;\"-\"", u"-"},
                       {u"0", 0, u"#,##0;(#,##0);\"zero\"", u"zero"},
                       {u"0", 0, u"0;-0;", u""},
                       {u"5", 0, u";;", u""},
                       {u"-5", 0, u"0;;0", u""},
                       {u"5", 0, u"0;-0;0;\"x\"@", u"5"},
                       {u"-5", 0, u"0;-0;0;\"x\"@", u"-5"},
                       {u"0", 0, u"0;-0;\"nil\";\"x\"@", u"nil"},
                       {u"-5", 0, u"0;\"x\"@", u"-5"},
                       {u"1234.5", 0, u"_(* #,##0_);_(* (#,##0);_(* \"-\"??_);_(@_)", u"1,235"},
                       {u"-1234.5", 0, u"_(* #,##0_);_(* (#,##0);_(* \"-\"??_);_(@_)", u"(1,235)"},
                       {u"0", 0, u"_(* #,##0_);_(* (#,##0);_(* \"-\"??_);_(@_)", u"-"},
                       // Quoted literals in every form.
                       {u"0.5", 0, u"0%\" up\"", u"50% up"},
                       {u"1234.5", 0, u"\"EUR \"$#,##0.0", u"EUR $1,234.5"},
                       {u"2.5", 0, u"# ?/?\" in\"", u"2 1/2 in"},
                       {u"12345", 0, u"0.0E+0\" m\"", u"1.2E+4 m"},
                       // A section of an empty text shows nothing, under a
                       // condition too ("hide negatives and rounding noise").
                       {u"-1E-08", 0, u"[<0]\"\";0%", u""},
                       {u"0.25", 0, u"[<0]\"\";0%", u"25%"},
                       {u"-3", 0, u"0;\"\"", u""},
                       {u"0", 0, u"0;-0;\"\"", u""},
                   });
    // Texts show through the text section; booleans and errors do not.
    EXPECT_EQ(f.formatText(u"abc"_qs, u"0;-0;0;\"x\"@"_qs), "xabc");
    // The text goes where "@" stands, with the literals on both sides kept.
    EXPECT_EQ(f.formatText(u"abc"_qs, u"\"Name: \"@\"!\""_qs), "Name: abc!");
    // The text section need not be the fourth: here the third holds "@" and takes the text.
    EXPECT_EQ(f.formatText(u"abc"_qs, u"0;-0;\"x\"@"_qs), "xabc");
    EXPECT_EQ(f.formatText(u"abc"_qs, u"_(* #,##0_);_(* (#,##0);_(* \"-\"??_);_(@_)"_qs), "abc");
    // Four sections with the last one empty hide a text. With no text section at all, as in the
    // next check, the text shows unchanged.
    EXPECT_EQ(f.formatText(u"abc"_qs, u";;;"_qs), "");
    EXPECT_EQ(f.formatText(u"abc"_qs, u"0.00"_qs), "abc");
    EXPECT_EQ(f.formatText(u"abc"_qs, u"@"_qs), "abc");
    // format takes a bare value and leaves a text alone even where the code has a text section.
    // Callers that want that section applied use formatText or cellText.
    EXPECT_EQ(f.format(u"abc"_qs, 0, u"0;-0;0;\"x\"@"_qs), "abc");
    // A code naming the text many times shows it as far as a cell's longest
    // text, and a long text once: never 254 copies of a megabyte.
    EXPECT_EQ(f.formatText(u"ab"_qs, u"@@@"_qs), "ababab");
    const QString long1 = QString(40000, u'x');
    // A text already longer than 32767 is given once and whole, not cut: all 40000 characters come
    // back.
    EXPECT_EQ(f.formatText(long1, QString(254, u'@')).size(), 40000);
    // 254 copies of 1000 letters would be 254000, so the result stops inside a copy, after 32
    // whole ones and 767 letters.
    EXPECT_EQ(f.formatText(QString(1000, u'y'), QString(254, u'@')).size(), 32767);

    // Through a Cell the formatter learns what kind of value it has, so the same "abc" and code
    // that format left alone now go through the text section. The local format is changed several
    // times below, and each change is put on the cell with setFormat before the next check.
    Cell text;
    text.setValue(u"abc"_qs);
    CellFormat format;
    format.numberFormat = u"0;-0;0;\"x\"@"_qs;
    text.setFormat(format);
    EXPECT_EQ(f.cellText(text), "xabc");
    // A text made of digits is a text: the text section shows it, the
    // number sections never do, and it keeps every digit.
    text.setText(u"12.5"_qs);
    // The format set earlier is still in force after setText. Handed to format as a bare value,
    // "12.5" would have been read as a number.
    EXPECT_EQ(f.cellText(text), "x12.5");
    format.numberFormat = u"[Red]0.00;0.00;0.00;[Blue]@"_qs;
    text.setFormat(format);
    // The colour must come from the section that shows the text. If the digits were read as a
    // number, the answer would be the red of the first section.
    EXPECT_EQ(f.cellColour(text), u"0000ff"_qs);
    format.numberFormat = u"0.00"_qs;
    text.setFormat(format);
    // A number code has no section for texts, so the text stays "12.5" and does not become
    // "12.50".
    EXPECT_EQ(f.cellText(text), "12.5");
    text.setText(u"1234567890123456789"_qs);
    text.setFormat(CellFormat());
    // With a default format the text keeps its 19 digits; a number of that size would be cut to 15
    // and get an exponent.
    EXPECT_EQ(f.cellText(text), "1234567890123456789");
    Cell number;
    number.setNumber(0.1 + 0.2);
    // A number cell follows the General rules, so the seventeen-digit sum shows as "0.3".
    EXPECT_EQ(f.cellText(number), "0.3");
    number.setBoolean(true);
    number.setFormat(format);
    // The format still holds "0.00" here, yet a boolean is shown by its own display value.
    // Comparing with displayValue keeps the wording of booleans out of this test.
    EXPECT_EQ(f.cellText(number), number.displayValue());
}

// The locale changes the decimal and grouping marks and the names of days and months. Codes are
// still written with "." for decimals and "," for groups, and the order of parts stays as the code
// says: the currency sign stays in front, and identifier 14 still shows month, day, year with
// slashes.
TEST(CellTextFormatter, GermanMarksAndNames) {
    const CellTextFormatter f(QLocale(QLocale::German, QLocale::Germany));
    expectCases(f, {
                       {u"1234.5", 0, u"#,##0.00", u"1.234,50"},
                       {u"0.125", 0, u"0.00", u"0,13"},
                       {u"-3", 44, nullptr, u"-$3,00"},
                       {u"1234.5", 0, u"[$€-407]#,##0.00", u"€1.234,50"},
                       {u"0.1234", 10, u"0.00%", u"12,34%"},
                       {u"12345", 0, u"0.00E+00", u"1,23E+04"},
                       {u"2.5", 0, u"# ?/?", u"2 1/2"},
                       {u"45000", 14, nullptr, u"3/15/2023"},
                       {u"45000", 0, u"dddd, d. mmmm yyyy", u"Mittwoch, 15. März 2023"},
                       {u" 12", 0, u"0.00", u" 12"},
                   });
}

TEST(CellTextFormatter, FollowsTheDefaultLocale) {
    // A default-constructed QLocale is the default of that moment, so this holds what must be put
    // back. The setting is shared by the whole process, and tests that run later would see the
    // German one otherwise. The checks between are EXPECTs, which do not leave the function, so a
    // failure still reaches the last line.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(CellTextFormatter::formatCellText(u"1234.5"_qs, 0, u"#,##0.00"_qs), "1,234.50");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The same value and code as before must give other marks, so the static call may not hold on
    // to the locale of an earlier call.
    EXPECT_EQ(CellTextFormatter::formatCellText(u"1234.5"_qs, 0, u"#,##0.00"_qs), "1.234,50");
    QLocale::setDefault(saved);
}

TEST(CellTextFormatter, MalformedCodesGiveSensibleText) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // A code that is broken still has to give some text. What was read before an unclosed
    // quotation mark is used, so "0.00\"kg" shows "3.00"; a code with nothing usable in it, such
    // as "[$", shows the plain number. Extra sections that are empty hide what falls to them. A
    // run of twenty "y" gives a year padded to nine digits, not twenty.
    expectCases(f, {
                       {u"3", 0, u"0.00\"kg", u"3.00"},
                       {u"3", 0, u"\"abc", u"3"},
                       {u"3", 0, u"[Red0.00", u"3"},
                       {u"3", 0, u"0.00]", u"3.00"},
                       {u"3", 0, u";;;;", u""},
                       {u"-3", 0, u"0.00;;;;", u""},
                       {u"3", 0, u"\\", u"3"},
                       {u"3", 0, u"[$", u"3"},
                       {u"45000", 0, u"yyyy\"", u"2023"},
                       {u"45000", 0, u"yyyyyyyyyyyyyyyyyyyy", u"000002023"},
                   });
    // A very long code is read once and in one pass.
    const QString longCode = u"0."_qs + QString(10000, u'0');
    const QString shown = f.format(u"3"_qs, 0, longCode);
    EXPECT_TRUE(shown.startsWith(u"3.000"));
    // Ten thousand decimals are asked for, but the result must stay short, so the number of
    // decimals shown has a limit.
    EXPECT_LT(shown.size(), 100);
    const QString quotes = QString(10000, u'"') + u"0"_qs;
    // The 10000 marks pair up into 5000 empty literals, which leaves the "0" outside quotes and in
    // force.
    EXPECT_EQ(f.format(u"3"_qs, 0, quotes), "3");
}

// Feeds random codes to the formatter to show that it returns, leaves texts alone and keeps its
// results short. The number texts themselves are not checked, since no expected value exists for a
// random code.
TEST(CellTextFormatter, RandomCodesNeverBreak) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // Made mostly of characters with a meaning in codes, so that sections, quotes, brackets, dates
    // and exponents meet in odd and unfinished ways.
    const QString alphabet = u"0#?.,;\"\\_*[]$%-+Eeymdhs:/ AMP()@Gl€kg"_qs;
    // Values at the edges of what conversions can hold: both zeros, numbers near the largest
    // double, 9.2e18 just inside and -9.3e18 just outside a 64-bit integer, and a time so late on
    // the last valid day that rounding could carry it past the end.
    const char16_t* values[] = {u"0",      u"-0",      u"1",          u"-1",    u"0.5",    u"45000.75",
                                u"1e308",  u"-1e308",  u"1e-300",     u"abc",   u"",       u"2958465.99999",
                                u"9.2e18", u"-9.3e18", u"123456.789", u"0.001", u"-45000", u"1.5e15"};
    // A fixed seed gives the same codes on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 20000; ++round) {
        QString code;
        // The upper bound is left out, so lengths run from 0 to 47 and empty codes occur too.
        const int length = random.bounded(48);
        for (int i = 0; i < length; ++i)
            code += alphabet[random.bounded(int(alphabet.size()))];
        const QString value = QString::fromUtf16(values[random.bounded(int(std::size(values)))]);
        const int id = random.bounded(50);
        const QString shown = f.format(value, id, code);
        // An empty value and a text must come back unchanged whatever code and identifier were
        // drawn.
        if (value.isEmpty() || value == u"abc") {
            ASSERT_EQ(shown, value) << code.toStdString();
        }
        // The limit leaves room for honest long results, as 1e308 written out has 309 digits.
        // ASSERT ends the test at the first bad code, where EXPECT could report thousands.
        ASSERT_LT(shown.size(), 2000) << code.toStdString();
    }
}

// A built-in identifier without a code shows as its built-in code does.
TEST(CellTextFormatter, BuiltInIdentifiersWithoutCode) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // Identifier 48 keeps exponents to multiples of three and carries after rounding: 999960 is
    // 999.96 thousands, which rounds to 1000.0 and shows as "1.0E+6". Identifier 46 counts hours
    // past a day, so 1.5 is "36:00:00". Under 47 the 59.996 seconds of 0.0006944 round to 60.0 and
    // carry into the minute, giving "0100.0".
    expectCases(f, {
                       {u"1234.5678", 1, nullptr, u"1235"},
                       {u"1234.5678", 2, nullptr, u"1234.57"},
                       {u"1234.5678", 3, nullptr, u"1,235"},
                       {u"1234.5678", 4, nullptr, u"1,234.57"},
                       {u"1234.5678", 4, u"General", u"1,234.57"},
                       {u"0.1234", 9, nullptr, u"12%"},
                       {u"0.1234", 10, nullptr, u"12.34%"},
                       {u"-0.5", 10, u"General", u"-50.00%"},
                       {u"12345", 11, nullptr, u"1.23E+04"},
                       {u"2.5", 12, nullptr, u"2 1/2"},
                       {u"3.14159", 13, nullptr, u"3 14/99"},
                       {u"45000", 14, nullptr, u"3/15/2023"},
                       {u"1234.5678", 37, nullptr, u"1,235 "},
                       {u"-1234.5678", 37, nullptr, u"(1,235)"},
                       {u"-1234.5678", 38, nullptr, u"(1,235)"},
                       {u"1234.5678", 39, nullptr, u"1,234.57"},
                       {u"-1234.5678", 40, nullptr, u"(1,234.57)"},
                       {u"0.0006944", 45, nullptr, u"01:00"},
                       {u"1.5", 46, nullptr, u"36:00:00"},
                       {u"0.0006944", 47, nullptr, u"0100.0"},
                       {u"0.5", 0, u"[mm]:ss.00", u"720:00.00"},
                       {u"12345", 48, nullptr, u"12.3E+3"},
                       {u"-123456", 48, nullptr, u"-123.5E+3"},
                       {u"0.00012", 48, nullptr, u"120.0E-6"},
                       {u"999960", 48, nullptr, u"1.0E+6"},
                       {u"1234.5678", 49, nullptr, u"1234.5678"},
                       // Identifiers with no built-in code leave the text as it is.
                       {u"1234.5678", 5, nullptr, u"1234.5678"},
                       {u"1234.5678", 163, nullptr, u"1234.5678"},
                   });
}

// Codes another program would read otherwise are named with their problem.
TEST(CellTextFormatter, NamesWhatIsWrongWithACode) {
    struct Check {
        const char16_t* code;
        // Only a piece is compared, so the wording around it can change without breaking the row.
        const char* problem; // a piece of the message; nullptr: the code reads
    };
    // The codes that read come first, then one or more for each kind of problem. A bracket that is
    // neither a known colour nor a condition with a number is reported as a colour, which is why
    // "[<abc]" is in that group. Some of the faulty codes, such as "0.00]", still show a number
    // when used; this check is separate from formatting.
    const Check checks[] = {
        {u"", nullptr},
        {u"General", nullptr},
        {u"@", nullptr},
        {u"#,##0.00;(#,##0.00)", nullptr},
        {u"[Red]#,##0;[Blue]-#,##0;[Color12]0", nullptr},
        {u"[$€-407]#,##0.00", nullptr},
        {u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", nullptr},
        {u"[<100]0;[>=100]#,##0", nullptr},
        {u"yyyy-mm-dd hh:mm:ss.00 AM/PM", nullptr},
        {u"[h]:mm:ss", nullptr},
        {u"h:mm a/p", nullptr},
        {u"0.00E+00", nullptr},
        {u"# ?\?/??", nullptr},
        {u"0.00 \"kg\"", nullptr},
        {u"0\\ €", nullptr},
        {u"dddd, mmmm d", nullptr},
        {u"0;-0;0;\"x\"@", nullptr},
        {u"zzz", "“z” is not part of a format code"},
        {u"0.00 kg", "“k” is not part of a format code"},
        {u"[Bluee]#,##0", "“[Bluee]” is not a colour"},
        {u"[Color57]0", "“[Color57]” is not a colour"},
        {u"[<abc]0", "“[<abc]” is not a colour"},
        {u"0.00\"kg", "quotation mark is not closed"},
        {u"[Red0.00", "“[” is not closed"},
        {u"0.00]", "“]” has no “[”"},
        {u"0;0;0;@;0", "at most four sections"},
        {u"0\\", "“\\” at the end"},
        {u"0*", "“*” at the end"},
    };
    for (const Check& c : checks) {
        const QString code = QString::fromUtf16(c.code);
        SCOPED_TRACE(code.toStdString());
        // Called without a formatter, so the answer does not depend on a chosen locale.
        const std::optional<QString> problem = CellTextFormatter::codeProblem(code);
        if (!c.problem) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            // Must be an ASSERT: the next line reads the optional, which is undefined when it is
            // empty. A failure here therefore ends the test and skips the rows that remain.
            ASSERT_TRUE(problem);
            // The expected pieces hold curly quotation marks, which take several bytes each, so
            // they are decoded as UTF-8 before comparing.
            EXPECT_TRUE(problem->contains(QString::fromUtf8(c.problem))) << problem->toStdString();
        }
    }
}

// Codes from stored files show what other spreadsheet programs show.
TEST(CellTextFormatter, CodesShowAsOtherProgramsShowThem) {
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    // The table comes from a support header and holds values and codes only; identifier 0 is
    // passed, so the code alone decides.
    for (const FormatCodeCase& c : kFormatCodeCases) {
        SCOPED_TRACE(std::string(c.value) + " | " + c.code);
        EXPECT_EQ(f.format(QString::fromUtf8(c.value), 0, QString::fromUtf8(c.code)), QString::fromUtf8(c.expected));
    }
    // The 1904 date system moves every date code alike.
    EXPECT_EQ(f.format(u"45000"_qs, 0, u"m/d/yyyy"_qs, true), "3/16/2027");
    // The last argument turns the 1904 system on. Its day count starts 1462 days later, which
    // moves 15 March 2023 to 16 March 2027; the day changes even in a code that shows no year.
    EXPECT_EQ(f.format(u"45000"_qs, 0, u"d-mmm"_qs, true), "16-Mar");
}

// The colour of the section that shows a number is told to whoever draws it.
TEST(CellTextFormatter, ReportsTheColourOfTheSectionShown) {
    // A colour is given as six lower-case hex digits, red first, and its name in a code may be in
    // either case. No value means that the section names no colour, and the choice is left to the
    // caller.
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(f.colour(u"-7"_qs, 0, u"0;[RED]0"_qs), u"ff0000"_qs);
    EXPECT_EQ(f.colour(u"7"_qs, 0, u"0;[RED]0"_qs), std::nullopt);
    // Conditions choose the section here instead of the sign: 5 is below 10 and takes the blue
    // one, while 50 falls through to the green one.
    EXPECT_EQ(f.colour(u"5"_qs, 0, u"[Blue][<10]0;[Green]0"_qs), u"0000ff"_qs);
    EXPECT_EQ(f.colour(u"50"_qs, 0, u"[Blue][<10]0;[Green]0"_qs), u"00ff00"_qs);
    // With no code given, the colour comes from the built-in code of the identifier.
    EXPECT_EQ(f.colour(u"-1234"_qs, 38, std::nullopt), u"ff0000"_qs);
    // Unlike format, colour does use the text section for a bare text.
    EXPECT_EQ(f.colour(u"abc"_qs, 0, u"0;0;0;[Magenta]@"_qs), u"ff00ff"_qs);
    EXPECT_EQ(f.colour(u"-7"_qs, 0, u"0.00"_qs), std::nullopt);

    Cell cell;
    cell.setNumber(-7);
    CellFormat format;
    format.numberFormat = u"0;[Red]0"_qs;
    cell.setFormat(format);
    // The second section has no minus of its own, so the text alone reads as a positive 7 and the
    // red is all that marks it as negative. Whoever draws the cell needs both answers.
    EXPECT_EQ(f.cellText(cell), "7");
    EXPECT_EQ(f.cellColour(cell), u"ff0000"_qs);
    cell.setBoolean(true);
    // The code is still on the cell, but a boolean goes through none of its sections and so gets
    // no colour from them.
    EXPECT_EQ(f.cellColour(cell), std::nullopt);
}
