#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>

// The one way Lumera reads a number from text and writes a number as text.
// Reading accepts only a whole finite decimal literal in the C locale: an optional
// sign, digits with an optional "." and fraction, and an optional exponent.
// Blanks, grouping separators, "%", currency signs, "inf", "nan" and hexadecimal
// forms make the text a text. The user's locale never takes part.
namespace NumberText {

std::optional<double> parse(QStringView text);
std::optional<double> parse(std::string_view text);
// Whether parse(text) reads a number, told without reading it for the plain
// decimals files mostly hold.
bool reads(std::string_view text);

// A whole number: the whole text is an optional "+" or "-" and one or more
// ASCII digits, within the signed 64-bit range. Nothing else (no blanks,
// points or exponents).
std::optional<qint64> parseInteger(std::string_view text);
std::optional<qint64> parseInteger(QStringView text);

// A whole number of magnitude below 1e15 as plain digits; anything else in its
// shortest form that reads back to the same double. Not-finite values have no
// text: callers turn them into #NUM! first (this returns "#NUM!" for safety).
QString format(double value);
// The same text written into `buf` (ASCII), for callers that compare it with
// bytes they hold rather than build a string.
inline constexpr size_t kFormatBufferSize = 32;
std::string_view formatInto(double value, char (&buf)[kFormatBufferSize]);
// True when `text` is exactly format(value), `value` being what parse(text)
// read: a reader then need not keep the text it read the number from.
bool isCanonical(std::string_view text, double value);

// parse(text) with isCanonical(text, value) beside it, in one pass over the
// plain decimals files mostly hold: for a reader of millions of numbers.
struct Reading {
    double value = 0;
    bool canonical = false;
};
std::optional<Reading> read(std::string_view text);

// `value` with exactly `decimals` digits after the point (at most 40), rounded on
// the exact binary value with ties to even ("0.125" -> "0.12"), in C-locale
// characters: "-1234.50". Whole numbers past 2^53 keep their shortest digits,
// padded with zeros, not the binary expansion. None for a value not finite.
std::optional<QString> formatFixed(double value, int decimals);

// `value` as mantissa and decimal exponent with `decimals` digits after the
// mantissa's point (at most 40), rounded as formatFixed: 12345, 2 -> "1.23e+04".
std::optional<QString> formatScientific(double value, int decimals);

// The same forms rounded as a spreadsheet shows a number: the shortest decimal
// text that reads back to `value` (formatInto's digits) is rounded with halves
// away from zero, so 2.5, 0 -> "3" and 177.625, 2 -> "177.63", where the exact
// binary value would give "2" and "177.62". `shift` multiplies by a power of
// ten first, on the decimal digits (2 for a percentage: 0.125 -> "12.5").
std::optional<QString> formatFixedShown(double value, int decimals, int shift = 0);
std::optional<QString> formatScientificShown(double value, int decimals);

} // namespace NumberText
