#pragma once

#include "editor/TextFieldPart.h"
#include "editor/WindowedLineEdit.h"

#include <QPointer>
#include <QWidget>

class EditorController;
#include "app/FloatingNote.h"
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The bar above the grid: the name box that names the selected cell and jumps
// to a typed reference, the fx button, the formula field (or the multi-line
// editor while expanded) and the expand button. It keeps no state of its own:
// it shows and writes the editor state and commits through the editor core.
class FormulaBar : public QWidget {
    Q_OBJECT
public:
    explicit FormulaBar(EditorController* editor, QWidget* parent = nullptr);

    QLineEdit* nameBox() const { return m_nameBox; }
    // Holds a window of a long text around its caret: read it whole
    // (WindowedLineEdit::wholeText).
    WindowedLineEdit* formulaField() const { return m_field; }
    QPlainTextEdit* expandedEditor() const { return m_expanded; }
    QToolButton* insertFunctionButton() const { return m_fx; }
    QToolButton* expandButton() const { return m_expand; }

    // Loads the selected cell's text into the bar unless a cell is being
    // edited or the formula field has the focus.
    void reloadFromSelection();
    // Why the name box did not jump, shown under it for a while; null
    // before the first refusal.
    FloatingNote* nameBoxNote() const { return m_nameBoxNote; }
    // The caret in the whole formula text while the formula field (or its
    // expanded form) has the keyboard; none otherwise.
    std::optional<qsizetype> caret() const;

signals:
    // The bar took the keyboard from the in-cell field (a formula pointing
    // at another sheet) and its edit has ended: the grid may take it back.
    void keyboardReleased();
    // The name box selected what was typed into it.
    void jumped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString selectionLabel() const;
    void loadSelectedCell();
    void commitNameBox();
    void endNameBoxEditing();
    void commitFormula();
    // A key pressed in the formula field or the expanded editor: starts the
    // edit of the selected cell, then offers the press to the editor's key
    // handler; true when it was handled there (or cancelled the edit).
    bool typedInBar(const QKeyEvent& event);
    void cancelEdit();
    void showState();
    // How many characters of `whole` the expanded editor without the keyboard shows.
    static qsizetype glance(const QWidget* field, const QString& whole);
    // The expanded editor takes the keyboard: it holds the text whole from now on.
    void holdWholeText();
    // Takes the keyboard for an edit whose cell is on another sheet than the
    // one shown (its in-cell field closed).
    void followEditedSheet();
    void releaseKeyboard();

    // The window deletes its editor before its widgets, whose focus may still move.
    QPointer<EditorController> m_editor;
    QLineEdit* m_nameBox;
    QToolButton* m_fx;
    WindowedLineEdit* m_field;
    QPlainTextEdit* m_expanded;
    // What the expanded editor shows of the text.
    TextFieldPart m_expandedPart;
    QToolButton* m_expand;
    QPointer<FloatingNote> m_nameBoxNote;
    bool m_shown = false;
    bool m_holdsGridEdit = false; // the keyboard came from the in-cell field
};
