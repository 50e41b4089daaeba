#include "formula/WorkbookCalculator.h"

#include "formula/ArraySpills.h"
#include "formula/ConditionalBounds.h"

#include <algorithm>
#include <utility>

namespace {

// Steps of carrying changes between sheets: sheets that read one another
// settle in a few unless their formulas form a cycle through several sheets,
// whose cells are then still changing and are marked circular.
constexpr int kMaxPropagationSteps = 256;

// Rounds of finding the formulas on cycles through several sheets and
// evaluating again those that came onto or left one: an array's claim that a
// cycle gives or takes may make or break another, and settles in a few.
constexpr int kMaxCycleRounds = 8;

// Cells changed without a calculator that it always follows one by one. Past
// them, and past the formulas a whole recalculation evaluates (a sort or its
// undo moved most rows), the sheet is recalculated whole: following costs
// each changed cell, more than a recalculation costs each formula.
constexpr qsizetype kCellsAlwaysFollowed = 1 << 16;

// Whether a cell of an array's area past its origin holds something of its
// own (a value, or a formula): the array could not spill there, so it reads
// as #SPILL! and feeds no one through that area, whatever claim it kept from
// before (an array on a cycle is not evaluated, and one whose sheet has not
// yet seen the write still holds the claim it spilled).
bool areaHeld(const Sheet& sheet, DependencyGraph::Key origin, const DependencyGraph::Area& area) {
    for (int row = area.top; row <= std::min(area.bottom, sheet.rowCount() - 1); ++row)
        for (int col = area.left; col <= std::min(area.right, sheet.columnCount() - 1); ++col) {
            if (DependencyGraph::key(col, row) == origin)
                continue;
            const Cell& cell = sheet.cellAt(row, col);
            if (!cell.content().isEmpty() || hasFormulaText(cell))
                return true;
        }
    return false;
}

// The sheets in evaluation order: each after the sheets it reads, sheets that
// read one another together in tab order (Tarjan's components, emitted after
// the components they read).
QList<QList<int>> sheetOrder(const QList<QList<int>>& reads) {
    const int n = int(reads.size());
    QList<QList<int>> out;
    std::vector<int> index(size_t(n), -1), low(size_t(n), 0);
    std::vector<bool> onStack(size_t(n), false);
    std::vector<int> stack;
    int counter = 0;
    const auto visit = [&](auto&& self, int v) -> void {
        index[size_t(v)] = low[size_t(v)] = counter++;
        stack.push_back(v);
        onStack[size_t(v)] = true;
        for (int w : reads[v]) {
            if (index[size_t(w)] < 0) {
                self(self, w);
                low[size_t(v)] = std::min(low[size_t(v)], low[size_t(w)]);
            } else if (onStack[size_t(w)]) {
                low[size_t(v)] = std::min(low[size_t(v)], index[size_t(w)]);
            }
        }
        if (low[size_t(v)] != index[size_t(v)])
            return;
        QList<int> component;
        int w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack[size_t(w)] = false;
            component.append(w);
        } while (w != v);
        std::sort(component.begin(), component.end());
        out.append(component);
    };
    for (int v = 0; v < n; ++v) {
        if (index[size_t(v)] < 0)
            visit(visit, v);
    }
    return out;
}

// One request of the calculators, as its progress counts it; `ended` is
// called as it ends, before the progress hears it.
class ProgressScope {
public:
    ProgressScope(CalculationProgress& progress, std::function<void()> ended)
        : m_progress(progress), m_ended(std::move(ended)) {
        m_progress.begin();
    }
    ~ProgressScope() {
        m_ended();
        m_progress.end();
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    CalculationProgress& m_progress;
    std::function<void()> m_ended;
};

} // namespace

WorkbookCalculator::Kept& WorkbookCalculator::keptFor(const LumeraDocument& document, int sheetIndex) {
    const Sheet& sheet = document.sheets.at(sheetIndex);
    Kept& kept = m_kept[sheet.id];
    if (!kept.calculator) {
        kept.calculator = std::make_unique<SheetCalculator>();
        kept.calculator->setOneShot(m_oneShot);
        kept.calculator->setParallel(m_parallel);
        kept.calculator->setBudget(&budgetFor(document));
    }
    return kept;
}

