#pragma once

#include "formula/ArrayFormulas.h"
#include "formula/ArraySpills.h"
#include "formula/CalculationProgress.h"
#include "formula/CellResolver.h"
#include "formula/DenseCellMap.h"
#include "formula/DependencyGraph.h"
#include "formula/EvaluationBudget.h"
#include "formula/ExternalReads.h"
#include "model/ExternalBook.h"
#include "formula/FormulaNode.h"
#include "formula/GridShift.h"
#include "platform/ParallelFor.h"
#include "formula/ParsedFormula.h"
#include "formula/ResultWriter.h"
#include "formula/StringCache.h"
#include "model/Sheet.h"
#include "model/SheetRecords.h"

#include <QHash>
#include <QMap>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

// Recalculates one sheet: parses its formulas, orders them by their
// precedents, evaluates them and writes each result's display text into the
// cell's computed text, marking cycles "#CIRC!" and spilling array results.
// While it runs it is the evaluator's CellResolver. A formula held as text is
// parsed once per shape and the cell is given the parsed form (its text
// unchanged), so no later request, of this calculator or another, parses it
// again (a one-shot calculator leaves the text).
//
// Cells of one level of the order (none reads another) are evaluated on every
// core when the level is large enough; results are written in the order, and
// formulas calling volatile functions (RAND, NOW ...) are evaluated at their
// place in it, so the results equal those of a serial run. Volatile formulas
// are evaluated again at every request.
//
// A calculator may be kept per sheet between requests. It owns a copy of the
// sheet's cells (shared copy-on-write); the caller keeps it in step by making
// every edit through setCell() and asking recalculate() for that cell, or by
// handing over new cells with setSheet() (any other change), after which the
// next request recalculates everything. Either way every result equals what a
// full recalculation of the same grid gives. Before each request the caller
// refreshes the workbook context (setWorkbook): references that name a sheet
// read that sheet as it stood then; references without a sheet, or naming
// the sheet being calculated, read the grid as recalculated so far.
// WorkbookCalculator orders the sheets of a workbook and carries changes
// from one sheet to the formulas of others that read it.
class SheetCalculator : public CellResolver {
public:
    explicit SheetCalculator(Sheet sheet = {});

    void setWorkbook(const QList<Sheet>& sheets, const QString& currentSheetName,
                     const QList<NamedRange>& names);
    // The same with the sheets' index by lower-cased name (the first sheet of
    // each name) made once by the caller for every sheet's calculator.
    using SheetIndex = QHash<QString, int>;
    void setWorkbook(const QList<Sheet>& sheets, const QString& currentSheetName, const QList<NamedRange>& names,
                     const SheetIndex& sheetIndex);
    static SheetIndex indexOf(const QList<Sheet>& sheets);
    // The values the file kept of the workbooks its formulas read: a
    // reference to "[1]Sheet1" reads them.
    void setExternalBooks(const QList<ExternalBook>& books) { m_books = books; }
    void setSheet(Sheet sheet);
    // The workbook's date system; a change recalculates everything at the next request.
    void setDate1904(bool on) {
        if (on != m_date1904)
            m_calculated = false;
        m_date1904 = on;
    }
    const Sheet& sheet() const { return m_cells; }
    Sheet takeSheet();
    // Lends the cells out (to the document they belong to) keeping everything
    // known about them; the next request must follow returnSheet() with the
    // same cells, changed only in the cells that request names.
    Sheet lendSheet() { return std::move(m_cells); }
    void returnSheet(Sheet sheet) { m_cells = std::move(sheet); }
    bool isCalculated() const { return m_calculated; }
    // Whether any of `cells` lies in the range of an array formula read from
    // a file, holds one or holds the mark of a range's cell (an undo puts
    // them back): the ranges are read from the cells, so a sheet whose cells
    // there are written is laid out afresh rather than followed.
    bool cutsArrays(const QList<DependencyGraph::Key>& cells) const {
        return std::any_of(cells.cbegin(), cells.cend(), [&](DependencyGraph::Key k) {
            const int row = DependencyGraph::rowOf(k), col = DependencyGraph::colOf(k);
            if (!m_arrays.isEmpty() && m_arrays.covers(k))
                return true;
            if (row >= m_cells.rowCount() || col >= m_cells.columnCount())
                return false;
            const Cell& cell = m_cells.cellAt(row, col);
            return cell.isArrayFormula() || (m_arrays.mayHold() && cell.isSpillResult() && !cell.hasFormula());
        });
    }
    // Clears the spills of the formulas `cells` were written over, leaving
    // the cells as written, before the sheet is laid out afresh: an array
    // formula put back reads its range from the marks the write left, never
    // from those of a formula it replaced.
    void dropSpillsOf(const QList<DependencyGraph::Key>& cells);
    // Whether a spilled array's results still cover the cell: a blank put
    // back there stays marked as its cell until that array writes it again,
    // so no other array evaluated before it takes the cell.
    bool spilledOver(DependencyGraph::Key cell) const;
    // Replaces one cell (growing the grid to reach it); recalculate() it next.
    void setCell(int row, int col, const Cell& cell);

