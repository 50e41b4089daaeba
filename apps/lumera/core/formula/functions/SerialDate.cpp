/*
 * Converts between serial day numbers and calendar dates, does month, week and day-count
 * arithmetic on them, and reads and writes date and time texts. Calendar work rests on one inverse
 * pair: serialOf turns year, month and day into a serial and toCivil turns it back. Failure comes
 * back as an empty optional; functions with a plain result, such as toCivil or dayOfWeek, do not
 * check the serial, so callers bring it into range first, for instance with wholeDay. Among the
 * text readers, parseDateTime combines parseTime and parseDate, while parseIso walks fixed-width
 * fields with its own helpers.
 */
#include "formula/functions/SerialDate.h"

#include "formatkit/NumberText.h"
#include "model/DecimalRounding.h"
#include "model/TextUnits.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

// Days from 1970-01-01 to the epoch of serial dates, 1899-12-30.
constexpr qint64 kEpochFromUnix = 25569;
// Years kept well inside the serial range so no step below can overflow.
constexpr qint64 kMaxYear = 400'000;

// Division rounded toward negative infinity, where C++ rounds toward zero: floorDiv(-1, 12) is -1,
// not 0. This keeps the remainder from 0 up to the divisor for years before 0 and months before
// January.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Proleptic Gregorian days since 1970-01-01 (H. Hinnant's civil algorithms).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // falls at the very end of its year.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // The fraction gives the days before a month counted from March: April (1) gives 155 / 5 = 31,
    // May (2) gives 308 / 5 = 61.
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years hold 146097 days, and 719468 days lie between 1 March of year 0 and 1
    // January 1970.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil; the two must keep the same offset and the same March-based year.
SerialDate::Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // Takes out the leap days so far, so that dividing by 365 gives the year. The last term
    // matters on the final day of the 400 years: 146096 - 100 + 4 - 1 = 145999 gives year 399,
    // where 146000 would give 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula of daysFromCivil: day 31 of the March-based year gives 157 / 153 =
    // 1, April, and the next line makes it the 1st.
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

bool isLeapYear(qint64 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

qint64 serialOf(qint64 y, int m, int d) {
    return daysFromCivil(y, m, d) + kEpochFromUnix;
}

bool inRange(qint64 serial) {
    return serial >= -SerialDate::kMaxSerial && serial <= SerialDate::kMaxSerial;
}

// 28 February counts in a common year only; in a leap year it must be the 29th.
bool isLastOfFebruary(const SerialDate::Civil& c) {
    return c.month == 2 && c.day == SerialDate::daysInMonth(c.year, 2);
}

// Whole months from start to end (start not after end), counting a month only
// once its day of the month is reached.
qint64 wholeMonths(const SerialDate::Civil& a, const SerialDate::Civil& b) {
    // The day is compared as it stands, even where the end's month is too short to reach it: 31
    // January to 29 February is 1 - 1 = 0 months.
    return (b.year - a.year) * 12 + (b.month - a.month) - (b.day < a.day ? 1 : 0);
}

// Needs start not after end, which yearFraction ensures by swapping. The span is divided by a year
// length chosen from the years it touches.
double actualActual(qint64 start, qint64 end) {
    const SerialDate::Civil a = SerialDate::toCivil(start);
    const SerialDate::Civil b = SerialDate::toCivil(end);
    double yearLength;
    if (a.year == b.year) {
        yearLength = isLeapYear(a.year) ? 366 : 365;
    } else if (b.year == a.year + 1 && (a.month > b.month || (a.month == b.month && a.day >= b.day))) {
        // At most one year apart: a year of 366 days when a 29 February lies within.
        const bool leapDayInside = (isLeapYear(a.year) && start <= serialOf(a.year, 2, 29)) ||
                                   (isLeapYear(b.year) && end >= serialOf(b.year, 2, 29));
        // From 1 March 2023 to 1 March 2024 the span holds 29 February 2024, so 366 / 366 gives
        // exactly 1.
        yearLength = leapDayInside ? 366 : 365;
    } else {
        // The average length of the years the span touches.
        yearLength =
            double(serialOf(b.year + 1, 1, 1) - serialOf(a.year, 1, 1)) / double(b.year - a.year + 1);
    }
    return double(end - start) / yearLength;
}

} // namespace

