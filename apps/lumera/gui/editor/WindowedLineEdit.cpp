#include "editor/WindowedLineEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <functional>
#include <limits>

WindowedLineEdit::WindowedLineEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_internal)
            followField();
    });
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_internal)
            return;
        followField();
        // A new edit forgets what undo took, as the field's own redo does.
        if (!m_undoing)
            m_redo.clear();
        emit wholeTextEdited(m_part.whole());
    });
}

void WindowedLineEdit::setWindowReach(qsizetype characters) {
    m_reach = characters;
    settle();
}

qsizetype WindowedLineEdit::reach() const {
    if (m_reach > 0)
        return std::max<qsizetype>(m_reach, 16);
    // With the keyboard, a dozen widths of text: the caret goes a few widths
    // either way before the window moves, and a key lays out no more than
    // that. Without it, a few: the field follows typing elsewhere (the cell)
    // key by key.
    const int visible = std::max(width(), 400) / std::max(1, QFontMetrics(font()).averageCharWidth());
    return hasFocus() ? std::clamp<qsizetype>(12 * qsizetype(visible), 512, TextFieldPart::kShown)
                      : std::clamp<qsizetype>(4 * qsizetype(visible), 256, TextFieldPart::kShown);
}

void WindowedLineEdit::setWholeText(const QString& whole) {
    // As setText: the caret at the end, and undo starts again.
    m_undo.clear();
    m_redo.clear();
    m_farAnchor.reset();
    m_part = TextFieldPart::span(whole, whole.size() - reach(), whole.size());
    m_internal = true;
    QLineEdit::setText(m_part.shown());
    m_internal = false;
}

qsizetype WindowedLineEdit::wholeCaret() const {
    return m_part.start() + cursorPosition();
}

qsizetype WindowedLineEdit::wholeAnchor() const {
    if (!hasSelectedText())
        return wholeCaret();
    const int from = selectionStart();
    const int shownAnchor = cursorPosition() == from ? selectionEnd() : from;
    if (m_farAnchor && shownAnchor == m_clippedAnchor)
        return *m_farAnchor;
    return m_part.start() + shownAnchor;
}

QString WindowedLineEdit::wholeSelectedText() const {
    const qsizetype anchor = wholeAnchor();
    const qsizetype caret = wholeCaret();
    return m_part.whole().mid(std::min(anchor, caret), std::abs(anchor - caret));
}

void WindowedLineEdit::setWholeSelection(qsizetype anchor, qsizetype caret) {
    const qsizetype size = m_part.whole().size();
    anchor = std::clamp<qsizetype>(anchor, 0, size);
    caret = std::clamp<qsizetype>(caret, 0, size);
    const qsizetype start = m_part.start();
    const qsizetype end = windowEnd();
    const qsizetype edge = margin();
    const bool moves = caret < start || caret > end || (start > 0 && caret - start < edge) ||
                       (end < size && end - caret < edge) || m_part.length() > 2 * reach();
    if (moves) {
        const qsizetype most = reach();
        const qsizetype from =
            std::clamp<qsizetype>(caret - most / 2, 0, std::max<qsizetype>(0, size - most));
        showSpan(from, from + most, anchor, caret);
    } else {
        showSelection(anchor, caret);
    }
}

void WindowedLineEdit::followField() {
    const QString shown = text();
    if (shown.size() != m_part.length() || shown != m_part.shown())
        m_part.edit(shown);
}

void WindowedLineEdit::prepare() {
    followField();
    // The field selected all it holds by itself (a triple click, the focus
    // given by Tab): all the text is meant.
    if (m_part.partial() && !m_farAnchor && hasSelectedText() && selectionStart() == 0 &&
        selectionLength() == m_part.length())
        setWholeSelection(0, m_part.whole().size());
}

