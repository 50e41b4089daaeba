#pragma once

#include "formatkit/InputBudget.h"
#include "formula/DependencyGraph.h"
#include "formula/FormulaArray.h"
#include "model/Sheet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <functional>
#include <optional>

// Whether a cell holds a formula of its own (a parsed form, or text): array
// results never cover such a cell, and it keeps its result when they go.
inline bool hasFormulaText(const Cell& cell) {
    // A parsed form always has text: asking would build it for nothing.
    return cell.hasFormula() && (cell.sharedFormula() || !cell.formula().isEmpty());
}

// The blocks that array results cover on one sheet, each under its origin
// (the formula's cell; none for an empty result), and the writing and
// clearing of those results. Kept as blocks, not cells, so a million-cell
// result costs one entry. Callers may rely on the results of two arrays never
// sharing a cell, and on every cell written past an origin being flagged as
// a spilled result until remove() clears it. The grid is the caller's: the
// areas hold no reference to it.
class ArraySpills {
public:
    using Key = DependencyGraph::Key;
    using Area = DependencyGraph::Area;

    // The budget the cells the results fill are charged to: the workbook's,
    // so that the results of all its sheets fill no more than the file's
    // size allows (none: what the smallest input allows, for this sheet
    // alone). A result past it spills nothing (#SPILL!), so a few bytes of
    // formulas cannot fill hundreds of millions of cells. Results written
    // stay charged when the areas are dropped with their calculator, as
    // they stay in the grid; clear() and remove() give their cells back.
    void setBudget(InputBudget* budget) { m_budget = budget; }
    // Room the results have beside the file's own cells: a few spills of a
    // million rows each (about 45 bytes a cell, some 140 MB) whatever the
    // file's size, while hundreds of millions stay refused within memory.
    static constexpr qint64 kResultCells = qint64(3) << 20;

    bool isEmpty() const { return m_areas.isEmpty(); }
    // Whether the results of the formula at `origin` cover cells past it.
    bool spills(Key origin) const {
        const auto it = m_areas.constFind(origin);
        return it != m_areas.cend() && it->has_value();
    }
    void clear();
    // Whether `array` fits the cells the results may still fill.
    bool withinBudget(const FormulaArray& array) const;

    // Whether `array`, the result of the formula at `origin` over `area`,
    // fits: no cell past the origin holds a value, a formula or the results
    // of an array whose origin comes first in reading order (whichever is
    // evaluated first). The arrays of later origins it would cover go to
    // `displaced`. An origin first in reading order that reads the other's
    // area (`reads(reader, area)`: directly or through other formulas) would
    // keep out what it reads, and its result change with it, with no stable
    // state: it is a cycle instead (Cycle when it is this array, displaced
    // when it is the other), whichever is evaluated first.
    enum class Fit { Fits, Blocked, Cycle };
    using Reads = std::function<bool(Key reader, const Area& area)>;
    Fit fits(const Sheet& cells, const FormulaArray& array, Key origin, const Area& area, const Reads& reads,
             QSet<Key>& displaced) const;
    // Writes `array` into `area` from `origin` (the grid reaches and stores
    // the area), flagging the cells past the origin, and notes each cell
    // written in `changed` when given.
    void write(Sheet& cells, const FormulaArray& array, Key origin, const Area& area, QList<Key>* changed);
    // The value a cell of the results shows for `element`: a blank element
    // shows 0, as a formula reading a blank cell does, so that what the grid
    // shows, what COUNTA and ISBLANK read and what a save writes are one value.
    static CellValue shown(const FormulaValue& element) {
        return element.isEmpty() ? CellValue::number(0) : element.toCellValue();
    }
    // The formula at `origin` has an empty array result: it covers nothing.
    void setEmpty(Key origin);
    // Clears the results `origin` wrote past itself (those of cells without a
    // formula of their own) and forgets its area, noting each cell cleared
    // in `changed` when given.
    void remove(Key origin, Sheet& cells, QList<Key>* changed);

private:
    // The origin of the array whose results cover a cell, if any.
    std::optional<Key> ownerOf(int col, int row) const;
    // Counts cells the areas cover (negative: cells no longer covered).
    void count(qint64 cells);

    QHash<Key, std::optional<Area>> m_areas;
    qint64 m_cells = 0; // the cells the areas cover
    InputBudget* m_budget = nullptr;
};
