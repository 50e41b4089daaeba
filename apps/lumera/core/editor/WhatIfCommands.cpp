/*
 * Runs goal seek, the solver and scenarios on the active sheet, and puts back what scenarios have
 * overwritten. Commands that write cells first check them against sheet protection, leaving a
 * message in WhatIfState when refused. They then copy the cells, change the document through
 * binding.modify, and compare the copy with the sheet to build the undo step, so the copy has to
 * be taken before the edit. Adding and deleting scenarios swaps the workbook's whole list instead.
 * The values that scenarios overwrite are gathered in WhatIfState by applyScenario and used up by
 * restoreOriginalValues.
 */
#include "editor/WhatIfCommands.h"

#include "editor/CellEditStep.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetProtection.h"
#include "editor/StepGroup.h"
#include "model/ArrayRanges.h"
#include "tools/GoalSeek.h"
#include "tools/ScenarioCells.h"
#include "tools/Solver.h"
#include "tools/WhatIfCells.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace {

QString protectedMessage() {
    return QStringLiteral("The sheet is protected: its locked cells cannot be changed.");
}

// One locked cell refuses the whole list, and an empty list is allowed. QRect takes the column
// before the row.
bool allowsWriting(const Sheet& sheet, const QList<CellPosition>& cells) {
    return std::all_of(cells.begin(), cells.end(), [&](const CellPosition& at) {
        return SheetProtection::allows(sheet, ProtectedAction::EditContents, QRect(at.col, at.row, 1, 1));
    });
}

// The message refusing a trial that would write part of an array formula:
// a changing cell is never one of an array's cells.
std::optional<QString> arrayRefusal(const Sheet& sheet, const QList<CellPosition>& cells) {
    QList<QRect> areas;
    for (const CellPosition& at : cells)
        areas.append(QRect(at.col, at.row, 1, 1));
    // Cells are tested one at a time, so even a list that covers an entire array is refused. The
    // message names the first array met.
    for (const QRect& area : std::as_const(areas))
        if (const QList<QRect> ranges = ArrayRanges::meeting(sheet, area); !ranges.isEmpty())
            return ArrayRanges::partMessage(ranges.front());
    return std::nullopt;
}

// The changes of `cells` between `before` (their content then) and the sheet now.
QList<CellChange> changesOf(const Sheet& now, const QList<std::pair<CellPosition, Cell>>& before) {
    QList<CellChange> changes;
    for (const auto& [at, was] : before) {
        const Cell& is = now.cellAt(at.row, at.col);
        // Only content counts here, not a formula's computed result. The kind is compared too, as
        // a number and a text can have the same raw text. A cell that ends as it began gives no
        // change, and callers push no undo step for an empty list.
        if (was.value() != is.value() || was.formulaOpt() != is.formulaOpt() || was.kind() != is.kind())
            changes.append({at, was, is});
    }
    return changes;
}

// Distinct positions, in their first order.
QList<CellPosition> distinct(const QList<CellPosition>& cells) {
    QList<CellPosition> out;
    // The set answers whether a position was met and the list keeps the order: A1, B1, A1 gives
    // A1, B1. A repeated position would otherwise be recorded twice in an undo step.
    QSet<CellPosition> seen;
    for (const CellPosition& at : cells)
        if (!seen.contains(at)) {
            seen.insert(at);
            out.append(at);
        }
    return out;
}

// Copies the cells themselves, so the result still holds the old content after the sheet is
// edited. changesOf relies on that.
QList<std::pair<CellPosition, Cell>> contentOf(const Sheet& sheet, const QList<CellPosition>& cells) {
    QList<std::pair<CellPosition, Cell>> out;
    out.reserve(cells.size());
    for (const CellPosition& at : cells)
        out.append({at, sheet.cellAt(at.row, at.col)});
    return out;
}

// The workbook's scenario list on either side of an add or a delete.
class ScenarioListStep final : public UndoStep {
public:
    ScenarioListStep(const std::shared_ptr<EditorContext>& context, QString name, QList<Scenario> before,
                     QList<Scenario> after)
        : m_context(context), m_name(std::move(name)), m_before(std::move(before)), m_after(std::move(after)) {}
    QString actionName() const override { return m_name; }
    void undo() override { apply(m_before); }
    void redo() override { apply(m_after); }

private:
    // Puts a complete list in place, so nothing needs to be matched by id. Undo and redo are edits
    // themselves and each raises changeCount; it is not wound back.
    void apply(const QList<Scenario>& list) {
        const std::shared_ptr<EditorContext> context = m_context.lock();
        if (!context)
            return;
        auto action = context->state.action();
        context->binding.modify([&](LumeraDocument& doc) {
            doc.scenarios = list;
            ++doc.changeCount;
        });
    }

