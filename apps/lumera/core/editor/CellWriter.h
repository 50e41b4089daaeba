#pragma once

#include "CellAddress.h"
#include "CellFields.h"

#include <QList>

struct EditorContext;
class LumeraDocument;

// One cell to write: where, and the cell whose fields are copied there.
struct CellWrite {
    CellAddress at;
    Cell source;
};

// Writes fields into cells of one sheet of the document being modified. Fields
// a result depends on go through the kept calculator, which recalculates each
// written cell and its dependents; other fields go through it too while it is
// in step with the sheet, so it stays so. Cells outside the sheet's grid are
// skipped. Returns the cells as they stand afterwards, in the order given.
namespace CellWriter {

QList<Cell> write(EditorContext& context, LumeraDocument& document, int sheetIndex, const CellFields& fields,
                  const QList<CellWrite>& writes);

} // namespace CellWriter