namespace SerialDate {

std::optional<qint64> wholeDay(double serial) {
    // Must come first: NaN would pass both range comparisons below and then reach the integer
    // cast, which is undefined for it.
    if (!std::isfinite(serial))
        return std::nullopt;
    const double t = std::trunc(serial);
    // Tested after truncation, so a time of day on the last valid day is still accepted.
    if (t < -double(kMaxSerial) || t > double(kMaxSerial))
        return std::nullopt;
    return qint64(t);
}

Civil toCivil(qint64 serial) {
    return civilFromDays(serial - kEpochFromUnix);
}

// The month must be 1 to 12, as it indexes the table unchecked.
int daysInMonth(qint64 year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<qint64> fromParts(qint64 year, qint64 month, qint64 day) {
    if (std::abs(year) > kMaxYear || std::abs(month) > kMaxYear * 12 || std::abs(day) > 4 * kMaxSerial)
        return std::nullopt;
    // Months are counted from 0 for the carry: month 0 gives floorDiv(-1, 12) = -1, so December of
    // the year before, and month 13 gives 1, so January of the year after.
    const qint64 y = year + floorDiv(month - 1, 12);
    const qint64 m = month - 1 - floorDiv(month - 1, 12) * 12 + 1;
    // The carry can push a year at the limit past it, so the year is checked again.
    if (std::abs(y) > kMaxYear)
        return std::nullopt;
    // The day is added to the serial of the 1st, which lets it run over either end of the month:
    // day 0 of March 2024 is 29 February.
    const qint64 serial = serialOf(y, int(m), 1) + day - 1;
    // The tighter limit: 400,000 years are about 146 million days, more than kMaxSerial allows.
    if (!inRange(serial))
        return std::nullopt;
    return serial;
}

// Because of the clamp, moving forward and back need not return to the start: 31 January 2024 plus
// one month is 29 February, and minus one month from there is 29 January.
std::optional<qint64> addMonths(qint64 serial, qint64 months) {
    if (std::abs(months) > kMaxYear * 12)
        return std::nullopt;
    const Civil c = toCivil(serial);
    // Months since January of year 0, so one division by 12 settles both the new year and the new
    // month, whatever the sign of `months`.
    const qint64 index = c.year * 12 + (c.month - 1) + months;
    const qint64 y = floorDiv(index, 12);
    const int m = int(index - y * 12) + 1;
    if (std::abs(y) > kMaxYear)
        return std::nullopt;
    const qint64 result = serialOf(y, m, std::min(c.day, daysInMonth(y, m)));
    if (!inRange(result))
        return std::nullopt;
    return result;
}

// addMonths never leaves the target month, because it clamps the day, so the last day can be read
// off its result: 15 January 2024 plus one goes to 15 February and then to the 29th.
std::optional<qint64> endOfMonth(qint64 serial, qint64 months) {
    const auto moved = addMonths(serial, months);
    if (!moved)
        return std::nullopt;
    const Civil c = toCivil(*moved);
    const qint64 result = serialOf(c.year, c.month, daysInMonth(c.year, c.month));
    // The move may land in range while the end of that month lies beyond it.
    if (!inRange(result))
        return std::nullopt;
    return result;
}

int dayOfWeek(qint64 serial) {
    // Serial 0 was a Saturday.
    return int(((serial + 6) % 7 + 7) % 7);
}

std::optional<int> weekdayNumber(qint64 serial, qint64 returnType) {
    const int sunday0 = dayOfWeek(serial);
    // Renumbers the days from Monday 0 to Sunday 6.
    const int monday0 = (sunday0 + 6) % 7;
    switch (returnType) {
    case 1:
        return sunday0 + 1;
    case 2:
        return monday0 + 1;
    case 3:
        return monday0;
    default:
        if (returnType >= 11 && returnType <= 17) {
            // Type 11 counts from Monday, 12 from Tuesday, ..., 17 from Sunday.
            const int first = int(returnType - 11);
            // Adding 7 keeps the difference from going negative: a Monday under type 17 gives (0 -
            // 6 + 7) % 7 + 1 = 2, the same as under type 1.
            return (monday0 - first + 7) % 7 + 1;
        }
        return std::nullopt;
    }
}

// The Thursday of the serial's week decides which year the week belongs to. Sunday 1 January 2023
// has its Thursday on 29 December 2022, 362 days after that year's start, so it is in week 362 / 7
// + 1 = 52.
int isoWeekNumber(qint64 serial) {
    const int monday0 = (dayOfWeek(serial) + 6) % 7;
    const qint64 thursday = serial - monday0 + 3;
    const qint64 year = toCivil(thursday).year;
    return int((thursday - serialOf(year, 1, 1)) / 7 + 1);
}

int weekOfYear(qint64 serial, int weekStart) {
    const qint64 newYear = serialOf(toCivil(serial).year, 1, 1);
    // The days of week 1 that fall before 1 January. In 2023, which began on a Sunday, weeks from
    // Monday give 6, so 2 January is already in week (1 + 6) / 7 + 1 = 2.
    const int offset = (dayOfWeek(newYear) - weekStart + 7) % 7;
    return int((serial - newYear + offset) / 7 + 1);
}

qint64 days360(qint64 start, qint64 end, Days360 method) {
    const Civil a = toCivil(start);
    const Civil b = toCivil(end);
    int d1 = a.day;
    int d2 = b.day;
    if (method == Days360::European) {
        d1 = std::min(d1, 30);
        d2 = std::min(d2, 30);
    } else {
        if (isLastOfFebruary(a) && isLastOfFebruary(b))
            d2 = 30;
        // Must run before the test of d2 below, which looks at the adjusted start: 31 January to
        // 31 March becomes 30 to 30, which is 60 days.
        if (d1 == 31 || isLastOfFebruary(a))
            d1 = 30;
        if (d2 == 31 && d1 >= 30)
            d2 = 30;
    }
    return (b.year - a.year) * 360 + (b.month - a.month) * 30 + (d2 - d1);
}

namespace {

// The 30/360 days of YEARFRAC's US basis: unlike DAYS360, an end on the 31st
// stays the 31st after a start on the last day of February, and a start and
// end both on the last day of February count as the 30th.
qint64 yearFractionDays360(qint64 start, qint64 end) {
    const Civil a = toCivil(start);
    const Civil b = toCivil(end);
    int d1 = a.day;
    int d2 = b.day;
    // At most one of these branches applies, and those for the 31st come before those for
    // February.
    if (d1 == 31 && d2 == 31) {
        d1 = d2 = 30;
    } else if (d1 == 31) {
        d1 = 30;
    } else if (d1 == 30 && d2 == 31) {
        d2 = 30;
    } else if (isLastOfFebruary(a) && isLastOfFebruary(b)) {
        d1 = d2 = 30;
    } else if (isLastOfFebruary(a)) {
        // The end is left alone: 28 February to 31 March 2023 is 30 + (31 - 30) = 31 days, where
        // days360 with the US method gives 30.
        d1 = 30;
    }
    return (b.year - a.year) * 360 + (b.month - a.month) * 30 + (d2 - d1);
}

} // namespace

std::optional<double> yearFraction(qint64 start, qint64 end, qint64 basis) {
    // The 30/360 rules treat start and end differently, so without the swap the order of the
    // arguments would change the result.
    if (start > end)
        std::swap(start, end);
    switch (basis) {
    case 0:
        return double(yearFractionDays360(start, end)) / 360.0;
    case 1:
        return actualActual(start, end);
    case 2:
        return double(end - start) / 360.0;
    case 3:
        return double(end - start) / 365.0;
    case 4:
        return double(days360(start, end, Days360::European)) / 360.0;
    default:
        return std::nullopt;
    }
}

std::optional<qint64> dateDifference(qint64 start, qint64 end, QStringView unit) {
    // Calls itself once with the days in order, so that wholeMonths and the clamped anniversaries
    // below see a start that is not after the end. An unknown unit stays empty rather than being
    // negated.
    if (start > end) {
        const auto swapped = dateDifference(end, start, unit);
        return swapped ? std::optional<qint64>(-*swapped) : std::nullopt;
    }
    const Civil a = toCivil(start);
    const Civil b = toCivil(end);
    const qint64 months = wholeMonths(a, b);
    const qint64 years = months / 12;
    if (unit.compare(u"Y", Qt::CaseInsensitive) == 0)
        return years;
    if (unit.compare(u"M", Qt::CaseInsensitive) == 0)
        return months;
    if (unit.compare(u"D", Qt::CaseInsensitive) == 0)
        return end - start;
    if (unit.compare(u"YM", Qt::CaseInsensitive) == 0)
        return months % 12;
    // Days since the last whole month (or year): from the start's day of the
    // month moved forward, clamped to the length of the month it lands in.
    if (unit.compare(u"MD", Qt::CaseInsensitive) == 0) {
        // From 31 January to 1 March 2023 there is one whole month; the anniversary is clamped to
        // 28 February, which leaves 1 day.
        const auto anniversary = addMonths(start, months);
        return anniversary ? std::optional<qint64>(end - *anniversary) : std::nullopt;
    }
    if (unit.compare(u"YD", Qt::CaseInsensitive) == 0) {
        // Moves by whole years only: 15 March 2022 to 10 January 2024 is 21 months, so 1 year, and
        // the days count from 15 March 2023, which gives 301.
        const auto anniversary = addMonths(start, years * 12);
        return anniversary ? std::optional<qint64>(end - *anniversary) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> isoDate(double serial) {
    if (!std::isfinite(serial) || std::fabs(serial) > kMaxSerial)
        return std::nullopt;
    // Rounds down where wholeDay rounds toward zero: -0.5 is in 1899-12-29 here but is day 0
    // there.
    const Civil c = toCivil(qint64(std::floor(serial)));
    return QStringLiteral("%1-%2-%3")
        .arg(c.year, 4, 10, QChar(u'0'))
        .arg(c.month, 2, 10, QChar(u'0'))
        .arg(c.day, 2, 10, QChar(u'0'));
}

TimeOfDay timeOfDay(double serial) {
    // The time rounds to the nearest second, as the 15 digits of the serial's
    // seconds show it, before it is split: 23:59:59.9 is midnight, 59.5/86400
    // a minute.
    const double total = std::round(DecimalRounding::shown(serial * 86400.0));
    // The floor brings a negative serial into the same day range: -0.25 is -21600 seconds, which
    // becomes 64800, or 18:00.
    const qint64 seconds = qint64(total - 86400.0 * std::floor(total / 86400.0));
    return {int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60)};
}

std::optional<qint64> parseDate(QStringView text) {
    // Every form holds a "-", a "/" or a ",": a text without (a code, a
    // name) is no date, found without asking each form.
    if (!text.contains(u'-') && !text.contains(u'/') && !text.contains(u','))
        return std::nullopt;
    // Tried in order; the first form that reads the whole text wins.
    static const QString kForms[] = {QStringLiteral("yyyy-M-d"), QStringLiteral("M/d/yyyy"),
                                     QStringLiteral("d/M/yyyy"), QStringLiteral("d-MMM-yyyy"),
                                     QStringLiteral("MMM d, yyyy")};
    const QString whole = text.toString();
    // The order settles ambiguous dates: 03/04/2024 is read as 4 March, and the day-first form
    // gets its turn only when month first fails.
    for (const QString& form : kForms) {
        const QDate date = QDate::fromString(whole, form);
        if (date.isValid())
            return serialOf(date.year(), date.month(), date.day());
    }
    return std::nullopt;
}

std::optional<double> parseTime(QStringView text) {
    // An AM or PM at the end, after an optional blank, takes hours 0 to 12.
    QStringView rest = text;
    int meridiem = 0; // 1 AM, 2 PM
    if (rest.size() > 2 && (rest.endsWith(u"AM", Qt::CaseInsensitive) || rest.endsWith(u"PM", Qt::CaseInsensitive))) {
        meridiem = rest[rest.size() - 2].toUpper() == u'P' ? 2 : 1;
        rest.chop(2);
        // A single blank is dropped; a second one would stay in the text and fail the check for
        // its end below.
        if (rest.endsWith(u' '))
            rest.chop(1);
    }
    qsizetype at = 0;
    // A run of 1 to `most` ASCII digits.
    const auto digits = [&](int most) -> std::optional<qint64> {
        // Advances the shared position `at` and stops after `most` digits, so a surplus digit is
        // left over: in "18:000" the last 0 makes the whole text fail.
        qint64 value = 0;
        const qsizetype begin = at;
        while (at < rest.size() && at - begin < most && rest[at] >= u'0' && rest[at] <= u'9')
            value = value * 10 + (rest[at++].unicode() - u'0');
        return at > begin ? std::optional(value) : std::nullopt;
    };
    const auto hours = digits(5);
    if (!hours || at >= rest.size() || rest[at] != u':')
        return std::nullopt;
    ++at;
    const auto minutes = digits(2);
    if (!minutes)
        return std::nullopt;
    double seconds = 0;
    if (at < rest.size() && rest[at] == u':') {
        ++at;
        const qsizetype begin = at;
        const auto whole = digits(2);
        if (!whole)
            return std::nullopt;
        if (at < rest.size() && rest[at] == u'.') {
            ++at;
            while (at < rest.size() && rest[at] >= u'0' && rest[at] <= u'9')
                ++at;
        }
        // Reads the whole and fractional seconds as one number, from the first digit on.
        const auto exact = NumberText::parse(rest.mid(begin, at - begin));
        if (!exact)
            return std::nullopt;
        seconds = *exact;
    }
    if (at != rest.size())
        return std::nullopt;
    qint64 hour = *hours;
    if (meridiem) {
        if (hour > 12)
            return std::nullopt;
        // Hour 12 wraps to 0 before the half day is added, so 12 AM is 0, 12 PM is 12 and 6 PM is
        // 18.
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    }
    return (double(hour * 3600 + *minutes * 60) + seconds) / 86400.0;
}

std::optional<double> parseDateTime(QStringView text) {
    const QStringView trimmed = TextUnits::trimBlanks(text);
    if (const auto time = parseTime(trimmed))
        return time;
    const auto dateOf = [](QStringView s) -> std::optional<double> {
        // A date with slashes is read month first only ("15/3/2023" is a text).
        if (const qsizetype slash = s.indexOf(u'/'); slash > 0) {
            // Checked before parseDate, which would otherwise fall back to its day-first form for
            // a first field above 12.
            const auto month = NumberText::parseInteger(s.left(slash));
            if (!month || *month > 12)
                return std::nullopt;
        }
        const auto day = parseDate(s);
        return day ? std::optional<double>(double(*day)) : std::nullopt;
    };
    if (const auto day = dateOf(trimmed))
        return day;
    // A date and a time: the time is the part after the date's first blank
    // ("Mar 15, 2024 10:30" tried at each blank).
    for (qsizetype blank = trimmed.indexOf(u' '); blank > 0; blank = trimmed.indexOf(u' ', blank + 1)) {
        // In "Mar 15, 2024 10:30" the first two blanks leave no complete date before them; the
        // third does, and what follows it must be a time in full.
        const auto day = dateOf(trimmed.left(blank));
        const auto time = day ? parseTime(trimmed.mid(blank + 1)) : std::nullopt;
        if (time)
            return *day + *time;
    }
    return std::nullopt;
}

} // namespace SerialDate

namespace SerialDate {

namespace {

// Exactly `width` ASCII digits at `at`, moving past them.
std::optional<int> digits(std::string_view text, size_t& at, size_t width) {
    // On failure `at` stays where it was; it moves only once the full width has been read.
    if (at + width > text.size())
        return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    at += width;
    return value;
}

bool skip(std::string_view text, size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

// time := hh ':' mm (':' ss ('.' digits)?)? zone?   zone := 'Z' | ('+'|'-') hh (':'? mm)?
std::optional<double> isoTime(std::string_view text, size_t at) {
    // Works on its own copy of the position, so the time has to run to the end of the text.
    const auto hour = digits(text, at, 2);
    if (!hour || !skip(text, at, ':'))
        return std::nullopt;
    const auto minute = digits(text, at, 2);
    if (!minute)
        return std::nullopt;
    double second = 0;
    if (skip(text, at, ':')) {
        const auto whole = digits(text, at, 2);
        if (!whole)
            return std::nullopt;
        second = *whole;
        if (skip(text, at, '.')) {
            double scale = 0.1;
            const size_t first = at;
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
                second += (text[at] - '0') * scale;
            if (at == first)
                return std::nullopt;
        }
    }
    // Hour 24 is allowed only as 24:00:00, which gives 1.0, the start of the next day. Seconds
    // from 60 up to 61 make room for a leap second.
    if (*hour > 24 || *minute > 59 || second >= 61 || (*hour == 24 && (*minute > 0 || second > 0)))
        return std::nullopt;
    // An offset is checked for its digits but not applied; its minutes may be absent, as in "+02",
    // or follow with or without a colon.
    if (!skip(text, at, 'Z') && at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
        if (!digits(text, at, 2))
            return std::nullopt;
        skip(text, at, ':');
        if (at < text.size() && !digits(text, at, 2))
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    // A leap second is held just below 60, so 23:59:60 does not spill into the next day.
    return (*hour * 3600.0 + *minute * 60.0 + std::min(second, 59.999999)) / 86400.0;
}

} // namespace

std::optional<double> parseIso(std::string_view text) {
    size_t at = 0;
    // A colon in third place marks a time alone, since a date has a digit of its year there.
    if (skip(text, at, 'T') || (text.size() > 2 && text[2] == ':'))
        return isoTime(text, at);
    const bool negative = skip(text, at, '-');
    const auto year = digits(text, at, 4);
    if (!year || !skip(text, at, '-'))
        return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !skip(text, at, '-'))
        return std::nullopt;
    const auto day = digits(text, at, 2);
    // The month is tested before daysInMonth uses it as an index. Days past the month must be
    // refused here, because fromParts would carry 31 February into March.
    if (!day || *month < 1 || *month > 12 || *day < 1 ||
        *day > daysInMonth(negative ? -*year : *year, *month))
        return std::nullopt;
    const auto serial = fromParts(negative ? -*year : *year, *month, *day);
    if (!serial)
        return std::nullopt;
    if (at == text.size())
        return double(*serial);
    if (!skip(text, at, 'T'))
        return std::nullopt;
    const auto time = isoTime(text, at);
    if (!time)
        return std::nullopt;
    // The time counts forward from the day even for negative serials: day -1 at 18:00 is -0.25,
    // which isoDate and timeOfDay read back as the same day and hour.
    return double(*serial) + *time;
}

} // namespace SerialDate
