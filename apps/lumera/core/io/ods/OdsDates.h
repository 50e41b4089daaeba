#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The date and time values of OpenDocument cells as the model's numbers.
namespace OdsDates {

// An ISO date or date-time ("2024-01-15", "2024-01-15T10:30:00.5") as a day
// serial of the 1900 system.
std::optional<double> serial(QStringView text);

// An ISO duration ("PT10H30M00S", "-P1DT2H") as a fraction of a day.
std::optional<double> durationDays(QStringView text);

// The texts written for a number shown as a time or a date, each read back
// by the functions above as the number's 15 significant digits, true
// fractions of a second and all: the seconds take the fewest decimals that
// keep those digits, so binary noise beside a whole second is that second.
// A duration of `days` (0 or more) as "PT01H02M03.5S", and day serial
// `serial` as "2023-03-15" or "2023-03-15T02:57:46.66657" of the 1900 system
// once `shift` days are added (none past the years 1 to 9999). A number
// whose digits no decimal of seconds gives is written to its last binary digit.
QString durationText(double days);
std::optional<QString> dateText(double serial, qint64 shift);

} // namespace OdsDates