InputBudget& WorkbookCalculator::budgetFor(const LumeraDocument& document) {
    if (!m_budget) {
        m_budget = std::make_unique<InputBudget>(document.inputBytes);
        // One allowance for the cells the file made and those its formulas
        // fill, with the results' own room beside it.
        m_budget->charge(InputBudget::Kind::Cells, document.inputCells);
        m_budget->refund(InputBudget::Kind::Cells, ArraySpills::kResultCells);
    }
    return *m_budget;
}

void WorkbookCalculator::startRequest(const LumeraDocument& document) {
    budgetFor(document);
}

template <typename F> void WorkbookCalculator::run(LumeraDocument& document, int sheetIndex, F&& request) {
    // Between two sheets' requests every sheet's cells are in the document.
    if (m_progress.isDue())
        m_progress.report();
    Kept& kept = keptFor(document, sheetIndex);
    SheetCalculator& calculator = *kept.calculator;
    calculator.setDate1904(document.date1904);
    Sheet& sheet = document.sheets[sheetIndex];
    const bool inStep = calculator.isCalculated() && kept.grid == sheet.cellStorageKey();
    // A grid changed without the calculator: the cells that differ from
    // those it gave back are what it follows.
    std::optional<QList<DependencyGraph::Key>> unseen;
    if (!inStep && canFollow(kept, sheet)) {
        unseen.emplace();
        sheet.forEachCellDifferingFrom(*kept.seen, SheetCalculator::readsDifferently,
                                       [&](int row, int col) { unseen->append(DependencyGraph::key(col, row)); });
        if (unseen->size() > std::max(kCellsAlwaysFollowed, calculator.graph().formulaCount()))
            unseen.reset();
    }
    // Shared no longer, so results are written without copying blocks.
    kept.seen.reset();
    Sheet grid;
    grid.swapCells(sheet);
    if (inStep || unseen)
        calculator.returnSheet(std::move(grid));
    else
        calculator.setSheet(std::move(grid));
    calculator.setWorkbook(document.sheets, sheet.name, document.namedRanges, m_sheetIndex);
    calculator.setExternalBooks(document.externalBooks);
    // While it reports, the cells the calculator holds are back in the document.
    calculator.setProgress(&m_progress, [&](Sheet& cells) {
        sheet.swapCells(cells);
        m_progress.report();
        sheet.swapCells(cells);
    });
    const bool follows = unseen && calculator.follow(*unseen);
    if (follows) {
        m_followed = std::move(*unseen);
        std::sort(m_followed.begin(), m_followed.end());
    }
    request(calculator, inStep || follows);
    m_followed.clear();
    calculator.setProgress(nullptr);
    calculator.releaseWorkbook();
    // The grid comes back as the calculator left it (a spill may have grown it).
    Sheet back = calculator.lendSheet();
    sheet.swapCells(back);
    kept.grid = sheet.cellStorageKey();
    kept.seen = sheet;
}

void WorkbookCalculator::noteNotCalculated(LumeraDocument& document) {
    // Nothing to do while no formula is left not calculated, the usual case.
    if (std::any_of(m_kept.cbegin(), m_kept.cend(),
                    [](const auto& kept) { return kept.second.calculator && kept.second.calculator->hasNotCalculated(); })) {
        // A command after a stop may have evaluated a formula reading one
        // still left (and cleared its mark), and a stop carries only changed
        // cells to other sheets: what reads those formulas, on their sheet
        // and on others, computed from stale values.
        const int n = int(document.sheets.size());
        std::vector<SheetCalculator*> calculators(size_t(n), nullptr);
        for (int t = 0; t < n; ++t) {
            const auto kept = m_kept.find(document.sheets[t].id);
            if (kept != m_kept.end() && kept->second.calculator && kept->second.calculator->isCalculated())
                calculators[size_t(t)] = kept->second.calculator.get();
        }
        QList<QList<CellRef>> stale(n);
        for (int t = 0; t < n; ++t) {
            if (calculators[size_t(t)] && calculators[size_t(t)]->hasNotCalculated())
                stale[t] = calculators[size_t(t)]->leaveReadersNotCalculated(document.sheets[t], {}, true);
        }
        // Each step leaves more formulas not calculated, or ends: at most as
        // many steps as the workbook has formulas, far fewer in practice.
        for (bool more = true; more;) {
            QList<QList<CellRef>> readers(n);
            for (int s = 0; s < n; ++s) {
                if (stale[s].isEmpty())
                    continue;
                for (int t = 0; t < n; ++t) {
                    if (t != s && calculators[size_t(t)])
                        readers[t] += calculators[size_t(t)]->readersOf(document.sheets[s].name, stale[s]);
                }
            }
            more = false;
            for (int t = 0; t < n; ++t) {
                stale[t] = readers[t].isEmpty() ? QList<CellRef>{}
                                                : calculators[size_t(t)]->leaveReadersNotCalculated(document.sheets[t], readers[t], false);
                more = more || !stale[t].isEmpty();
            }
        }
    }
    document.calculationIncomplete = m_progress.stopRequested() || notCalculatedCount() > 0;
}

