/*
 * Checks the calendar arithmetic on day numbers, where day 0 is 30 December 1899 and earlier days
 * are negative. The calendar test pins conversions to literal serials in both directions; the
 * tests of month steps, weeks, day counts and differences then build their inputs through one
 * helper over fromParts, so an error there shows up in them too. Functions that can be handed
 * impossible input return an optional, which is compared directly with a value or expected to be
 * empty. Times are fractions of a day.
 */
#include "formula/functions/SerialDate.h"

#include <QString>

#include <gtest/gtest.h>

using SerialDate::Days360;

namespace {

// Dereferences the optional at once, so it is only for parts that fromParts accepts; cases of
// refused input call fromParts directly.
qint64 date(qint64 y, qint64 m, qint64 d) {
    return *SerialDate::fromParts(y, m, d);
}

} // namespace

TEST(SerialDate, CalendarArithmeticBothWays) {
    struct Case {
        qint64 y, m, d, serial;
    };
    // Serial 60 is 28 February 1900 and 61 is 1 March, so 1900 has no 29 February, while 2000 has
    // one. The rows before 1899 show that negative serials convert back as well.
    const Case cases[] = {{1899, 12, 30, 0},    {1899, 12, 29, -1},     {1900, 1, 1, 2},
                          {1900, 2, 28, 60},    {1900, 3, 1, 61},       {2024, 1, 1, 45292},
                          {2024, 2, 29, 45351}, {2000, 2, 29, 36585},   {1, 1, 1, -693593},
                          {0, 3, 1, -693899},   {9999, 12, 31, 2958465}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(date(c.y, c.m, c.d), c.serial);
        const SerialDate::Civil civil = SerialDate::toCivil(c.serial);
        EXPECT_EQ(civil.year, c.y);
        EXPECT_EQ(civil.month, c.m);
        EXPECT_EQ(civil.day, c.d);
    }
    // Months and days outside their ranges carry over.
    EXPECT_EQ(date(2024, 13, 1), date(2025, 1, 1));
    EXPECT_EQ(date(2024, 3, 0), date(2024, 2, 29));
    EXPECT_EQ(date(2024, 0, 1), date(2023, 12, 1));
    EXPECT_EQ(date(2024, -11, 1), date(2023, 1, 1));
    EXPECT_EQ(date(2024, 1, 366), date(2024, 12, 31));
    EXPECT_FALSE(SerialDate::fromParts(9'000'000, 1, 1));
    // A day count near the integer limit must give an empty result, not wrap round into some
    // valid-looking date.
    EXPECT_FALSE(SerialDate::fromParts(2024, 1, std::numeric_limits<qint64>::max()));
    // The fraction is cut towards zero: flooring would turn -0.5 into -1.
    EXPECT_EQ(SerialDate::wholeDay(-0.5), 0);
    EXPECT_EQ(SerialDate::wholeDay(45292.75), 45292);
    EXPECT_FALSE(SerialDate::wholeDay(1e300));
    EXPECT_FALSE(SerialDate::wholeDay(std::nan("")));
}

TEST(SerialDate, MonthsAndWeeks) {
    EXPECT_EQ(SerialDate::addMonths(date(2024, 1, 31), 1), date(2024, 2, 29));
    EXPECT_EQ(SerialDate::addMonths(date(2023, 3, 31), -1), date(2023, 2, 28));
    // Seventeen months back from May 2024 crosses two year ends: twelve lead to May 2023, five
    // more to December 2022.
    EXPECT_EQ(SerialDate::addMonths(date(2024, 5, 15), -17), date(2022, 12, 15));
    EXPECT_EQ(SerialDate::endOfMonth(date(2024, 1, 15), 1), date(2024, 2, 29));
    EXPECT_EQ(SerialDate::endOfMonth(date(2024, 3, 31), -1), date(2024, 2, 29));
    EXPECT_FALSE(SerialDate::addMonths(0, 1'000'000'000'000));

    // 1 January 2024 was a Monday.
    EXPECT_EQ(SerialDate::dayOfWeek(45292), 1);
    // Day -1 is 29 December 1899, a Friday. The remainder by 7 has to come out right for negative
    // serials too.
    EXPECT_EQ(SerialDate::dayOfWeek(-1), 5);
    // The type picks the day the numbering starts from. For the same Monday, type 12 starts at
    // Tuesday and so gives 7, while type 3 counts from zero.
    const std::pair<qint64, int> types[] = {{1, 2}, {2, 1}, {3, 0}, {11, 1}, {12, 7}, {16, 3}, {17, 2}};
    for (const auto& [type, expected] : types) {
        SCOPED_TRACE(type);
        EXPECT_EQ(SerialDate::weekdayNumber(45292, type), expected);
    }
    EXPECT_FALSE(SerialDate::weekdayNumber(45292, 4));

    EXPECT_EQ(SerialDate::isoWeekNumber(date(2021, 1, 3)), 53);
    EXPECT_EQ(SerialDate::isoWeekNumber(date(2021, 1, 4)), 1);
    EXPECT_EQ(SerialDate::isoWeekNumber(date(2024, 12, 30)), 1);
    // 2023 began on a Sunday.
    EXPECT_EQ(SerialDate::weekOfYear(date(2023, 1, 1), 0), 1);
    EXPECT_EQ(SerialDate::weekOfYear(date(2023, 1, 2), 0), 1);
    // With weeks starting on Monday, Sunday 1 January fills week 1 alone and the next day opens
    // week 2.
    EXPECT_EQ(SerialDate::weekOfYear(date(2023, 1, 2), 1), 2);
    EXPECT_EQ(SerialDate::weekOfYear(date(2023, 12, 31), 0), 53);
}

