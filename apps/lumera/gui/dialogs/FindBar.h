#pragma once

#include <QWidget>
#include <optional>

class EditorController;
class FindCommands;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The window's find and replace bar: a find field with the match count,
// previous and next, the three search options, and the replace field with
// Replace and Replace All. It is shown while the editor's find bar flag is on
// and keeps no state of its own but how many cells its last Replace All
// replaced (told in place of the match count until the search changes):
// fields and options edit the editor's find state and every search, step and
// replacement is the editor core's.
//
// Opening it puts the keyboard in the find field with its text selected, so
// typed text never lands in the selected cell. Escape in the find field closes
// it and keeps the replace row for the next opening; the close button hides
// the replace row too. Its controls are built when it first shows (or one of
// them is asked for), so a window that never searches does not pay for them.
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

    QLineEdit* findField();
    QLineEdit* replaceField();
    QLabel* countLabel();

signals:
    // The bar closed while the keyboard was in it: the window gives it back.
    void keyboardReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refresh();
    void replaceAll(FindCommands& find);
    void followVisibility();
    void setFindText(const QString& text);
    void escape();

    EditorController& m_editor;
    QLineEdit* m_find = nullptr;
    QLabel* m_count = nullptr;
    // Cells the last Replace All replaced, told until the search changes.
    std::optional<int> m_replaced;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_matchCase = nullptr;
    QToolButton* m_entireCell = nullptr;
    QToolButton* m_formulas = nullptr;
    QToolButton* m_showReplace = nullptr;
    QFrame* m_replaceGroup = nullptr;
    QLineEdit* m_replace = nullptr;
    QPushButton* m_replaceOne = nullptr;
    QPushButton* m_replaceAll = nullptr;
    QToolButton* m_close = nullptr;
};
