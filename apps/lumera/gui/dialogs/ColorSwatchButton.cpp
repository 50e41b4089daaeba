/*
 * Draws one round colour choice and, when clicked, writes its hex string into an observable shared
 * with the rest of the editor. The button does not repaint from the click itself: the observable's
 * change notice does that, so a change made elsewhere updates it too.
 */
#include "dialogs/ColorSwatchButton.h"

#include "editor/EditorState.h"
#include "themes/HexStringColor.h"
#include "themes/SuiteTheme.h"

#include <QPainter>

ColorSwatchButton::ColorSwatchButton(const QString& hex, const QString& label, Observable<QString>& target,
                                     EditorState& state, QWidget* parent)
    : QAbstractButton(parent), m_hex(hex), m_target(target) {
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(label);
    setAccessibleName(label);
    // The state and the target are held by reference, so both must outlive the button.
    connect(this, &QAbstractButton::clicked, this, [this, &state] {
        auto action = state.action();
        m_target = m_hex;
    });
    target.onChange(this, [this] { update(); });
}

void ColorSwatchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    const bool selected = isSelected();
    // An empty string gets an outline with an X, and selection thickens that outline from 0.5 to
    // 2.
    if (m_hex.isEmpty()) {
        p.setPen(QPen(QColor(Qt::gray), selected ? 2.0 : 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
        QFont x = font();
        x.setPointSizeF(10);
        x.setWeight(QFont::DemiBold);
        p.setFont(x);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(circle, Qt::AlignCenter, QStringLiteral("X"));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colorFromHexString(m_hex).value_or(QColor(Qt::gray)));
    p.drawEllipse(circle);
    if (selected) {
        p.setPen(QPen(SuiteTheme::textPrimary().resolve(this), 2.0));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide centred 1 inside the edge covers the outer 2 of the disc and does not spill
        // past it.
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}