void WindowedLineEdit::settle() {
    prepare();
    if (m_farAnchor &&
        (!hasSelectedText() ||
         (cursorPosition() == selectionStart() ? selectionEnd() : selectionStart()) != m_clippedAnchor))
        m_farAnchor.reset();
    // A drag selects within the window: moving it under the pointer would
    // move the text the pointer selects.
    if (m_mouseDown)
        return;
    const qsizetype size = m_part.whole().size();
    const qsizetype caret = wholeCaret();
    const bool grown = m_part.length() > 2 * reach();
    const bool nearStart = m_part.start() > 0 && caret - m_part.start() < margin();
    const bool nearEnd = windowEnd() < size && windowEnd() - caret < margin();
    const bool shortText = m_part.partial() && size <= reach();
    if (grown || nearStart || nearEnd || shortText)
        showAroundCaret();
}

void WindowedLineEdit::showAroundCaret() {
    const qsizetype most = reach();
    const qsizetype caret = wholeCaret();
    const qsizetype from =
        std::clamp<qsizetype>(caret - most / 2, 0, std::max<qsizetype>(0, m_part.whole().size() - most));
    showSpan(from, from + most, wholeAnchor(), caret);
}

void WindowedLineEdit::showSpan(qsizetype from, qsizetype to, qsizetype anchor, qsizetype caret) {
    // Where the caret shows now, when the window holds it: the new window
    // shows it there too, so the text stays put under it.
    std::optional<int> shownAt;
    if (isVisible() && caret >= m_part.start() && caret <= windowEnd()) {
        const QSignalBlocker quiet(this);
        m_internal = true;
        setCursorPosition(int(caret - m_part.start()));
        repaint();
        shownAt = cursorRect().x();
        m_internal = false;
    }
    keepFieldHistory();
    m_part = TextFieldPart::span(m_part.whole(), std::min(from, caret), std::max(to, caret));
    m_internal = true;
    QLineEdit::setText(m_part.shown());
    m_internal = false;
    if (shownAt)
        scrollCaretTo(*shownAt, caret - m_part.start());
    showSelection(anchor, caret);
}

void WindowedLineEdit::scrollCaretTo(int x, qsizetype caret) {
    // A line edit scrolls its text only as it paints, and only as far as
    // keeps the caret in view: painted with the caret at the text's end, it
    // shows where the view's right edge is; at the start, it scrolls back to
    // the start; painted with the caret as far right of the caret as `x` is
    // left of that edge, it scrolls the caret to `x`.
    const QSignalBlocker quiet(this);
    m_internal = true;
    const int end = int(text().size());
    setCursorPosition(end);
    repaint();
    const int right = cursorRect().x();
    setCursorPosition(0);
    repaint();
    if (right > cursorRect().x()) {
        setCursorPosition(int(caret));
        const int wanted = cursorRect().x() + right - x;
        int low = int(caret);
        int high = end;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            setCursorPosition(middle);
            if (cursorRect().x() >= wanted)
                high = middle;
            else
                low = middle + 1;
        }
        setCursorPosition(low);
        repaint();
    }
    m_internal = false;
}

void WindowedLineEdit::showSelection(qsizetype anchor, qsizetype caret) {
    const qsizetype start = m_part.start();
    const qsizetype shownAnchor = std::clamp<qsizetype>(anchor, start, windowEnd());
    m_farAnchor = shownAnchor != anchor ? std::optional<qsizetype>(anchor) : std::nullopt;
    m_clippedAnchor = shownAnchor - start;
    m_internal = true;
    if (shownAnchor == caret)
        setCursorPosition(int(caret - start));
    else
        setSelection(int(shownAnchor - start), int(caret - shownAnchor));
    m_internal = false;
}

void WindowedLineEdit::holdSelection() {
    if (!m_farAnchor)
        return;
    const qsizetype anchor = wholeAnchor();
    const qsizetype caret = wholeCaret();
    showSpan(std::min(anchor, caret) - margin(), std::max(anchor, caret) + margin(), anchor, caret);
}

WindowedLineEdit::Shown WindowedLineEdit::shown() const {
    return {m_part.shown(), wholeAnchor(), wholeCaret()};
}

