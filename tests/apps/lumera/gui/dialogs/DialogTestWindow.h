/*
 * Gives tests a real document window and short ways through it to the editor, its state and the
 * first sheet. A test fills cells or state, asks for a dialog by writing the state that presents
 * it, and then works the dialog's widgets by their object names.
 */
#pragma once

#include "dialogs/DialogHost.h"
#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "support/GuiTestEnvironment.h"

#include <QDialog>

// A document window over one 10 x 5 sheet "S", for tests of its dialogs and bars.
struct DialogTestWindow {
    DialogTestWindow()
        : window(nullptr, LumeraDocument(QList<Sheet>{Sheet(QStringLiteral("S"), 10, 5)}), {}, std::nullopt,
                 QStringLiteral("Untitled")) {}
    DocumentWindow window;
    EditorController& editor() { return *window.editor(); }
    EditorState& state() { return editor().state(); }
    const Sheet& sheet() { return editor().document().sheets[0]; }
    // Presents a dialog case and returns its dialog once shown.
    QDialog* present(PresentedSheet sheet) {
        {
            // The action ends with this block, before the dialog is looked up below.
            auto action = state().action();
            state().dialogs.presentedSheet = sheet;
        }
        QDialog* d = window.dialogs()->dialog();
        return d && d->isVisible() ? d : nullptr;
    }
    bool closed() { return !state().dialogs.presentedSheet().has_value(); }
    template <typename T> T* child(QObject* parent, const char* name) {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }
    void set(int col, int row, const QString& text) { editor().values().setCellValue(CellAddress{col, row}, text); }
    // Callers pass the column first, while cellAt takes the row first, so the two are swapped
    // here.
    QString text(int col, int row) { return sheet().cellAt(row, col).displayValue(); }
};