    // Weak, so that a step does not keep its context alive; once the context is gone, undo and
    // redo do nothing.
    std::weak_ptr<EditorContext> m_context;
    QString m_name;
    QList<Scenario> m_before;
    QList<Scenario> m_after;
};

} // namespace

WhatIfCommands::WhatIfCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

// Goal seek ------------------------------------------------------------------

void WhatIfCommands::goalSeekOnAppear() {
    // Clears only the outcome of an earlier run; the target cell, target value and changing cell
    // stay as entered.
    auto action = m_context->state.action();
    m_context->state.whatIf.gsResult = QString();
    m_context->state.whatIf.gsFound = false;
}

void WhatIfCommands::performGoalSeek() {
    EditorContext& ctx = *m_context;
    WhatIfState& w = ctx.state.whatIf;
    if (!m_access.hasActiveSheet())
        return;
    auto action = ctx.state.action();
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    // The plan is either a Result that says why the seek cannot start or a Plan to run. Nothing
    // has been written at this point.
    const auto planned = GoalSeek::plan(sheet, {w.gsTargetCell(), w.gsTargetValue(), w.gsChangingCell()});
    // Reset ahead of the refusals below, so that a refused run does not still show the success of
    // an earlier one.
    w.gsFound = false;
    if (const auto* refused = std::get_if<GoalSeek::Result>(&planned)) {
        w.gsResult = refused->message;
        return;
    }
    const GoalSeek::Plan plan = std::get<GoalSeek::Plan>(planned);
    if (!allowsWriting(sheet, {plan.changing})) {
        w.gsResult = protectedMessage();
        return;
    }
    if (const std::optional<QString> refusal = arrayRefusal(sheet, {plan.changing})) {
        w.gsResult = *refusal;
        return;
    }
    // The undo step finds its sheet by id, as the index may change once sheets are added, moved or
    // removed.
    const QUuid sheetId = sheet.id;
    const QList<std::pair<CellPosition, Cell>> before = contentOf(sheet, {plan.changing});
    GoalSeek::Result result;
    // The trials write into the document, so the whole search runs inside one modify and counts as
    // one change, however many trials it takes.
    ctx.binding.modify([&](LumeraDocument& doc) {
        WhatIfCells cells(doc, index, ctx.calculators);
        result = GoalSeek::run(cells, plan);
        ++doc.changeCount;
    });
    qCDebug(lcEditor) << "goal seek ran" << result.trials << "trials";
    w.gsResult = result.message;
    w.gsFound = result.outcome == GoalSeek::Outcome::Found;
    // The sheet is fetched again from the binding, because a reference into a Qt list need not
    // stay valid once that list has been modified.
    QList<CellChange> changes = changesOf(ctx.binding.document().sheets[index], before);
    if (ctx.undo && !changes.isEmpty())
        ctx.undo->push(std::make_unique<CellEditStep>(m_context, sheetId, QStringLiteral("Goal Seek"),
                                                      CellFields::content(), std::move(changes)));
}

// Solver ----------------------------------------------------------------------

void WhatIfCommands::addSolverConstraint() {
    auto action = m_context->state.action();
    m_context->state.whatIf.solverConstraints.update([](QList<SolverConstraint>& rows) { rows.append(SolverConstraint{}); });
}

void WhatIfCommands::removeSolverConstraint(int index) {
    auto action = m_context->state.action();
    m_context->state.whatIf.solverConstraints.update([index](QList<SolverConstraint>& rows) {
        // An index outside the rows leaves the constraints as they are.
        if (index >= 0 && index < rows.size())
            rows.removeAt(index);
    });
}