qsizetype WorkbookCalculator::notCalculatedCount() const {
    qsizetype count = 0;
    for (const auto& [id, kept] : m_kept)
        count += kept.calculator ? kept.calculator->notCalculatedCount() : 0;
    return count;
}

QList<CellRef> WorkbookCalculator::notCalculated(const QUuid& sheet) const {
    const auto kept = m_kept.find(sheet);
    return kept != m_kept.end() && kept->second.calculator ? kept->second.calculator->notCalculated()
                                                          : QList<CellRef>{};
}

bool WorkbookCalculator::canFollow(const Kept& kept, const Sheet& sheet) const {
    if (!kept.calculator || !kept.calculator->isCalculated() || !kept.grid)
        return false;
    return kept.grid == sheet.cellStorageKey() || (kept.seen && kept.seen->cellStorageKey() == kept.grid);
}

void WorkbookCalculator::follow(LumeraDocument& document, int t, QList<Change>& queue) {
    const auto kept = m_kept.find(document.sheets[t].id);
    if (kept == m_kept.end() || kept->second.grid == document.sheets[t].cellStorageKey() ||
        !canFollow(kept->second, document.sheets[t]))
        return;
    bool whole = false;
    run(document, t, [&](SheetCalculator& c, bool inStep) {
        if (!inStep) {
            c.recalculateAll();
            whole = true;
        }
    });
    if (whole) {
        kept->second.calculator->dropChanged();
        queue.append(Change{t, std::nullopt});
    } else if (const QList<CellRef> changed = kept->second.calculator->takeChanged(); !changed.isEmpty()) {
        queue.append(Change{t, changed});
    }
}

void WorkbookCalculator::recalculateAll(LumeraDocument& document) {
    const ProgressScope counted(m_progress, [&] { noteNotCalculated(document); });
    startRequest(document);
    const int n = int(document.sheets.size());
    m_sheetIndex = SheetCalculator::indexOf(document.sheets);
    const SheetCalculator::SheetIndex& byName = m_sheetIndex;
    m_finished.clear();
    for (int i = 0; i < n; ++i) {
        Kept& kept = keptFor(document, i);
        kept.grid = nullptr; // from scratch
        kept.seen.reset();
        run(document, i, [](SheetCalculator& c, bool) { c.loadAll(); });
    }
    QList<QList<int>> reads(n);
    // Formulas computing their references (INDIRECT) read sheets no order
    // knows beforehand: evaluated again once every sheet is, with what reads
    // them on any sheet, so no sheet is done before then.
    bool computed = false;
    for (int i = 0; i < n; ++i) {
        computed = computed || m_kept[document.sheets[i].id].calculator->hasComputedFormulas();
        for (const QString& name : m_kept[document.sheets[i].id].calculator->namedSheets()) {
            const int j = byName.value(name, -1);
            if (j >= 0 && j != i)
                reads[i].append(j);
        }
    }
    for (const QList<int>& component : sheetOrder(reads)) {
        QList<Change> again;
        for (int i : component) {
            run(document, i, [](SheetCalculator& c, bool) {
                c.evaluateAll();
                c.dropChanged();
            });
            if (component.size() > 1)
                again.append(Change{i, std::nullopt});
        }
        // Sheets of one component read one another: the earlier ones read the
        // later ones before these were evaluated.
        propagate(document, again);
        if (component.size() > 1)
            settleCyclesAcrossSheets(document, component);
        // No later component changes these sheets: a calculator that will
        // see no other request gives back its graph and forms now.
        if (m_oneShot && !computed) {
            for (int i : component) {
                m_kept.erase(document.sheets[i].id);
                m_finished.insert(document.sheets[i].id);
            }
        }
    }
    if (computed) {
        QList<Change> again;
        for (int i = 0; i < n; ++i) {
            SheetCalculator& c = *m_kept[document.sheets[i].id].calculator;
            const QList<CellRef> formulas = c.computedFormulasReadingOtherSheets();
            if (formulas.isEmpty())
                continue;
            run(document, i,
                [&](SheetCalculator& calculator, bool) { calculator.recalculateFormulas(formulas); });
            if (const QList<CellRef> changed = c.takeChanged(); !changed.isEmpty())
                again.append(Change{i, changed});
        }
        propagate(document, again);
        settleCyclesAcrossSheets(document);
        if (m_oneShot) {
            for (const Sheet& sheet : std::as_const(document.sheets)) {
                m_kept.erase(sheet.id);
                m_finished.insert(sheet.id);
            }
        }
    }
    ConditionalBounds::refresh(document);
}

