/*
 * Sizes a text label to its content, keeps it inside its parent and hides it by a single-shot
 * timer when a time is given.
 */
#include "app/FloatingNote.h"

#include "grid/CellTextMeasure.h"

#include <QTimer>
#include <algorithm>

FloatingNote::FloatingNote(QWidget* parent) : QLabel(parent), m_hide(new QTimer(this)) {
    setWordWrap(true);
    setMargin(6);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setTextFormat(Qt::PlainText);
    m_hide->setSingleShot(true);
    connect(m_hide, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void FloatingNote::showAt(const QString& whole, QPoint at, int milliseconds) {
    // No more of a long text (a file's prompt) than the note can show.
    const QWidget* area = parentWidget();
    const QString text = CellTextMeasure::boxStart(whole, font(), kMaximumWidth, area->height());
    setText(text);
    // One line per line of the text while it fits; longer lines wrap.
    int longest = 0;
    for (const QString& line : text.split(u'\n'))
        longest = std::max(longest, fontMetrics().horizontalAdvance(line));
    // Margin and frame on both sides plus 2 to spare: with a 1-pixel frame 2 * (6 + 1) + 2 = 16,
    // so lines up to 304 wide stay whole.
    const int chrome = 2 * (margin() + frameWidth()) + 2;
    setFixedWidth(std::min(longest + chrome, kMaximumWidth));
    setFixedHeight(std::min(heightForWidth(width()), std::max(area->height(), 1)));
    // The inner max keeps the upper bound from going below 0, which std::clamp does not allow.
    const int x = std::clamp(at.x(), 0, std::max(0, area->width() - width()));
    const int y = std::clamp(at.y(), 0, std::max(0, area->height() - height()));
    move(x, y);
    show();
    raise();
    // Without the stop, a timer left from an earlier note would hide this one.
    if (milliseconds > 0)
        m_hide->start(milliseconds);
    else
        m_hide->stop();
}
