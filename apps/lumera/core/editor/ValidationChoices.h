#pragma once

#include <QString>
#include <QStringList>

class LumeraDocument;

// The choices a list rule offers. A rule whose one item names cells
// ("$A$1:$A$5", "Sheet2!$A$1:$A$5", "'My data'!B2:B9", as files keep them) or
// a defined name ("=Choices") offers the non-empty shown values of those
// cells, row by row, not the item's text; other items are offered as they
// are written. A source whose cells are gone (a deleted sheet's "#REF!", a
// sheet or name the workbook lacks) offers nothing and says why.
namespace ValidationChoices {

struct Choices {
    QStringList values;
    // Why a source offers nothing, for the dropdown and the error message;
    // empty when the list reads.
    QString problem;
};

// `sheetIndex` is the rule's sheet: a source without a sheet reads it, and
// its names come before the workbook's.
Choices read(const LumeraDocument& document, int sheetIndex, const QStringList& items);
QStringList values(const LumeraDocument& document, int sheetIndex, const QStringList& items);

} // namespace ValidationChoices
