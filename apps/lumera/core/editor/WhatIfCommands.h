#pragma once

#include "editor/CellAccess.h"

#include <QUuid>
#include <memory>

struct EditorContext;

// Goal seek, the solver and scenarios over the editor's state and document.
// A goal seek, a solver run, a scenario's Show and Restore are each one undo
// step that marks the workbook edited; each is refused as a whole, with the
// reason in its dialog's message, where the sheet's protection forbids it.
// Trials recalculate only what depends on the cells they write.
class WhatIfCommands {
public:
    explicit WhatIfCommands(const std::shared_ptr<EditorContext>& context);

    // Goal seek: the dialog opens without a result; the fields keep their texts.
    void goalSeekOnAppear();
    void performGoalSeek();

    // Solver: appends an empty "<=" row; removes the row at `index`.
    void addSolverConstraint();
    void removeSolverConstraint(int index);
    void runSolver();

    // Scenario manager: empties the form and fills the changing cells from
    // the selection.
    void scenarioManagerOnAppear();
    // Captures the form's cells into a new scenario (or the one being edited).
    void saveScenario();
    void deleteScenario(const QUuid& id);
    // Shows a scenario on the active sheet, keeping the values it replaces
    // (on each sheet, the first time a cell is reached) for Restore.
    void applyScenario(const QUuid& id);
    // Puts the kept values back into the sheets they came from.
    void restoreOriginalValues();
    bool hasOriginalValues() const;

private:
    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
