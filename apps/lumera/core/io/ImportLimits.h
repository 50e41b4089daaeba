#pragma once

#include "formatkit/InputBudget.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <string_view>

class Sheet;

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

// What a name's formula or a list's items charge to the file's text: their
// characters and, for each item (after a comma, semicolon or bar), what an
// item holds beside its text, as a name's array constant is held item by item.
qint64 itemCharacters(std::string_view text);
qint64 itemCharacters(QStringView text);

// Charges `budget` for the list rules of `sheets` whose items a name gives
// ("=Choices"), as for items written in the rule: the itemCharacters() of
// the name's formula, found by `formulaOf` (its name and the rule's sheet;
// null for no such name). Each rule is charged, as each holds its list.
// False once the budget is passed.
bool chargeListsThroughNames(const QList<Sheet>& sheets,
                             const std::function<const QString*(const QString& name, const QString& sheet)>& formulaOf,
                             InputBudget& budget);

} // namespace ImportLimits
