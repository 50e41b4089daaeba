/*
 * Copies a Qt key event into the editor's own key type, splitting the modifier mask into one flag
 * for each modifier.
 */
#include "editor/KeyEventPress.h"

#include <QKeyEvent>

KeyPress keyPressFromEvent(const QKeyEvent& event) {
    const Qt::KeyboardModifiers m = event.modifiers();
    KeyPress press;
    press.key = event.key();
    press.ctrl = m & Qt::ControlModifier;
    press.shift = m & Qt::ShiftModifier;
    press.alt = m & Qt::AltModifier;
    press.meta = m & Qt::MetaModifier;
    press.text = event.text();
    press.autoRepeat = event.isAutoRepeat();
    return press;
}
