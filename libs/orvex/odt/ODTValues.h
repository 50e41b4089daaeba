#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>

// Conversions of OpenDocument attribute values into the model's units.
namespace orvex::ODTValues {

// A length in inches, centimetres, millimetres or points (a bare number is
// points), as points. Blanks and tabs around it are ignored; the unit is
// case-sensitive and follows the number directly. None for anything else
// ("100%", "11 pt", "11PT", ""), so the caller keeps what it had.
std::optional<double> length(QStringView text);

// "#RRGGBB" or "RRGGBB" (blanks around ignored) as six upper-case digits; none
// for any other text, short forms and names included.
std::optional<QString> color(QStringView text);

// The name after the last ":" of a qualified element name.
std::string_view localName(std::string_view qualifiedName);

// A line height given as a percentage ("115%") as a factor of single spacing;
// none for any other form.
std::optional<double> percentage(QStringView text);

} // namespace orvex::ODTValues
