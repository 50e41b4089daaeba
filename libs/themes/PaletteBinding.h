#pragma once

#include "themes/ThemeColor.h"

#include <QObject>
#include <QPalette>

// Keeps one palette role of a widget at a theme colour: set at once and set
// again whenever the widget's palette or appearance changes, so a label or a
// platform control follows light and dark like a widget that paints itself.
class PaletteBinding : public QObject {
    Q_OBJECT
public:
    // The binding belongs to the widget; binding the same role again replaces
    // the colour.
    static PaletteBinding* bind(QWidget* widget, QPalette::ColorRole role, const ThemeColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PaletteBinding(QWidget* widget, QPalette::ColorRole role, const ThemeColor& color);
    void apply();

    QWidget* m_widget;
    QPalette::ColorRole m_role;
    ThemeColor m_color;
};
