#pragma once

#include "dialogs/DialogFrame.h"
#include "editor/Observable.h"

#include <functional>

class EditorState;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// The frame of the tool dialogs (data tools, what-if, macros, protection): the
// dialog frame's header and button row around a form that scrolls vertically
// when it is taller than the room left, an optional band between header and
// form, and a fixed 18-point gap above the buttons. A tool fills form() and
// adds its default button; a message line under the form says why a run was
// refused.
class ToolDialogFrame : public DialogFrame {
    Q_OBJECT
public:
    // `spacing` is the room between the form's items; `inset` its top and bottom margins.
    ToolDialogFrame(const QString& title, const QString& subtitle, int spacing, int inset,
                    QWidget* parent = nullptr);

    QWidget* form() const { return m_form; }
    QVBoxLayout* formLayout() const { return m_formLayout; }
    // The room under the header (14) and above the buttons (18), for a tool that differs.
    void setGaps(int belowHeader, int aboveButtons);
    // A band of the tool's own under the header.
    void setBand(QWidget* band);
    // The line under the form; hidden while empty. `warning` shows it in red.
    void setMessage(const QString& text, bool warning = true);
    QLabel* messageLabel() const { return m_message; }

    // The text styles of the tools' forms.
    static QLabel* caption(const QString& text, QWidget* parent);
    static QLabel* hint(const QString& text, QWidget* parent);

    // A text field bound to `target` both ways: each edit is stored at once,
    // and a change made elsewhere is shown.
    QLineEdit* boundField(const char* name, const QString& placeholder, Observable<QString>& target,
                          EditorState& state, QWidget* parent);
    // The confirm button runs `run` and closes the dialog when it returns
    // true; a refusal leaves the dialog open with its reason under the form.
    void closeWhenConfirmed(EditorState& state, std::function<bool()> run);

private:
    QScrollArea* m_scroll;
    QWidget* m_form;
    QVBoxLayout* m_formLayout;
    QLabel* m_message;
    QVBoxLayout* m_body;
};
