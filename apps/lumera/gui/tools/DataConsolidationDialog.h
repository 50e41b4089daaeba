#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;
class QVBoxLayout;

// Data consolidation: a function, a list of source ranges (added and removed
// row by row) and a destination cell; "Consolidate" writes the block of
// results and closes, unless a limit or the sheet's protection refuses it.
class DataConsolidationDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    DataConsolidationDialog(EditorController& editor, QWidget* parent = nullptr);

private:
    void rebuildRanges();

    EditorController& m_editor;
    QWidget* m_rangeList;
    QVBoxLayout* m_rangeRows;
};
