#pragma once

#include <QLocale>
#include <QString>

// What a cell stores for text the user typed that is no formula.
namespace TypedText {

// A number in the C locale stays as typed ("1.5", "1e3"). Else a number in
// `locale` (its decimal and grouping separators) is stored in C-locale form:
// whole numbers typed without a decimal separator as plain digits ("1,234" in
// English: "1234"), others in their shortest form that reads back the same
// ("2,0" in German: "2.0", "1.234,5": "1234.5"). Anything else, "inf", "nan",
// hexadecimal forms and numbers out of range included, stays as typed.
QString storedValue(const QString& typed, const QLocale& locale);

} // namespace TypedText
