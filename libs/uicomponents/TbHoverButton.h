#pragma once

#include <QAbstractButton>

// A small toolbar icon button, 28 by 24, with a tooltip, a light grey
// background under the pointer and a blue active state that wins over it.
class TbHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    TbHoverButton(const QString& icon, const QString& label, bool isActive = false,
                  QWidget* parent = nullptr);

    QString iconName() const { return m_icon; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isHovering() const { return m_hovering; }

    // The background and symbol colours of the current state.
    QColor backgroundColor() const;
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    bool m_active;
    bool m_hovering = false;
};
