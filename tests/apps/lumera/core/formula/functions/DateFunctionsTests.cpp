/*
 * Evaluates date and time formulas and compares each result with one worked out by hand. A date is
 * a count of days from 30 December 1899, which is 0, and a time is the fraction of a day, so 0.75
 * is 18:00. Each test makes its own FakeCellResolver, so cells set in one test cannot reach
 * another, and it sets its cells before evaluating the formulas that read them. Fixed answers go
 * through expectAll as pairs of formula and expected text, while the clock test compares with the
 * system date.
 */
#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <QDate>
#include <gtest/gtest.h>

// The serials anchor the rest: 1 January 1900 is 2 and 1 March 1900 is 61, so February 1900 has
// its true 28 days. Days before the origin count down, and -1 is 29 December 1899. Months and days
// outside their range carry over: month 13 of 2024 is January 2025, and day 0 of March is the last
// of February.
TEST(DateFunctions, BuildAndTakeApartDates) {
    FakeCellResolver cells;
    // YEAR refuses a date given as text, unlike HOUR in the next test, and a number too large for
    // a date is #NUM! rather than #VALUE!. 45292 is a Monday, so WEEKDAY gives 2 counting from
    // Sunday, 1 or 0 counting from Monday, and 3 from Saturday (16). WEEKNUM puts 1 January in
    // week 1 whatever its weekday: in 2023 that was a Sunday, so with weeks from Monday 2 January
    // already starts week 2. Type 21 and ISOWEEKNUM may instead count early January in the old
    // year's week 53. An argument left empty acts as the default.
    expectAll(cells, {
                         {"=DATE(1900,3,1)", "61"},
                         {"=DATE(1900,1,1)", "2"},
                         {"=DATE(1899,12,30)", "0"},
                         {"=DATE(2024,1,1)", "45292"},
                         {"=DATE(2024,13,1)=DATE(2025,1,1)", "TRUE"},
                         {"=DATE(2024,3,0)=DATE(2024,2,29)", "TRUE"},
                         {"=DATE(2024,\"x\",1)", "#VALUE!"},
                         {"=DATE(99999999,1,1)", "#NUM!"},
                         // A year below 100 is one of the 1900s; none is below 0.
                         {"=DATE(99,2,15)=DATE(1999,2,15)", "TRUE"},
                         {"=DATE(0,1,1)", "2"},
                         {"=DATE(100,1,1)=DATE(2000,1,1)", "FALSE"},
                         {"=DATE(1800,1,1)", "-36522"},
                         {"=DATE(-1,1,1)", "#VALUE!"},
                         {"=YEAR(45292.75)", "2024"},
                         {"=MONTH(45351)", "2"},
                         {"=DAY(-1)", "29"},
                         {"=YEAR(\"2024-01-01\")", "#VALUE!"},
                         {"=YEAR(1E300)", "#NUM!"},
                         {"=WEEKDAY(45292)", "2"},
                         {"=WEEKDAY(45292,2)", "1"},
                         {"=WEEKDAY(45292,3)", "0"},
                         {"=WEEKDAY(45292,16)", "3"},
                         {"=WEEKDAY(45292,9)", "#NUM!"},
                         {"=ISOWEEKNUM(DATE(2021,1,3))", "53"},
                         {"=WEEKNUM(DATE(2023,1,2))", "1"},
                         {"=WEEKNUM(DATE(2023,1,2),2)", "2"},
                         {"=WEEKNUM(DATE(2023,1,2),11)", "2"},
                         {"=WEEKNUM(DATE(1999,12,31),21)", "52"},
                         // 15 March 2023, a Wednesday (1 January a Sunday): weeks from
                         // Tuesday (12) and Wednesday (13) have begun once more.
                         {"=WEEKNUM(DATE(2023,3,15),12)", "12"},
                         {"=WEEKNUM(DATE(2023,3,15),13)", "12"},
                         {"=WEEKNUM(DATE(2023,3,15),14)", "11"},
                         {"=WEEKNUM(DATE(2023,3,15),17)", "11"},
                         {"=WEEKNUM(DATE(2024,12,31),16)", "53"},
                         {"=WEEKNUM(DATE(2023,3,15),\"2\")", "12"},
                         {"=WEEKNUM(DATE(2023,3,15),)", "11"},
                         {"=WEEKNUM(DATE(2023,3,15),3)", "#VALUE!"},
                         {"=WEEKNUM(DATE(2023,3,15),0)", "#VALUE!"},
                         {"=WEEKNUM(DATE(2023,3,15),10)", "#VALUE!"},
                         {"=WEEKNUM(DATE(2023,3,15),\"x\")", "#VALUE!"},
                     });
}

