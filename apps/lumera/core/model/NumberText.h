#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The one way Lumera reads a number from text and writes a number as text.
// Reading accepts only a whole finite decimal literal in the C locale: an optional
// sign, digits with an optional "." and fraction, and an optional exponent.
// Blanks, grouping separators, "%", currency signs, "inf", "nan" and hexadecimal
// forms make the text a text. The user's locale never takes part.
namespace NumberText {

std::optional<double> parse(QStringView text);
std::optional<double> parse(std::string_view text);

// A whole number of magnitude below 1e15 as plain digits; anything else in its
// shortest form that reads back to the same double. Not-finite values have no
// text: callers turn them into #NUM! first (this returns "#NUM!" for safety).
QString format(double value);

} // namespace NumberText
