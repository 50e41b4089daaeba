#pragma once

class QApplication;

// Process-wide set-up of the application object: names, the icon and the
// default font family of the preferences.
namespace LumeraApplication {

// Names the application (and its settings' folder), its desktop entry and its icon. The icon is the
// desktop theme's "lumera" icon, else the bundled one; a missing icon leaves
// the default without a message. The preferences' font family defaults to the
// system's fixed-pitch family.
void configure(QApplication& app);

} // namespace LumeraApplication