    // Every formula of the grid, from scratch. A calculator that is kept for
    // commits also builds the indexes a commit needs, so the first commit is
    // as quick as the others, and gives formula cells held as text their
    // parsed forms; a one-shot calculator (setOneShot), whose document sees
    // no other request, skips the indexes. Either way every formula cell
    // holds its parsed form afterwards: the calculator reads it there.
    // The same in two steps: loadAll() parses the formulas and orders them
    // (namedSheets() is then known), evaluateAll() evaluates them.
    void recalculateAll();
    void loadAll();
    void evaluateAll();
    void setOneShot(bool oneShot) { m_oneShot = oneShot; }
    // The workbook's budget the cells this sheet's results fill, and the long
    // texts they hold, are charged to (InputBudget); unless set, what the
    // smallest input allows, for this sheet alone. Set before anything is
    // calculated; the budget outlives the calculator. Past it the request
    // is stopped (with the progress set) with a message naming the figure.
    void setBudget(InputBudget* budget) {
        m_budget = budget;
        m_spills.setBudget(budget);
    }
    // Formulas a stopped request left without evaluating them (see
    // CalculationProgress::requestStop): they keep the values they showed
    // until a later request evaluates them. None once recalculateAll()
    // runs to its end.
    qsizetype notCalculatedCount() const;
    QList<CellRef> notCalculated() const;
    bool hasNotCalculated() const { return !m_notCalculated.isEmpty(); }
    // A formula that read a cell left not calculated computed from the value
    // that cell kept: it is not calculated either. Leaves `readers` (formulas
    // of this sheet reading such cells of other sheets) not calculated, and
    // every formula reading one left so, directly or through others. Returns
    // the cells whose values are stale: those it newly left, or every one
    // when `all` (with the cells each may spill onto). `cells`: the sheet's
    // grid, given back after the request.
    QList<CellRef> leaveReadersNotCalculated(const Sheet& cells, const QList<CellRef>& readers, bool all);
    // One changed cell (column and row of the sheet being calculated): it and
    // every formula that depends on it, in dependency order, each once.
    void recalculate(const CellRef& cell);
    // A batch of changed cells (a paste, a fill, a sort) at once: each
    // dependent of any of them is evaluated once.
    void recalculate(const QList<CellRef>& cells);
    // The same with the cells as keys (DependencyGraph::key).
    void recalculateKeys(const QList<DependencyGraph::Key>& cells);

    // The cells at `cells` differ from those the calculator last held: the
    // sheet was changed without it (a command that wrote its cells as a
    // whole, an undo that put a copy back). Call with the changed cells
    // handed back (returnSheet). They and what depends on them are evaluated
    // as after recalculateKeys(); cells now past the grid are forgotten. False
    // when it cannot follow (arrays cut by a shrunk grid): the next request
    // recalculates everything.
    bool follow(const QList<DependencyGraph::Key>& cells);
    // Whether a cell reads differently to formulas than another, or holds
    // another formula: the changes follow() takes.
    static bool readsDifferently(const Cell& before, const Cell& after);

