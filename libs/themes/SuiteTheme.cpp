/*
 * Supplies the kit's colours and fonts and decides between light and dark. Each colour call
 * returns a new light and dark pair, while each font is a local static built on first call. The
 * choice of variant runs through isDark(), which puts a window's own appearance property before
 * the palette. applyLabelStyle() joins both halves, giving a label its font and binding its text
 * colour.
 */
#include "themes/SuiteTheme.h"

#include "themes/PaletteBinding.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace {

// fromRgb ignores the alpha byte, so six-digit values give opaque colours.
ThemeColor pair(QRgb light, QRgb dark) {
    return ThemeColor(QColor::fromRgb(light), QColor::fromRgb(dark));
}

QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

ThemeColor SuiteTheme::windowBg() {
    return pair(0xF5F5F7, 0x1E1E1E);
}
ThemeColor SuiteTheme::canvasBg() {
    return pair(0xFFFFFF, 0x000000);
}
ThemeColor SuiteTheme::accentBlue() {
    return pair(0x007AFF, 0x0A84FF);
}
ThemeColor SuiteTheme::textPrimary() {
    return pair(0x1D1D1F, 0xF5F5F7);
}
ThemeColor SuiteTheme::textSecondary() {
    return pair(0x86868B, 0xA1A1A6);
}
ThemeColor SuiteTheme::dividerColor() {
    return pair(0xD2D2D7, 0x38383A);
}

const QFont& SuiteTheme::headerFont() {
    static const QFont font = systemFont(13, QFont::DemiBold);
    return font;
}

const QFont& SuiteTheme::bodyFont() {
    static const QFont font = systemFont(14);
    return font;
}

// The desktop has no rounded design of its system font: the plain one serves.
const QFont& SuiteTheme::dataFont() {
    static const QFont font = systemFont(12);
    return font;
}

const QFont& SuiteTheme::labelFont() {
    static const QFont font = systemFont(11, QFont::Medium);
    return font;
}

const QFont& SuiteTheme::monoFont() {
    // Asked for by kind rather than by the desktop's chosen family, which
    // some font packages point at a proportional face.
    static const QFont font = [] {
        QFont f(QStringLiteral("monospace"));
        f.setStyleHint(QFont::Monospace, QFont::PreferMatch);
        f.setFixedPitch(true);
        f.setPixelSize(12);
        return f;
    }();
    return font;
}

const QFont& SuiteTheme::captionFont() {
    static const QFont font = systemFont(11);
    return font;
}

bool SuiteTheme::isDark(const QPalette& palette) {
    // Lightness runs from 0 to 255 and the cut is at the middle: 0x1E1E1E has 30 and is dark,
    // 0xF5F5F7 has 246 and is light.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool SuiteTheme::isDark(const QWidget* widget) {
    if (!widget)
        return isDark(QGuiApplication::palette());
    // Read from the top-level window, so one setting covers the widgets in it. Any valid value
    // other than "dark" counts as light, whatever the palette says.
    const QVariant forced = widget->window()->property(appearanceProperty);
    if (forced.isValid())
        return forced.toString() == u"dark";
    return isDark(widget->palette());
}

void SuiteTheme::applyLabelStyle(QLabel* label) {
    // A copy, so the shared label font keeps its own spacing and case.
    QFont font = labelFont();
    font.setLetterSpacing(QFont::AbsoluteSpacing, labelTracking);
    font.setCapitalization(QFont::AllUppercase);
    label->setFont(font);
    PaletteBinding::bind(label, QPalette::WindowText, textSecondary());
}
