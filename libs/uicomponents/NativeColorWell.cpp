/*
 * Paints m_color as a rounded swatch and passes it to ColorChooser::open() on a click. The
 * callback stores the picked colour before emitting colorChanged, so a slot that reads color()
 * gets the new value and may hand it back to setColor() without effect.
 */
#include "uicomponents/NativeColorWell.h"

#include "uicomponents/ColorChooser.h"
#include "themes/SuiteTheme.h"

#include <QPainter>

NativeColorWell::NativeColorWell(const QColor& color, int width, int height, QWidget* parent)
    : QAbstractButton(parent), m_color(color) {
    setObjectName(QStringLiteral("colorWell"));
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The callback uses this, so it may run only while the well exists.
        ColorChooser::open(this, m_color, [this](const QColor& picked) {
            m_color = picked;
            update();
            emit colorChanged(picked);
        });
    });
}

void NativeColorWell::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void NativeColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF swatch = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(SuiteTheme::dividerColor().resolve(this), 1));
    p.setBrush(m_color);
    p.drawRoundedRect(swatch, SuiteTheme::inputRadius, SuiteTheme::inputRadius);
}
