#pragma once

#include <QStringList>

class LumeraDocument;

// The choices a list rule offers. A rule read from a file may name a range
// ("$A$1:$A$5", "Sheet2!$A$1:$A$5", "'My data'!B2:B9") as its one item: it
// then offers the non-empty shown values of that range, row by row, not the
// range's text. A range on a sheet the workbook lacks offers nothing.
namespace ValidationChoices {

QStringList values(const LumeraDocument& document, int activeSheet, const QStringList& items);

} // namespace ValidationChoices
