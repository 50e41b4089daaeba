/*
 * Gives a window its own appearance by setting a property on it and a matching palette. Clearing
 * an override works through the same call, because each apply starts from an empty palette.
 */
#include "uicomponents/WindowAccessor.h"

#include "themes/SuiteTheme.h"

#include <QPalette>
#include <QWidget>

namespace {

// A palette of the theme's colours in one appearance.
QPalette themePalette(bool dark) {
    const QColor window = SuiteTheme::windowBg().resolve(dark);
    const QColor text = SuiteTheme::textPrimary().resolve(dark);
    QPalette p(dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xFF, 0xFF, 0xFF), window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Base, SuiteTheme::canvasBg().resolve(dark));
    p.setColor(QPalette::PlaceholderText, SuiteTheme::textSecondary().resolve(dark));
    p.setColor(QPalette::Highlight, SuiteTheme::accentBlue().resolve(dark));
    return p;
}

} // namespace

void WindowAccessor::apply(QWidget* widget) const {
    if (!widget)
        return;
    QWidget* window = widget->window();
    QPalette palette;
    if (overrideAppearance) {
        const bool dark = *overrideAppearance == Appearance::Dark;
        // The property is set before setPalette, so widgets that react to the palette change
        // already find the new appearance.
        window->setProperty(SuiteTheme::appearanceProperty,
                            dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // The background override is put in after this, so it replaces the theme's window colour.
        palette = themePalette(dark);
    } else {
        // An invalid QVariant removes a dynamic property, so no earlier override lingers.
        window->setProperty(SuiteTheme::appearanceProperty, QVariant());
    }
    // Roles left unset are inherited from the application again.
    if (overrideBackgroundColor)
        palette.setColor(QPalette::Window, *overrideBackgroundColor);
    window->setPalette(palette);
}
