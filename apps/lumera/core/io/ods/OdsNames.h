#pragma once

#include "io/ods/OdsAttributes.h"
#include "model/LumeraDocument.h"

#include <QSet>
#include <QString>
#include <optional>

// The names of an OpenDocument spreadsheet as the model holds them: a
// table:named-range ("$Sheet1.$A$1:.$B$5") is a range where it is a plain
// one and a formula otherwise; a table:named-expression is a formula. Parts
// without "$" are relative to the element's base cell.
namespace OdsNames {

// The name an element `named-range` (`range`) or `named-expression` gives,
// read inside the table `table` (none: the workbook's); none without a name.
std::optional<NamedRange> read(bool range, const OdsAttributes& a, const std::optional<QString>& table);

// Makes `n` the formula (engine syntax) relative to the base cell
// `baseAddress` ("$Sheet1.$C$1") when it has references without "$": used in
// another cell they read as far from it as they lie from the base.
void setFormula(NamedRange& n, const QString& formula, const QString& baseAddress);

// "$'My Sheet'.$A$1:.$B$5" -> the sheet and corners; false for anything else.
// The second corner may leave out its table and dot ("$Sheet1.$A$1:$B$5").
bool readRangeAddress(const QString& address, NamedRange& n);

// The formula with each name of a sheet written as the format writes it
// ("Summary.Local", the sheet's name needing no quotes) in the engine's form
// ("Summary!Local"); none when it holds none. A word with a dot that is a
// name of the workbook (`names`, case-folded) is that name.
std::optional<QString> qualifiedNamesToEngine(const QString& formula, const QSet<QString>& names);

// Every formula of `sheets` rewritten so, for the names of `names`.
void qualifiedNamesToEngine(QList<Sheet>& sheets, const QList<NamedRange>& names);

} // namespace OdsNames