    // Rows or columns of this sheet were inserted or deleted. The calculator
    // moves what it knows with the cells instead of starting again: call it
    // with the cells lent out and `before`, a copy of them as they stood
    // before the edit (kept until settleMove() compares the formulas), hand
    // back the edited cells (returnSheet) and the workbook, then settleMove().
    // False when it cannot follow (arrays on the sheet): the next request
    // recalculates everything.
    bool moveCells(const GridShift& shift, Sheet before, bool restored = false);
    // Rows or columns of the sheet named `sheetName` were inserted or
    // deleted: what this sheet's formulas read there moves with its cells;
    // settleReads() next, once the workbook is set (and the formulas the
    // edit rewrote are followed).
    void moveReadCells(const QString& sheetName, const GridShift& shift);
    // Finishes that: the formulas that read that sheet or a range of sheets
    // are attached again and evaluated, with volatile formulas and
    // everything that depends on them.
    void settleReads();
    // Finishes a move: formulas whose cell now holds another form than the
    // one known (their text was rewritten for the edit, or an undo put other
    // cells back) are attached again and evaluated, and so are formulas that
    // read cells the edit cut into or deleted, formulas that read a position
    // or a name, volatile formulas, and everything that depends on them. The
    // results equal a full recalculation's. False when it evaluated the sheet
    // whole instead (arrays came back with the cells): what changed is not
    // listed then.
    bool settleMove();

    // Formulas of this sheet, and what depends on them, evaluated again
    // because cells of another sheet they read changed.
    void recalculateFormulas(const QList<CellRef>& formulas);
    // The same for formulas that may read other cells now (a sheet they name
    // was renamed or deleted): attached again first.
    void reattachFormulas(const QList<CellRef>& formulas);

    // Formula cells found on a cycle through other sheets: shown "#CIRC!",
    // and what depends on them evaluated again.
    void markCircular(const QList<CellRef>& cells);
    // The formulas on a cycle through other sheets (WorkbookCalculator finds
    // them from every sheet's reads): each shows "#CIRC!" whenever it is
    // evaluated, an array keeping its claim, as on a cycle of this sheet.
    // Returns the cells that came onto or left the list, to evaluate again.
    QList<CellRef> setCircularAcrossSheets(QSet<DependencyGraph::Key> cells);
    const QSet<DependencyGraph::Key>& circularAcrossSheets() const { return m_pinned; }

    // The formulas that call a volatile function.
    QList<CellRef> volatileFormulas() const;
    // Formulas whose references are computed as they run (INDIRECT) are
    // evaluated at every request, on the calling thread, and read as their
    // precedents, here and in the lists of other sheets' readers, the cells
    // they read when they last ran; one that reads other cells than before is
    // evaluated again after them. Those that read other sheets (or have not
    // run yet) are listed here: only another sheet's order can leave them
    // behind what they read.
    bool hasComputedFormulas() const { return !m_computed.isEmpty(); }
    QList<CellRef> computedFormulasReadingOtherSheets() const;
    // Every formula whose references are computed as it runs.
    QList<CellRef> computedFormulas() const;
    // Whether a formula reads cells across a range of sheets ("Jan:Mar!B5"),
    // which sheets a change of the workbook's sheet list moves into it or
    // out of it.
    bool readsSheetSpans() const { return !m_spanReaders.isEmpty(); }
    // The sheet list changed (a sheet added or moved): the formulas reading a
    // range of sheets read the sheets now between its ends, and what depends
    // on them follows. Call with the workbook set.
    void recalculateSheetSpans();

    // The sheets other than this one that formulas name (lower-cased).
    QStringList namedSheets() const;
    // The formulas of this sheet that read any of `cells` of the sheet named
    // `sheetName` (any case).
    QList<CellRef> readersOf(const QString& sheetName, const QList<CellRef>& cells) const;
    // Every formula of this sheet that reads the sheet named `sheetName`.
    QList<CellRef> readersOf(const QString& sheetName) const;
    // The cells whose shown result changed since the last call.
    QList<CellRef> takeChanged();
    // Forgets them, for a caller that has no use for them.
    void dropChanged() { m_changed.clear(); }
    // Forgets the other sheets until the next setWorkbook() (so their grids
    // are not shared while they change, and a workbook of many sheets keeps
    // nothing of the others per sheet).
    // (Assigned empty: clearing a shared list would keep a buffer of its
    // capacity, one sheet's room per sheet of the workbook.)
    // The memo goes too: every request starts without it, and between
    // requests it would only hold whole columns of values.
    void releaseWorkbook() {
        m_sheets = {};
        m_sheetIndex = {};
        m_names = {};
        m_memo.clear();
        m_localReads.clear();
    }

