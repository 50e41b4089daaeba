#pragma once

#include <QString>
#include <optional>

// One more or one fewer decimal place in a number format code. The digit is
// added or removed at the end of each section's number placeholders, so
// prefixes and suffixes stay where they are ("$#,##0.00" <-> "$#,##0.000",
// "0.00%" -> "0.0%"); quoted text, escaped characters and exponents are left
// alone. "General" counts as "0".
namespace DecimalStep {

// The code with one more decimal place; no code counts as "0".
QString increased(const std::optional<QString>& code);
// The code with one decimal place fewer, or none when it has no decimals to
// lose; no code counts as "0.00".
std::optional<QString> decreased(const std::optional<QString>& code);

} // namespace DecimalStep
