#pragma once

#include <QStringView>
#include <optional>

// The date and time values of OpenDocument cells as the model's numbers.
namespace OdsDates {

// An ISO date or date-time ("2024-01-15", "2024-01-15T10:30:00.5") as a day
// serial of the 1900 system.
std::optional<double> serial(QStringView text);

// An ISO duration ("PT10H30M00S", "-P1DT2H") as a fraction of a day.
std::optional<double> durationDays(QStringView text);

} // namespace OdsDates