TEST(SerialDate, DayCountsAndFractions) {
    EXPECT_EQ(SerialDate::days360(date(2024, 1, 31), date(2024, 3, 31), Days360::Us), 60);
    EXPECT_EQ(SerialDate::days360(date(2024, 1, 30), date(2024, 3, 31), Days360::Us), 60);
    // The US method cuts an end day of 31 to 30 only when the start day is 30 or later: here 2 *
    // 30 + 31 - 29 = 62. The European method cuts it regardless, giving 61.
    EXPECT_EQ(SerialDate::days360(date(2024, 1, 29), date(2024, 3, 31), Days360::Us), 62);
    EXPECT_EQ(SerialDate::days360(date(2024, 1, 29), date(2024, 3, 31), Days360::European), 61);
    // A start on the last day of February counts as day 30 in the US method, which in turn cuts
    // the end from 31 to 30.
    EXPECT_EQ(SerialDate::days360(date(2024, 2, 29), date(2024, 3, 31), Days360::Us), 30);
    EXPECT_EQ(SerialDate::days360(date(2023, 2, 28), date(2024, 2, 29), Days360::Us), 360);
    EXPECT_EQ(SerialDate::days360(date(2023, 2, 28), date(2024, 2, 29), Days360::European), 361);
    EXPECT_EQ(SerialDate::days360(date(2024, 3, 31), date(2024, 1, 31), Days360::Us), -60);

    const auto fraction = [](qint64 a, qint64 b, qint64 basis) {
        return *SerialDate::yearFraction(a, b, basis);
    };
    EXPECT_DOUBLE_EQ(fraction(date(2024, 1, 31), date(2024, 7, 31), 0), 0.5);
    EXPECT_DOUBLE_EQ(fraction(date(2024, 7, 31), date(2024, 1, 31), 0), 0.5);
    EXPECT_DOUBLE_EQ(fraction(date(2024, 1, 1), date(2024, 7, 1), 1), 182.0 / 366);
    EXPECT_DOUBLE_EQ(fraction(date(2023, 3, 1), date(2024, 3, 1), 1), 1.0);
    EXPECT_DOUBLE_EQ(fraction(date(2022, 3, 1), date(2023, 3, 1), 1), 1.0);
    // Over more than a year, basis 1 divides by the mean length of the calendar years touched:
    // 2023, 2024 and 2025 have 1096 days, so 1096 / 3.
    EXPECT_DOUBLE_EQ(fraction(date(2023, 1, 1), date(2025, 1, 1), 1), 731.0 / (1096.0 / 3));
    EXPECT_DOUBLE_EQ(fraction(0, 360, 2), 1.0);
    EXPECT_DOUBLE_EQ(fraction(365, 0, 3), 1.0);
    EXPECT_DOUBLE_EQ(fraction(date(2024, 1, 31), date(2024, 3, 31), 4), 60.0 / 360);
    EXPECT_FALSE(SerialDate::yearFraction(0, 1, 5));
}

