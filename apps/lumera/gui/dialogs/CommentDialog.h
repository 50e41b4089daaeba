#pragma once

#include "dialogs/DialogFrame.h"
#include "editor/TextFieldPart.h"

class EditorController;
class QLabel;
class QPlainTextEdit;

// The selected cell's comment: a text editor with its character count, Save,
// Cancel and, for a cell that has a comment, Delete. The editor holds the
// whole comment while typing in it stays quick (up to a million characters,
// no paragraph longer than a cell holds); of a longer one (a file's) it
// shows the head and says so under it, and an edit keeps the rest.
class CommentDialog : public DialogFrame {
    Q_OBJECT
public:
    CommentDialog(EditorController& editor, QWidget* parent = nullptr);

private:
    void close();

    EditorController& m_editor;
    QPlainTextEdit* m_text;
    TextFieldPart m_part;
    QLabel* m_count;
    QLabel* m_partNote;
};