    // Counts each formula evaluated on `progress` (none: not counted); when
    // it is due, `yield` is called with the cells (lent to the calculator),
    // at a moment no other thread evaluates, and must hand them back as they
    // were (CalculationProgress).
    using Yield = std::function<void(Sheet& cells)>;
    void setProgress(CalculationProgress* progress, Yield yield = {}) {
        m_progress = progress;
        m_yield = std::move(yield);
        m_poll = [this] {
            if (m_progress && m_yield && m_progress->isDue()) {
                m_polled = true;
                m_yield(m_cells);
            }
        };
        m_pollAside = [this] {
            if (m_progress && m_progress->isDue())
                m_progress->report(false);
        };
        m_owner = std::this_thread::get_id();
    }

    // Evaluation on several threads (on by default); levels smaller than
    // `minLevelSize` cells are evaluated on the calling thread.
    void setParallel(bool on, int minLevelSize = kDefaultMinParallelLevel);
    static constexpr int kDefaultMinParallelLevel = 512;

    const DependencyGraph& graph() const { return m_graph; }

    // CellResolver
    FormulaValue cellValue(const CellRef& ref) const override;
    bool holdsFormula(const CellRef& ref) const override;
    void appendValues(const CellRange& range, QList<FormulaValue>& out) const override;
    qsizetype visitValues(const CellRange& range, const ValueVisitor& visit) const override;
    void appendNumbers(const CellRange& range, QList<double>& out) const override;
    std::optional<FormulaError> firstError(const CellRange& range) const override;
    std::optional<CellRange> clipToStored(const CellRange& range) const override;
    std::optional<int> storedRows(const QString& sheet) const override;
    std::optional<CellRange> resolveNamedRange(const QString& name) const override;
    QStringList sheetsBetween(const QString& first, const QString& last) const override;
    std::optional<QString> namedFormula(const QString& name) const override;
    std::optional<NameBase> namedFormulaBase(const QString& name) const override;
    bool date1904() const override { return m_date1904; }
    const std::atomic<bool>* stopFlag() const override { return m_progress ? m_progress->stopFlag() : nullptr; }
    const std::function<void()>* poll() const override {
        if (m_polling)
            return &m_poll;
        return m_pollingAside && std::this_thread::get_id() == m_owner ? &m_pollAside : nullptr;
    }
    RangeMemo* rangeMemo() const override { return &m_memo; }
    bool isStable(const CellRange& range) const override;
    bool isFinal(const CellRange& range) const override;
    bool isFinalBlank(const CellRange& range) const override;
    void noteComputedReference(const CellRange& range) const override;

private:
    const NamedRange* findName(const QString& name) const;
    using Key = DependencyGraph::Key;

