#pragma once

#include <QCoreApplication>
#include <functional>

class DialogHost;
class QMainWindow;
class QUndoStack;

// The whole menu bar of a workbook window, built in one place: File (the
// shell's commands and "Export as PDF…"), Edit (Undo, Redo, Cut, Copy, Paste,
// Select All, "Find…"), View (zoom), Cell, Insert, Data, Tools and Format.
//
// Every command item acts on the editor holding keyboard focus when it is
// chosen (EditorActionsRegistry::focused()) and does nothing without one.
// Edit's standard items act on a focused text field first, else on the
// window's undo stack and the focused editor. An item that opens a dialog is
// enabled while the dialog host has content for that dialog. Each action is
// also the window's own, named, with a window-wide shortcut.
class EditorMenuBar {
    Q_DECLARE_TR_FUNCTIONS(EditorMenuBar)
public:
    // What the File and Edit menus need of the window and the application.
    struct Shell {
        std::function<void()> newDocument, open, save, saveAs, close, preferences, quit;
        QUndoStack* undoStack = nullptr;
        DialogHost* dialogs = nullptr; // null: no item is disabled
    };

    static void build(QMainWindow& window, const Shell& shell);
};
