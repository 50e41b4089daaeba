#pragma once

#include "model/SheetRecords.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The formulas a validation rule holds: a list's source (its one item naming
// cells, "Lists!$A$1:$A$3" or "$A$1:$A$5", or a formula, "=Choices") and a
// custom rule's formula. Commands that move or rename what formulas read
// (row and column edits, renaming and deleting sheets) pass them through the
// same reference rewriter as the cells' formulas, so a rule reads the cells
// it read before.
namespace ValidationFormulas {

// A list's source as written (a leading "=" kept); none for a list of
// literal items and for the other kinds.
std::optional<QString> listSource(const ValidationType& type);

// The formulas `rule` holds, as written.
QStringList of(const DataValidationRule& rule);

// A formula text in, its rewritten text out, or none when it stays.
using Rewrite = std::function<std::optional<QString>(const QString&)>;

// Passes each formula of `rule` to `rewrite` and keeps what comes back;
// true when one changed.
bool rewrite(DataValidationRule& rule, const Rewrite& rewrite);

} // namespace ValidationFormulas
