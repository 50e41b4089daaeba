#pragma once

#include "dialogs/DialogFrame.h"
#include "editor/SizeDialogCommands.h"

class EditorController;
class QLabel;
class QLineEdit;

// The column width or row height dialog: a field of points with − and +,
// Auto-fit, Cancel and OK for the column or row in the dialog state.
class SizeDialog : public DialogFrame {
    Q_OBJECT
public:
    SizeDialog(EditorController& editor, SizeDialogCommands::Axis axis, QWidget* parent = nullptr);

private:
    // Closes the dialog, or shows why the size was refused and stays open.
    void closeUnlessRefused(const QString& refusal);
    void close();
    void refresh();

    EditorController& m_editor;
    SizeDialogCommands::Axis m_axis;
    QLineEdit* m_field;
    QLabel* m_message;
};
