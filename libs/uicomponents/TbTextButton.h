#pragma once

#include <QAbstractButton>

// A compact toolbar text button: an 11-pixel medium caption, at least 24 by
// 24, wider for longer captions, with a light grey background under the
// pointer.
class TbTextButton : public QAbstractButton {
    Q_OBJECT
public:
    TbTextButton(const QString& text, const QString& label, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};
