#pragma once

#include "CellAddress.h"
#include "CellFields.h"

#include <QList>

struct EditorContext;
class LumeraDocument;

// One cell an edit changes: the cell before and after (only the edit's fields
// count).
struct CellChange {
    CellAddress at;
    Cell before;
    Cell after;
};

// Writes the before or after side of changes into one sheet of the document
// being modified. Fields a result depends on go through the kept calculator,
// which then recalculates the written cells and their dependents, each once;
// other fields go through it too while it is in step with the sheet, so it
// stays so. Cells outside the sheet's grid are skipped.
namespace CellWriter {

enum class Side { Before, After };

void write(EditorContext& context, LumeraDocument& document, int sheetIndex, const CellFields& fields,
           const QList<CellChange>& changes, Side side);

} // namespace CellWriter
