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

// `sharedAfter`: the after side of every change, whose own is left empty
// (many cells given one content, as a clear gives them). A change of an array
// formula's cell adds the cells of its range to `changes`, as they stand.
void write(EditorContext& context, LumeraDocument& document, int sheetIndex, const CellFields& fields,
           QList<CellChange>& changes, Side side, const Cell* sharedAfter = nullptr);
// Writes the content `after` into the cells of changes as write() does,
// moving each cell's content into the before side (left empty by the caller)
// instead of copying it there first: a large edit keeps one copy of what it
// replaced.
void moveIn(EditorContext& context, LumeraDocument& document, int sheetIndex, QList<CellChange>& changes,
            const Cell& after);

} // namespace CellWriter