    const Sheet* gridFor(const QString& sheet) const;
    Cell& cellAt(Key k);
    const Cell& cellAt(Key k) const;
    // Records the cell's parsed formula and what it names in the graph; a
    // formula that does not parse shows its parse error and leaves the graph.
    void attach(Key k, const ParsedFormula& form);
    void keepForm(Key k, const ParsedFormulaPtr& form);
    // The parsed form of a formula the graph knows, as its cell holds it.
    const ParsedFormula* formAt(Key k) const;
    void collectPrecedents(const FormulaNode& node, int rowShift, int colShift);
    // The cells of a range (a name's: without a sheet) as read by the formula.
    void addPrecedentArea(const CellRange& range);
    // The most a side of ":" can name, read `rowShift` and `colShift` from
    // where it was written: a reference, INDEX of one, a name of a range, or
    // the range between two such; none for anything else.
    std::optional<CellRange> reach(const FormulaNode& node, int rowShift, int colShift) const;
    // What a form names when it names no defined name, as written at its
    // anchor: each cell holding the form reads these moved by its distance
    // from the anchor, without walking the tree again. Cells and ranges of
    // other sheets carry the sheet's lower-cased name. Kept for the last few
    // forms met.
    struct LocalReads {
        ParsedFormulaPtr form; // held, so its address is not reused meanwhile
        bool local = false;
        int sharedCells = -1; // the graph's id of `cells` as offsets, once asked
        std::vector<CellRef> cells;
        std::vector<std::pair<CellRef, CellRef>> ranges;
        std::vector<std::pair<QString, CellRef>> otherCells;
        std::vector<std::pair<QString, std::pair<CellRef, CellRef>>> otherRanges;
    };
    LocalReads& localReads(const ParsedFormula* form);
    static bool gatherLocal(const FormulaNode& node, LocalReads& out, SheetCalculator& self);
    // A sheet name lower-cased, as the lists of other sheets' readers name
    // sheets: made once per name string met (the references to one sheet
    // share its name's string), not once per reference.
    QString lowerSheetName(const QString& sheet);
    StringCache<QString> m_lowerNames;
    std::vector<LocalReads> m_localReads;
    size_t m_nextLocalReads = 0;
    bool isThisSheet(const QString& name) const {
        return name.compare(m_currentSheetName, Qt::CaseInsensitive) == 0;
    }
    void noteChanged(Key k) {
        if (m_trackChanges)
            m_changed.append(k);
    }
    QList<Key>* changedList() { return m_trackChanges ? &m_changed : nullptr; }
    void dropFormula(Key k);
    // Attaches the formula the cell holds (parsing a text once and keeping the
    // form), or forgets the formula of a cell that holds none.
    void attachHeld(Key k);
    // Whether a range the form reads at k starts or ends among the lines the
    // shift inserts (or reads what cannot be told without evaluating it).
    bool endsAmongLines(const ParsedFormula& form, Key k, const GridShift& shift);
    FormulaValue evaluateCell(Key k) const;
    // evaluateCell() on the calling thread, noting what a formula whose
    // references are computed as it runs read (m_readsChanged when it
    // differs from what it read before).
    FormulaValue evaluateHere(Key k);
    // Whether the formula of `k` may give an array, and so claim an area.
    bool mayClaim(Key k) const;
    // Evaluates the cells in order and marks the circular ones. Returns the
    // cells to recalculate from because an array's claim changed (the origin
    // and the formulas that read its former area) or a formula computing its
    // references read other cells than before.
    QList<Key> evaluate(const DependencyGraph::Order& order);
    // recalculateKeys() with more cells to evaluate from.
    void recalculateKeys(const QList<Key>& cells, QList<Key> roots);
    // Recalculates `roots` and everything reachable from them, again while
    // array claims keep changing (a few rounds at most).
    void recalculateFrom(QList<Key> roots);
    // Levels are worth finding only for evaluating on several threads.
    bool byLevel() const { return m_parallel && ParallelFor::threadCount() > 1; }
    // Evaluates order.ordered[from, from + size), cells of one level, on
    // every core a grid block at a time, each thread writing the single
    // results of the blocks it takes (kept filled-rows answers stay); leaves
    // in `ready` what is left of each cell to do in order. False, with
    // nothing done, when the cells lie in too few blocks to share out.
    // `byBlock` is room the caller keeps from batch to batch.
    bool evaluateByBlock(const DependencyGraph::Order& order, qsizetype from, qsizetype size,
                         std::vector<FormulaValue>& results, std::vector<char>& ready,
                         std::vector<std::pair<int, quint32>>& byBlock, quint64 batchId,
                         EvaluationBudget::Pool& pool);
    // Keeps the result of a formula evaluated aside `into` its place until
    // it is written, unless it found no room in its pool (nor does the
    // result) or was stopped; returns its state.
    char keepAside(FormulaValue&& result, FormulaValue& into, bool noRoom) const;
    // A formula set aside is evaluated alone: the results of its batch from
    // `from` on that hold anything are dropped, set aside in turn.
    static void dropKeptResults(qsizetype from, std::vector<FormulaValue>& results, std::vector<char>& ready);
    void writeResult(ResultWriter& writer, Key k, const FormulaValue& v);
    // Stores a single value as the formula's result (noting a change).
    void setComputed(ResultWriter& writer, Key k, const FormulaValue& v);
    void markCircular(ResultWriter& writer, Key k);
    void spillArray(const FormulaArray& array, Key origin);
    void clearSpill(Key origin) { m_spills.remove(origin, m_cells, changedList()); }
    void growTo(int row, int col);

