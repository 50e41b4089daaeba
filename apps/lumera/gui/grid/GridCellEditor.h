#pragma once

#include "editor/TextFieldPart.h"

#include <QLineEdit>
#include <functional>

class QKeyEvent;

// The in-cell editor: a single-line field laid over the cell being edited.
// Each key press goes to `onKey` (the editor's key handler) first; what that
// leaves, the field does: it edits its text itself (arrows outside formula
// pointing, Home and End move the caret) and hands Return or Enter, Tab,
// Shift+Tab and Escape to its owner before focus navigation can take them.
// Copy, cut, paste and select all act on its text; other shortcuts the owner
// claims (`claimsShortcut`) go to `onShortcut`. It edits as much text as a
// cell holds; of a very long one it shows the tail (see TextFieldPart).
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

protected:
    bool event(QEvent* event) override;

private:
    TextFieldPart m_part;
};
