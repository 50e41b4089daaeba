#pragma once

#include <QWidget>

class EditorController;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The window's find and replace bar: a find field with the match count,
// previous and next, the three search options, and the replace field with
// Replace and Replace All. It is shown while the editor's find bar flag is on
// and keeps no state of its own: fields and options edit the editor's find
// state and every search, step and replacement is the editor core's.
//
// Opening it puts the keyboard in the find field with its text selected, so
// typed text never lands in the selected cell. Escape in the find field closes
// it and keeps the replace row for the next opening; the close button hides
// the replace row too.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(EditorController& editor, QWidget* parent = nullptr);

    // Shows the bar (with the replace row when `replace`) and focuses the find field.
    void showFind(bool replace);
    // Hides the bar as the close button does.
    void closeBar();

    // "Replace…" (Ctrl+H) as a window-wide action of `window`, named
    // "actionReplace"; "Find…" (Ctrl+F) is the menu bar's, through the
    // editor's find toggle.
    void addReplaceActionTo(QWidget* window);

    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    QLabel* countLabel() const { return m_count; }

signals:
    // The bar closed while the keyboard was in it: the window gives it back.
    void keyboardReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void followVisibility();
    void setFindText(const QString& text);
    void escape();

    EditorController& m_editor;
    QLineEdit* m_find;
    QLabel* m_count;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_matchCase;
    QToolButton* m_entireCell;
    QToolButton* m_formulas;
    QToolButton* m_showReplace;
    QFrame* m_replaceGroup;
    QLineEdit* m_replace;
    QPushButton* m_replaceOne;
    QPushButton* m_replaceAll;
    QToolButton* m_close;
};
