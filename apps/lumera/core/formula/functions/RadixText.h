#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Whole numbers written in other number bases and as Roman numerals.
namespace RadixText {

// The longest padding a conversion pads to.
inline constexpr qint64 kMaxPadding = 255;

// The number in the radix (2..36) with digits 0-9 then A-Z, a leading "-" when
// negative, and zeros put in front of the whole text (sign included) until it
// is `minLength` long; a longer text is not cut.
QString toRadix(qint64 value, int radix, qint64 minLength);
// The value of an optional "+" or "-" followed by one or more digits of the
// radix (letters in either case), nothing else; none when the text does not
// read or the value leaves the 64-bit range.
std::optional<qint64> fromRadix(QStringView text, int radix);

// The Roman numeral of 1..3999 in its usual subtractive form (MCMXCIV); the
// empty text for 0.
QString toRoman(int value);
// The value of a Roman numeral, read leniently: from the right, a letter
// smaller than the one after it is subtracted, any other letter added, and a
// character that is no Roman letter counts 0.
qint64 fromRoman(QStringView text);

} // namespace RadixText
