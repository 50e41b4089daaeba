#pragma once

#include "dialogs/DialogFrame.h"

class EditorController;

// Three cards (values, formulas, formatting), each pasting that aspect of the
// window's own copy at the selected cell and closing.
class PasteSpecialDialog : public DialogFrame {
    Q_OBJECT
public:
    PasteSpecialDialog(EditorController& editor, QWidget* parent = nullptr);
};
