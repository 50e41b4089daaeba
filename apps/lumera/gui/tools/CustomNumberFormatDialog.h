#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;
class QVBoxLayout;

// Custom number format: a category list, the format code field, a preview of
// the selected cell under the code and the category's preset codes; Apply
// stores the code in every selected cell as one undo step.
class CustomNumberFormatDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    CustomNumberFormatDialog(EditorController& editor, QWidget* parent = nullptr);

private:
    void rebuildPresets();

    EditorController& m_editor;
    QVBoxLayout* m_presetRows;
};
