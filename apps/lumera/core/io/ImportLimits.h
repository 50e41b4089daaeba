#pragma once

#include <QString>
#include <QtGlobal>

// Limits every workbook reader applies alike, beside each format's own caps.
namespace ImportLimits {

// More sheets than anyone keeps in one workbook: a list this long is hostile.
// Writers refuse a workbook past it, so that what is saved opens again.
inline constexpr qsizetype kMaxSheets = 10000;

inline QString tooManySheets() {
    return QStringLiteral("The workbook lists more than %L1 sheets.").arg(kMaxSheets);
}

inline QString tooManySheetsToSave() {
    return QStringLiteral("the workbook has more than %L1 sheets, more than a workbook can open.").arg(kMaxSheets);
}

// Characters of text one import may hold (cell texts, shared strings,
// scenario values): a floor no ordinary file comes near, and more for a
// larger input, so that a small file whose texts inflate a thousandfold is
// refused before they are held.
inline constexpr qint64 kFreeTextChars = qint64(32) << 20;
inline constexpr qint64 kTextCharsPerInputByte = 8;

inline qint64 maxTextChars(qint64 inputBytes) {
    return kFreeTextChars + kTextCharsPerInputByte * qMax<qint64>(inputBytes, 0);
}

inline QString tooMuchText() {
    return QStringLiteral("The file holds more text than a workbook can open.");
}

} // namespace ImportLimits
