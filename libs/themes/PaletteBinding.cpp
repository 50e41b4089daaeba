/*
 * Holds one palette role at a theme colour through an event filter on the widget: palette and
 * parent changes lead back to apply(), which resolves the colour and writes it only if it differs.
 */
#include "themes/PaletteBinding.h"

#include <QEvent>
#include <QWidget>

PaletteBinding::PaletteBinding(QWidget* widget, QPalette::ColorRole role, const ThemeColor& color)
    : QObject(widget), m_widget(widget), m_role(role), m_color(color) {
    widget->installEventFilter(this);
    apply();
}

PaletteBinding* PaletteBinding::bind(QWidget* widget, QPalette::ColorRole role, const ThemeColor& color) {
    // One binding per role: a second one with another colour would answer the first one's palette
    // change, and the two would keep overwriting each other.
    for (PaletteBinding* existing : widget->findChildren<PaletteBinding*>(Qt::FindDirectChildrenOnly)) {
        if (existing->m_role == role) {
            existing->m_color = color;
            existing->apply();
            return existing;
        }
    }
    return new PaletteBinding(widget, role, color);
}

bool PaletteBinding::eventFilter(QObject* watched, QEvent* event) {
    // A new parent can mean another window, whose appearance property may differ.
    if (watched == m_widget &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        apply();
    return false;
}

void PaletteBinding::apply() {
    const QColor wanted = m_color.resolve(m_widget);
    QPalette palette = m_widget->palette();
    // Setting the palette sends another change; stop once it holds the colour.
    if (palette.color(m_role) == wanted && palette.isBrushSet(QPalette::Active, m_role))
        return;
    palette.setColor(m_role, wanted);
    m_widget->setPalette(palette);
}
