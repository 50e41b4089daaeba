/*
 * Draws a centred caption, with a rounded grey background while the hover flag is set by enter and
 * leave events. The caption and font together decide the size.
 */
#include "uicomponents/TbTextButton.h"

#include "themes/SuiteTheme.h"

#include <QPainter>

TbTextButton::TbTextButton(const QString& text, const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setToolTip(label);
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    setFont(f);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Must follow setText and setFont, since sizeHint measures both. A caption 40 wide and 14 high
    // gives 40 by 24.
    resize(sizeHint());
}

QSize TbTextButton::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(std::max(24, fm.horizontalAdvance(text())), std::max(24, fm.height()));
}

void TbTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovering) {
        QColor gray(0x80, 0x80, 0x80);
        gray.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(gray);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    // The hover branch leaves the painter with no pen, so the text needs its own set afterwards.
    p.setPen(SuiteTheme::textPrimary().resolve(this));
    p.drawText(rect(), Qt::AlignCenter, text());
}

void TbTextButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TbTextButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}
