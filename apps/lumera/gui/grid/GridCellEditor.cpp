#include "grid/GridCellEditor.h"

#include "grid/CellTextMeasure.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <limits>

GridCellEditor::GridCellEditor(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setObjectName(QStringLiteral("gridCellEditor"));
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this](const QString& shown) { emit wholeTextEdited(m_part.edit(shown)); });
}

qsizetype GridCellEditor::reach(const QString& whole) const {
    // A field shows one line: of a long text, as much as a few of its widths
    // can show. Each key and the caret's blink lay out and paint the line
    // again, and cost what the line holds.
    constexpr int kNarrowest = 100;
    return CellTextMeasure::lineStart(whole, font(), 4.0 * std::max(width(), kNarrowest)).size();
}

void GridCellEditor::showText(const QString& whole) {
    if (whole == m_part.whole() && text() == m_part.shown())
        return;
    m_part = TextFieldPart(whole, TextFieldPart::Side::Tail, reach(whole));
    // A text set from outside starts the field's own undo again.
    m_typing.reset();
    m_undone.reset();
    setText(m_part.shown());
}

bool GridCellEditor::keepPartShort() {
    // Typing on at the end of a long text lengthens the line; past twice what
    // the field shows of a text, it keeps the tail again. The caret stays at
    // the end and the line stays scrolled to it.
    const QString& shown = text();
    if (hasSelectedText() || cursorPosition() != shown.size() || QApplication::mouseButtons() != Qt::NoButton)
        return false;
    const qsizetype most = reach(m_part.whole());
    if (shown.size() <= 2 * most)
        return false;
    m_part = TextFieldPart(m_part.whole(), TextFieldPart::Side::Tail, most);
    setText(m_part.shown());
    return true;
}

void GridCellEditor::followTyping(bool typed) {
    if (m_part.whole().size() != m_before.size())
        m_undone.reset();
    // A run of typing ends where the caret or the text moves other than by
    // typing on (an arrow, a click, Backspace); a key that changes neither (a
    // modifier pressed on its own, as before Ctrl+Z) leaves it.
    if (m_typing && (m_typing->caretAfter != m_beforeCaret || m_typing->sizeAfter != m_before.size()))
        m_typing.reset();
    if (!typed) {
        if (m_part.whole().size() != m_before.size() || wholeCaret() != m_beforeCaret)
            m_typing.reset();
        return;
    }
    if (!m_typing)
        m_typing = Typing{m_before, m_beforeCaret};
    if (m_part.whole() != m_before && keepPartShort())
        m_typing->letGo = true;
    m_typing->caretAfter = wholeCaret();
    m_typing->sizeAfter = m_part.whole().size();
}

void GridCellEditor::keyPressEvent(QKeyEvent* event) {
    if ((event->matches(QKeySequence::Undo) && typedRunLetGo()) ||
        (event->matches(QKeySequence::Redo) && undoneRunHolds())) {
        event->matches(QKeySequence::Undo) ? undo() : redo();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const bool typed = !event->text().isEmpty() && event->text().front().isPrint() &&
                       !(event->modifiers() & commands) && !hasSelectedText();
    m_before = m_part.whole();
    m_beforeCaret = wholeCaret();
    QLineEdit::keyPressEvent(event);
    followTyping(typed);
}

bool GridCellEditor::typedRunLetGo() const {
    return m_typing && m_typing->letGo && !hasSelectedText() && wholeCaret() == m_typing->caretAfter &&
           m_part.whole().size() == m_typing->sizeAfter;
}

bool GridCellEditor::undoneRunHolds() const {
    return m_undone && !hasSelectedText() && wholeCaret() == m_undone->before.caret &&
           m_part.whole().size() == m_undone->before.whole.size();
}

void GridCellEditor::undo() {
    // The tail kept while typing on forgets the field's own undo: the whole
    // run of typing goes back at once, as that undo would have taken it.
    if (!typedRunLetGo()) {
        QLineEdit::undo();
        return;
    }
    const Typing typing = *std::exchange(m_typing, std::nullopt);
    const Text after{m_part.whole(), wholeCaret()};
    restore({typing.whole, typing.caret});
    m_undone = Undone{{typing.whole, wholeCaret()}, after};
}

void GridCellEditor::redo() {
    if (!undoneRunHolds()) {
        QLineEdit::redo();
        return;
    }
    const Undone undone = *std::exchange(m_undone, std::nullopt);
    restore(undone.after);
    // Undo takes it back again as one run.
    m_typing = Typing{undone.before.whole, undone.before.caret, true, wholeCaret(), undone.after.whole.size()};
}

void GridCellEditor::restore(const Text& text) {
    showText(text.whole);
    setWholeCaret(text.caret);
    emit wholeTextEdited(text.whole);
}

void GridCellEditor::inputMethodEvent(QInputMethodEvent* event) {
    const bool typed = !event->commitString().isEmpty() && event->preeditString().isEmpty() && !hasSelectedText();
    m_before = m_part.whole();
    m_beforeCaret = wholeCaret();
    QLineEdit::inputMethodEvent(event);
    if (event->preeditString().isEmpty())
        followTyping(typed);
}

void GridCellEditor::setWholeCaret(qsizetype at) {
    const qsizetype shown = at - m_part.start();
    if (shown >= 0 && shown <= text().size())
        setCursorPosition(int(shown));
}

void GridCellEditor::focusAtEndLater() {
    QTimer::singleShot(0, this, [self = QPointer<GridCellEditor>(this)] {
        if (!self || !self->window()->isVisible())
            return;
        // Typing in another text field (the formula bar) keeps the keyboard there.
        const QWidget* focus = QApplication::focusWidget();
        const bool otherText = focus && focus != self && !self->parentWidget()->isAncestorOf(focus) &&
                               (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus));
        if (!otherText)
            self->setFocus(Qt::OtherFocusReason);
        self->deselect();
        self->setCursorPosition(int(self->text().size()));
    });
}

bool GridCellEditor::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::KeyPress && onKey && onKey(*key)) {
            e->accept();
            return true;
        }
        if (claimsShortcut && claimsShortcut(*key) && !key->matches(QKeySequence::Copy) &&
            !key->matches(QKeySequence::Cut) && !key->matches(QKeySequence::Paste) &&
            !key->matches(QKeySequence::SelectAll)) {
            e->accept();
            if (e->type() == QEvent::KeyPress && onShortcut)
                onShortcut(*key);
            return true;
        }
        if (e->type() == QEvent::KeyPress && onCommand) {
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                onCommand(Command::Return);
                return true;
            case Qt::Key_Tab:
                if (plain && !(key->modifiers() & Qt::ShiftModifier)) {
                    onCommand(Command::Tab);
                    return true;
                }
                [[fallthrough]];
            case Qt::Key_Backtab:
                if (plain) {
                    onCommand(Command::Backtab);
                    return true;
                }
                break;
            case Qt::Key_Escape:
                onCommand(Command::Escape);
                return true;
            default:
                break;
            }
        }
    }
    return QLineEdit::event(e);
}
