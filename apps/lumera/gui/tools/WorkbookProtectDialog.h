#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;

// Protect Workbook Structure: an optional password with its confirmation
// (a mismatch shows at once), and, while the workbook has a password, the
// current password that Unprotect Workbook and a new Protect ask for.
class WorkbookProtectDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    WorkbookProtectDialog(EditorController& editor, QWidget* parent = nullptr);
};
