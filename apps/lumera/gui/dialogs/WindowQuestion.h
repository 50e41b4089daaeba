#pragma once

#include <QPointer>

class QDialog;
class QMessageBox;
class QWidget;

// Questions, notices and dialogs over a window, and the keyboard's way back
// from them. Once one is answered (by any button, Escape or the window
// manager) the window takes the keyboard back and the widget that held it
// when the question opened holds it again, so keys and shortcuts reach the
// grid at once, with or without a window manager to hand the focus back. A
// holder gone or hidden meanwhile (the tab of a sheet just deleted) leaves the
// keyboard with the window's grid.
namespace WindowQuestion {

// Gives the keyboard back, as above, when `dialog` (window-modal, open or
// about to open) is closed; the holder is the one of now.
void returnKeyboardOnClose(QDialog* dialog);

// The widget of `window` that holds the keyboard now (its focus widget when
// another window is active).
QPointer<QWidget> keyboardHolder(QWidget* window);
// Activates `window` and gives the keyboard to `holder`, or to the window's
// grid when the holder is gone or hidden: what a window that is no dialog of
// its own (the preferences) does once it closes.
void giveBackKeyboard(QWidget* window, const QPointer<QWidget>& holder);

// Shows `box` window-modal without waiting; it is deleted once closed.
void open(QMessageBox* box);
// Shows `box` window-modal and waits for the answer.
int exec(QMessageBox& box);

} // namespace WindowQuestion