TEST(SerialDate, DateDifferences) {
    const qint64 start = date(2020, 1, 15);
    const qint64 end = date(2024, 3, 10);
    // The 49 whole months end on 15 February 2024, leaving 24 days for "md"; "YM" is 49 less four
    // years' 48. "YD" counts from 15 January 2024: 16 + 29 + 10 = 55. Units are accepted in either
    // case.
    const std::pair<const char16_t*, qint64> cases[] = {{u"y", 4},  {u"M", 49},  {u"D", end - start},
                                                        {u"YM", 1}, {u"md", 24}, {u"YD", 55}};
    for (const auto& [unit, expected] : cases) {
        SCOPED_TRACE(QString::fromUtf16(unit).toStdString());
        EXPECT_EQ(SerialDate::dateDifference(start, end, unit), expected);
        EXPECT_EQ(SerialDate::dateDifference(end, start, unit), -expected);
    }
    // Days after the last whole month count from the day clamped into a short month.
    EXPECT_EQ(SerialDate::dateDifference(date(2023, 1, 31), date(2023, 3, 1), u"MD"), 1);
    EXPECT_EQ(SerialDate::dateDifference(date(2023, 1, 31), date(2023, 2, 28), u"M"), 0);
    EXPECT_EQ(SerialDate::dateDifference(date(2023, 1, 31), date(2023, 2, 28), u"MD"), 28);
    EXPECT_EQ(SerialDate::dateDifference(date(2020, 2, 29), date(2021, 2, 28), u"Y"), 0);
    // The anniversary of 29 February is clamped to 28 February 2021, one day before the end.
    EXPECT_EQ(SerialDate::dateDifference(date(2020, 2, 29), date(2021, 3, 1), u"YD"), 1);
    EXPECT_FALSE(SerialDate::dateDifference(start, end, u"X"));
}

TEST(SerialDate, TimeOfDayRoundsToTheSecond) {
    const auto t = SerialDate::timeOfDay(0.7);
    EXPECT_EQ(t.hour, 16);
    EXPECT_EQ(t.minute, 48);
    EXPECT_EQ(t.second, 0);
    // This is 86399.9 seconds, which rounds to 86400 and must wrap to 0:00:00 rather than show
    // hour 24.
    const auto midnight = SerialDate::timeOfDay(0.999999);
    EXPECT_EQ(midnight.hour, 0);
    EXPECT_EQ(midnight.minute, 0);
    EXPECT_EQ(midnight.second, 0);
    EXPECT_EQ(SerialDate::timeOfDay(1.5 / 86400).second, 2);
    EXPECT_EQ(SerialDate::timeOfDay(0.75).hour, 18);
    EXPECT_EQ(SerialDate::timeOfDay(1.5).hour, 12);
    // A negative time counts back from midnight, so a quarter day before it is 18:00.
    EXPECT_EQ(SerialDate::timeOfDay(-0.25).hour, 18);
}

TEST(SerialDate, ParsesDateAndTimeTexts) {
    // Slashed dates are read month first, and day first only when the first number cannot be a
    // month, as in 13/01/2024. Unlike fromParts, parsing does not carry over: 30 February is
    // refused. So are plain numbers and leading spaces.
    const std::pair<const char16_t*, std::optional<qint64>> dates[] = {{u"2024-01-01", 45292},
                                                                       {u"1/1/2024", 45292},
                                                                       {u"03/15/2024", date(2024, 3, 15)},
                                                                       {u"13/01/2024", date(2024, 1, 13)},
                                                                       {u"15-Mar-2024", date(2024, 3, 15)},
                                                                       {u"Mar 15, 2024", date(2024, 3, 15)},
                                                                       {u"2024/01/01", std::nullopt},
                                                                       {u"45292", std::nullopt},
                                                                       {u"2024-02-30", std::nullopt},
                                                                       {u" 2024-01-01", std::nullopt},
                                                                       {u"13/13/2024", std::nullopt},
                                                                       {u"", std::nullopt}};
    for (const auto& [text, expected] : dates) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(SerialDate::parseDate(text), expected);
    }
    // Hours past 24 and minutes past 59 carry over, so "1:75" is 2.25 hours and "25:00" is more
    // than a day. With AM or PM, an hour of 18 is refused.
    const std::pair<const char16_t*, std::optional<double>> times[] = {
        {u"18:00", 0.75},         {u"6:00 PM", 0.75},
        {u"6:00 am", 0.25},       {u"12:00:36", 43236.0 / 86400},
        {u"25:00", 25.0 / 24},    {u"18:00 PM", std::nullopt},
        {u"1:75", 2.25 / 24},     {u"13:45:30.5", 49530.5 / 86400},
        {u"1:30PM", 13.5 / 24},   {u"1:02:03:04", std::nullopt},
        {u"-1:30", std::nullopt}, {u"noon", std::nullopt}};
    for (const auto& [text, expected] : times) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(SerialDate::parseTime(text), expected);
    }
}
