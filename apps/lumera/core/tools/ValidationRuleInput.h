#pragma once

#include "model/SheetRecords.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// What the data validation dialog's fields make of a rule.
namespace ValidationRuleInput {

// The dialog's fields as typed; `type` and `errorStyle` are the pickers' tags.
struct Fields {
    QString type = QStringLiteral("list"); // list, wholeNumber, decimal, textLength, date, any
    QString listValues;
    QString min;
    QString max;
    QString inputMessage;
    QString errorMessage;
    QString errorStyle = QStringLiteral("Stop"); // Stop, Warning, Information
};

// "a, b,,c ," -> "a", "b", "c": split at ",", empty pieces dropped, each
// piece trimmed of spaces and tabs. A text that starts with "=" is one
// formula, the list's source, never split ("=OFFSET($A$1,0,0,3,1)").
QStringList listItems(const QString& text);

// A bound of a whole-number or decimal rule: a plain decimal number (a whole
// number's within the signed 64-bit range); none for anything else.
std::optional<double> numberBound(const QString& text, bool whole);
// A bound of a text-length rule: an optional sign and digits within 64 bits.
std::optional<double> lengthBound(const QString& text);
// A bound typed as a formula: anything that is not a number, a cell
// ("$D$1", "Settings!$B$1"), a name or an expression, with or without "=";
// the formula without "=", or none for an empty text or a number.
std::optional<QString> formulaBound(const QString& text);

// Why the fields make no rule: a bound typed as a number that is not one the
// rule takes, or a bound or list source typed as a formula that does not
// parse (an empty bound is no bound). Empty when the rule can be made.
QString problem(const Fields& fields);

// The rule over `cells` (columns as x, rows as y, normalised), with a dropdown;
// for "any" a rule of kind Any, which stands for no rule.
DataValidationRule make(const Fields& fields, const QRect& cells);

// The fields that show a stored rule (the one number writer's texts for
// bounds, "=" and the formula for a bound given as one).
Fields fieldsOf(const DataValidationRule& rule);

} // namespace ValidationRuleInput
