/*
 * Rewrites formulas and names after a cut block has been pasted. rewritten handles one formula,
 * deciding for each reference whether it moves with the block and whether it must now name its
 * sheet. rewrittenRecords applies that to the formulas of rules and names, then moves the names
 * that are stored as plain cell coordinates.
 */
#include "editor/CutMove.h"

#include "model/LumeraDocument.h"

#include <algorithm>

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> CutMove::rewritten(const QString& formula, const QString& before, const QString& after) const {
    const FormulaAdjuster adjuster(formula);
    bool changed = false;
    const QString out = adjuster.rewritten([&](const FormulaAdjuster::Reference& ref) {
        FormulaAdjuster::Reference moved = ref;
        const QString named = ref.sheet.isEmpty() ? before : ref.sheet;
        QString lands = named;
        // The corners may be written in either order, so they are sorted before the containment
        // test.
        const int left = std::min(ref.start.col, ref.end.col);
        const int right = std::max(ref.start.col, ref.end.col);
        const int top = std::min(ref.start.row, ref.end.row);
        const int bottom = std::max(ref.start.row, ref.end.row);
        // Whole columns, whole rows and references spanning several sheets never count as inside,
        // so their coordinates stay.
        const bool inside = !ref.wholeColumns && !ref.wholeRows && ref.lastSheet.isEmpty() &&
                            sameName(named, fromSheet) && from.contains(QPoint(left, top)) &&
                            from.contains(QPoint(right, bottom));
        if (inside) {
            // With rowDelta 3, a reference to rows 2 to 4 of the block becomes rows 5 to 7.
            moved.start.col += colDelta;
            moved.start.row += rowDelta;
            moved.end.col += colDelta;
            moved.end.row += rowDelta;
            lands = toSheet;
        }
        // A reference without a sheet reads the sheet its formula stands on:
        // it names its sheet once that is no longer the same.
        if (ref.sheet.isEmpty())
            moved.sheet = sameName(lands, after) ? QString() : lands;
        else if (inside)
            moved.sheet = lands;
        // An unqualified reference outside the block also changes when its formula goes to another
        // sheet, as it gains the old sheet's name.
        if (moved.start != ref.start || moved.end != ref.end || moved.sheet != ref.sheet)
            changed = true;
        return std::optional<FormulaAdjuster::Reference>(moved);
    });
    if (!changed)
        return std::nullopt;
    return out;
}

RecordFormulas::Result CutMove::rewrittenRecords(QList<Sheet>& sheets, QList<NamedRange>& names) const {
    RecordFormulas::Result result =
        RecordFormulas::rewriteAll(sheets, names, [&](const QString& formula, const RecordFormulas::Site& site) {
            // A site without a sheet gives an empty name both before and after, so an unqualified
            // reference there stays unqualified.
            const QString stands = site.sheet >= 0 ? sheets[site.sheet].name : QString();
            return rewritten(formula, stands, stands);
        });
    for (NamedRange& n : names) {
        const QRect cells = QRect(QPoint(n.startCol, n.startRow), QPoint(n.endCol, n.endRow)).normalized();
        // Names holding a formula were handled by rewriteAll above; a name that only overlaps the
        // block keeps its cells.
        if (n.formula || !n.sheetName || !sameName(*n.sheetName, fromSheet) || !from.contains(cells))
            continue;
        n.startCol += colDelta;
        n.endCol += colDelta;
        n.startRow += rowDelta;
        n.endRow += rowDelta;
        result.namesChanged = true;
        // On the same sheet the new coordinates are enough; otherwise the name must also point to
        // the other sheet.
        if (sameName(fromSheet, toSheet))
            continue;
        if (n.workbookScope) {
            n.sheetName = toSheet;
            continue;
        }
        // A name of this sheet stays its own: it names the cells on the other sheet.
        const auto corner = [](int col, int row) {
            // Rows are stored from zero, so row 4 is written as $5.
            return u'$' + LumeraDocument::columnLetter(col) + u'$' + QString::number(row + 1);
        };
        // The corners use the coordinates already moved above.
        n.formula = FormulaAdjuster::quotedSheetName(toSheet) + u'!' + corner(n.startCol, n.startRow) + u':' +
                    corner(n.endCol, n.endRow);
    }
    return result;
}