void WorkbookCalculator::recalculate(LumeraDocument& document, int sheetIndex, const QList<CellRef>& cells) {
    QList<DependencyGraph::Key> keys;
    keys.reserve(cells.size());
    for (const CellRef& ref : cells) {
        if (ref.col >= 0 && ref.row >= 0)
            keys.append(DependencyGraph::key(ref.col, ref.row));
    }
    recalculateKeys(document, sheetIndex, keys);
}

void WorkbookCalculator::recalculateKeys(LumeraDocument& document, int sheetIndex,
                                         const QList<DependencyGraph::Key>& cells) {
    if (sheetIndex < 0 || sheetIndex >= document.sheets.size())
        return;
    calculateKeys(document, sheetIndex, cells);
    // Rules whose bounds read cells follow them.
    ConditionalBounds::refresh(document);
}

void WorkbookCalculator::writeAndRecalculate(LumeraDocument& document, int sheetIndex, const CellWrite& write) {
    if (sheetIndex < 0 || sheetIndex >= document.sheets.size())
        return;
    Sheet& sheet = document.sheets[sheetIndex];
    const auto kept = m_kept.find(sheet.id);
    // The cells named are all that will differ from those the calculator
    // gave back: what it kept to compare with is let go before the write.
    const bool inStep = kept != m_kept.end() && kept->second.calculator->isCalculated() &&
                        kept->second.grid == sheet.cellStorageKey();
    if (inStep)
        kept->second.seen.reset();
    const QList<DependencyGraph::Key> written = write(sheet);
    // A grid another owner shared (an undo step) was copied to be written.
    if (inStep)
        kept->second.grid = sheet.cellStorageKey();
    if (!written.isEmpty())
        recalculateKeys(document, sheetIndex, written);
}

void WorkbookCalculator::calculateKeys(LumeraDocument& document, int sheetIndex,
                                       const QList<DependencyGraph::Key>& cells) {
    const ProgressScope counted(m_progress, [&] { noteNotCalculated(document); });
    startRequest(document);
    m_sheetIndex = SheetCalculator::indexOf(document.sheets);
    bool whole = false;
    // What the calculator follows first (the sheet changed without it) is
    // carried to other sheets with the cells asked for.
    keptFor(document, sheetIndex).calculator->dropChanged();
    run(document, sheetIndex, [&](SheetCalculator& c, bool ready) {
        // A write into an array formula's range changes the range itself.
        const bool inStep = ready && !c.cutsArrays(cells);
        if (inStep && !m_followed.isEmpty()) {
            // The cells written were followed already, with what depends on them.
            QList<DependencyGraph::Key> rest = cells;
            rest.removeIf([&](DependencyGraph::Key k) {
                return std::binary_search(m_followed.cbegin(), m_followed.cend(), k);
            });
            c.recalculateKeys(rest);
        } else if (inStep) {
            c.recalculateKeys(cells);
        } else {
            if (ready)
                c.dropSpillsOf(cells);
            c.recalculateAll();
            whole = true;
        }
    });
    SheetCalculator& edited = *m_kept[document.sheets[sheetIndex].id].calculator;
    if (document.sheets.size() == 1) {
        // No other sheet reads what changed.
        edited.dropChanged();
        return;
    }
    QList<CellRef> changed = edited.takeChanged();
    if (whole) {
        propagate(document, {Change{sheetIndex, std::nullopt}});
        settleCyclesAcrossSheets(document);
        return;
    }
    // Values typed over values that show the same text still change the cell.
    changed.reserve(changed.size() + cells.size());
    for (DependencyGraph::Key k : cells)
        changed.append(CellRef{DependencyGraph::colOf(k), DependencyGraph::rowOf(k), {}});
    QList<Change> queue{Change{sheetIndex, changed}};
    // Volatile formulas of the other sheets are evaluated again too.
    for (int t = 0; t < document.sheets.size(); ++t) {
        const auto kept = m_kept.find(document.sheets[t].id);
        if (t == sheetIndex || kept == m_kept.end())
            continue;
        const QList<CellRef> volatiles = kept->second.calculator->volatileFormulas();
        if (volatiles.isEmpty() || !canFollow(kept->second, document.sheets[t]))
            continue;
        bool whole = false;
        run(document, t, [&](SheetCalculator& c, bool inStep) {
            whole = !inStep;
            c.recalculateFormulas(volatiles);
        });
        queue.append(changeOf(t, *kept->second.calculator, whole));
    }
    propagate(document, queue);
    settleCyclesAcrossSheets(document);
}

