#pragma once

#include "editor/EntryValidation.h"

#include <QObject>
#include <QPointer>

class EditorController;
#include "app/FloatingNote.h"
class GridView;
class QWidget;

// What a window says about its cells' data validation rules: it answers the
// editor about typed or pasted entries that break a rule (Stop: refused with
// the rule's error title and message; Warning: "Continue?"; Information: kept
// after the message) and shows a rule's input message next to the selected
// cell while a cell of the rule is selected.
class ValidationPrompts : public QObject {
    Q_OBJECT
public:
    ValidationPrompts(EditorController& editor, GridView* grid, QWidget* window);

    // The input message beside the selected cell; null until one was shown.
    FloatingNote* inputNote() const { return m_note; }

private:
    bool answer(const QList<EntryValidation::Violation>& violations);
    bool ask(const EntryValidation::Violation& violation);
    void showInputMessage();

    EditorController& m_editor;
    GridView* m_grid;
    QWidget* m_window;
    QPointer<FloatingNote> m_note;
};
