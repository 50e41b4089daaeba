/*
 * Animates a scale factor between 1 and the pressed size, asking the host to repaint at each step.
 */
#include "themes/PressRecess.h"

#include "themes/SuiteTheme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

PressRecess::PressRecess(QWidget* host)
    : QObject(host), m_host(host), m_animation(new QVariantAnimation(this)) {
    m_animation->setDuration(int(SuiteTheme::pressAnimDuration * 1000));
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        if (m_host)
            m_host->update();
    });
}

void PressRecess::setPressed(bool pressed) {
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    m_animation->stop();
    // Starts from the scale reached so far, so a release halfway through a press, say at 0.985,
    // eases back from there without a jump.
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(pressed ? pressedScale : 1.0);
    m_animation->start();
}

void PressRecess::apply(QPainter& painter, const QRectF& bounds) const {
    // Scaling between the two moves keeps the centre point in place; the painter keeps this
    // transform afterwards.
    const QPointF centre = bounds.center();
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
}
