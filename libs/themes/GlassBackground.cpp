/*
 * Fills a child widget with a see-through window colour and keeps it sized to its host by watching
 * the host's resize events.
 */
#include "themes/GlassBackground.h"

#include "themes/SuiteTheme.h"

#include <QEvent>
#include <QPainter>

GlassBackground::GlassBackground(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    host->installEventFilter(this);
    setGeometry(host->rect());
    // Goes to the bottom of the sibling stack, so the host's other children paint over it.
    lower();
    show();
}

bool GlassBackground::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void GlassBackground::paintEvent(QPaintEvent*) {
    QColor color = palette().color(QPalette::Window);
    color.setAlphaF(SuiteTheme::liquidGlassOpacity);
    QPainter(this).fillRect(rect(), color);
}