void WorkbookCalculator::moveCells(LumeraDocument& document, int sheetIndex, const GridShift& shift,
                                   const std::function<void(LumeraDocument&)>& edit, bool restored) {
    if (sheetIndex < 0 || sheetIndex >= document.sheets.size()) {
        edit(document);
        return;
    }
    const ProgressScope counted(m_progress, [&] { noteNotCalculated(document); });
    startRequest(document);
    // Calculators of sheets changed without them catch up first, while the
    // cells they follow stand where they changed.
    {
        m_sheetIndex = SheetCalculator::indexOf(document.sheets);
        QList<Change> caughtUp;
        for (int t = 0; t < document.sheets.size(); ++t)
            follow(document, t, caughtUp);
        propagate(document, caughtUp);
    }
    // Which calculators know the cells as they stand before the edit.
    QList<QUuid> inStep;
    for (const Sheet& sheet : std::as_const(document.sheets)) {
        const auto kept = m_kept.find(sheet.id);
        if (kept != m_kept.end() && kept->second.calculator->isCalculated() &&
            kept->second.grid == sheet.cellStorageKey())
            inStep.append(sheet.id);
    }
    const Sheet& edited = document.sheets[sheetIndex];
    const QUuid editedId = edited.id;
    const QString editedName = edited.name;
    // The cells as they stood, shared (an undo step holds them too): the
    // calculator tells by them which formulas the edit rewrote.
    Sheet before;
    if (inStep.contains(editedId))
        before = edited;
    const QList<NamedRange> namesBefore = document.namedRanges;
    edit(document);
    if (sheetIndex >= document.sheets.size() || document.sheets[sheetIndex].id != editedId)
        return;
    // A name the edit left reading deleted cells is "#REF!" as a whole: what
    // reads it reads no moved cell that would tell (a function that reads no
    // argument), so everything is evaluated anew. Rare: only such a deletion.
    const auto lost = [&](const NamedRange& n) {
        return n.formula == QStringLiteral("#REF!") &&
               std::none_of(namesBefore.cbegin(), namesBefore.cend(),
                            [&](const NamedRange& b) { return b.id == n.id && b.formula == n.formula; });
    };
    if (document.namedRanges != namesBefore &&
        std::any_of(document.namedRanges.cbegin(), document.namedRanges.cend(), lost)) {
        recalculateAll(document);
        return;
    }
    // A calculator that cannot move with the cells (arrays on the sheet)
    // evaluates the sheet whole; the others' reads of it move all the same,
    // or they would go on reading where the cells stood.
    const bool follows =
        inStep.contains(editedId) && m_kept[editedId].calculator->moveCells(shift, std::move(before), restored);
    QList<int> others;
    for (int t = 0; t < document.sheets.size(); ++t) {
        const Sheet& sheet = document.sheets[t];
        if (!inStep.contains(sheet.id))
            continue;
        Kept& kept = m_kept[sheet.id];
        if (t != sheetIndex) {
            kept.calculator->moveReadCells(editedName, shift);
            others.append(t);
        } else if (follows) {
            kept.grid = sheet.cellStorageKey(); // the calculator follows the edited cells
        }
    }
    m_sheetIndex = SheetCalculator::indexOf(document.sheets);
    QList<Change> queue;
    if (follows) {
        bool whole = false;
        run(document, sheetIndex, [&](SheetCalculator& c, bool) { whole = !c.settleMove(); });
        queue.append(changeOf(sheetIndex, *m_kept[editedId].calculator, whole));
    } else {
        keptFor(document, sheetIndex).calculator->dropChanged();
        run(document, sheetIndex, [](SheetCalculator& c, bool) { c.recalculateAll(); });
        m_kept[editedId].calculator->dropChanged();
        queue.append(Change{sheetIndex, std::nullopt});
    }
    // The other sheets' calculators follow the formulas the edit rewrote
    // (their cells differ from those they gave back) and evaluate again the
    // formulas whose ranges it cut, and what depends on them.
    for (int t : std::as_const(others)) {
        SheetCalculator& other = *m_kept[document.sheets[t].id].calculator;
        other.dropChanged();
        bool whole = false;
        run(document, t, [&](SheetCalculator& c, bool inStep) {
            whole = !inStep;
            c.settleReads();
        });
        queue.append(changeOf(t, other, whole));
    }
    propagate(document, queue);
    settleCyclesAcrossSheets(document);
    ConditionalBounds::refresh(document);
}

