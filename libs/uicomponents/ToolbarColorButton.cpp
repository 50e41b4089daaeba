/*
 * Draws a label over a colour bar and turns a left press into either a chooser or a repeat of the
 * stored colour. The stored colour is what gets edited and reported, while the optional display
 * colour affects only the drawing.
 */
#include "uicomponents/ToolbarColorButton.h"

#include "uicomponents/ColorChooser.h"

#include <QMouseEvent>
#include <QPainter>

ToolbarColorButton::ToolbarColorButton(const QString& label, const QFont& labelFont, const QColor& color,
                                       bool isHighlightStyle, QWidget* parent)
    : QWidget(parent), m_label(label), m_labelFont(labelFont), m_color(color),
      m_highlightStyle(isHighlightStyle) {
    setObjectName(QStringLiteral("toolbarColorButton"));
    setFixedSize(buttonWidth, buttonHeight);
}

void ToolbarColorButton::updateColor(const QColor& color, const std::optional<QColor>& displayColor,
                                     bool isHighlightStyle) {
    if (color == m_color && displayColor == m_displayColor && isHighlightStyle == m_highlightStyle)
        return;
    m_color = color;
    m_displayColor = displayColor;
    m_highlightStyle = isHighlightStyle;
    update();
}

QColor ToolbarColorButton::labelColor() const {
    return m_highlightStyle ? palette().color(QPalette::Text) : shownColor();
}

void ToolbarColorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(m_labelFont);
    p.setPen(labelColor());
    // The label's centre sits 4 pixels above the middle.
    p.drawText(QRect(0, -4, width(), height()), Qt::AlignCenter, m_label);
    // In a 34 by 30 button the bar starts at x 4 and y 22, and ends 3 pixels above the bottom
    // edge.
    const QRectF bar((width() - 26) / 2.0, height() - 3 - 5, 26, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(shownColor());
    p.drawRoundedRect(bar, 1.5, 1.5);
}

void ToolbarColorButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Distance from the bottom edge; the strip takes 0 up to, not including, 10.
    const double fromBottom = height() - event->position().y();
    // With a height of 30, a press at y 21 is 9 from the bottom and opens the chooser; one at y 20
    // is 10 away and applies the colour.
    if (fromBottom > 0 && fromBottom < chooserStrip) {
        ColorChooser::open(this, m_color, [this](const QColor& picked) {
            // Stored before the signal, so a listener that reads color() gets the new value. A
            // display colour stays on the bar until updateColor replaces it.
            m_color = picked;
            update();
            emit colorChange(picked);
        });
        return;
    }
    emit colorChange(m_color);
}
