#pragma once

#include "model/LumeraDocument.h"

#include <QString>
#include <optional>
#include <variant>

// What the name manager makes of its form: a new defined name, or why it
// refuses one. The reference is one cell of the lenient reader ("$P$5"), two
// corners joined by ":" (normalised, "C10:A1" is A1:C10), or whole columns or
// rows ("D:D", "3:5"), after a sheet of the workbook and "!"
// when it lies on another sheet; the name must be one a formula can
// name (a letter, "_" or "\" first, then letters, digits, "_" and "."; not a
// cell reference in either style, not TRUE or FALSE) and new in its scope,
// ignoring case.
namespace NamedRangeInput {

// Refusal texts, shown under the form.
QString invalidNameMessage();
QString duplicateNameMessage();

bool isValidName(const QString& name);

// The record to add, or a refusal message; none when the reference text is
// not a cell or a range (the form then just keeps its text). With `replacing`
// the record takes that one's place: its own name is no duplicate, and a
// formula it holds stays when the reference text is still the formula's
// ("=" and the formula, as referenceText shows it). The range lies on
// the sheet typed, else on the scope's sheet, or for a workbook name on
// `activeSheet`, the sheet it was made on, so that it follows that sheet's
// edits and files name it. A sheet's name for cells of another sheet is kept
// as the formula of that reference.
std::optional<std::variant<NamedRange, QString>> make(const LumeraDocument& document, const QString& name,
                                                      const QString& refersTo, const QString& scope,
                                                      const QString& activeSheet,
                                                      const NamedRange* replacing = nullptr);

// The text a list row shows for a name: "A1:C10" or "D:D" ("Data!A1:C10" for a
// workbook name, whose range lies on a sheet), or "=" and its expression.
QString referenceText(const NamedRange& name);

} // namespace NamedRangeInput
