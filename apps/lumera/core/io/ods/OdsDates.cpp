#include "io/ods/OdsDates.h"

#include "formatkit/NumberText.h"
#include "formula/functions/SerialDate.h"

#include <QStringList>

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

} // namespace OdsDates
