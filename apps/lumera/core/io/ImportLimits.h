#pragma once

#include "formatkit/InputBudget.h"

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

// A file whose text passes what its size allows (InputBudget).
inline QString tooMuchText() {
    return InputBudget::refusal(InputBudget::Kind::Characters);
}

} // namespace ImportLimits
