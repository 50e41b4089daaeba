#pragma once

#include <QColor>
#include <functional>

class QWidget;

// Opens the colour chooser for a control: a window-modal colour dialog over
// the control's window, starting at `initial`. `picked` runs once with the
// chosen colour; cancelling runs nothing.
namespace ColorChooser {

void open(QWidget* control, const QColor& initial, std::function<void(const QColor&)> picked);

} // namespace ColorChooser