WorkbookCalculator::Change WorkbookCalculator::changeOf(int t, SheetCalculator& calculator, bool whole) {
    if (!whole)
        return Change{t, calculator.takeChanged()};
    calculator.dropChanged();
    return Change{t, std::nullopt};
}

void WorkbookCalculator::sheetsReordered(LumeraDocument& document) {
    const ProgressScope counted(m_progress, [&] { noteNotCalculated(document); });
    startRequest(document);
    m_sheetIndex = SheetCalculator::indexOf(document.sheets);
    QList<Change> queue;
    for (int t = 0; t < document.sheets.size(); ++t) {
        Kept& kept = keptFor(document, t);
        const bool inStep = canFollow(kept, document.sheets[t]);
        if (inStep && !kept.calculator->readsSheetSpans()) {
            follow(document, t, queue);
            continue;
        }
        // A sheet not in step is calculated whole: it may read a range of sheets.
        kept.calculator->dropChanged();
        bool whole = false;
        run(document, t, [&](SheetCalculator& c, bool ready) {
            if (ready) {
                c.recalculateSheetSpans();
            } else {
                c.recalculateAll();
                whole = true;
            }
        });
        queue.append(changeOf(t, *kept.calculator, whole));
    }
    propagate(document, queue);
    settleCyclesAcrossSheets(document);
}

void WorkbookCalculator::sheetsChanged(LumeraDocument& document, const QStringList& names) {
    const ProgressScope counted(m_progress, [&] { noteNotCalculated(document); });
    startRequest(document);
    QSet<QUuid> present;
    for (const Sheet& sheet : std::as_const(document.sheets))
        present.insert(sheet.id);
    for (auto it = m_kept.begin(); it != m_kept.end();)
        it = present.contains(it->first) ? std::next(it) : m_kept.erase(it);
    m_sheetIndex = SheetCalculator::indexOf(document.sheets);
    QList<Change> queue;
    for (int t = 0; t < document.sheets.size(); ++t) {
        Kept& kept = keptFor(document, t);
        if (!canFollow(kept, document.sheets[t])) {
            run(document, t, [](SheetCalculator& c, bool) { c.recalculateAll(); });
            kept.calculator->dropChanged();
            queue.append(Change{t, std::nullopt});
            continue;
        }
        // Asked before the rewritten formulas are followed: what read the
        // names as they were.
        QList<CellRef> readers;
        for (const QString& name : names)
            readers += kept.calculator->readersOf(name);
        // A reference built from text (INDIRECT) may name a sheet of either
        // name, its own sheet's included: each is evaluated again.
        readers += kept.calculator->computedFormulas();
        kept.calculator->dropChanged();
        bool whole = false;
        run(document, t, [&](SheetCalculator& c, bool inStep) {
            if (!inStep) {
                c.recalculateAll();
                whole = true;
                return;
            }
            c.reattachFormulas(readers);
            if (c.readsSheetSpans())
                c.recalculateSheetSpans();
        });
        queue.append(changeOf(t, *kept.calculator, whole));
    }
    propagate(document, queue);
    settleCyclesAcrossSheets(document);
    ConditionalBounds::refresh(document);
}

void WorkbookCalculator::recalculateChanged(LumeraDocument& document) {
    const ProgressScope counted(m_progress, [&] { noteNotCalculated(document); });
    startRequest(document);
    m_sheetIndex = SheetCalculator::indexOf(document.sheets);
    QList<Change> queue;
    for (int t = 0; t < document.sheets.size(); ++t) {
        Kept& kept = keptFor(document, t);
        if (canFollow(kept, document.sheets[t])) {
            follow(document, t, queue);
            continue;
        }
        run(document, t, [](SheetCalculator& c, bool) { c.recalculateAll(); });
        kept.calculator->dropChanged();
        queue.append(Change{t, std::nullopt});
    }
    propagate(document, queue);
    settleCyclesAcrossSheets(document);
    ConditionalBounds::refresh(document);
}

