/*
 * Lays a one-pixel child widget along an edge of its host. An event filter on the host places it
 * again after a resize or a change of layout direction, and painting resolves the divider colour
 * afresh each time.
 */
#include "themes/SuiteDivider.h"

#include "themes/SuiteTheme.h"

#include <QEvent>
#include <QPainter>

SuiteDivider::SuiteDivider(QWidget* host, Qt::Edge edge) : QWidget(host), m_edge(edge) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    host->installEventFilter(this);
    place();
    raise();
    show();
}

// A child added later stacks above its siblings, so the line is raised again to stay visible.
bool SuiteDivider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        place();
    else if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        raise();
    return false;
}

void SuiteDivider::place() {
    const QRect r = parentWidget()->rect();
    // Only this copy is mirrored; m_edge keeps the edge as asked for, so switching the direction
    // back restores the side.
    Qt::Edge edge = m_edge;
    // Leading and trailing follow the reading direction.
    if (isRightToLeft() && (edge == Qt::LeftEdge || edge == Qt::RightEdge))
        edge = edge == Qt::LeftEdge ? Qt::RightEdge : Qt::LeftEdge;
    switch (edge) {
    case Qt::TopEdge:
        setGeometry(0, 0, r.width(), 1);
        break;
    case Qt::BottomEdge:
        setGeometry(0, r.height() - 1, r.width(), 1);
        break;
    case Qt::LeftEdge:
        setGeometry(0, 0, 1, r.height());
        break;
    case Qt::RightEdge:
        // In a host 200 wide the line sits at x = 199, the last column inside it.
        setGeometry(r.width() - 1, 0, 1, r.height());
        break;
    }
}

void SuiteDivider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), SuiteTheme::dividerColor().resolve(this));
}
