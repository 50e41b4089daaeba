#pragma once

#include "editor/TextFieldPart.h"

#include <QLineEdit>
#include <QList>
#include <optional>

class QContextMenuEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

// A one-line field that edits a text of any length but holds only a window
// of it around the caret: a line edit lays out and shapes all it holds on
// every key, so a key at the end of a 30,000-character formula costs what a
// short one does. Everything the user does acts on the whole text as a line
// edit holding all of it would: typing, the caret and the selection with the
// arrows, Home, End and Shift, select all, copy, cut and paste, undo and redo;
// the window moves with the caret. A mouse drag selects within the window.
// Callers set and read the text whole (`setWholeText`, `wholeText`); what
// `text()` returns is the window only.
class WindowedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit WindowedLineEdit(QWidget* parent = nullptr);

    // Replaces the text, as setText does: the caret after its last character,
    // nothing selected, undo started again.
    void setWholeText(const QString& whole);
    const QString& wholeText() const { return m_part.whole(); }
    // The caret and the selection's other end in the whole text (the same
    // position when nothing is selected).
    qsizetype wholeCaret() const;
    qsizetype wholeAnchor() const;
    void setWholeSelection(qsizetype anchor, qsizetype caret);
    void setWholeCaret(qsizetype at) { setWholeSelection(at, at); }
    QString wholeSelectedText() const;
    // Where the characters the field holds start in the whole text.
    qsizetype windowStart() const { return m_part.start(); }
    // At most about `characters` are held around the caret; 0 (the default):
    // as many as a dozen of the field's widths show.
    void setWindowReach(qsizetype characters);

signals:
    // The user changed the text: `whole` is all of it.
    void wholeTextEdited(const QString& whole);

public slots:
    // The field's own slots, for the whole text (the Edit menu calls them by name).
    void undo();
    void redo();
    void selectAll();
    void copy() const;
    void cut();
    void paste();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // One step of undo or redo: [at, at + length) becomes `text`, then the
    // selection runs from `anchor` to `caret`.
    struct Step {
        qsizetype at = 0;
        qsizetype length = 0;
        QString text;
        qsizetype anchor = 0;
        qsizetype caret = 0;
    };
    // A state of the window while its own undo runs.
    struct Shown {
        QString text;
        qsizetype anchor = 0;
        qsizetype caret = 0;
    };

    qsizetype reach() const;
    qsizetype margin() const { return reach() / 4; }
    qsizetype windowEnd() const { return m_part.start() + m_part.shown().size(); }
    // Takes in what the field did to its window.
    void followField();
    // Before an event the field handles: a selection of the whole window
    // made by the field itself (a triple click, focus by Tab) is all text's.
    void prepare();
    // After it: the window follows the caret, unless a mouse drag goes on.
    void settle();
    // The window covers [from, to) and the caret, which it shows with the
    // selection from `anchor`.
    void showSpan(qsizetype from, qsizetype to, qsizetype anchor, qsizetype caret);
    void showAroundCaret();
    // Scrolls the text so that the caret, at `caret` in the window, shows at `x`.
    void scrollCaretTo(int x, qsizetype caret);
    // Shows the selection (anchor, caret) in the window, clipped to it.
    void showSelection(qsizetype anchor, qsizetype caret);
    // The window holds the whole selection, so the field's own edit acts on all of it.
    void holdSelection();
    Shown shown() const;
    // The step taking the window from state `from` to `to`, in the whole text.
    Step stepBetween(const Shown& from, const Shown& to) const;
    // Before the window changes: the field's own undo history, which a new
    // text forgets, is kept as steps of the whole text.
    void keepFieldHistory();
    // Applies `step` and returns the one that takes it back.
    Step apply(const Step& step);

    TextFieldPart m_part;
    // The selection's end beyond the window, and where it is clipped to in it.
    std::optional<qsizetype> m_farAnchor;
    qsizetype m_clippedAnchor = 0;
    QList<Step> m_undo;
    QList<Step> m_redo;
    qsizetype m_reach = 0;
    bool m_internal = false; // the field's text changes by our hand, not the user's
    bool m_undoing = false;
    bool m_mouseDown = false;
};
