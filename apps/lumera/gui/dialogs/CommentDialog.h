#pragma once

#include "dialogs/DialogFrame.h"
#include "editor/TextFieldPart.h"

class EditorController;
class QLabel;
class QPlainTextEdit;

// The selected cell's comment: a text editor with its character count, Save,
// Cancel and, for a cell that has a comment, Delete. Of a very long comment
// (a file's) the editor shows the head; an edit keeps the rest.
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
};