    Sheet m_cells;
    QList<Sheet> m_sheets;
    SheetIndex m_sheetIndex; // name, as written and lower-cased -> first sheet of that name
    QList<ExternalBook> m_books;
    QString m_currentSheetName;
    QList<NamedRange> m_names;
    mutable int m_nameDepth = 0; // expression names followed while collecting precedents
    QSet<QString> m_namesFollowed; // those of the formula being attached
    int m_attachRow = 0;         // the cell attach() collects for, where relative names read from
    int m_attachCol = 0;
    // The formula attach() collects for, or a name it reads, computes references.
    bool m_attachComputes = false;

    bool m_calculated = false;
    bool m_date1904 = false;
    bool m_oneShot = false;
    bool m_parallel = true;
    int m_minParallelLevel = kDefaultMinParallelLevel;
    // Evaluated at every request, on the calling thread: volatile or computing references.
    QSet<Key> m_volatile;
    QSet<Key> m_computed; // formulas whose references are computed as they run
    // What each of those read when it last ran; none: not known since it was
    // attached or moved.
    QHash<Key, std::vector<CellRange>> m_computedReads;
    QList<Key> m_readsChanged;                            // whose reads changed since evaluate() began
    mutable std::vector<CellRange>* m_readSink = nullptr; // while one of them runs
    QSet<Key> m_spanReaders;       // formulas reading a range of sheets
    bool m_readsSheetSpan = false; // noted by collectPrecedents() for attach()
    DependencyGraph m_graph;
    QList<Key> m_precedentCells; // scratch lists for attach()
    QList<DependencyGraph::Area> m_precedentAreas;
    QList<std::pair<QString, Key>> m_externalCells;
    QList<std::pair<QString, DependencyGraph::Area>> m_externalAreas;
    ExternalReads m_external; // what the formulas read of other sheets
    bool m_trackChanges = false; // only after the full recalculation
    QList<Key> m_changed;
    ArraySpills m_spills; // the blocks array results cover
    InputBudget* m_budget = nullptr;
    QSet<Key> m_notCalculated; // left by a stopped request
    bool stopped() const { return m_progress && m_progress->stopRequested(); }
    // A stopped request leaves the formulas of `order` from `position` on,
    // and its circular ones, not calculated.
    void leaveNotCalculated(const DependencyGraph::Order& order, qsizetype position);
    void noteCalculated(Key k) {
        if (!m_notCalculated.isEmpty())
            m_notCalculated.remove(k);
    }
    ArrayFormulas m_arrays; // array formulas read from files, with their ranges' values as read
    QList<Key> m_displaced;       // origins blocked by an array with priority
    QSet<Key> m_circular;
    QSet<Key> m_pinned; // on a cycle through other sheets
    QList<Key> m_movedAgain; // formulas a move left to attach again (see settleMove)
    // A move not settled yet, with the cells as they stood before it.
    struct PendingMove {
        GridShift shift;
        Sheet before;
        bool restored = false; // cells put back from before a deletion, not rewritten by the shift
    };
    std::optional<PendingMove> m_pendingMove;
    mutable RangeMemo m_memo;        // cleared on every edit of the cells or sheets
    // While evaluate() takes the levels of its order: a formula reads cells
    // written before it that nothing later in the pass changes.
    bool m_inOrder = false;
    // The memo holds data read from formulas' results or blanks (isFinal):
    // cleared when the pass ends or a spill or cycle makes them change.
    // (Copied with the memo it tells about.)
    struct Flag {
        std::atomic<bool> on{false};
        Flag() = default;
        Flag(const Flag& other) : on(other.on.load()) {}
        Flag& operator=(const Flag& other) {
            on = other.on.load();
            return *this;
        }
    };
    mutable Flag m_memoReadFinal;
    void forgetFinalReads() {
        if (m_memoReadFinal.on.exchange(false))
            m_memo.clear();
    }
    CalculationProgress* m_progress = nullptr;
    Yield m_yield;
    // While a formula is evaluated in order on the calling thread (nothing
    // else evaluates): a long one lends the cells out to show progress.
    bool m_polling = false;
    bool m_polled = false; // the cells were lent out meanwhile
    std::function<void()> m_poll; // set with the progress
    // While formulas are evaluated on every core, the calling thread among
    // them: it lets the listener hear the user without lending the cells.
    bool m_pollingAside = false;
    std::function<void()> m_pollAside;
    std::thread::id m_owner;
};
