#pragma once

#include "editor/PresentedSheet.h"

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <optional>

class EditorState;
class QWidget;

// Shows the one dialog of a window: the case in the editor's presented
// dialog, as a window-modal QDialog over `window`. Assigning another case
// replaces the dialog shown; every way of closing it (its own buttons,
// Escape, the window manager) leaves no case presented. The dialogs' settings
// live in the editor's state and stay as they were for the next opening.
//
// Each case's content is registered by the code that builds it; a case
// without content opens as an empty dialog that can only be closed, and
// hasContent() lets menus disable what would open it.
class DialogHost : public QObject {
    Q_OBJECT
public:
    // How a case is sized: a fixed width, a fixed width and height, a
    // minimum size, or whatever its content asks for.
    struct Size {
        enum Kind { Width, Fixed, Minimum, Content } kind = Content;
        QSize size;
    };

    struct Content {
        // Builds the dialog's widgets (a DialogFrame for most) under `parent`.
        std::function<QWidget*(QWidget* parent)> build;
        // Runs each time the dialog is shown, before its widgets are built:
        // resets the settings a fresh opening needs.
        std::function<void()> onAppear;
        // Runs first, each time: false leaves the dialog shut (the user
        // answered a question before it with Cancel).
        std::function<bool()> mayOpen = {};
    };

    DialogHost(EditorState& state, QWidget* window);
    ~DialogHost() override;

    static Size sizeOf(PresentedSheet sheet);

    // Runs before any dialog opens, whatever opened it (a menu, a button, a
    // context menu, a key): false leaves it shut. The window ends the cell
    // entry being typed here, so no dialog opens over a half-typed cell.
    void setBeforeOpen(std::function<bool()> check) { m_beforeOpen = std::move(check); }

    // Sets or replaces the content of a case; a dialog of that case already
    // shown keeps its old content until it opens again.
    void registerContent(PresentedSheet sheet, Content content);
    bool hasContent(PresentedSheet sheet) const { return m_contents.contains(sheet); }

    // The dialog shown and its case, or none.
    QDialog* dialog() const { return m_dialog; }
    std::optional<PresentedSheet> shownSheet() const { return m_shown; }

signals:
    void contentRegistered(PresentedSheet sheet);

private:
    void follow();
    void open(PresentedSheet sheet);
    void dismissShown();
    void giveBackKeyboard();

    EditorState& m_state;
    QWidget* m_window;
    QHash<PresentedSheet, Content> m_contents;
    std::function<bool()> m_beforeOpen;
    QPointer<QDialog> m_dialog;
    std::optional<PresentedSheet> m_shown;
};
