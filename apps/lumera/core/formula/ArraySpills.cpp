/*
 * Keeps one sheet's array results as rectangles keyed by origin, alongside the flags and values
 * written into the grid. A placement is tested with fits(), which reads the grid flags first and
 * then looks up the owning rectangle. write() then fills the cells and records the rectangle, and
 * remove() uses that record to find what to clear. Changes in covered area go through count(), so
 * the running total and the optional shared budget move together.
 */
#include "formula/ArraySpills.h"

#include <algorithm>
#include <utility>

namespace {

// Bounds are inclusive: rows 2 to 4 and columns 1 to 2 give 3 * 2 = 6. Both sides are widened
// before multiplying, since 1,000,000 rows by 3,000 columns would overflow an int.
qint64 cellsOf(const DependencyGraph::Area& area) {
    return qint64(area.bottom - area.top + 1) * qint64(area.right - area.left + 1);
}

} // namespace

// Stops at the first cell that blocks or closes a cycle, so origins already put in `displaced`
// stay there even when the answer is not Fits. Nothing in the grid or the areas changes here.
ArraySpills::Fit ArraySpills::fits(const Sheet& cells, const FormulaArray& array, Key origin, const Area& area,
                                   const Reads& reads, QSet<Key>& displaced) const {
    const int col0 = DependencyGraph::colOf(origin);
    const int row0 = DependencyGraph::rowOf(origin);
    // Of two arrays that meet, the origin that comes first in reading order
    // wins, whichever is evaluated first; unless it reads the other's area,
    // when its result changes with what it keeps out: a cycle.
    const auto precedes = [](Key a, Key b) {
        // Row is compared before column: row 0, column 1 precedes row 1, column 0. If the first
        // spills down and the second right, they meet at row 1, column 1, where the second is
        // blocked and the first displaces it, barring cycles.
        return std::pair(DependencyGraph::rowOf(a), DependencyGraph::colOf(a)) <
               std::pair(DependencyGraph::rowOf(b), DependencyGraph::colOf(b));
    };
    for (qsizetype r = 0; r < array.rowCount(); ++r) {
        for (qsizetype c = 0; c < array.rowLength(r); ++c) {
            if (r == 0 && c == 0)
                continue;
            const qsizetype row = row0 + r, col = col0 + c;
            const Cell& target = cells.cellAt(int(row), int(col));
            bool occupied = !target.content().isEmpty() || hasFormulaText(target);
            if (!occupied && target.isSpillResult()) {
                const std::optional<Key> owner = ownerOf(int(col), int(row));
                // A flagged cell that no recorded area accounts for counts as occupied, because
                // there is no origin to displace.
                if (!owner)
                    occupied = true;
                else if (displaced.contains(*owner))
                    continue;
                else if (precedes(*owner, origin)) {
                    // An earlier reader of this array gives way: it is a cycle.
                    if (reads(*owner, area))
                        displaced.insert(*owner);
                    else
                        occupied = true;
                } else if (const auto& ownerArea = m_areas.value(*owner); ownerArea && reads(origin, *ownerArea)) {
                    return Fit::Cycle;
                } else {
                    displaced.insert(*owner);
                }
            }
            if (occupied)
                return Fit::Blocked;
        }
    }
    return Fit::Fits;
}

