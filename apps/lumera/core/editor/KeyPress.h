#pragma once

#include <QString>

// One key press as the editor's key handler sees it, filled by the window from
// its key event: the Qt key (letters as their upper-case Qt::Key whatever
// Shift does), the held modifiers and the text the press produces.
struct KeyPress {
    int key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
    QString text;
    bool autoRepeat = false;
};

// Whether the editor acted on a press; an ignored press goes on to the
// window's other handlers.
enum class KeyResult { Handled, Ignored };
