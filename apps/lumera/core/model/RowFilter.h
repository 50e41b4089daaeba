#pragma once

#include "model/Sheet.h"

#include <QMap>
#include <QSet>
#include <QString>

// The auto filter's row test, shared by the grid and the editor so both hide the
// same rows. The choices map a column index to the display texts a row may show
// in that column (a cell's computed text, else its raw value, unformatted),
// in NFC form: texts are compared canonically.
namespace RowFilter {

using Choices = QMap<int, QSet<QString>>;

// True when `row` shows: the filter is off or has no choices, the row lies past
// the sheet's rows, or every choice whose column the row reaches accepts the
// row's text there. A choice with an empty set accepts nothing; a choice on a
// column past the end of a short row is ignored and the others still apply, so
// the order of the choices never matters.
bool rowVisible(const Sheet& sheet, int row, bool enabled, const Choices& choices);

// Same columns with the same sets of texts.
inline bool choicesEqual(const Choices& a, const Choices& b) {
    return a == b;
}

} // namespace RowFilter
