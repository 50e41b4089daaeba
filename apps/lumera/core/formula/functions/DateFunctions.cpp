#include "formula/CellResolver.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formatkit/NumberText.h"
#include "formula/functions/SerialDate.h"
#include "formula/functions/WorkWeek.h"

#include <QDateTime>
#include <cmath>

// Dates and times as serial numbers: building, taking apart, parsing and
// counting days, months and working days.

namespace {

// Days are counted here from 30 December 1899; a workbook that counts from
// 1 January 1904 has its serials that many days lower.
qint64 systemShift(const FunctionArgs& a) {
    return a.resolver().date1904() ? SerialDate::k1904Shift : 0;
}

// The whole day of a date argument, counted from 1899: #VALUE! when it has no
// number, #NUM! when it is no date.
ArgResult<qint64> dayArg(const FunctionArgs& a, int i) {
    const auto n = a.number(i);
    if (!n)
        return FormulaError::InvalidValue;
    const auto day = SerialDate::wholeDay(*n);
    if (!day)
        return FormulaError::InvalidNumber;
    return *day + systemShift(a);
}

// A day counted from 1899 as a serial of the workbook's date system.
FormulaValue serialOrError(const FunctionArgs& a, std::optional<qint64> day) {
    return day ? FormulaValue(*day - systemShift(a)) : FormulaValue(FormulaError::InvalidNumber);
}

qint64 serialOf(QDate date) {
    return *SerialDate::fromParts(date.year(), date.month(), date.day());
}

FormulaValue fnToday(FunctionArgs& a) {
    return serialOrError(a, serialOf(QDate::currentDate()));
}

FormulaValue fnNow(FunctionArgs& a) {
    // One reading of the clock, so the day and the time always agree.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    return double(serialOf(now.date()) - systemShift(a)) +
           (time.hour() * 3600 + time.minute() * 60 + time.second()) / 86400.0;
}

template <int SerialDate::Civil::*Field> FormulaValue datePart(FunctionArgs& a) {
    const auto day = dayArg(a, 0);
    if (!day)
        return day.error();
    return SerialDate::toCivil(*day).*Field;
}

FormulaValue fnYear(FunctionArgs& a) {
    const auto day = dayArg(a, 0);
    if (!day)
        return day.error();
    return SerialDate::toCivil(*day).year;
}

FormulaValue fnWeekday(FunctionArgs& a) {
    const auto day = dayArg(a, 0);
    if (!day)
        return day.error();
    const auto type = a.integer(1, 1);
    if (!type)
        return type.error();
    const auto number = SerialDate::weekdayNumber(*day, *type);
    return number ? FormulaValue(*number) : FormulaValue(FormulaError::InvalidNumber);
}

FormulaValue fnDate(FunctionArgs& a) {
    qint64 parts[3];
    for (int i = 0; i < 3; ++i) {
        const auto part = a.integer(i);
        if (!part)
            return part.error();
        parts[i] = *part;
    }
    // A year of two digits or fewer is one of the 1900s (99 is 1999); there is
    // no year before 0.
    if (parts[0] < 0)
        return FormulaError::InvalidValue;
    if (parts[0] < 100)
        parts[0] += 1900;
    return serialOrError(a, SerialDate::fromParts(parts[0], parts[1], parts[2]));
}

// HOUR, MINUTE and SECOND take a number, or a text that reads as a number or
// as a time, a date, or both ("13:45", "3/15/2024 10:30"); a logical value
// is 1 or 0 and a blank 0. An error passes on.
template <int SerialDate::TimeOfDay::*Field> FormulaValue timePart(FunctionArgs& a) {
    if (!a.has(0))
        return FormulaError::InvalidValue;
    const FormulaValue value = a.value(0);
    if (value.isError())
        return value;
    std::optional<double> serial;
    if (value.isText()) {
        serial = NumberText::parse(value.textValue());
        if (!serial)
            serial = SerialDate::parseDateTime(value.textValue());
    } else if (!value.isArray()) {
        serial = value.asNumber();
    }
    if (!serial)
        return FormulaError::InvalidValue;
    return SerialDate::timeOfDay(*serial).*Field;
}

FormulaValue fnDateValue(FunctionArgs& a) {
    const auto text = a.text(0);
    const auto day = text ? SerialDate::parseDate(*text) : std::nullopt;
    return day ? serialOrError(a, day) : FormulaValue(FormulaError::InvalidValue);
}

// TIMEVALUE: the time of day a time text (or a date and time) names; hours
// past a day wrap ("25:00" is 1:00).
FormulaValue fnTimeValue(FunctionArgs& a) {
    const auto text = a.text(0);
    // A date alone names no time.
    const auto serial = text && text->contains(u':') ? SerialDate::parseDateTime(*text) : std::nullopt;
    if (!serial)
        return FormulaError::InvalidValue;
    // In whole milliseconds, so the day's fraction carries no noise of the days
    // dropped.
    const double milliseconds = std::round(*serial * 86400000.0);
    return (milliseconds - 86400000.0 * std::floor(milliseconds / 86400000.0)) / 86400000.0;
}

template <std::optional<qint64> (*Move)(qint64, qint64)> FormulaValue monthStep(FunctionArgs& a) {
    const auto day = dayArg(a, 0);
    if (!day)
        return day.error();
    const auto months = a.integer(1);
    if (!months)
        return months.error();
    return serialOrError(a, Move(*day, *months));
}

FormulaValue fnDays(FunctionArgs& a) {
    const auto end = a.number(0);
    const auto start = end ? a.number(1) : std::nullopt;
    if (!start)
        return FormulaError::InvalidValue;
    return *end - *start;
}

FormulaValue fnDays360(FunctionArgs& a) {
    const auto start = dayArg(a, 0);
    if (!start)
        return start.error();
    const auto end = dayArg(a, 1);
    if (!end)
        return end.error();
    // The method reads as a number does ("3" and a blank cell too), as other
    // programs read it; a text that is no number is #VALUE!.
    const bool european = a.number(2, 0) != 0;
    return SerialDate::days360(*start, *end,
                               european ? SerialDate::Days360::European : SerialDate::Days360::Us);
}

// A weekend argument: a mask of seven 0/1 characters from Monday, or a code
// (1-7, 11-17); blank means Saturday and Sunday.
ArgResult<WorkWeek> weekendFrom(const FormulaValue& v) {
    if (v.isEmpty())
        return WorkWeek();
    if (v.isText()) {
        if (const auto week = WorkWeek::fromMask(v.textValue()))
            return *week;
        if (!v.asNumber())
            return FormulaError::InvalidValue;
    }
    const auto code = v.asNumber();
    if (!code || v.isArray())
        return FormulaError::InvalidValue;
    const auto whole = FunctionArgs::toInteger(*code);
    const auto week = whole ? WorkWeek::fromCode(*whole) : std::nullopt;
    return week ? ArgResult<WorkWeek>(*week) : ArgResult<WorkWeek>(FormulaError::InvalidNumber);
}

// Whether the third of three arguments is a weekend rather than holidays: a
// single value that reads as a weekend mask or code. (Holidays in the first
// days of January 1900 are the one thing this cannot tell apart.)
bool isWeekendArgument(const FunctionArgs& a, int i, FormulaValue& value) {
    if (const auto range = a.reference(i); range && range->cellCount() != 1)
        return false;
    value = a.value(i);
    if (value.isText() && WorkWeek::fromMask(value.textValue()))
        return true;
    if (!value.isNumber() && !value.isText())
        return false;
    const auto number = value.asNumber();
    const auto whole = number ? FunctionArgs::toInteger(*number) : std::nullopt;
    return whole && WorkWeek::fromCode(*whole);
}

ArgResult<QList<qint64>> holidaysFrom(const FunctionArgs& a, int i) {
    QList<qint64> days;
    for (const FormulaValue& v : a.values(i)) {
        if (v.isEmpty())
            continue;
        if (v.isError())
            return v.errorValue();
        const auto n = v.asNumber();
        const auto day = n ? SerialDate::wholeDay(*n) : std::nullopt;
        if (!day)
            return n ? FormulaError::InvalidNumber : FormulaError::InvalidValue;
        days.append(*day + systemShift(a));
    }
    return days;
}

// The working days of OpenDocument's NETWORKDAYS and WORKDAY: seven numbers,
// Sunday first, 0 for a working day and any other for a day off.
ArgResult<WorkWeek> workdaysFrom(const FunctionArgs& a, int i) {
    if (a.isMissing(i))
        return FormulaError::InvalidValue;
    const QList<FormulaValue> days = a.values(i);
    for (const FormulaValue& day : days) {
        if (day.isError())
            return day.errorValue();
    }
    if (days.size() != 7)
        return FormulaError::InvalidValue;
    QString mask(7, u'0');
    for (int d = 0; d < 7; ++d) {
        const auto n = days[d].asNumber();
        if (!n)
            return FormulaError::InvalidValue;
        // The mask starts on Monday.
        if (*n != 0)
            mask[(d + 6) % 7] = u'1';
    }
    const auto week = WorkWeek::fromMask(mask);
    return week ? ArgResult<WorkWeek>(*week) : ArgResult<WorkWeek>(FormulaError::InvalidValue);
}

// The weekend and holidays of NETWORKDAYS and WORKDAY in any form: the plain
// ones' (start, x, holidays) or, a single value that reads as one, (start, x,
// weekend), and OpenDocument's (start, x, holidays, workdays); the .INTL
// functions' (start, x, weekend[, holidays]).
struct Calendar {
    WorkWeek week;
    QList<qint64> holidays;
};
ArgResult<Calendar> calendarFrom(const FunctionArgs& a) {
    Calendar calendar;
    int holidayArg = -1;
    const bool intl = a.name().endsWith(u".INTL");
    if (a.count() >= 4 && !intl) {
        const auto week = workdaysFrom(a, 3);
        if (!week)
            return week.error();
        calendar.week = *week;
        holidayArg = 2;
    } else if (intl && a.count() >= 3) {
        // The .INTL functions' third argument is always the weekend.
        const auto week = weekendFrom(a.value(2));
        if (!week)
            return week.error();
        calendar.week = *week;
        holidayArg = a.count() >= 4 ? 3 : -1;
    } else if (a.count() == 3) {
        FormulaValue value;
        if (isWeekendArgument(a, 2, value))
            calendar.week = *weekendFrom(value);
        else
            holidayArg = 2;
    }
    if (holidayArg >= 0) {
        const auto days = holidaysFrom(a, holidayArg);
        if (!days)
            return days.error();
        calendar.holidays = calendar.week.workingHolidays(*days);
    }
    return calendar;
}

FormulaValue fnNetworkDays(FunctionArgs& a) {
    const auto start = dayArg(a, 0);
    if (!start)
        return start.error();
    const auto end = dayArg(a, 1);
    if (!end)
        return end.error();
    const auto calendar = calendarFrom(a);
    if (!calendar)
        return calendar.error();
    return (*calendar).week.networkDays(*start, *end, (*calendar).holidays);
}

FormulaValue fnWorkday(FunctionArgs& a) {
    const auto start = dayArg(a, 0);
    if (!start)
        return start.error();
    const auto days = a.integer(1);
    if (!days)
        return days.error();
    const auto calendar = calendarFrom(a);
    if (!calendar)
        return calendar.error();
    if ((*calendar).week.workdaysPerWeek() == 0 && *days != 0)
        return FormulaError::InvalidValue;
    return serialOrError(a, (*calendar).week.workday(*start, *days, (*calendar).holidays));
}

FormulaValue fnYearFrac(FunctionArgs& a) {
    const auto start = dayArg(a, 0);
    if (!start)
        return start.error();
    const auto end = dayArg(a, 1);
    if (!end)
        return end.error();
    const auto basis = a.integer(2, 0);
    if (!basis)
        return basis.error();
    const auto fraction = SerialDate::yearFraction(*start, *end, *basis);
    return fraction ? FormulaValue(*fraction) : FormulaValue(FormulaError::InvalidNumber);
}

FormulaValue fnIsoWeekNum(FunctionArgs& a) {
    const auto day = dayArg(a, 0);
    if (!day)
        return day.error();
    return SerialDate::isoWeekNumber(*day);
}

FormulaValue fnWeekNum(FunctionArgs& a) {
    const auto day = dayArg(a, 0);
    if (!day)
        return day.error();
    // A type given that is no number is an error; left out (or empty), 1.
    const auto type = a.given(1) ? a.integer(1) : ArgResult<qint64>(1);
    if (!type)
        return type.error();
    // 1 and 17 start weeks on Sunday, 2 and 11 on Monday, 12 to 16 on
    // Tuesday to Saturday; 21 counts ISO weeks. Other types are errors.
    if (*type == 21)
        return SerialDate::isoWeekNumber(*day);
    if (*type == 1 || *type == 2)
        return SerialDate::weekOfYear(*day, int(*type) - 1);
    if (*type >= 11 && *type <= 17)
        return SerialDate::weekOfYear(*day, int(*type - 10) % 7);
    return FormulaError::InvalidValue;
}

FormulaValue fnDateDif(FunctionArgs& a) {
    const auto start = dayArg(a, 0);
    if (!start)
        return start.error();
    const auto end = dayArg(a, 1);
    if (!end)
        return end.error();
    const auto unit = a.text(2);
    if (!unit)
        return FormulaError::InvalidValue;
    if (*start > *end)
        return FormulaError::InvalidNumber;
    const auto difference = SerialDate::dateDifference(*start, *end, *unit);
    return difference ? FormulaValue(*difference) : FormulaValue(FormulaError::InvalidValue);
}

constexpr BuiltinFunction kRows[] = {
    {u"TODAY", 0, 0, fnToday, u"v", FormulaError::InvalidValue, true},
    {u"NOW", 0, 0, fnNow, u"v", FormulaError::InvalidValue, true},
    {u"YEAR", 1, 1, overElements<fnYear>, u"v"},
    {u"MONTH", 1, 1, overElements<datePart<&SerialDate::Civil::month>>, u"v"},
    {u"DAY", 1, 1, overElements<datePart<&SerialDate::Civil::day>>, u"v"},
    {u"DATE", 3, 3, overElements<fnDate>, u"v"},
    {u"WEEKDAY", 1, 2, overElements<fnWeekday>, u"v"},
    {u"HOUR", 1, 1, overElements<timePart<&SerialDate::TimeOfDay::hour>>, u"v"},
    {u"MINUTE", 1, 1, overElements<timePart<&SerialDate::TimeOfDay::minute>>, u"v"},
    {u"SECOND", 1, 1, overElements<timePart<&SerialDate::TimeOfDay::second>>, u"v"},
    {u"DATEVALUE", 1, 1, overElements<fnDateValue>, u"v"},
    {u"TIMEVALUE", 1, 1, overElements<fnTimeValue>, u"v"},
    {u"EDATE", 2, 2, overElements<monthStep<SerialDate::addMonths>>, u"v"},
    {u"EOMONTH", 2, 2, overElements<monthStep<SerialDate::endOfMonth>>, u"v"},
    {u"DAYS", 2, 2, overElements<fnDays>, u"v"},
    {u"DAYS360", 2, 3, overElements<fnDays360>, u"v"},
    {u"NETWORKDAYS", 2, 4, overElementsAt<fnNetworkDays, argumentsAt({0, 1})>, u"vvr"},
    {u"NETWORKDAYS.INTL", 2, 4, overElementsAt<fnNetworkDays, argumentsAt({0, 1, 2})>, u"vvvr"},
    {u"WORKDAY", 2, 4, overElementsAt<fnWorkday, argumentsAt({0, 1})>, u"vvr"},
    {u"WORKDAY.INTL", 2, 4, overElementsAt<fnWorkday, argumentsAt({0, 1, 2})>, u"vvvr"},
    {u"YEARFRAC", 2, 3, overElements<fnYearFrac>, u"v"},
    {u"ISOWEEKNUM", 1, 1, overElements<fnIsoWeekNum>, u"v"},
    {u"WEEKNUM", 1, 2, overElements<fnWeekNum>, u"v"},
    {u"DATEDIF", 3, 3, overElements<fnDateDif>, u"v"},
};

} // namespace

std::span<const BuiltinFunction> dateFunctions() {
    return kRows;
}
