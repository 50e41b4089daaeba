#include "editor/CellWriter.h"

#include "editor/EditorContext.h"

void CellWriter::write(EditorContext& context, LumeraDocument& document, int sheetIndex, const CellFields& fields,
                       const QList<CellChange>& changes, Side side) {
    Sheet& sheet = document.sheets[sheetIndex];
    QList<DependencyGraph::Key> written;
    if (fields.recalculates)
        written.reserve(changes.size());
    for (const CellChange& c : changes) {
        Cell* cell = sheet.cellPtr(c.at.row, c.at.col);
        if (!cell)
            continue;
        fields.copy(*cell, side == Side::Before ? c.before : c.after);
        if (fields.recalculates)
            written.append(DependencyGraph::key(c.at.col, c.at.row));
    }
    if (!written.isEmpty())
        context.calculators.recalculateKeys(document, sheetIndex, written);
}
