#pragma once

#include "model/LumeraDocument.h"

#include <QStringList>

// The formulas of an opened file whose values are the file's own: those that
// read other workbooks (links are not followed, the values the file kept for
// those workbooks' cells are read) and those Lumera cannot read (their text
// and the file's value are kept; without one, the cell shows why it does not
// read). The open's note counts them.
namespace KeptFormulaValues {

// "3 formulas read other workbooks; their last values are kept", "1 formula
// Lumera cannot read keeps its text and last value" (or, given no value,
// shows why it does not read); empty when none.
QStringList notes(const LumeraDocument& document);

} // namespace KeptFormulaValues
