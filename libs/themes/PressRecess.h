#pragma once

#include <QObject>
#include <QPointer>

class QPainter;
class QRectF;
class QVariantAnimation;
class QWidget;

// The slight shrink of a pressed control: its drawing scales about the centre
// to 0.97 while pressed and back to 1, eased over the theme's press duration.
// The host calls apply() before drawing its content.
class PressRecess : public QObject {
    Q_OBJECT
public:
    explicit PressRecess(QWidget* host);

    void setPressed(bool pressed);
    bool isPressed() const { return m_pressed; }
    double scale() const { return m_scale; }
    void apply(QPainter& painter, const QRectF& bounds) const;

    static constexpr double pressedScale = 0.97;

private:
    QPointer<QWidget> m_host;
    QVariantAnimation* m_animation;
    bool m_pressed = false;
    double m_scale = 1.0;
};