void WorkbookCalculator::propagate(LumeraDocument& document, QList<Change> queue, bool markCycles) {
    for (int step = 0; !queue.isEmpty(); ++step) {
        if (step == kMaxPropagationSteps) {
            if (!markCycles)
                return;
            // The error then flows around the cycle once and settles.
            QList<Change> marked;
            for (const Change& change : std::as_const(queue)) {
                if (!change.cells)
                    continue;
                run(document, change.sheet, [&](SheetCalculator& c, bool) { c.markCircular(*change.cells); });
                marked.append(Change{change.sheet, m_kept[document.sheets[change.sheet].id].calculator->takeChanged()});
            }
            propagate(document, marked, false);
            return;
        }
        const Change change = queue.takeFirst();
        const QString source = document.sheets[change.sheet].name;
        for (int t = 0; t < document.sheets.size(); ++t) {
            // A finished sheet reads none of the sheets still changing.
            if (t == change.sheet || m_finished.contains(document.sheets[t].id))
                continue;
            Kept& kept = keptFor(document, t);
            if (!canFollow(kept, document.sheets[t])) {
                // Not in step: recalculated whole, so it reads the change.
                run(document, t, [](SheetCalculator& c, bool) { c.recalculateAll(); });
                kept.calculator->dropChanged();
                queue.append(Change{t, std::nullopt});
                continue;
            }
            // Cells changed without the calculator are followed first.
            follow(document, t, queue);
            const QList<CellRef> readers = change.cells ? kept.calculator->readersOf(source, *change.cells)
                                                        : kept.calculator->readersOf(source);
            if (readers.isEmpty())
                continue;
            run(document, t, [&](SheetCalculator& c, bool) { c.recalculateFormulas(readers); });
            const QList<CellRef> changed = kept.calculator->takeChanged();
            if (!changed.isEmpty())
                queue.append(Change{t, changed});
        }
    }
}

