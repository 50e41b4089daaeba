#pragma once

#include "editor/TextFieldPart.h"

#include <QLineEdit>
#include <functional>
#include <optional>

class QInputMethodEvent;
class QKeyEvent;

// The in-cell editor: a single-line field laid over the cell being edited.
// Each key press goes to `onKey` (the editor's key handler) first; what that
// leaves, the field does: it edits its text itself (arrows outside formula
// pointing, Home and End move the caret) and hands Return or Enter, Tab,
// Shift+Tab and Escape to its owner before focus navigation can take them.
// Copy, cut, paste and select all act on its text; other shortcuts the owner
// claims (`claimsShortcut`) go to `onShortcut`. It edits as much text as a
// cell holds; of a long one it shows the tail it can show (see
// TextFieldPart), also while typing lengthens it, so a key costs the same
// whatever the text's length.
class GridCellEditor : public QLineEdit {
    Q_OBJECT
public:
    enum class Command { Return, Tab, Backtab, Escape };

    explicit GridCellEditor(QWidget* parent);

    std::function<bool(const QKeyEvent&)> onKey; // true when the press was handled
    std::function<void(Command)> onCommand;
    std::function<bool(const QKeyEvent&)> claimsShortcut;
    std::function<void(const QKeyEvent&)> onShortcut;

    // Shows `whole` unless the field already holds it (the caret then stays).
    void showText(const QString& whole);
    // The text being edited, whole.
    const QString& wholeText() const { return m_part.whole(); }
    // The caret's position in the whole text; setting it puts the caret
    // there when the field shows that part.
    qsizetype wholeCaret() const { return m_part.start() + cursorPosition(); }
    void setWholeCaret(qsizetype at);

    // Gives the field the keyboard and puts the caret after the last
    // character, once the current event is done.
    void focusAtEndLater();

signals:
    // The user edited the text: `whole` is all of it.
    void wholeTextEdited(const QString& whole);

public slots:
    // Ctrl+Z and the Edit menu's Undo (which calls the focused field's slot),
    // Ctrl+Y, Ctrl+Shift+Z and the menu's Redo.
    void undo();
    void redo();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // How many characters of `whole` the field holds at most.
    qsizetype reach(const QString& whole) const;
    // Keeps the tail of a long text typed on at its end; true when it did.
    bool keepPartShort();
    // After a key: `typed` when it typed text.
    void followTyping(bool typed);
    // Whether undo takes back a run of typing the field's own undo forgot:
    // the caret and the text are still where the run left them.
    bool typedRunLetGo() const;
    // Whether redo puts back the run undo took: nothing changed since.
    bool undoneRunHolds() const;

    struct Text {
        QString whole;
        qsizetype caret = 0;
    };
    // Shows `text` with its caret, as the user's own edit.
    void restore(const Text& text);

    // A run of typing: the text and caret before it, whether the field has
    // since let go of the head of what it held, and where the run left the
    // caret and the text's length.
    struct Typing {
        QString whole;
        qsizetype caret = 0;
        bool letGo = false;
        qsizetype caretAfter = 0;
        qsizetype sizeAfter = 0;
    };
    std::optional<Typing> m_typing;
    // The run undo took: the text before it and at its end.
    struct Undone {
        Text before;
        Text after;
    };
    std::optional<Undone> m_undone;
    QString m_before;
    qsizetype m_beforeCaret = 0;

    TextFieldPart m_part;
};
