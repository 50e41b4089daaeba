#pragma once

#include <QAbstractButton>

// The format bar's icon button: a symbol centred in 30 x 30, never taking the
// focus (the grid or a field keeps it). It is checkable for accessibility, but
// its checked state follows setActive() only, never a click. The accessible
// name is the tooltip before " (": "Bold (Ctrl+B)" reads "Bold".
class TbIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int size = 30;

    TbIconButton(const QString& icon, const QString& help, QWidget* parent = nullptr);

    QString iconName() const { return m_icon; }
    void setIconName(const QString& icon);
    bool isActive() const { return isChecked(); }
    void setActive(bool active);
    void setDim(bool dim);
    bool isHovered() const { return m_hovered; }

    // "Bold (Ctrl+B)" -> "Bold".
    static QString labelOf(const QString& help);

    QSize sizeHint() const override { return QSize(size, size); }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    bool m_dim = false;
    bool m_hovered = false;
};
