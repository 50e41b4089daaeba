#include "grid/GridCellEditor.h"

#include "grid/CellTextMeasure.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <limits>

GridCellEditor::GridCellEditor(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setObjectName(QStringLiteral("gridCellEditor"));
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this](const QString& shown) { emit wholeTextEdited(m_part.edit(shown)); });
}

void GridCellEditor::showText(const QString& whole) {
    if (whole == m_part.whole() && text() == m_part.shown())
        return;
    // A field shows one line: of a long text, as much as a few widths of its
    // window can show. The caret's blink paints the line again, and costs
    // what the line holds.
    const double reach = 4.0 * (parentWidget() ? parentWidget()->width() : width());
    m_part = TextFieldPart(whole, TextFieldPart::Side::Tail, CellTextMeasure::lineStart(whole, font(), reach).size());
    setText(m_part.shown());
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
