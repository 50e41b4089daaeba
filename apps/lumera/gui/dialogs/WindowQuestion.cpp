/*
 * Notes which widget has the keyboard before a question opens and hands it back afterwards. open()
 * ties this to the dialog's finished signal and returns at once, while exec() does it around a
 * blocking call. Both look up the holder before showing the box, which would otherwise have the
 * focus itself. Holders are kept as QPointers, so one deleted meanwhile reads as null.
 */
#include "dialogs/WindowQuestion.h"

#include "grid/GridView.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace WindowQuestion {

QPointer<QWidget> keyboardHolder(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    // With a null `window`, the application's focus widget is accepted whatever window it is in.
    if (!focus || (window && focus->window() != window))
        focus = window ? window->focusWidget() : nullptr;
    return focus;
}

void giveBackKeyboard(QWidget* window, const QPointer<QWidget>& holder) {
    if (!window || !window->isVisible())
        return; // a window closing after its question keeps no keyboard
    window->activateWindow();
    QWidget* target = holder.data();
    // A holder that was disabled or moved to another window is passed over too.
    if (!target || target->window() != window || !target->isVisible() || !target->isEnabled())
        target = window->findChild<GridView*>();
    if (target)
        target->setFocus(Qt::ActiveWindowFocusReason);
}

namespace {

QWidget* windowOf(QWidget* dialog) {
    QWidget* parent = dialog->parentWidget();
    return parent ? parent->window() : nullptr;
}

} // namespace

void returnKeyboardOnClose(QDialog* dialog) {
    QWidget* window = windowOf(dialog);
    // The holder is looked up while connecting, not when the dialog finishes.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [window = QPointer<QWidget>(window), holder = keyboardHolder(window)] {
                         giveBackKeyboard(window, holder);
                     });
}

void open(QMessageBox* box) {
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    returnKeyboardOnClose(box);
    box->open();
}

int exec(QMessageBox& box) {
    const QPointer<QWidget> window = windowOf(&box);
    const QPointer<QWidget> holder = keyboardHolder(window);
    box.setWindowModality(Qt::WindowModal);
    const int answer = box.exec();
    giveBackKeyboard(window, holder);
    return answer;
}

} // namespace WindowQuestion
