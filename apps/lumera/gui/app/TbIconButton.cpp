/*
 * Draws a flat icon button by hand from its checked, dim and hover flags. The setters and the
 * enter and leave handlers only record a flag and ask for a repaint; paintEvent() then works out
 * the colours from all of them together.
 */
#include "app/TbIconButton.h"

#include "uicomponents/IconSet.h"
#include "themes/SuiteTheme.h"

#include <QPainter>

TbIconButton::TbIconButton(const QString& icon, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setToolTip(help);
    setAccessibleName(labelOf(help));
    setAttribute(Qt::WA_Hover);
}

QString TbIconButton::labelOf(const QString& help) {
    // The first " (" counts, and the space is part of it: "Log(x)" stays whole, as does any help
    // without a shortcut.
    const qsizetype cut = help.indexOf(QStringLiteral(" ("));
    return cut < 0 ? help : help.left(cut);
}

void TbIconButton::setIconName(const QString& icon) {
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void TbIconButton::setActive(bool active) {
    // No update() is needed here, as setChecked() repaints by itself when the state changes.
    setChecked(active);
}

void TbIconButton::setDim(bool dim) {
    if (dim == m_dim)
        return;
    m_dim = dim;
    update();
}

void TbIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn below, so the background fades with the icon.
    p.setOpacity(m_dim ? 0.35 : 1.0);
    const QColor accent = SuiteTheme::accentBlue().resolve(this);
    QColor background = Qt::transparent;
    // Active wins over hover: an active button keeps its accent tint under the pointer.
    if (isActive()) {
        background = accent;
        background.setAlphaF(0.1);
    } else if (m_hovered && isEnabled()) {
        background = SuiteTheme::windowBg().resolve(this).darker(106);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    QColor ink = isActive() ? accent : palette().color(QPalette::WindowText);
    // Comes last so that a disabled button loses the accent ink even while active.
    if (!isEnabled())
        ink = palette().color(QPalette::Disabled, QPalette::WindowText);
    const int icon = 16;
    p.drawPixmap((width() - icon) / 2, (height() - icon) / 2, IconSet::tinted(m_icon, icon, ink, devicePixelRatioF()));
}

void TbIconButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TbIconButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
