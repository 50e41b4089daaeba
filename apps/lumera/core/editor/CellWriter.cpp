#include "editor/CellWriter.h"

#include "editor/EditorContext.h"

#include <utility>

namespace {

// Writes each change into its cell with `put`, then recalculates the written
// cells when `recalculates` (a write of fields no formula reads names none, and
// the calculators stay in step without a recalculation).
template <typename Changes, typename Put>
void writeEach(EditorContext& context, LumeraDocument& document, int sheetIndex, bool recalculates,
               Changes& changes, Put&& put) {
    context.calculators.writeAndRecalculate(document, sheetIndex, [&](Sheet& sheet) {
        QList<DependencyGraph::Key> written;
        if (recalculates)
            written.reserve(changes.size());
        for (auto& c : changes) {
            Cell* cell = sheet.cellPtr(c.at.row, c.at.col);
            if (!cell)
                continue;
            put(*cell, c);
            if (recalculates)
                written.append(DependencyGraph::key(c.at.col, c.at.row));
        }
        return written;
    });
}

} // namespace

void CellWriter::write(EditorContext& context, LumeraDocument& document, int sheetIndex, const CellFields& fields,
                       const QList<CellChange>& changes, Side side, const Cell* sharedAfter) {
    writeEach(context, document, sheetIndex, fields.recalculates, changes, [&](Cell& cell, const CellChange& c) {
        fields.copy(cell, side == Side::Before ? c.before : sharedAfter ? *sharedAfter : c.after);
    });
}

void CellWriter::moveIn(EditorContext& context, LumeraDocument& document, int sheetIndex,
                        QList<CellChange>& changes, const Cell& after) {
    writeEach(context, document, sheetIndex, true, changes, [&](Cell& cell, CellChange& c) {
        // The cell keeps its format and spill mark, as a copy of the content would.
        const CellFormat* format = cell.formatPointer();
        const bool spill = cell.isSpillResult();
        c.before = std::exchange(cell, after);
        cell.setFormatPointer(format);
        cell.setSpillResult(spill);
    });
}
