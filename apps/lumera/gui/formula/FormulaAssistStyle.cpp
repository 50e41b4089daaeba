/*
 * Builds fonts, labels and shadows from the platform's own general and fixed-width fonts and a
 * bound theme colour, leaving sizes and weights to the caller.
 */
#include "formula/FormulaAssistStyle.h"

#include "themes/PaletteBinding.h"

#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QLabel>

namespace FormulaAssistStyle {

namespace {

// Works on a copy of the font; the pixel size replaces any point size it came with.
QFont sized(QFont font, int pixelSize, QFont::Weight weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont systemFont(int pixelSize, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), pixelSize, weight);
}

QFont monoFont(int pixelSize, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixelSize, weight);
}

QLabel* label(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    PaletteBinding::bind(l, QPalette::WindowText, color);
    return l;
}

void addShadow(QWidget* widget, double opacity, int blurRadius, int offsetY) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    QColor color(Qt::black);
    color.setAlphaF(opacity);
    shadow->setColor(color);
    shadow->setBlurRadius(blurRadius);
    shadow->setOffset(0, offsetY);
    // The widget owns the effect and holds one at a time, so a second call deletes the earlier
    // shadow.
    widget->setGraphicsEffect(shadow);
}

} // namespace FormulaAssistStyle
