#include "io/ods/OdsDates.h"

#include "formatkit/NumberText.h"
#include "formula/functions/SerialDate.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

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

// The text `clock` makes of hours, minutes and seconds that `reads` gives
// back as `target`: the seconds of `seconds` into the day, or the nearest
// double that reads back so (the reading divides and adds, which may round
// a last digit away).
template <typename Clock, typename Reads>
QString exactClock(double seconds, double target, const Clock& clock, const Reads& reads) {
    const double whole = std::floor(seconds);
    const qint64 s = qint64(whole);
    const double second = double(s % 60) + (seconds - whole);
    const auto textOf = [&](double sec) { return clock(s / 3600, s / 60 % 60, sec); };
    double up = second;
    double down = second;
    for (int step = 0; step < 16; ++step) {
        for (const double sec : {up, down}) {
            if (sec < 0 || sec >= 60)
                continue;
            const QString text = textOf(sec);
            if (reads(text) == target)
                return text;
        }
        up = std::nextafter(up, 60.0);
        down = std::nextafter(down, -1.0);
    }
    return textOf(second);
}

} // namespace

QString durationText(double days) {
    return exactClock(
        days * 86400.0, days,
        [](qint64 h, qint64 m, double s) {
            return QStringLiteral("PT%1H%2M%3S").arg(h).arg(m, 2, 10, QChar(u'0')).arg(secondsText(s));
        },
        [](const QString& text) { return durationDays(text).value_or(NAN); });
}

std::optional<QString> dateText(double serial, qint64 shift) {
    const double day = std::floor(serial);
    if (!(day >= 1 && day < double(SerialDate::kMaxSerial)))
        return std::nullopt;
    const SerialDate::Civil civil = SerialDate::toCivil(qint64(day) + shift);
    if (civil.year < 1 || civil.year > 9999)
        return std::nullopt;
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(civil.year, 4, 10, QChar(u'0'))
                             .arg(civil.month, 2, 10, QChar(u'0'))
                             .arg(civil.day, 2, 10, QChar(u'0'));
    if (serial == day)
        return date;
    // A fraction so near the day's end that its seconds round to a whole day
    // stays within the day.
    const double seconds = std::min((serial - day) * 86400.0, std::nextafter(86400.0, 0.0));
    return exactClock(
        seconds, serial,
        [&](qint64 h, qint64 m, double s) {
            return date + QStringLiteral("T%1:%2:%3")
                              .arg(h, 2, 10, QChar(u'0'))
                              .arg(m, 2, 10, QChar(u'0'))
                              .arg(secondsText(s));
        },
        [&](const QString& text) { return OdsDates::serial(text).value_or(NAN) - double(shift); });
}

} // namespace OdsDates
