#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>

// Serial dates: a whole number of days since 30 December 1899 (serial 0), with
// the time of day as the fraction. The count is plain proleptic Gregorian
// calendar arithmetic: no time zone or daylight-saving shift ever moves a day,
// and 1900 has no 29 February (serial 61 is 1 March 1900, 45292 is
// 1 January 2024).
namespace SerialDate {

// Serials beyond this magnitude (about 270,000 years) are no date.
inline constexpr qint64 kMaxSerial = 100'000'000;

// Workbooks of the 1904 date system count days from 1 January 1904 (serial 0),
// which is serial 1462 here.
inline constexpr qint64 k1904Shift = 1462;

// The whole day of a serial, truncated toward zero (-0.5 is day 0); none when
// it is not finite or out of range.
std::optional<qint64> wholeDay(double serial);

// A calendar date; years are astronomical (year 0 is the year before 1).
struct Civil {
    qint64 year;
    int month; // 1..12
    int day;   // 1..31
};
Civil toCivil(qint64 serial);
int daysInMonth(qint64 year, int month);

// The date of year, month and day, where months outside 1..12 carry into the
// neighbouring years and days outside the month into the neighbouring months
// (month 13 is January of the next year, day 0 the last day of the month
// before). None past the serial range.
std::optional<qint64> fromParts(qint64 year, qint64 month, qint64 day);

// The same day of the month `months` later (or earlier), moved back to the last
// day of a shorter month: 31 January plus one month is 28 or 29 February.
std::optional<qint64> addMonths(qint64 serial, qint64 months);
// The last day of the month `months` after the serial's month.
std::optional<qint64> endOfMonth(qint64 serial, qint64 months);

// 0 for Sunday to 6 for Saturday.
int dayOfWeek(qint64 serial);
// The weekday numbered by a return type: 1 (Sunday 1 .. Saturday 7), 2 (Monday
// 1 .. Sunday 7), 3 (Monday 0 .. Sunday 6), 11 to 17 (1 for Monday, Tuesday,
// ..., Sunday respectively). None for any other type.
std::optional<int> weekdayNumber(qint64 serial, qint64 returnType);
// ISO 8601 week: weeks begin on Monday, week 1 holds the year's first Thursday.
int isoWeekNumber(qint64 serial);
// The week of the year where week 1 holds 1 January and weeks begin on the
// weekday `weekStart` (0 for Sunday to 6 for Saturday).
int weekOfYear(qint64 serial, int weekStart);

// Days between two dates counted as twelve months of 30 days. Us: the 30/360
// rule where a start on the 31st or on the last day of February counts as the
// 30th, an end on the last day of February counts as the 30th when the start
// does too, and an end on the 31st counts as the 30th when the start is on the
// 30th or later. European: any 31st counts as the 30th.
enum class Days360 { Us, European };
qint64 days360(qint64 start, qint64 end, Days360 method);

// The fraction of a year between two days by day-count basis: 0 US 30/360,
// 1 actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360. The order
// of the two days does not matter. None for another basis.
std::optional<double> yearFraction(qint64 start, qint64 end, qint64 basis);

// The difference between two days in a unit of DATEDIF (any case): "Y" whole
// years, "M" whole months, "D" days, "MD" days after the last whole month,
// "YM" months after the last whole year, "YD" days after the last whole year.
// A start after the end gives the negated difference. None for another unit.
std::optional<qint64> dateDifference(qint64 start, qint64 end, QStringView unit);

// The hour, minute and second of a serial's fraction of a day, rounded to
// the nearest second first: 0.7 reads as 16:48:00, 0.999999 as 0:00:00.
struct TimeOfDay {
    int hour;
    int minute;
    int second;
};
TimeOfDay timeOfDay(double serial);

// The day of a serial as the text "2024-03-15" (the fraction dropped, toward
// the earlier day); none when it is not finite or out of range.
std::optional<QString> isoDate(double serial);

// A date text in one of the forms "2024-03-15", "03/15/2024" (month first),
// "15/03/2024" (day first when the month-first reading fails), "15-Mar-2024"
// and "Mar 15, 2024"; the whole text must match and the fields be in range.
std::optional<qint64> parseDate(QStringView text);
// A time text "18:00", "18:00:30.5", "6:00 PM" or "6:00:30 pm" in days; the
// whole text must match. Hours past 23 and minutes or seconds past 59 carry
// ("25:00" is a day and an hour); with AM or PM the hour is at most 12.
std::optional<double> parseTime(QStringView text);
// A date, a time, or a date and a time after a blank ("3/15/2024 10:30"),
// as a serial, between optional blanks; a date with slashes is read month
// first only ("15/3/2023" is no date). None for anything else, numbers too.
std::optional<double> parseDateTime(QStringView text);
// An ISO 8601 date and time as files store them: "2024-03-15",
// "2024-03-15T18:00:30.5", a time alone "18:00" or "T18:00:30", each with an
// optional "Z" or offset (ignored: no zone moves a day). The serial with the
// time as fraction; none when the text is not such a form or out of range.
std::optional<double> parseIso(std::string_view text);

} // namespace SerialDate
