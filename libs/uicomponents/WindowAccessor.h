#pragma once

#include <QColor>
#include <optional>

class QWidget;

// Styles a top-level window: an optional background colour and an optional
// light or dark appearance of its own. Without them the window follows the
// application again.
class WindowAccessor {
public:
    enum class Appearance { Light, Dark };

    explicit WindowAccessor(std::optional<QColor> overrideBackgroundColor = std::nullopt,
                            std::optional<Appearance> overrideAppearance = std::nullopt)
        : overrideBackgroundColor(overrideBackgroundColor), overrideAppearance(overrideAppearance) {}

    std::optional<QColor> overrideBackgroundColor;
    std::optional<Appearance> overrideAppearance;

    // Applies both settings to `widget`'s window.
    void apply(QWidget* widget) const;
};
