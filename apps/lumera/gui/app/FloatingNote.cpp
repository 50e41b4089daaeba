#include "app/FloatingNote.h"

#include <QTimer>

FloatingNote::FloatingNote(QWidget* parent) : QLabel(parent), m_hide(new QTimer(this)) {
    setWordWrap(true);
    setMaximumWidth(320);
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
    adjustSize();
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
