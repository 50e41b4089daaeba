#pragma once

class QApplication;

// Process-wide set-up of the application object: names and the icon.
namespace LumeraApplication {

// Names the application, its desktop entry and its icon. The icon is the
// desktop theme's "lumera" icon, else the bundled one; a missing icon leaves
// the default without a message.
void configure(QApplication& app);

} // namespace LumeraApplication
