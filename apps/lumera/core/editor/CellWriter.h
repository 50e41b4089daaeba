#pragma once

#include "editor/CellAddress.h"
#include "editor/CellFields.h"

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
// being modified, skipping cells outside the sheet's grid. When the fields are
// ones a result depends on, the kept calculators then recalculate the written
// cells and what depends on them, on this sheet and others, each once.
namespace CellWriter {

enum class Side { Before, After };

void write(EditorContext& context, LumeraDocument& document, int sheetIndex, const CellFields& fields,
           const QList<CellChange>& changes, Side side);

} // namespace CellWriter
