/*
 * Counts and steps over working days on date serials, checking the arithmetic against a plain walk
 * one day at a time. Raw holiday lists go through workingHolidays first, and networkDays and
 * workday take the list it returns. Weeks other than the default come from fromCode or fromMask,
 * which give nothing for a code or mask they cannot read.
 */
#include "formula/functions/SerialDate.h"
#include "formula/functions/WorkWeek.h"

#include <gtest/gtest.h>

namespace {

// Monday 1 January 2024.
constexpr qint64 kMonday = 45292;

} // namespace

TEST(WorkWeek, CountsWorkingDays) {
    const WorkWeek week;
    EXPECT_EQ(week.networkDays(kMonday, kMonday + 6, {}), 5);
    // Both ends count, and a span given backwards answers the same count negated.
    EXPECT_EQ(week.networkDays(kMonday + 6, kMonday, {}), -5);
    EXPECT_EQ(week.networkDays(kMonday + 5, kMonday + 6, {}), 0);
    // A holiday counts once, and only on a working day inside the span.
    const QList<qint64> holidays =
        week.workingHolidays({kMonday + 2, kMonday + 2, kMonday + 5, kMonday + 30});
    // Day +2 is given twice and kept once, +5 is a Saturday and drops out, and +30 is a Wednesday,
    // so it stays although it lies past the week counted next.
    EXPECT_EQ(holidays, QList<qint64>({kMonday + 2, kMonday + 30}));
    EXPECT_EQ(week.networkDays(kMonday, kMonday + 6, holidays), 4);
    // A century is arithmetic: 1 January 2024 to 31 December 2123.
    const qint64 end = *SerialDate::fromParts(2123, 12, 31);
    qint64 slow = 0;
    for (qint64 d = kMonday; d <= end; ++d)
        slow += week.isWorkday(d) ? 1 : 0;
    EXPECT_EQ(week.networkDays(kMonday, end, {}), slow);

    const auto fridaySaturday = WorkWeek::fromCode(7);
    ASSERT_TRUE(fridaySaturday);
    EXPECT_EQ(fridaySaturday->networkDays(kMonday, kMonday + 6, {}), 5);
    EXPECT_FALSE(fridaySaturday->isWorkday(kMonday + 4));
    EXPECT_TRUE(fridaySaturday->isWorkday(kMonday + 6));
    EXPECT_EQ(WorkWeek::fromCode(11)->networkDays(kMonday, kMonday + 6, {}), 6);
    // Each 1 in the mask is a day off, so three of them leave 4 days.
    EXPECT_EQ(WorkWeek::fromMask(u"1010100")->networkDays(kMonday, kMonday + 6, {}), 4);
    EXPECT_EQ(WorkWeek::fromMask(u"1111111")->networkDays(kMonday, kMonday + 6, {}), 0);
    EXPECT_FALSE(WorkWeek::fromCode(8));
    EXPECT_FALSE(WorkWeek::fromMask(u"000001"));
    EXPECT_FALSE(WorkWeek::fromMask(u"00000a1"));
}

TEST(WorkWeek, StepsOverWeekendsAndHolidays) {
    const WorkWeek week;
    const qint64 friday = kMonday + 4;
    EXPECT_EQ(week.workday(friday, 1, {}), kMonday + 7);
    EXPECT_EQ(week.workday(kMonday + 5, 0, {}), kMonday + 5);
    EXPECT_EQ(week.workday(kMonday, -1, {}), kMonday - 3);
    EXPECT_EQ(week.workday(kMonday, 5, {}), kMonday + 7);
    EXPECT_EQ(week.workday(kMonday, 10, {}), kMonday + 14);
    // Holidays push the result on, including holidays met on the way.
    const QList<qint64> holidays = week.workingHolidays({kMonday + 7, kMonday + 8});
    EXPECT_EQ(week.workday(friday, 1, holidays), kMonday + 9);
    // Back from Thursday +10: +9 is the first step, +8 and +7 are holidays, +6 and +5 the weekend,
    // so +4 is the second.
    EXPECT_EQ(week.workday(kMonday + 10, -2, holidays), kMonday + 4);
    // The same as stepping one day at a time, over a long span.
    const QList<qint64> many =
        week.workingHolidays({kMonday + 100, kMonday + 101, kMonday + 371, kMonday + 900});
    qint64 day = kMonday;
    for (int left = 1000; left > 0;) {
        ++day;
        if (week.isWorkday(day) && !many.contains(day))
            --left;
    }
    // 1000 working days are 200 weeks, or +1400, and the four holidays all fall on earlier working
    // days, so both ways end on +1404.
    EXPECT_EQ(week.workday(kMonday, 1000, many), day);
    // A week without working days has no answer, and neither has a step count that leads too far.
    EXPECT_FALSE(WorkWeek::fromMask(u"1111111")->workday(kMonday, 1, {}));
    EXPECT_FALSE(week.workday(kMonday, 4'000'000'000'000, {}));
}