QHash<int, QSet<DependencyGraph::Key>> WorkbookCalculator::cyclesAcrossSheets(const LumeraDocument& document,
                                                                             const QList<int>& sheets) const {
    using Key = DependencyGraph::Key;
    QHash<int, QSet<Key>> out;
    const int n = int(document.sheets.size());
    const auto calculatorOf = [&](int t) -> const SheetCalculator* {
        const auto kept = m_kept.find(document.sheets[t].id);
        return kept == m_kept.end() || !kept->second.calculator->isCalculated() ? nullptr
                                                                                : kept->second.calculator.get();
    };
    // Only sheets that read one another can hold such a cycle.
    QList<QList<int>> groups;
    if (!sheets.isEmpty()) {
        groups.append(sheets);
    } else {
        QList<QList<int>> reads(n);
        for (int i = 0; i < n; ++i) {
            const SheetCalculator* c = calculatorOf(i);
            if (!c)
                continue;
            for (const QString& name : c->namedSheets()) {
                const int j = m_sheetIndex.value(name, -1);
                if (j >= 0 && j != i)
                    reads[i].append(j);
            }
        }
        groups = sheetOrder(reads);
    }
    for (const QList<int>& group : std::as_const(groups)) {
        if (group.size() < 2)
            continue;
        // A formula is a node, numbered as it is met; what it feeds is found
        // when the search reaches it: the formulas of its sheet that read it
        // or its array's area, and those of the group's other sheets that do.
        struct Node {
            int sheet;
            Key key;
        };
        std::vector<Node> nodes;
        QHash<std::pair<int, Key>, int> numbers;
        const auto number = [&](int sheet, Key k) {
            const auto it = numbers.constFind(std::pair(sheet, k));
            if (it != numbers.cend())
                return *it;
            nodes.push_back(Node{sheet, k});
            numbers.insert(std::pair(sheet, k), int(nodes.size()) - 1);
            return int(nodes.size()) - 1;
        };
        const auto feeds = [&](int v) {
            const Node node = nodes[size_t(v)];
            const SheetCalculator& c = *calculatorOf(node.sheet);
            QList<int> next;
            for (Key k : c.graph().dependents(node.key))
                next.append(number(node.sheet, k));
            QList<CellRef> cells{CellRef{DependencyGraph::colOf(node.key), DependencyGraph::rowOf(node.key), {}}};
            if (const auto claim = c.graph().claim(node.key);
                claim && !c.graph().isBlockedClaim(node.key) && !areaHeld(document.sheets[node.sheet], node.key, *claim)) {
                for (int row = claim->top; row <= claim->bottom; ++row)
                    for (int col = claim->left; col <= claim->right; ++col)
                        if (row != DependencyGraph::rowOf(node.key) || col != DependencyGraph::colOf(node.key))
                            cells.append(CellRef{col, row, {}});
            }
            const QString name = document.sheets[node.sheet].name;
            for (int u : group) {
                const SheetCalculator* other = u == node.sheet ? nullptr : calculatorOf(u);
                if (!other)
                    continue;
                for (const CellRef& reader : other->readersOf(name, cells))
                    next.append(number(u, DependencyGraph::key(reader.col, reader.row)));
            }
            return next;
        };
        // Tarjan's components, without recursion, from every formula that
        // reads another sheet of the group: any such cycle passes one.
        std::vector<int> index, low;
        std::vector<char> onStack;
        std::vector<int> stack;
        struct Frame {
            int node;
            QList<int> next;
            qsizetype at = 0;
        };
        int counter = 0;
        const auto grow = [&] {
            index.resize(nodes.size(), -1);
            low.resize(nodes.size(), 0);
            onStack.resize(nodes.size(), 0);
        };
        const auto search = [&](int root) {
            std::vector<Frame> frames;
            const auto enter = [&](int v) {
                index[size_t(v)] = low[size_t(v)] = counter++;
                stack.push_back(v);
                onStack[size_t(v)] = 1;
                frames.push_back(Frame{v, feeds(v)});
                grow();
            };
            enter(root);
            while (!frames.empty()) {
                Frame& f = frames.back();
                if (f.at < f.next.size()) {
                    const int w = f.next[f.at++];
                    if (index[size_t(w)] < 0)
                        enter(w);
                    else if (onStack[size_t(w)])
                        low[size_t(f.node)] = std::min(low[size_t(f.node)], index[size_t(w)]);
                    continue;
                }
                const int v = f.node;
                frames.pop_back();
                if (!frames.empty())
                    low[size_t(frames.back().node)] = std::min(low[size_t(frames.back().node)], low[size_t(v)]);
                if (low[size_t(v)] != index[size_t(v)])
                    continue;
                std::vector<int> component;
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[size_t(w)] = 0;
                    component.push_back(w);
                } while (w != v);
                const bool spans = std::any_of(component.cbegin(), component.cend(), [&](int c) {
                    return nodes[size_t(c)].sheet != nodes[size_t(v)].sheet;
                });
                if (spans) {
                    for (int c : component)
                        out[nodes[size_t(c)].sheet].insert(nodes[size_t(c)].key);
                }
            }
        };
        for (int t : group) {
            const SheetCalculator* c = calculatorOf(t);
            if (!c)
                continue;
            for (int u : group) {
                if (u == t)
                    continue;
                for (const CellRef& reader : c->readersOf(document.sheets[u].name)) {
                    const int v = number(t, DependencyGraph::key(reader.col, reader.row));
                    grow();
                    if (index[size_t(v)] < 0)
                        search(v);
                }
            }
        }
    }
    return out;
}

void WorkbookCalculator::settleCyclesAcrossSheets(LumeraDocument& document, const QList<int>& sheets) {
    for (int round = 0; round < kMaxCycleRounds; ++round) {
        const QHash<int, QSet<DependencyGraph::Key>> found = cyclesAcrossSheets(document, sheets);
        QList<Change> queue;
        for (int t = 0; t < document.sheets.size(); ++t) {
            if (!sheets.isEmpty() && !sheets.contains(t))
                continue;
            const auto kept = m_kept.find(document.sheets[t].id);
            if (kept == m_kept.end())
                continue;
            SheetCalculator& calculator = *kept->second.calculator;
            const QSet<DependencyGraph::Key> now = found.value(t);
            if (now == calculator.circularAcrossSheets())
                continue;
            const QList<CellRef> changed = calculator.setCircularAcrossSheets(now);
            calculator.dropChanged();
            bool whole = false;
            run(document, t, [&](SheetCalculator& c, bool inStep) {
                if (inStep) {
                    c.recalculateFormulas(changed);
                    return;
                }
                // From scratch, then with the cycle's formulas marked.
                c.recalculateAll();
                c.recalculateFormulas(c.setCircularAcrossSheets(now));
                whole = true;
            });
            queue.append(changeOf(t, calculator, whole));
        }
        if (queue.isEmpty())
            return;
        propagate(document, queue);
    }
}