void WhatIfCommands::runSolver() {
    EditorContext& ctx = *m_context;
    WhatIfState& w = ctx.state.whatIf;
    if (!m_access.hasActiveSheet())
        return;
    auto action = ctx.state.action();
    // Every return below has to set this back to false, as the three refusals do; a new early
    // return must do the same, or the state stays at running.
    w.solverRunning = true;
    w.solverSolved = false;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    const Solver::Request request{w.solverObjectiveCell(), Solver::goalOf(w.solverObjectiveGoal()),
                                  w.solverTargetValue(), w.solverVariableCells(), w.solverConstraints()};
    const auto planned = Solver::plan(sheet, request);
    // A plain string in place of a plan is the reason for refusing, and is shown as it stands.
    if (const auto* refused = std::get_if<QString>(&planned)) {
        w.solverResultMessage = *refused;
        w.solverRunning = false;
        return;
    }
    const Solver::Plan plan = std::get<Solver::Plan>(planned);
    // The cells to check and to copy for undo: each once, and only those within the sheet's
    // present size. With 10 rows the rows run from 0 to 9, so a variable in row 10 is left out.
    // The plan given to Solver::run is not narrowed by this.
    QList<CellPosition> written;
    for (const CellPosition& at : distinct(plan.variables))
        if (at.row < sheet.rowCount() && at.col < sheet.columnCount())
            written.append(at);
    if (!allowsWriting(sheet, written)) {
        w.solverResultMessage = protectedMessage();
        w.solverRunning = false;
        return;
    }
    if (const std::optional<QString> refusal = arrayRefusal(sheet, written)) {
        w.solverResultMessage = *refusal;
        w.solverRunning = false;
        return;
    }
    const QUuid sheetId = sheet.id;
    // Taken before the run, since the evaluations overwrite these cells.
    const QList<std::pair<CellPosition, Cell>> before = contentOf(sheet, written);
    Solver::Result result;
    // All evaluations belong to one edit and raise changeCount by one.
    ctx.binding.modify([&](LumeraDocument& doc) {
        WhatIfCells cells(doc, index, ctx.calculators);
        result = Solver::run(cells, plan);
        ++doc.changeCount;
    });
    qCDebug(lcEditor) << "solver ran" << result.evaluations << "evaluations";
    w.solverResultMessage = result.message;
    w.solverSolved = result.solved;
    w.solverRunning = false;
    QList<CellChange> changes = changesOf(ctx.binding.document().sheets[index], before);
    if (ctx.undo && !changes.isEmpty())
        ctx.undo->push(std::make_unique<CellEditStep>(m_context, sheetId, QStringLiteral("Solver"),
                                                      CellFields::content(), std::move(changes)));
}

// Scenarios -------------------------------------------------------------------

void WhatIfCommands::scenarioManagerOnAppear() {
    WhatIfState& w = m_context->state.whatIf;
    auto action = m_context->state.action();
    // A leftover id would make the next saveScenario replace that scenario instead of adding a new
    // one.
    w.scenarioEditingId = std::nullopt;
    w.scenarioName = QString();
    w.scenarioComment = QString();
    w.scenarioMessage = QString();
    // The selection suggests the changing cells: none without an anchor, the anchor's label when
    // there is no end, and otherwise the labels of the span between the two.
    const OptionalAddress anchor = m_context->state.selection.anchor();
    const OptionalAddress end = m_context->state.selection.selectionEnd();
    if (!anchor)
        w.scenarioChangingCells = QString();
    else if (!end)
        w.scenarioChangingCells = anchor->label();
    else
        w.scenarioChangingCells = ScenarioCells::selectionLabels(cellSpan(*anchor, *end));
}

