#pragma once

#include "editor/KeyPress.h"

class QKeyEvent;

// The editor's view of a Qt key press: the key (letters as their upper-case
// Qt::Key), Ctrl, Shift, Alt and Meta, the typed text and the repeat flag.
KeyPress keyPressFromEvent(const QKeyEvent& event);