// HOUR, MINUTE and SECOND take numbers as well as texts, while DATEVALUE and TIMEVALUE take texts
// and answer a number with #VALUE!. They also differ on a text with a date but no time: HOUR reads
// it as midnight, 0, and TIMEVALUE refuses it.
TEST(DateFunctions, TimesAndTexts) {
    FakeCellResolver cells;
    // Gives HOUR(A1) a time that comes from a cell instead of a literal; B9 stays unset, so
    // HOUR(B9) shows a blank read as 0.
    cells.set("A1", "18:00");
    // Rounding to the second happens before the parts are split, so it can carry all the way:
    // 0.999999 of a day is 86399.91 seconds, which rounds to 86400, and hour, minute and second
    // are all 0. Minutes are not rounded themselves: 59 minutes 30 seconds keeps minute 59.
    // TIMEVALUE does not round either, so 13:45:30.5 gives 49530.5 seconds. In a date with slashes
    // the first number may be the day when it cannot be a month, as in 13/01/2024.
    expectAll(cells, {
                         {"=HOUR(0.75)", "18"},
                         {"=HOUR(\"0.75\")", "18"},
                         // A time typed as text, or a date and time, reads as its time.
                         {"=HOUR(A1)", "18"},
                         {"=HOUR(\"13:45\")", "13"},
                         {"=MINUTE(\" 13:45 \")", "45"},
                         {"=SECOND(\"13:45:30\")", "30"},
                         {"=HOUR(\"1:30 pm\")", "13"},
                         {"=HOUR(\"25:10\")", "1"},
                         {"=MINUTE(\"3/15/2024 10:45\")", "45"},
                         {"=HOUR(\"Mar 15, 2024 1:30 PM\")", "13"},
                         {"=HOUR(\"2024-03-15\")", "0"},
                         {"=HOUR(\"13:30 PM\")", "#VALUE!"},
                         {"=HOUR(\"1:02:03:04\")", "#VALUE!"},
                         {"=HOUR(\"\")", "#VALUE!"},
                         {"=HOUR(TRUE)", "0"},
                         {"=HOUR(B9)", "0"},
                         {"=HOUR(1.5)", "12"},
                         // The time rounds to the nearest second first.
                         {"=MINUTE(0.7)", "48"},
                         {"=SECOND(0.7)", "0"},
                         {"=SECOND(0.999999)", "0"},
                         {"=MINUTE(0.999999)", "0"},
                         {"=HOUR(0.999999)", "0"},
                         {"=SECOND(0.5/86400)", "1"},
                         {"=SECOND(0.49/86400)", "0"},
                         // 59.5/86400 is 59.49999999999999 seconds in binary.
                         {"=SECOND(59.5/86400)", "0"},
                         {"=MINUTE(59.5/86400)", "1"},
                         {"=SECOND(10.5/86400)", "11"},
                         {"=SECOND(45000.99999999)", "0"},
                         {"=MINUTE(59.5/1440)", "59"},
                         {"=DATEVALUE(\"2024-01-01\")", "45292"},
                         {"=DATEVALUE(\"1/1/2024\")", "45292"},
                         {"=DATEVALUE(\"13/01/2024\")=DATE(2024,1,13)", "TRUE"},
                         {"=DATEVALUE(\"15-Mar-2024\")=DATE(2024,3,15)", "TRUE"},
                         {"=DATEVALUE(\"Mar 15, 2024\")=DATE(2024,3,15)", "TRUE"},
                         {"=DATEVALUE(\"2024/01/01\")", "#VALUE!"},
                         {"=DATEVALUE(45292)", "#VALUE!"},
                         {"=TIMEVALUE(\"18:00\")", "0.75"},
                         {"=TIMEVALUE(\"6:00 PM\")", "0.75"},
                         // Hours past a day wrap; minutes and seconds past 59 carry.
                         {"=TIMEVALUE(\"25:00\")=1/24", "TRUE"},
                         {"=TIMEVALUE(\"24:00\")", "0"},
                         {"=TIMEVALUE(\"1:75\")=TIMEVALUE(\"2:15\")", "TRUE"},
                         {"=TIMEVALUE(\"12:00 AM\")", "0"},
                         {"=TIMEVALUE(\"13:45:30.5\")*86400", "49530.5"},
                         {"=TIMEVALUE(\"2024-03-15 18:00\")", "0.75"},
                         {"=TIMEVALUE(\"2024-03-15\")", "#VALUE!"},
                         {"=TIMEVALUE(0.5)", "#VALUE!"},
                         {"=TIMEVALUE(\"1:30 P\")", "#VALUE!"},
                     });
}

