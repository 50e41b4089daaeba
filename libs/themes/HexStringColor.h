#pragma once

#include <QColor>
#include <QStringView>
#include <optional>

// A colour from hexadecimal text as people and files write it: blanks and line
// breaks around it are ignored, one leading "#" is allowed, then six digits
// RRGGBB or eight AARRGGBB (alpha first) in either case. An alpha of "00" is
// read as an opaque six-digit colour. Anything else, including any character
// that is not a hexadecimal digit, is no colour.
std::optional<QColor> colorFromHexString(QStringView text);
