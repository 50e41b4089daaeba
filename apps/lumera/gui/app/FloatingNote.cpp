#include "app/FloatingNote.h"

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

void FloatingNote::showAt(const QString& text, QPoint at, int milliseconds) {
    setText(text);
    // One line per line of the text while it fits; longer lines wrap.
    int longest = 0;
    for (const QString& line : text.split(u'\n'))
        longest = std::max(longest, fontMetrics().horizontalAdvance(line));
    const int chrome = 2 * (margin() + frameWidth()) + 2;
    setFixedWidth(std::min(longest + chrome, kMaximumWidth));
    setFixedHeight(heightForWidth(width()));
    const QWidget* area = parentWidget();
    const int x = std::clamp(at.x(), 0, std::max(0, area->width() - width()));
    const int y = std::clamp(at.y(), 0, std::max(0, area->height() - height()));
    move(x, y);
    show();
    raise();
    if (milliseconds > 0)
        m_hide->start(milliseconds);
    else
        m_hide->stop();
}
