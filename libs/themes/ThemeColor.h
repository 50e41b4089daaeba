#pragma once

#include <QColor>

class QPalette;
class QWidget;

// A colour with a light and a dark variant. Which one applies is decided each
// time it is resolved, from the appearance of the widget being drawn, so a
// widget that resolves while painting follows light and dark switches without
// being rebuilt.
class ThemeColor {
public:
    ThemeColor(QColor light, QColor dark) : m_light(light), m_dark(dark) {}

    QColor light() const { return m_light; }
    QColor dark() const { return m_dark; }

    QColor resolve(bool dark) const { return dark ? m_dark : m_light; }
    QColor resolve(const QPalette& palette) const;
    QColor resolve(const QWidget* widget) const;

private:
    QColor m_light;
    QColor m_dark;
};
