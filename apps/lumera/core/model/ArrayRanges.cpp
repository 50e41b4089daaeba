/*
 * Finds the multi-cell arrays a rectangle touches by reading the ranges kept in their first cells;
 * nothing is cached, so an answer reflects the sheet as it stands. mayMeet() is the gate:
 * meeting() and cutBy() collect the whole sheet's ranges only once it says yes. cutBy() then
 * compares the cells covered with the range's size, and partMessage() words the refusal.
 */
#include "model/ArrayRanges.h"

#include "model/LumeraDocument.h"

#include <QCoreApplication>
#include <algorithm>

namespace ArrayRanges {

QRect rangeOf(const Cell& cell, int row, int col) {
    if (!cell.hasFormula() || !cell.isArrayFormula())
        return QRect(col, row, 1, 1);
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs its bounds in order.
    // An array of 5 rows starting at row kMaxRows - 2 is cut to 2.
    const int rows = std::clamp(cell.arrayRows(), 1, std::max(kMaxRows - row, 1));
    const int cols = std::clamp(cell.arrayColumns(), 1, std::max(kMaxColumns - col, 1));
    return QRect(col, row, cols, rows);
}

namespace {

// An array of one cell is left out: no area can take only a part of it.
bool holdsArray(const Cell& cell) {
    return cell.hasFormula() && cell.isArrayFormula() && (cell.arrayRows() > 1 || cell.arrayColumns() > 1);
}

// Every range of more than one cell of the sheet, in reading order.
QList<QRect> all(const Sheet& sheet) {
    QList<QRect> out;
    sheet.forEachStoredCell([&](int row, int col, const Cell& cell) {
        if (holdsArray(cell))
            out.append(rangeOf(cell, row, col));
    });
    return out;
}

} // namespace

bool mayMeet(const Sheet& sheet, const QRect& area) {
    if (area.isEmpty())
        return false;
    bool found = false;
    sheet.forEachStoredRunIn(area.top(), area.left(), area.bottom(), area.right(),
                             [&](int, int, std::span<const Cell> cells) {
                                 found = found || std::any_of(cells.begin(), cells.end(), [](const Cell& c) {
                                             return c.isSpillResult() || holdsArray(c);
                                         });
                             });
    if (found)
        return true;
    // An array whose result is an error holds it in its first cell only,
    // its other cells empty: its first cell stands above or left of the
    // area.
    sheet.forEachStoredRunIn(0, 0, area.bottom(), area.right(), [&](int row, int first, std::span<const Cell> cells) {
        // Ranges extend right and down from their first cell, so the scan can end at the area's
        // bottom right corner. `first` is the column of the run's first cell.
        for (size_t i = 0; i < cells.size() && !found; ++i)
            found = holdsArray(cells[i]) && rangeOf(cells[i], row, first + int(i)).intersects(area);
    });
    return found;
}

QList<QRect> meeting(const Sheet& sheet, const QRect& area) {
    if (!mayMeet(sheet, area))
        return {};
    QList<QRect> out = all(sheet);
    out.removeIf([&](const QRect& r) { return !r.intersects(area); });
    return out;
}

std::optional<QRect> cutBy(const Sheet& sheet, const QList<QRect>& areas) {
    QList<QRect> flagged;
    for (const QRect& a : areas)
        if (mayMeet(sheet, a))
            flagged.append(a);
    if (flagged.isEmpty())
        return std::nullopt;
    for (const QRect& range : all(sheet)) {
        if (std::none_of(flagged.cbegin(), flagged.cend(), [&](const QRect& a) { return a.intersects(range); }))
            continue;
        // Areas must not overlap, or a shared cell would count twice. A range of 2 by 3 has 6
        // cells; areas covering 2 and 3 of them give 5, so it is returned as cut.
        qint64 covered = 0;
        for (const QRect& a : areas) {
            const QRect in = a.intersected(range);
            if (!in.isEmpty())
                covered += qint64(in.width()) * in.height();
        }
        if (covered < qint64(range.width()) * range.height())
            return range;
    }
    return std::nullopt;
}

QString partMessage(const QRect& range) {
    const QString label = LumeraDocument::cellLabel(range.left(), range.top()) + u':' +
                          LumeraDocument::cellLabel(range.right(), range.bottom());
    return QCoreApplication::translate("ArrayRanges", "You can't change part of an array (%1).").arg(label);
}

} // namespace ArrayRanges