WindowedLineEdit::Step WindowedLineEdit::stepBetween(const Shown& from, const Shown& to) const {
    const qsizetype shorter = std::min(from.text.size(), to.text.size());
    qsizetype head = 0;
    while (head < shorter && from.text.at(head) == to.text.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           from.text.at(from.text.size() - 1 - tail) == to.text.at(to.text.size() - 1 - tail))
        ++tail;
    return {m_part.start() + head, from.text.size() - head - tail,
            to.text.mid(head, to.text.size() - head - tail), to.anchor, to.caret};
}

void WindowedLineEdit::keepFieldHistory() {
    if (!isUndoAvailable())
        return;
    // The field's own undo, replayed on the window it holds, names each step
    // it would take; a new text would forget them.
    const QSignalBlocker quiet(this);
    m_internal = true;
    QList<Shown> states{shown()};
    const qsizetype start = m_part.start();
    for (int guard = 0; isUndoAvailable() && guard < 1'000'000; ++guard) {
        QLineEdit::undo();
        const qsizetype caret = start + cursorPosition();
        const qsizetype anchor =
            hasSelectedText()
                ? start + (cursorPosition() == selectionStart() ? selectionEnd() : selectionStart())
                : caret;
        states.push_back({text(), anchor, caret});
    }
    m_internal = false;
    for (qsizetype i = states.size() - 1; i > 0; --i)
        m_undo.push_back(stepBetween(states[i - 1], states[i]));
}

WindowedLineEdit::Step WindowedLineEdit::apply(const Step& step) {
    QString whole = m_part.whole();
    const Step back{step.at, step.text.size(), whole.mid(step.at, step.length), wholeAnchor(), wholeCaret()};
    keepFieldHistory();
    whole.replace(step.at, step.length, step.text);
    const qsizetype most = reach();
    const qsizetype caret = std::clamp<qsizetype>(step.caret, 0, whole.size());
    const qsizetype from =
        std::clamp<qsizetype>(caret - most / 2, 0, std::max<qsizetype>(0, whole.size() - most));
    m_part = TextFieldPart::span(whole, from, from + most);
    m_internal = true;
    QLineEdit::setText(m_part.shown());
    m_internal = false;
    showSelection(step.anchor, caret);
    return back;
}

void WindowedLineEdit::undo() {
    prepare();
    if (isUndoAvailable()) {
        const Shown before = shown();
        m_undoing = true;
        QLineEdit::undo();
        m_undoing = false;
        followField();
        m_redo.push_back(stepBetween(shown(), before));
    } else if (!m_undo.isEmpty()) {
        m_redo.push_back(apply(m_undo.takeLast()));
        emit wholeTextEdited(m_part.whole());
    }
    settle();
}

void WindowedLineEdit::redo() {
    prepare();
    if (m_redo.isEmpty())
        return;
    const Step step = m_redo.takeLast();
    const Step back = apply(step);
    m_undo.push_back(back);
    emit wholeTextEdited(m_part.whole());
    settle();
}

void WindowedLineEdit::selectAll() {
    // As the field's own: the caret at the end.
    setWholeSelection(0, m_part.whole().size());
}

void WindowedLineEdit::copy() const {
    const QString selected = wholeSelectedText();
    if (!selected.isEmpty() && echoMode() == QLineEdit::Normal)
        QGuiApplication::clipboard()->setText(selected);
}

void WindowedLineEdit::cut() {
    prepare();
    holdSelection();
    QLineEdit::cut();
    settle();
}

void WindowedLineEdit::paste() {
    prepare();
    holdSelection();
    QLineEdit::paste();
    settle();
}