void ArraySpills::write(Sheet& cells, const FormulaArray& array, Key origin, const Area& area,
                       QList<Key>* changed) {
    const int col0 = DependencyGraph::colOf(origin);
    const int row0 = DependencyGraph::rowOf(origin);
    // Must precede the loop, which writes through cellPtr() and relies on every cell of the area
    // being stored.
    cells.storeArea(row0, col0, area.bottom, area.right);
    for (qsizetype r = 0; r < array.rowCount(); ++r) {
        for (qsizetype c = 0; c < array.rowLength(r); ++c) {
            const int row = int(row0 + r), col = int(col0 + c);
            Cell* target = cells.cellPtr(row, col);
            Q_ASSERT(target); // the area is stored
            target->setResult(shown(array.at(r, c)));
            if (changed)
                changed->append(DependencyGraph::key(col, row));
            if (r == 0 && c == 0)
                continue;
            target->setSpillResult(true);
        }
    }
    // The former area is uncounted before the new one is counted, so rewriting an origin does not
    // count it twice. Flagged cells outside the new area are not cleared here; remove() has to run
    // while the former area is still recorded.
    const auto previous = m_areas.constFind(origin);
    if (previous != m_areas.cend() && *previous)
        count(-cellsOf(**previous));
    m_areas.insert(origin, area);
    count(cellsOf(area));
}

// Changes only the record and the count. Once the area is replaced by none, remove() no longer
// knows which cells to clear, so it must come first where an earlier result spilled.
void ArraySpills::setEmpty(Key origin) {
    const auto previous = m_areas.constFind(origin);
    if (previous != m_areas.cend() && *previous)
        count(-cellsOf(**previous));
    m_areas.insert(origin, std::nullopt);
}

bool ArraySpills::withinBudget(const FormulaArray& array) const {
    return m_budget ? array.elementCount() <= m_budget->left(InputBudget::Kind::Cells)
                    : m_cells + array.elementCount() <= InputBudget::allowance(InputBudget::Kind::Cells, 0);
}

void ArraySpills::clear() {
    m_areas.clear();
    count(-m_cells);
}

void ArraySpills::count(qint64 cells) {
    m_cells += cells;
    if (m_budget && cells > 0)
        m_budget->charge(InputBudget::Kind::Cells, cells);
    else if (m_budget)
        m_budget->refund(InputBudget::Kind::Cells, -cells);
}

// Scans the areas, so the cost grows with the number of arrays rather than the cells they cover.
std::optional<ArraySpills::Key> ArraySpills::ownerOf(int col, int row) const {
    // Results of two arrays never share a cell, so the first block holding the
    // cell (past its origin) is its owner.
    for (auto it = m_areas.cbegin(); it != m_areas.cend(); ++it) {
        const auto& area = it.value();
        if (area && area->contains(col, row) &&
            !(col == DependencyGraph::colOf(it.key()) && row == DependencyGraph::rowOf(it.key())))
            return it.key();
    }
    return std::nullopt;
}

void ArraySpills::remove(Key origin, Sheet& cells, QList<Key>* changed) {
    const auto it = m_areas.find(origin);
    if (it == m_areas.end())
        return;
    if (const auto& area = it.value()) {
        // Gives back the whole rectangle, as write() counted it, even where short rows left gaps
        // or the grid now ends sooner.
        count(-cellsOf(*area));
        const int originCol = DependencyGraph::colOf(origin), originRow = DependencyGraph::rowOf(origin);
        // The grid may have fewer rows or columns than when the area was written, so the walk
        // stops at its present edge.
        const int bottom = std::min(area->bottom, cells.rowCount() - 1);
        const int right = std::min(area->right, cells.columnCount() - 1);
        for (int row = area->top; row <= bottom; ++row) {
            for (int col = area->left; col <= right; ++col) {
                if (col == originCol && row == originRow)
                    continue;
                // Cells of a short row of the result were never written.
                if (!std::as_const(cells).cellAt(row, col).isSpillResult())
                    continue;
                Cell* cell = cells.cellPtr(row, col);
                if (!cell)
                    continue;
                cell->setSpillResult(false);
                // A cell that has meanwhile received a formula keeps its result.
                if (!hasFormulaText(*cell))
                    cell->clearComputedValue();
                if (changed)
                    changed->append(DependencyGraph::key(col, row));
            }
        }
    }
    // Erased last, because `area` refers into this entry. An empty result reaches here with
    // nothing to clear or give back.
    m_areas.erase(it);
}
