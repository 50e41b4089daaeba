#pragma once

#include "themes/ThemeColor.h"

#include <QFont>

class QLabel;
class QWidget;

// Fonts, labels and shadows of the formula-assistance views; sizes in
// device-independent pixels.
namespace FormulaAssistStyle {

QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monoFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// A label in that font whose text follows the theme colour.
QLabel* label(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent);

// A soft black shadow under a floating view: `opacity` 0..1, blur radius and
// downward offset in pixels.
void addShadow(QWidget* widget, double opacity, int blurRadius, int offsetY);

} // namespace FormulaAssistStyle
