#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;
class QVBoxLayout;

// The name manager: the workbook's defined names, each with its range, its
// sheet badge and a delete button, above a form that adds a name ("Add", Return)
// from a name, the range it refers to and its scope.
class NameManagerDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    NameManagerDialog(EditorController& editor, QWidget* parent = nullptr);

private:
    void rebuildList();

    EditorController& m_editor;
    QWidget* m_list;
    QVBoxLayout* m_rows;
};
