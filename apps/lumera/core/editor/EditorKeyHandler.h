#pragma once

#include "editor/KeyPress.h"

class EditorController;

// The editor's keyboard path while the focus rests on the editor itself (not
// in the grid or a text field): moving and extending the selection, jumps,
// starting and ending cell edits, formula pointing with the arrows, F2 and F4
// during formula entry, and the Ctrl shortcuts. Auto-repeated presses pass
// on. While a cell is being edited, its text owns the editing keys (arrows,
// Return, Tab, Escape, Delete, Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V).
class EditorKeyHandler {
public:
    explicit EditorKeyHandler(EditorController& editor) : m_editor(editor) {}

    KeyResult handleKeyPress(const KeyPress& press);

private:
    KeyResult arrow(const KeyPress& press, int dx, int dy);
    KeyResult returnKey(const KeyPress& press);
    KeyResult escape();
    KeyResult f2();
    KeyResult ctrlShortcut(const KeyPress& press);
    KeyResult typedText(const KeyPress& press);
    // Opens the in-cell edit of the selected cell with its stored text.
    void startEditWithStoredText();
    // Ctrl+Page Up and Down: the next visible sheet that way, if any.
    void stepSheet(int delta);

    bool editing() const;

    EditorController& m_editor;
};
