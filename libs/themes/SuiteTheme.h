#pragma once

#include "themes/ThemeColor.h"

#include <QFont>

class QLabel;
class QPalette;
class QWidget;

// The suite's look in one place: six colours with light and dark variants, six
// fonts and the layout and animation constants of the kit. Lengths are in
// device-independent pixels, the unit of every size in the kit; durations are
// in seconds.
class SuiteTheme {
public:
    SuiteTheme() = delete;

    static ThemeColor windowBg();
    static ThemeColor canvasBg();
    static ThemeColor accentBlue();
    static ThemeColor textPrimary();
    static ThemeColor textSecondary();
    static ThemeColor dividerColor();

    // Built on first use and shared from then on.
    static const QFont& headerFont();
    static const QFont& bodyFont();
    static const QFont& dataFont();
    static const QFont& labelFont();
    static const QFont& monoFont();
    static const QFont& captionFont();

    static constexpr double labelTracking = 0.5;
    static constexpr double bodyLineHeight = 1.5;
    static constexpr double bodyMaxWidth = 700;
    static constexpr double containerRadius = 8;
    static constexpr double inputRadius = 4;
    static constexpr double inspectorWidth = 250;
    static constexpr double toolbarHeight = 36;
    static constexpr double toolbarPadding = 12;
    static constexpr double pageMargin = 72;
    static constexpr double accordionDuration = 0.15;
    static constexpr double panelDuration = 0.2;
    static constexpr double pressAnimDuration = 0.08;
    static constexpr double liquidGlassOpacity = 0.75;
    static constexpr double liquidGlassBlur = 20;
    static constexpr double vanishingChromeFade = 0.5;

    // Dark or light: a palette whose window colour is dark is the dark
    // appearance. A window may override its appearance through the dynamic
    // property `appearanceProperty` ("dark" or "light").
    static constexpr const char* appearanceProperty = "suiteAppearance";
    static bool isDark(const QPalette& palette);
    static bool isDark(const QWidget* widget);

    // The small upper-case grey section label of the kit's panels: the label
    // font with 0.5 of tracking, capitals, in textSecondary.
    static void applyLabelStyle(QLabel* label);
};