void WindowedLineEdit::keyPressEvent(QKeyEvent* event) {
    prepare();
    const qsizetype size = m_part.whole().size();
    const auto to = [&](qsizetype at, bool select) { setWholeSelection(select ? wholeAnchor() : at, at); };
    if (event->matches(QKeySequence::Undo))
        undo();
    else if (event->matches(QKeySequence::Redo))
        redo();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::MoveToStartOfLine) ||
             event->matches(QKeySequence::MoveToStartOfBlock))
        to(0, false);
    else if (event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::MoveToEndOfBlock))
        to(size, false);
    else if (event->matches(QKeySequence::SelectStartOfLine) ||
             event->matches(QKeySequence::SelectStartOfBlock))
        to(0, true);
    else if (event->matches(QKeySequence::SelectEndOfLine) || event->matches(QKeySequence::SelectEndOfBlock))
        to(size, true);
    else {
        // Keys that reach as far as the line goes see all of it; the others
        // act near the caret, on a selection the window holds.
        const bool wholeLine = event->matches(QKeySequence::DeleteEndOfLine) ||
                               event->matches(QKeySequence::DeleteCompleteLine) ||
                               event->matches(QKeySequence::MoveToStartOfDocument) ||
                               event->matches(QKeySequence::MoveToEndOfDocument) ||
                               event->matches(QKeySequence::SelectStartOfDocument) ||
                               event->matches(QKeySequence::SelectEndOfDocument);
        if (wholeLine && m_part.partial())
            showSpan(0, size, wholeAnchor(), wholeCaret());
        else
            holdSelection();
        QLineEdit::keyPressEvent(event);
        settle();
        return;
    }
    event->accept();
    settle();
}

void WindowedLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    prepare();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0)
        holdSelection();
    QLineEdit::inputMethodEvent(event);
    if (event->preeditString().isEmpty())
        settle();
    else
        followField();
}

void WindowedLineEdit::mousePressEvent(QMouseEvent* event) {
    prepare();
    // Scrolled to the caret as shown now (a new text scrolls when painted),
    // so the press lands on the character under the pointer.
    if (isVisible())
        repaint();
    if (event->button() == Qt::LeftButton)
        m_mouseDown = true;
    QLineEdit::mousePressEvent(event);
    settle();
}

void WindowedLineEdit::mouseMoveEvent(QMouseEvent* event) {
    QLineEdit::mouseMoveEvent(event);
    settle();
}

void WindowedLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_mouseDown = false;
    settle();
    // What a drag selected is the system's selection, where it has one.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_farAnchor && clipboard->supportsSelection())
        clipboard->setText(wholeSelectedText(), QClipboard::Selection);
}

void WindowedLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    prepare();
    QLineEdit::mouseDoubleClickEvent(event);
    settle();
}

void WindowedLineEdit::focusInEvent(QFocusEvent* event) {
    prepare();
    QLineEdit::focusInEvent(event);
    settle();
}

void WindowedLineEdit::focusOutEvent(QFocusEvent* event) {
    m_mouseDown = false;
    QLineEdit::focusOutEvent(event);
    settle();
}

void WindowedLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    prepare();
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's items act on what the field holds; these act on the whole text.
    const bool selected = wholeAnchor() != wholeCaret();
    for (QAction* action : menu->actions()) {
        const QString label = action->text().section(u'\t', 0, 0);
        const auto is = [&](const char* item) { return label == QLineEdit::tr(item); };
        std::function<void()> run;
        bool enabled = action->isEnabled();
        if (is("&Undo")) {
            run = [this] { undo(); };
            enabled = isUndoAvailable() || !m_undo.isEmpty();
        } else if (is("&Redo")) {
            run = [this] { redo(); };
            enabled = !m_redo.isEmpty();
        } else if (is("Cu&t")) {
            run = [this] { cut(); };
            enabled = selected;
        } else if (is("&Copy")) {
            run = [this] { copy(); };
            enabled = selected;
        } else if (is("Delete")) {
            run = [this] {
                prepare();
                holdSelection();
                del();
                settle();
            };
            enabled = selected;
        } else if (is("Select All")) {
            run = [this] { selectAll(); };
            enabled =
                !m_part.whole().isEmpty() && std::abs(wholeAnchor() - wholeCaret()) < m_part.whole().size();
        } else {
            continue;
        }
        action->disconnect(this);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, std::move(run));
    }
    menu->popup(event->globalPos());
}
