/*
 * Paints a fixed-size icon button from two flags: the active one, which the owner sets, and the
 * hover one, which enter and leave events set. A change stores the flag and schedules a repaint,
 * and paintEvent turns both flags into colours. A click does not alter the active flag here.
 */
#include "uicomponents/TbHoverButton.h"

#include "uicomponents/IconSet.h"
#include "themes/SuiteTheme.h"

#include <QPainter>

namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

} // namespace

TbHoverButton::TbHoverButton(const QString& icon, const QString& label, bool isActive, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_active(isActive) {
    setToolTip(label);
    setFixedSize(28, 24);
    setAttribute(Qt::WA_Hover);
}

void TbHoverButton::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    update();
}

// The active test comes first, so moving the pointer over an active button leaves its background
// unchanged.
QColor TbHoverButton::backgroundColor() const {
    if (m_active)
        return withAlpha(SuiteTheme::accentBlue().resolve(this), 0.15);
    if (m_hovering)
        return withAlpha(QColor(0x80, 0x80, 0x80), 0.15);
    return Qt::transparent;
}

QColor TbHoverButton::symbolColor() const {
    return m_active ? SuiteTheme::accentBlue().resolve(this) : SuiteTheme::textPrimary().resolve(this);
}

void TbHoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(backgroundColor());
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    const int size = 13;
    // Whole-number division keeps the icon on whole logical pixels: in 28 by 24 it starts at 7, 5.
    p.drawPixmap((width() - size) / 2, (height() - size) / 2,
                 IconSet::tinted(m_icon, size, symbolColor(), devicePixelRatioF()));
}

void TbHoverButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TbHoverButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}
