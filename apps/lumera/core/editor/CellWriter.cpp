#include "editor/CellWriter.h"

#include "editor/EditorContext.h"
#include "formula/ArrayFormulas.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace {

// An array formula keeps its range in its cell, and its results as marked
// cells of that range: a change of its cell or of its range that left the
// others unrecorded would put the formula back without them on undo. The
// array's every cell joins the changes, unchanged by the edit itself, so the
// before side puts the whole array back as it stood.
void keepArrayRanges(const Sheet& sheet, QList<CellChange>& changes) {
    const auto mayTouch = [&](const CellChange& c) {
        if (c.at.row >= sheet.rowCount() || c.at.col >= sheet.columnCount())
            return false;
        const Cell& cell = sheet.cellAt(c.at.row, c.at.col);
        return cell.hasFormula() ? cell.isArrayFormula() : cell.isSpillResult();
    };
    if (std::none_of(changes.cbegin(), changes.cend(), mayTouch))
        return;
    ArrayFormulas arrays;
    arrays.readAll(sheet);
    if (arrays.isEmpty())
        return;
    QSet<CellAddress> listed;
    for (const CellChange& c : std::as_const(changes))
        listed.insert(c.at);
    arrays.forEachArray([&](DependencyGraph::Key origin, qsizetype rows, qsizetype cols) {
        const int top = DependencyGraph::rowOf(origin), left = DependencyGraph::colOf(origin);
        const bool touched = std::any_of(changes.cbegin(), changes.cend(), [&](const CellChange& c) {
            return c.at.row >= top && c.at.row < top + rows && c.at.col >= left && c.at.col < left + cols;
        });
        if (!touched)
            return;
        for (int r = top; r < top + int(rows); ++r) {
            for (int c = left; c < left + int(cols); ++c) {
                const CellAddress cell{c, r};
                if (listed.contains(cell))
                    continue;
                listed.insert(cell);
                const Cell& held = sheet.cellAt(r, c);
                changes.append({cell, held, held});
            }
        }
    });
}

template <typename Put>
void writeEach(EditorContext& context, LumeraDocument& document, int sheetIndex, bool recalculates,
               QList<CellChange>& changes, Put&& put) {
    context.calculators.writeAndRecalculate(document, sheetIndex, [&](Sheet& sheet) {
        if (recalculates)
            keepArrayRanges(sheet, changes);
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
                       QList<CellChange>& changes, Side side, const Cell* sharedAfter) {
    // An array formula put back is given its range back: the cells recorded
    // with it are marked as its results again, as the file gave them.
    const bool arrays = side == Side::Before && fields.recalculates &&
                        std::any_of(changes.cbegin(), changes.cend(), [](const CellChange& c) {
                            return c.before.hasFormula() && c.before.isArrayFormula();
                        });
    writeEach(context, document, sheetIndex, fields.recalculates, changes, [&](Cell& cell, const CellChange& c) {
        fields.copy(cell, side == Side::Before ? c.before : sharedAfter ? *sharedAfter : c.after);
        if (arrays && c.before.isSpillResult() && !c.before.hasFormula() && !cell.hasFormula())
            cell.setSpillResult(true);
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