void WhatIfCommands::saveScenario() {
    EditorContext& ctx = *m_context;
    WhatIfState& w = ctx.state.whatIf;
    if (!m_access.hasActiveSheet())
        return;
    auto action = ctx.state.action();
    const Sheet& sheet = m_access.activeSheet();
    Scenario scenario;
    scenario.name = w.scenarioName();
    // The values stored are those the active sheet holds at this moment, read for the keys found
    // in the text entered.
    scenario.changingCells = ScenarioCells::capture(sheet, ScenarioCells::keys(w.scenarioChangingCells()));
    scenario.comment = w.scenarioComment();
    scenario.sheetId = sheet.id;
    const QList<Scenario> before = ctx.binding.document().scenarios;
    QList<Scenario> after = before;
    // An edited scenario is replaced at its place in the list. If it has been deleted meanwhile,
    // the list stays as it was and nothing is appended.
    if (const std::optional<QUuid> editing = w.scenarioEditingId()) {
        const auto it = std::find_if(after.begin(), after.end(), [&](const Scenario& s) { return s.id == *editing; });
        if (it != after.end())
            *it = scenario;
    } else {
        after.append(scenario);
    }
    // The form is emptied before the comparison, so this happens whether or not the list changed.
    w.scenarioName = QString();
    w.scenarioChangingCells = QString();
    w.scenarioComment = QString();
    w.scenarioEditingId = std::nullopt;
    if (after == before)
        return;
    // The document and the undo step get the same two lists, so an undo brings back exactly the
    // list seen before saving.
    ctx.binding.modify([&](LumeraDocument& doc) {
        doc.scenarios = after;
        ++doc.changeCount;
    });
    if (ctx.undo)
        ctx.undo->push(std::make_unique<ScenarioListStep>(m_context, QStringLiteral("Add Scenario"), before, after));
}

// Needs no active sheet, because scenarios belong to the workbook.
void WhatIfCommands::deleteScenario(const QUuid& id) {
    EditorContext& ctx = *m_context;
    const QList<Scenario> before = ctx.binding.document().scenarios;
    QList<Scenario> after = before;
    // removeIf returns how many it removed; with an unknown id that is 0, and neither an edit nor
    // an undo step is made.
    if (after.removeIf([&](const Scenario& s) { return s.id == id; }) == 0)
        return;
    auto action = ctx.state.action();
    ctx.binding.modify([&](LumeraDocument& doc) {
        doc.scenarios = after;
        ++doc.changeCount;
    });
    if (ctx.undo)
        ctx.undo->push(
            std::make_unique<ScenarioListStep>(m_context, QStringLiteral("Delete Scenario"), before, after));
}

void WhatIfCommands::applyScenario(const QUuid& id) {
    EditorContext& ctx = *m_context;
    WhatIfState& w = ctx.state.whatIf;
    if (!m_access.hasActiveSheet())
        return;
    const QList<Scenario>& scenarios = ctx.binding.document().scenarios;
    const auto found = std::find_if(scenarios.begin(), scenarios.end(), [&](const Scenario& s) { return s.id == id; });
    if (found == scenarios.end())
        return;
    const Scenario scenario = *found;
    auto action = ctx.state.action();
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];

    // A formula cell keeps its formula: the scenario's text is not written there.
    QList<std::pair<CellPosition, QString>> texts;
    QList<CellPosition> targets;
    for (auto it = scenario.changingCells.cbegin(); it != scenario.changingCells.cend(); ++it) {
        // A key that locates no cell on the active sheet is skipped, and the rest of the scenario
        // is still shown.
        const std::optional<CellPosition> at = ScenarioCells::locate(sheet, it.key());
        if (!at || sheet.cellAt(at->row, at->col).hasFormula())
            continue;
        texts.append({*at, it.value()});
        targets.append(*at);
    }
    // Two keys may lead to one cell. The copies for undo and for the originals need each cell
    // once.
    targets = distinct(targets);
    // Both refusals come before the originals are touched, so a refused Show records nothing for a
    // later restore.
    if (!allowsWriting(sheet, targets)) {
        w.scenarioMessage = protectedMessage();
        return;
    }
    if (const std::optional<QString> refusal = arrayRefusal(sheet, targets)) {
        w.scenarioMessage = *refusal;
        return;
    }
    w.scenarioMessage = QString();

    // The first value each cell of each sheet had before any Show reached it.
    QList<ScenarioOriginals> originals = w.scenarioOriginalValues();
    auto entry = std::find_if(originals.begin(), originals.end(),
                              [&](const ScenarioOriginals& o) { return o.sheetId == sheet.id; });
    if (entry == originals.end()) {
        originals.append(ScenarioOriginals{sheet.id, {}});
        // Appending can move the list's storage, which makes the earlier iterator invalid, so it
        // is taken anew from the end.
        entry = originals.end() - 1;
    }
    QSet<CellPosition> recorded;
    for (const auto& [at, cell] : entry->cells)
        recorded.insert(at);
    // Cells already recorded keep their first value. If A1 held 10, one scenario wrote 20 and the
    // next writes 30, the original stays 10 and a restore gives 10.
    for (const CellPosition& at : targets)
        if (!recorded.contains(at))
            entry->cells.append({at, sheet.cellAt(at.row, at.col)});
    // With no cell to write, the entry just added would be empty. Left in, it would make
    // hasOriginalValues true with nothing to restore.
    if (entry->cells.isEmpty())
        originals.erase(entry);
    w.scenarioOriginalValues = originals;

    const QUuid sheetId = sheet.id;
    const QList<std::pair<CellPosition, Cell>> before = contentOf(sheet, targets);
    // The originals and the undo copy are both complete by now; taken after this write, they would
    // hold the scenario's values.
    ctx.binding.modify([&](LumeraDocument& doc) {
        WhatIfCells cells(doc, index, ctx.calculators);
        cells.write(texts);
        ++doc.changeCount;
    });
    // Showing a scenario whose values are already in the cells gives no changes, and so no undo
    // step.
    QList<CellChange> changes = changesOf(ctx.binding.document().sheets[index], before);
    if (ctx.undo && !changes.isEmpty())
        ctx.undo->push(std::make_unique<CellEditStep>(m_context, sheetId, QStringLiteral("Show Scenario"),
                                                      CellFields::content(), std::move(changes)));
}

