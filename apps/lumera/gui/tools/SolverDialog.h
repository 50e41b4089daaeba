#pragma once

#include "tools/ToolDialogFrame.h"

#include <QList>
#include <QUuid>

class EditorController;
class QVBoxLayout;

// The solver: the objective cell and its goal (max, min or a value), the
// variable cells, the constraint rows, and the outcome of the last Solve,
// green only for a solution found. Every field is the editor's solver state,
// so a reopened dialog shows the last use. Solve is enabled while the
// objective and the variables hold text.
class SolverDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    SolverDialog(EditorController& editor, QWidget* parent = nullptr);

private:
    // Lays the constraint rows out again when rows were added or removed.
    void rebuildConstraints();

    EditorController& m_editor;
    QWidget* m_constraints;
    QVBoxLayout* m_constraintRows;
    QList<QUuid> m_shownIds;
};
