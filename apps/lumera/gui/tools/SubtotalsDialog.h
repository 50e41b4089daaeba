#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;
class QComboBox;
class QVBoxLayout;

// Subtotals: the column whose changes start a group, the function and the
// columns that get a result; OK sorts the rows under the header, adds a bold
// summary row after each group and a grand row, and groups each group in the
// outline, as one undo step.
class SubtotalsDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    SubtotalsDialog(EditorController& editor, QWidget* parent = nullptr);

private:
    void rebuildColumns();

    EditorController& m_editor;
    QComboBox* m_groupBy;
    QWidget* m_columns;
    QVBoxLayout* m_columnRows;
};
