#include "io/ods/OdsDates.h"

#include "formatkit/NumberText.h"
#include "formula/functions/SerialDate.h"
#include "model/DecimalRounding.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <functional>
#include <limits>

namespace OdsDates {

std::optional<double> serial(QStringView text) {
    const qsizetype t = text.indexOf(u'T');
    const QStringView date = t >= 0 ? text.left(t) : text;
    const QStringList parts = date.toString().split(u'-');
    if (parts.size() != 3)
        return std::nullopt;
    bool y = false, m = false, d = false;
    const auto day =
        SerialDate::fromParts(parts[0].toLongLong(&y), parts[1].toLongLong(&m), parts[2].toLongLong(&d));
    if (!y || !m || !d || !day)
        return std::nullopt;
    double serial = double(*day);
    if (t >= 0) {
        const QStringList clock = text.mid(t + 1).toString().split(u':');
        if (clock.size() != 3)
            return std::nullopt;
        const auto h = NumberText::parse(clock[0]), mi = NumberText::parse(clock[1]);
        QString secondText = clock[2];
        if (secondText.endsWith(u'Z'))
            secondText.chop(1);
        const auto sec = NumberText::parse(secondText);
        if (!h || !mi || !sec)
            return std::nullopt;
        serial += (*h * 3600 + *mi * 60 + *sec) / 86400.0;
    }
    return serial;
}

std::optional<double> durationDays(QStringView text) {
    bool negative = false;
    if (text.startsWith(u'-')) {
        negative = true;
        text = text.mid(1);
    }
    if (!text.startsWith(u'P'))
        return std::nullopt;
    double seconds = 0;
    bool inTime = false;
    qsizetype start = 1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'T') {
            inTime = true;
            start = i + 1;
            continue;
        }
        if (c.isDigit() || c == u'.')
            continue;
        const auto n = NumberText::parse(text.mid(start, i - start));
        if (!n)
            return std::nullopt;
        if (c == u'D' && !inTime)
            seconds += *n * 86400;
        else if (c == u'H' && inTime)
            seconds += *n * 3600;
        else if (c == u'M' && inTime)
            seconds += *n * 60;
        else if (c == u'S' && inTime)
            seconds += *n;
        else
            return std::nullopt;
        start = i + 1;
    }
    if (start != text.size())
        return std::nullopt;
    return (negative ? -seconds : seconds) / 86400.0;
}

namespace {

// Seconds of a clock, two digits before the point and every digit after it
// the number needs.
QString secondsText(double seconds) {
    const QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    return seconds < 10 ? u'0' + text : text;
}

QString twoDigits(qint64 n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

// A clock's hours, minutes and seconds, the seconds as text.
using Clock = std::function<QString(qint64 hours, qint64 minutes, const QString& seconds)>;
// The number a clock's seconds into the day (or the duration) stand for.
using Reads = std::function<double(double seconds)>;

// Whether `candidate` is `target` but for binary noise: the same 15
// significant digits `=` and General show, or a few units in the last place
// apart (h/24 + m/1440 lands an ulp beside the minute, across a fifteenth
// digit).
bool standsFor(double candidate, double target) {
    constexpr double kUnits = 4 * std::numeric_limits<double>::epsilon();
    return DecimalRounding::same(candidate, target) || std::fabs(candidate - target) <= kUnits * std::fabs(target);
}

// The seconds to the fewest decimals that stand for `target`: a time stored
// binary noise away from a whole second (1:01:00 is 0.042361111111111106
// days, 3659.9999999999995 seconds) is written as that second, a true
// fraction (1.5 s) as it is.
std::optional<QString> shownClock(double seconds, double target, const Clock& clock, const Reads& reads) {
    double scale = 1;
    for (int decimals = 0; decimals <= 12 && seconds * scale < 9e15; ++decimals, scale *= 10) {
        const qint64 units = qint64(std::llround(seconds * scale));
        const qint64 perSecond = qint64(scale);
        const qint64 whole = units / perSecond;
        if (!standsFor(reads(double(whole) + double(units % perSecond) / scale), target))
            continue;
        QString second = twoDigits(whole % 60);
        if (decimals > 0)
            second += u'.' + QStringLiteral("%1").arg(units % perSecond, decimals, 10, QChar(u'0'));
        return clock(whole / 3600, whole / 60 % 60, second);
    }
    return std::nullopt;
}

// The text `clock` makes of hours, minutes and seconds that `reads` gives
// back as `target`: the seconds of `seconds` into the day, or the nearest
// double that reads back so (the reading divides and adds, which may round
// a last digit away). For numbers whose 15 digits no decimal of seconds
// gives.
QString exactClock(double seconds, double target, const Clock& clock, const Reads& reads) {
    const double whole = std::floor(seconds);
    const qint64 s = qint64(whole);
    const double second = double(s % 60) + (seconds - whole);
    const auto textOf = [&](double sec) { return clock(s / 3600, s / 60 % 60, secondsText(sec)); };
    double up = second;
    double down = second;
    for (int step = 0; step < 16; ++step) {
        for (const double sec : {up, down}) {
            if (sec < 0 || sec >= 60)
                continue;
            if (reads(whole - double(s % 60) + sec) == target)
                return textOf(sec);
        }
        up = std::nextafter(up, 60.0);
        down = std::nextafter(down, -1.0);
    }
    return textOf(second);
}

QString clockText(double seconds, double target, const Clock& clock, const Reads& reads) {
    if (auto shown = shownClock(seconds, target, clock, reads))
        return *shown;
    return exactClock(seconds, target, clock, reads);
}

QString civilDate(qint64 day) {
    const SerialDate::Civil civil = SerialDate::toCivil(day);
    return QStringLiteral("%1-%2-%3")
        .arg(civil.year, 4, 10, QChar(u'0'))
        .arg(civil.month, 2, 10, QChar(u'0'))
        .arg(civil.day, 2, 10, QChar(u'0'));
}

} // namespace

QString durationText(double days) {
    return clockText(
        days * 86400.0, days,
        [](qint64 h, qint64 m, const QString& s) {
            return QStringLiteral("PT%1H%2M%3S").arg(twoDigits(h), twoDigits(m), s);
        },
        [](double seconds) { return seconds / 86400.0; });
}

std::optional<QString> dateText(double serial, qint64 shift) {
    const double day = std::floor(serial);
    if (!(day >= 1 && day < double(SerialDate::kMaxSerial)))
        return std::nullopt;
    const qint64 civilDay = qint64(day) + shift;
    const SerialDate::Civil civil = SerialDate::toCivil(civilDay);
    if (civil.year < 1 || civil.year > 9999)
        return std::nullopt;
    const QString date = civilDate(civilDay);
    if (serial == day)
        return date;
    const Reads reads = [&](double seconds) { return day + seconds / 86400.0; };
    const double seconds = (serial - day) * 86400.0;
    // A time a hair before midnight is the next day's start where that is
    // what its digits say.
    if (seconds >= 86399 && standsFor(day + 1, serial) && day + 1 < double(SerialDate::kMaxSerial)) {
        const SerialDate::Civil next = SerialDate::toCivil(civilDay + 1);
        if (next.year <= 9999)
            return civilDate(civilDay + 1);
    }
    // A fraction so near the day's end that its seconds round to a whole day
    // stays within the day.
    return clockText(std::min(seconds, std::nextafter(86400.0, 0.0)), serial,
                     [&](qint64 h, qint64 m, const QString& s) {
                         return date + QStringLiteral("T%1:%2:%3").arg(twoDigits(h), twoDigits(m), s);
                     },
                     reads);
}

} // namespace OdsDates
