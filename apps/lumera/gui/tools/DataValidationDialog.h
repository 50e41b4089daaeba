#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;

// Data validation: the kind of entry allowed (a list of items, whole or
// decimal numbers or a text length within bounds, a date), the input and
// error messages and the error style; Apply adds the rule over the selected
// block as one undo step. The fields keep their values between openings.
class DataValidationDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    DataValidationDialog(EditorController& editor, QWidget* parent = nullptr);
};