// No fixed answers are possible here, so the expected serial is computed from the system date and
// the checks leave room for the date to change while the test runs.
TEST(DateFunctions, TodayAndNowReadTheClock) {
    FakeCellResolver cells;
    // Must be read before NOW and TODAY are evaluated. Read afterwards, it could already be the
    // next day, and NOW would fall below the serial.
    const QDate today = QDate::currentDate();
    // The difference of two Julian day numbers is the count of days since the origin, the same
    // scale the formulas use.
    const double serial = double(today.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    const double now = *cells.evaluate("=NOW()").asNumber();
    // Allow for midnight passing between the readings.
    EXPECT_TRUE(cells.evaluate("=TODAY()").numberValue() == serial || QDate::currentDate() != today);
    // NOW carries the time of day as a fraction, so at midnight exactly it equals the day's serial
    // and later it is greater.
    EXPECT_GE(now, serial);
    // The bound is two days, not one, because if midnight passes after the date was read NOW lies
    // between serial + 1 and serial + 2.
    EXPECT_LT(now, serial + 2);
}

// Month steps clamp to the length of the target month: 31 January plus one month is 29 February
// 2024. The order of the dates matters differently by function: YEARFRAC gives the same fraction
// for swapped dates, DATEDIF answers #NUM!, and DAYS takes the end first.
TEST(DateFunctions, MonthsAndDayCounts) {
    FakeCellResolver cells;
    // From 29 January to 31 March DAYS360 moves the end to 1 April, 90 - 28 = 62, while the
    // European form ends on the 30th, 60 + 1 = 61. From 29 February it gives 30 where YEARFRAC
    // counts 31, so the two must not share one rule for the end date. DATEDIF units ignore case.
    // From 15 January 2020 to 10 March 2024, YM counts one whole month, MD the 24 days from 15
    // February, and YD the 55 days from 15 January.
    expectAll(cells, {
                         {"=EDATE(DATE(2024,1,31),1)=DATE(2024,2,29)", "TRUE"},
                         {"=EOMONTH(DATE(2024,1,15),1)=DATE(2024,2,29)", "TRUE"},
                         {"=EOMONTH(DATE(2024,3,15),-1)=DATE(2024,2,29)", "TRUE"},
                         {"=EDATE(1)", "#VALUE!"},
                         {"=EDATE(0,1E15)", "#NUM!"},
                         {"=DAYS(10,2.5)", "7.5"},
                         {"=DAYS360(DATE(2024,1,31),DATE(2024,3,31))", "60"},
                         {"=DAYS360(DATE(2024,1,29),DATE(2024,3,31))", "62"},
                         {"=DAYS360(DATE(2024,1,29),DATE(2024,3,31),TRUE)", "61"},
                         {"=DAYS360(DATE(2024,2,29),DATE(2024,3,31),FALSE)", "30"},
                         {"=YEARFRAC(DATE(2024,1,31),DATE(2024,7,31))", "0.5"},
                         {"=YEARFRAC(0,360,2)", "1"},
                         {"=YEARFRAC(365,0,3)", "1"},
                         {"=YEARFRAC(DATE(2023,3,1),DATE(2024,3,1),1)", "1"},
                         {"=YEARFRAC(0,1,5)", "#NUM!"},
                         // The US basis counts from the end of February as from the
                         // 30th, keeping an end on the 31st.
                         {"=YEARFRAC(DATE(2023,2,28),DATE(2023,3,31))=31/360", "TRUE"},
                         {"=YEARFRAC(DATE(2024,2,29),DATE(2024,3,31),0)=31/360", "TRUE"},
                         {"=YEARFRAC(DATE(2023,3,31),DATE(2023,2,28))=31/360", "TRUE"},
                         {"=YEARFRAC(DATE(2023,2,28),DATE(2024,2,29))", "1"},
                         {"=YEARFRAC(DATE(2023,1,31),DATE(2023,2,28))=28/360", "TRUE"},
                         {"=YEARFRAC(DATE(2023,2,27),DATE(2023,3,31))=34/360", "TRUE"},
                         {"=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),\"y\")", "4"},
                         {"=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),\"YM\")", "1"},
                         {"=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),\"MD\")", "24"},
                         {"=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),\"YD\")", "55"},
                         {"=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),\"X\")", "#VALUE!"},
                         {"=DATEDIF(10,2,\"D\")", "#NUM!"},
                     });
}

// Both ends of a NETWORKDAYS span count, and swapped dates give the negative count. WORKDAY leaves
// its start day out: one day after Friday 5 January is Monday the 8th. With 0 days it returns the
// start unchanged, even on a Saturday.
TEST(DateFunctions, WorkingDaysWithWeekendsAndHolidays) {
    FakeCellResolver cells;
    // Monday 1 January 2024 to Sunday 7 January; holidays on Tuesday and Saturday.
    cells.set("A1", "45292").set("A2", "45298").set("H1", "45293").set("H2", "45297").set("H3", "45293");
    // A weekend code held in a cell: 7 means Friday and Saturday, so five days of the week remain,
    // and four once the Tuesday holiday H1 is taken off.
    cells.set("W2", "7");
    // H3 repeats H1 and H2 is a Saturday, so H1:H3 takes one day off the five, not three. With
    // weekend 11, Sunday alone, six days are left and both holidays count, again giving 4. A
    // weekend text runs from Monday, with 1 for a day off, so "1111100" leaves Saturday and
    // Sunday. In plain NETWORKDAYS a 7 is a holiday in 1900, outside the span. The century case is
    // 5217 full weeks, 26085 days, plus five more.
    expectAll(cells, {
                         {"=NETWORKDAYS(A1,A2)", "5"},
                         {"=NETWORKDAYS(A2,A1)", "-5"},
                         {"=NETWORKDAYS.INTL(A1,A2,7)", "5"},
                         {"=NETWORKDAYS(A1,A2,7)", "5"},
                         {"=NETWORKDAYS(A1,A2,H1:H3)", "4"},
                         // An error among the holidays or working days is the answer.
                         {"=NETWORKDAYS(A1,A2,1/0)", "#DIV/0!"},
                         {"=NETWORKDAYS(A1,A2,VSTACK(H1,NA()))", "#N/A"},
                         {"=NETWORKDAYS(A1,A2,H1:H3,1/0)", "#DIV/0!"},
                         {"=WORKDAY(A1,1,1/0)", "#DIV/0!"},
                         // The third argument of the .INTL forms is the weekend: a range
                         // gives its cell in the formula's row.
                         {"=NETWORKDAYS.INTL(A1,A2,H1:H3)", "#VALUE!"},
                         {"=NETWORKDAYS.INTL(A1,A2,,H1:H3)", "4"},
                         {"=NETWORKDAYS.INTL(A1,A2,11,H1:H3)", "4"},
                         {"=NETWORKDAYS.INTL(A1,A2,\"1111100\")", "2"},
                         {"=NETWORKDAYS.INTL(A1,A2,W2,H1)", "4"},
                         {"=NETWORKDAYS.INTL(A1,A2,99,H1)", "#NUM!"},
                         {"=NETWORKDAYS.INTL(A1,A2,\"11x\",H1)", "#VALUE!"},
                         {"=NETWORKDAYS(A1,DATE(2124,1,1))", "26090"},
                         {"=WORKDAY(A1+4,1)", "45299"},
                         {"=WORKDAY(A1+5,0)", "45297"},
                         {"=WORKDAY(A1,-1)", "45289"},
                         {"=WORKDAY(A1,1,H1:H2)", "45294"},
                         {"=WORKDAY.INTL(A1,1,\"0111111\")", "45299"},
                         {"=WORKDAY.INTL(A1,1,\"1111111\")", "#VALUE!"},
                         {"=WORKDAY(A1,1E15)", "#NUM!"},
                     });
}
