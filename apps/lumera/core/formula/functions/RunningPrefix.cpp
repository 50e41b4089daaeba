/*
 * Finds where growing ranges stand on their lines and how far along them cells may be gathered.
 * reachOf() turns the ranges into lines, a last step and a memo key; RunningPrefix then gathers
 * under its lock, asking gatherableUntil() where to stop and calling noteError() for errors met on
 * the way. The searches for a stop share firstRefused(), which needs few questions when long
 * stretches pass.
 */
#include "formula/functions/RunningPrefix.h"

#include "formula/FormulaLimits.h"
#include "model/GridLimits.h"

#include <limits>

// Turns the half-open steps into a range with inclusive ends: steps [0, 3) of a line going down
// from top 4 are rows 4 to 6. `to` must be greater than `from`, or the range would end before it
// starts.
CellRange RunningLine::steps(qint64 from, qint64 to) const {
    if (across)
        return CellRange{CellRef{left + int(from), top, sheet}, CellRef{left + int(to) - 1, top, sheet}};
    return CellRange{CellRef{left, top + int(from), sheet},
                     CellRef{left + width - 1, top + int(to) - 1, sheet}};
}

std::optional<RunningPrefixCore::Reach> RunningPrefixCore::reachOf(const CellResolver& cells,
                                                                   std::span<const CellRange> ranges,
                                                                   const QString& what) {
    if (!cells.rangeMemo() || ranges.empty())
        return std::nullopt;
    const CellRange& first = ranges.front();
    // Asking the first range is enough, since the others must have its shape. A single column of
    // 511 cells is read directly, two columns of 256 rows qualify.
    if (first.cellCount() < kMinimumCells || first.cellCount() > FormulaLimits::kMaxAggregateCells)
        return std::nullopt;
    Reach reach;
    // One row grows across; anything else down, a row of its columns a step.
    const bool across = first.rowCount() == 1;
    reach.last = across ? first.columnCount() - 1 : first.rowCount() - 1;
    reach.extent = std::numeric_limits<qint64>::max();
    // Going across and going down from one cell give the same key, so the direction has to be in
    // the detail.
    reach.detail = what + (across ? QStringLiteral("|across") : QStringLiteral("|down"));
    for (const CellRange& range : ranges) {
        if (range.rowCount() != first.rowCount() || range.columnCount() != first.columnCount() ||
            range.top() < 0 || range.left() < 0)
            return std::nullopt;
        const RunningLine line{range.sheet(), range.top(), range.left(), across ? 1 : range.columnCount(),
                               across};
        // Steps past the stored cells are blank: left to the direct reading.
        qint64 extent = 0;
        if (across) {
            const CellRange row{CellRef{line.left, line.top, line.sheet},
                                CellRef{kMaxColumns - 1, line.top, line.sheet}};
            const std::optional<CellRange> stored = cells.clipToStored(row);
            // A row whose stored cells start right of the corner gets 0 steps and so is refused
            // below. With left 2 and the last stored column 9 there are 8.
            extent = stored && stored->left() == line.left ? stored->right() - line.left + 1 : 0;
        } else {
            const std::optional<int> rows = cells.storedRows(line.sheet);
            extent = rows ? qint64(*rows) - line.top : 0;
        }
        // The shortest line decides, as a step is gathered on all lines together.
        reach.extent = std::min(reach.extent, extent);
        if (reach.last >= reach.extent)
            return std::nullopt;
        // The first line's place is in the key, so only further lines are spelled out.
        if (!reach.lines.empty())
            reach.detail += u'|' + line.sheet.toLower() + u'!' + QString::number(line.top) + u',' +
                            QString::number(line.left);
        reach.lines.push_back(line);
    }
    const RunningLine& corner = reach.lines.front();
    // The key covers the first step alone, not the range's end: that is how A1:A600 and A1:A601
    // come to the same prefix.
    reach.key = CellRange{CellRef{corner.left, corner.top, corner.sheet},
                          CellRef{corner.left + corner.width - 1, corner.top, corner.sheet}};
    return reach;
}

namespace {

// The first step in [from, to) of the line whose cell `holds` refuses, or
// `to`: asked of pieces doubling from `from`, so that a refused cell near it
// costs what lies before it, not the whole span.
template <typename Holds> qint64 firstRefused(const RunningLine& line, qint64 from, qint64 to, Holds holds) {
    // With step 10 refused and `from` 0, the pieces [0, 1), [1, 3) and [3, 7) pass and [7, 15)
    // fails; the second loop then asks 7, 8, 9 and 10 one at a time and returns 10.
    qint64 at = from;
    for (qint64 span = 1; at < to; span *= 2) {
        const qint64 end = std::min(to, at + span);
        if (!holds(line.steps(at, end)))
            break;
        at = end;
    }
    for (; at < to; ++at) {
        if (!holds(line.steps(at, at + 1)))
            return at;
    }
    return to;
}

} // namespace

qint64 RunningLine::settledUntil(const CellResolver& cells, qint64 from, qint64 to) const {
    for (qint64 at = from;; ++at) {
        at = firstRefused(*this, at, to, [&](const CellRange& r) { return cells.isStable(r); });
        // A step that is not stable but blank for good is passed over, and the search starts again
        // behind it with small pieces. The test for `to` comes first, so no step past the end is
        // asked about.
        if (at == to || !cells.isFinalBlank(steps(at, at + 1)))
            return at;
    }
}

qint64 RunningPrefixCore::stableUntil(const CellResolver& cells, qint64 from, qint64 to) const {
    // Each line lowers `to` for the next, so the result is the earliest stop of all lines.
    for (const RunningLine& line : m_lines)
        to = firstRefused(line, from, to, [&](const CellRange& r) { return cells.isStable(r); });
    return to;
}

qint64 RunningPrefixCore::gatherableUntil(const CellResolver& cells, qint64 from, qint64 last, qint64 to,
                                          bool& forGood) const {
    const qint64 stable = stableUntil(cells, from, to);
    if (stable > last)
        return stable;
    // The cells up to `last` are the asking formula's to read: final ones
    // can be taken, but none past them that may still change.
    qint64 final = last + 1;
    // The steps before `stable` have passed already, so only the rest up to `last` is asked
    // whether it is final. With `last` 599 and a formula at step 100, the search runs over [100,
    // 600); if step 300 is not final, gathering stops before 300 for good, and ranges ending
    // earlier can still be answered.
    for (const RunningLine& line : m_lines)
        final = firstRefused(line, stable, final, [&](const CellRange& r) { return cells.isFinal(r); });
    if (final <= last) {
        forGood = true;
        return final;
    }
    return last + 1 < to ? stableUntil(cells, last + 1, to) : last + 1;
}
void RunningPrefixCore::noteError(qint64 step, const FormulaError& error) const {
    // The first error stays, and m_error is not written again after it. Relaxed order is enough
    // because gathering holds the lock.
    if (m_errorStep.load(std::memory_order_relaxed) >= 0)
        return;
    m_error = error;
    // Stored after m_error and with release: a thread without the lock that sees the step also
    // sees the error written before it.
    m_errorStep.store(step, std::memory_order_release);
}