void WhatIfCommands::restoreOriginalValues() {
    EditorContext& ctx = *m_context;
    WhatIfState& w = ctx.state.whatIf;
    const QList<ScenarioOriginals> originals = w.scenarioOriginalValues();
    if (originals.isEmpty())
        return;
    const LumeraDocument& document = ctx.binding.document();
    // A pass of checks over every sheet before anything is written: one locked cell on any of them
    // refuses the restore as a whole. Sheets that no longer exist are passed over.
    for (const ScenarioOriginals& o : originals) {
        const int index = CellEditStep::sheetIndexOf(document, o.sheetId);
        QList<CellPosition> cells;
        for (const auto& [at, cell] : o.cells)
            cells.append(at);
        if (index >= 0 && !allowsWriting(document.sheets[index], cells)) {
            auto action = ctx.state.action();
            w.scenarioMessage = protectedMessage();
            return;
        }
    }
    auto action = ctx.state.action();
    w.scenarioMessage = QString();
    // What one sheet held just before the restore. The index serves to read the sheet again after
    // the edit, which changes cells and not the order of sheets; the id goes into the undo step.
    struct Restored {
        int index;
        QUuid sheetId;
        QList<std::pair<CellPosition, Cell>> before;
    };
    QList<Restored> restored;
    for (const ScenarioOriginals& o : originals) {
        const int index = CellEditStep::sheetIndexOf(document, o.sheetId);
        if (index < 0)
            continue;
        QList<CellPosition> cells;
        for (const auto& [at, cell] : o.cells)
            cells.append(at);
        restored.append({index, o.sheetId, contentOf(document.sheets[index], cells)});
    }
    // All sheets are restored within one modify, counted as one change.
    ctx.binding.modify([&](LumeraDocument& doc) {
        for (const ScenarioOriginals& o : originals) {
            const int index = CellEditStep::sheetIndexOf(doc, o.sheetId);
            if (index < 0)
                continue;
            WhatIfCells cells(doc, index, ctx.calculators);
            cells.restore(o.cells);
        }
        ++doc.changeCount;
    });
    // The originals are used up, so the next Show starts recording from the values now in the
    // cells.
    w.scenarioOriginalValues = QList<ScenarioOriginals>();
    std::vector<std::unique_ptr<UndoStep>> steps;
    // Each sheet whose cells really changed gets its own step. These have empty names because the
    // group around them carries the one shown, and a single undo takes back all sheets together.
    for (const Restored& r : restored) {
        QList<CellChange> changes = changesOf(ctx.binding.document().sheets[r.index], r.before);
        if (!changes.isEmpty())
            steps.push_back(std::make_unique<CellEditStep>(m_context, r.sheetId, QString(), CellFields::content(),
                                                           std::move(changes)));
    }
    if (ctx.undo && !steps.empty())
        ctx.undo->push(std::make_unique<StepGroup>(QStringLiteral("Restore Original Values"), std::move(steps)));
}

bool WhatIfCommands::hasOriginalValues() const {
    return !m_context->state.whatIf.scenarioOriginalValues().isEmpty();
}
