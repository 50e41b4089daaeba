#pragma once

#include "tools/ToolDialogFrame.h"

class DialogHost;
class EditorController;
class MacroOutputView;
class QLabel;
class QPlainTextEdit;

// The macro editor: the window's script in a plain-text editor (Return is a
// new line, Tab indents), the API reference folded away, the output panel
// with "Clear Output", and "Run" on Ctrl+Return, enabled while there is a
// script. A run keeps the dialog open and holds the window until it ends,
// which the window shows: a busy cursor, "Run" disabled and a status beside
// the output's title. "Close" and Escape leave script and output as they are
// for the next opening.
class MacroEditorDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    MacroEditorDialog(EditorController& editor, QWidget* parent = nullptr);

    // Registers the dialog with a window's dialog host.
    static void registerWith(DialogHost& host, EditorController& editor);

    QPlainTextEdit* scriptEdit() const { return m_script; }
    MacroOutputView* outputView() const { return m_output; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void run();

    EditorController& m_editor;
    QPlainTextEdit* m_script;
    MacroOutputView* m_output;
    QLabel* m_status;
};
