#pragma once

#include "dialogs/DialogFrame.h"

class EditorController;

// Sorts the active sheet's rows by up to three columns, each ascending or
// descending, with or without a header row and with case honoured or not.
// The controls edit the editor's sort settings live; Sort runs the editor's
// multi-key sort and closes.
class SortDialog : public DialogFrame {
    Q_OBJECT
public:
    SortDialog(EditorController& editor, QWidget* parent = nullptr);
};
