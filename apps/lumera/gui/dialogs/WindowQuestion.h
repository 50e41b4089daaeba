#pragma once

class QDialog;
class QMessageBox;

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

// Shows `box` window-modal without waiting; it is deleted once closed.
void open(QMessageBox* box);
// Shows `box` window-modal and waits for the answer.
int exec(QMessageBox& box);

} // namespace WindowQuestion
