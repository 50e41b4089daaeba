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
// piece trimmed of spaces and tabs.
QStringList listItems(const QString& text);

// A bound of a whole-number or decimal rule: a plain decimal number (a whole
// number's within the signed 64-bit range); none for anything else.
std::optional<double> numberBound(const QString& text, bool whole);
// A bound of a text-length rule: an optional sign and digits within 64 bits.
std::optional<double> lengthBound(const QString& text);

// Why the fields make no rule: a bound that is typed but reads as no number
// (an empty bound is no bound). Empty when the rule can be made.
QString problem(const Fields& fields);

// The rule over `cells` (columns as x, rows as y, normalised), with a dropdown;
// for "any" a rule of kind Any, which stands for no rule.
DataValidationRule make(const Fields& fields, const QRect& cells);

// The fields that show a stored rule (the one number writer's texts for bounds).
Fields fieldsOf(const DataValidationRule& rule);

} // namespace ValidationRuleInput
