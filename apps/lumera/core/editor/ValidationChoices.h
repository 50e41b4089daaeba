#pragma once

#include "editor/CellAddress.h"

#include <QString>
#include <QStringList>
#include <optional>

class LumeraDocument;
struct DataValidationRule;

// The choices a list rule offers. A rule whose one item names cells
// ("$A$1:$A$5", "Sheet2!$A$1:$A$5", "'My data'!B2:B9", as files keep them) or
// a defined name ("=Choices") offers the non-empty shown values of those
// cells, row by row, not the item's text; other items are offered as they
// are written. A source's relative references are read at the cell entered
// ("$D2:$F2" over a rule from row 2 offers row 5's cells in row 5). A source whose cells are gone (a deleted sheet's "#REF!", a
// sheet or name the workbook lacks) offers nothing and says why. Any other
// formula ("=INDIRECT($A2)", "=Lists!$A$1:INDEX(Lists!$A:$A,COUNTA(Lists!$A:$A))")
// is computed by the engine at the cell being entered, its relative
// references read from there; it offers the non-empty values it gives, and
// nothing, saying why, where it gives an error.
namespace ValidationChoices {

struct Choices {
    QStringList values;
    // Why a source offers nothing, for the dropdown and the error message;
    // empty when the list reads.
    QString problem;
};

// Where a list is entered: the cell, and the top-left cell of its rule, from
// which the source's relative references are written.
struct Place {
    CellAddress cell;
    CellAddress anchor;
};

// `sheetIndex` is the rule's sheet: a source without a sheet reads it, and
// its names come before the workbook's. Without a place a formula source is
// computed at A1.
Choices read(const LumeraDocument& document, int sheetIndex, const QStringList& items,
             const std::optional<Place>& place = std::nullopt);
// The choices of `rule` at `cell`.
Choices read(const LumeraDocument& document, int sheetIndex, const DataValidationRule& rule, const CellAddress& cell);
QStringList values(const LumeraDocument& document, int sheetIndex, const QStringList& items);

} // namespace ValidationChoices
