#pragma once

#include <QStringList>
#include <QStringView>
#include <optional>

// The chart palette's colour texts. A palette entry is exactly six hexadecimal
// digits RRGGBB (blanks and line breaks around it and one leading "#" are
// allowed); anything else, eight digits with alpha or three-digit forms
// included, is no colour and draws in the standard blue.
inline constexpr quint32 kChartStandardBlue = 0xFF007AFF;

// 0xFFRRGGBB, or none.
std::optional<quint32> chartColorFromHex(QStringView text);

// Entry `index` modulo the palette's length, read by chartColorFromHex; the
// standard blue for an empty palette or an entry that is no colour.
quint32 chartPaletteColor(const QStringList& palette, qsizetype index);
