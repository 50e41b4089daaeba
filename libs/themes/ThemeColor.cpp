/*
 * Both overloads ask SuiteTheme which appearance applies, then pick the stored variant.
 */
#include "themes/ThemeColor.h"

#include "themes/SuiteTheme.h"

QColor ThemeColor::resolve(const QPalette& palette) const {
    return resolve(SuiteTheme::isDark(palette));
}

QColor ThemeColor::resolve(const QWidget* widget) const {
    return resolve(SuiteTheme::isDark(widget));
}
