#pragma once

#include "formatkit/InputBudget.h"
#include "formula/CalculationProgress.h"
#include "model/LumeraDocument.h"
#include "formula/SheetCalculator.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// Recalculates a workbook across its sheets. A full recalculation evaluates
// the sheets in the order their references ask for (a sheet after the sheets
// it reads), so One!A1 = Two!A1*2 is right after one pass whatever the tab
// order; sheets that read one another are evaluated again, each time only in
// the formulas that read a changed cell, until nothing changes. A commit
// recalculates the changed cells' sheet and then every formula of other sheets
// that reads a cell whose result changed, and so on.
//
// One SheetCalculator is kept per sheet (by sheet id). Each works on its
// sheet's own grid, lent to it for the duration of a request and given back,
// so no grid has a second owner. A calculator stays in step as long as every
// change of its sheet's cells reaches it through recalculate(); a grid changed
// any other way is seen (the grid is not the one it gave back) and that sheet
// is recalculated whole at its next request.
class WorkbookCalculator {
public:
    void recalculateAll(LumeraDocument& document);
    // The cells of the sheet at `sheetIndex` changed (written into the
    // document already): one cell typed, or a batch from a paste, fill or sort.
    void recalculate(LumeraDocument& document, int sheetIndex, const QList<CellRef>& cells);
    // The same with the cells as keys (DependencyGraph::key): a large batch
    // carries no sheet name per cell.
    void recalculateKeys(LumeraDocument& document, int sheetIndex, const QList<DependencyGraph::Key>& cells);
    // Cells of the sheet at `sheetIndex` written in place by `write`, which
    // returns them as keys, then recalculated as by recalculateKeys(). A
    // calculator in step with the sheet before stays in step through the
    // cells named, without the copy of its cells it keeps to compare with:
    // the write copies no block that nothing else shares.
    using CellWrite = std::function<QList<DependencyGraph::Key>(Sheet& sheet)>;
    void writeAndRecalculate(LumeraDocument& document, int sheetIndex, const CellWrite& write);

    // Rows or columns of the sheet at `sheetIndex` are inserted or deleted by
    // `edit` (which moves the cells, rewrites the formulas that name moved
    // cells, in any sheet, and may put whole sheets back, as an undo does).
    // Calculators in step before it move their indexes with the cells and
    // evaluate only what the edit changed; the others recalculate.
    // `restored`: the edit puts back cells an undo kept, not the shift's
    // rewrite of the cells there.
    void moveCells(LumeraDocument& document, int sheetIndex, const GridShift& shift,
                   const std::function<void(LumeraDocument&)>& edit, bool restored = false);

    // The sheet list changed order or gained a sheet (not a rename or a
    // deletion, which rewrite formulas): formulas reading a range of sheets
    // ("Jan:Mar!B5") read the sheets now between its ends, and every formula
    // that reads them follows.
    void sheetsReordered(LumeraDocument& document);
    // Sheets were renamed or deleted (`names`: their names before and after),
    // the formulas naming them rewritten: the formulas that read a sheet of
    // one of those names (through a name too) are attached again and
    // evaluated, so are those reading a range of sheets, and everything that
    // depends on them; the cells the change rewrote are followed. Calculators
    // of sheets gone are dropped.
    void sheetsChanged(LumeraDocument& document, const QStringList& names);

    // Cells of any sheets were written without the calculators (a tool that
    // rewrites a sheet's cells as a whole, an undo that puts a copy back), the
    // defined names left as they were: each sheet's calculator follows the
    // cells that differ from those it last gave back, and what depends on
    // them, on any sheet; a sheet it cannot follow is recalculated whole.
    void recalculateChanged(LumeraDocument& document);

    // Counts what each request evaluates and lets a long one show that it
    // is working (CalculationProgress): its listener is called with every
    // sheet's cells in the document.
    CalculationProgress& progress() { return m_progress; }

    // The formulas a stopped request left not calculated (see
    // CalculationProgress::requestStop), in every sheet, and those of one
    // sheet; they keep the values they showed until a later request
    // evaluates them (recalculateAll() evaluates them all).
    qsizetype notCalculatedCount() const;
    QList<CellRef> notCalculated(const QUuid& sheet) const;

    // Calculators that will not see commits skip the indexes commits need.
    void setOneShot(bool oneShot) { m_oneShot = oneShot; }
    void setParallel(bool on) { m_parallel = on; }
    void reset() {
        m_kept.clear();
        m_budget.reset();
    }

private:
    struct Kept {
        std::unique_ptr<SheetCalculator> calculator;
        const void* grid = nullptr; // the grid last given back
        // The cells last given back, shared until the next request: a sheet
        // changed without its calculator is followed by what differs from
        // them, not recalculated whole.
        std::optional<Sheet> seen;
    };
    // Changed cells of one sheet; none means every cell.
    struct Change {
        int sheet = 0;
        std::optional<QList<CellRef>> cells;
    };
    // What a step of sheet `t` changed: every cell when it ran whole (what
    // its calculator noted is then dropped).
    static Change changeOf(int t, SheetCalculator& calculator, bool whole);

    void calculateKeys(LumeraDocument& document, int sheetIndex, const QList<DependencyGraph::Key>& cells);
    Kept& keptFor(const LumeraDocument& document, int sheetIndex);
    // The workbook's budget (sized by the file it was read from): the cells
    // the results of all its sheets fill, and the long texts they hold, are
    // charged to it while they stay.
    InputBudget& budgetFor(const LumeraDocument& document);
    void startRequest(const LumeraDocument& document);
    // Marks the document as holding formulas not calculated, or not, once
    // what reads a formula left not calculated, on any sheet, is left so too.
    void noteNotCalculated(LumeraDocument& document);
    // Runs `request` on the sheet's calculator with the sheet's grid lent to
    // it; the calculator first follows what changed in the grid since it
    // gave it back, when it can tell (the request is then told it is in step).
    template <typename F> void run(LumeraDocument& document, int sheetIndex, F&& request);
    // Whether the sheet's calculator knows its cells, or can follow what
    // changed in them since.
    bool canFollow(const Kept& kept, const Sheet& sheet) const;
    // Brings the calculator of sheet `t` in step with its cells when they
    // changed without it, queueing what that changed for other sheets.
    void follow(LumeraDocument& document, int t, QList<Change>& queue);
    void propagate(LumeraDocument& document, QList<Change> queue, bool markCycles = true);
    // The formulas on cycles through several of `sheets` (indexes of sheets
    // that read one another; all when empty), by sheet: groups of formulas
    // each reaching every other through what it reads, on its own sheet (an
    // array's claim included) and on others, spanning more than one sheet.
    QHash<int, QSet<DependencyGraph::Key>> cyclesAcrossSheets(const LumeraDocument& document,
                                                              const QList<int>& sheets) const;
    // Shows those formulas "#CIRC!", as a cycle on one sheet shows, and
    // evaluates again those that came onto or left a cycle and what reads
    // them, until what is circular no longer changes.
    void settleCyclesAcrossSheets(LumeraDocument& document, const QList<int>& sheets = {});

    CalculationProgress m_progress;
    // The cells the calculator of the request running followed (run), in order.
    QList<DependencyGraph::Key> m_followed;
    std::unique_ptr<InputBudget> m_budget; // outlives the calculators that charge it
    std::map<QUuid, Kept> m_kept;
    SheetCalculator::SheetIndex m_sheetIndex; // of the document of the request running, made once per request
    // One-shot: sheets whose evaluation is over (their calculators are gone).
    QSet<QUuid> m_finished;
    bool m_oneShot = false;
    bool m_parallel = true;
};
