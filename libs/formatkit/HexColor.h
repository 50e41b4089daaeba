#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The one reader of hexadecimal colour texts. A text that is not wholly
// hexadecimal digits of an accepted length (after an optional "#") is no colour,
// and the caller's fallback applies.
namespace HexColor {

enum class Accept {
    SixDigits,       // RRGGBB only
    SixOrEightAlpha, // RRGGBB, or AARRGGBB with alpha first
};

// The colour as 0xAARRGGBB (alpha 0xFF for six digits).
std::optional<quint32> parse(QStringView text, Accept accept = Accept::SixDigits);

// The six upper-case digits RRGGBB of a valid colour text, for writing to files.
std::optional<QString> normalized(QStringView text, Accept accept = Accept::SixDigits);

QString toHex(quint32 argb); // "RRGGBB", upper case

} // namespace HexColor
