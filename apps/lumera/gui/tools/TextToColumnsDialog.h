#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;
class QTableWidget;

// Text to columns: the delimiter (comma, tab, semicolon, space, pipe or one
// typed in), whether runs of delimiters count as one, and a preview of the
// first five rows; Apply splits the selected rows of the anchor's column into
// the columns to its right, as one undo step.
class TextToColumnsDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    TextToColumnsDialog(EditorController& editor, QWidget* parent = nullptr);

private:
    void showPreview();

    EditorController& m_editor;
    QWidget* m_previewSection;
    QTableWidget* m_table;
};
