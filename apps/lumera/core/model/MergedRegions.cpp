/*
 * Reduces a list of merged ranges to ones that lie inside the grid and do not overlap. Ranges are
 * normalised first, then visited by start row through a list of indexes, while one mark per column
 * remembers how far down it is taken. Flags set during that sweep let the result be collected in
 * input order.
 */
#include "model/MergedRegions.h"

#include "model/Sheet.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace MergedRegions {

QList<MergedRegion> withoutOverlaps(const QList<MergedRegion>& merges) {
    QList<MergedRegion> ordered;
    ordered.reserve(merges.size());
    for (const MergedRegion& m : merges) {
        const MergedRegion n{std::min(m.startCol, m.endCol), std::min(m.startRow, m.endRow),
                             std::max(m.startCol, m.endCol), std::max(m.startRow, m.endRow)};
        if (n.startCol < 0 || n.startRow < 0 || n.endCol >= kMaxColumns || n.endRow >= kMaxRows)
            continue;
        ordered.append(n);
    }
    std::vector<qsizetype> byStart(size_t(ordered.size()));
    std::iota(byStart.begin(), byStart.end(), 0);
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](qsizetype a, qsizetype b) { return ordered[a].startRow < ordered[b].startRow; });
    // coveredUntil[c]: the last row a kept merge covers in column c. Kept
    // merges are apart, so the latest one kept in a column reaches lowest.
    std::vector<int> coveredUntil;
    std::vector<bool> kept(size_t(ordered.size()), false);
    for (const qsizetype i : byStart) {
        const MergedRegion& m = ordered[i];
        if (coveredUntil.size() <= size_t(m.endCol))
            coveredUntil.resize(size_t(m.endCol) + 1, -1);
        bool free = true;
        // Earlier kept merges start no lower than this one, so comparing their last row with its
        // first is enough: after rows 0-2, a start at row 2 collides and one at row 3 fits.
        for (int c = m.startCol; c <= m.endCol && free; ++c)
            free = coveredUntil[size_t(c)] < m.startRow;
        if (!free)
            continue;
        std::fill(coveredUntil.begin() + m.startCol, coveredUntil.begin() + m.endCol + 1, m.endRow);
        kept[size_t(i)] = true;
    }
    QList<MergedRegion> out;
    for (qsizetype i = 0; i < ordered.size(); ++i)
        if (kept[size_t(i)])
            out.append(ordered[i]);
    return out;
}

} // namespace MergedRegions
