#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;
class QVBoxLayout;

// Remove duplicates: a header switch, when the selection has data beside it
// the choice of expanding to the block or keeping the selected cells, the
// columns to compare (all ticked on opening), a count of those chosen, and
// "Remove", which deletes every later row equal in those columns, says how
// many went and stays open.
class RemoveDuplicatesDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    RemoveDuplicatesDialog(EditorController& editor, QWidget* parent = nullptr);

private:
    void rebuildColumns();

    EditorController& m_editor;
    QWidget* m_columns;
    QVBoxLayout* m_columnRows;
};
