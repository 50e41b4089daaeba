#pragma once

#include "formula/InsertFunctionBrowser.h"

#include <QObject>
#include <QPointer>

class EditorController;
class FormulaAutocompleteList;
class FunctionArgumentsPanel;
class QKeyEvent;
class QWidget;

// Puts the formula-assistance views of one editor window on screen and keeps
// them in step with the editor's state:
// - the Insert Function browser, a popup under the fx button while
//   `showInsertFunction` holds, its search text and category kept in the
//   state; a pick inserts the function and closes it;
// - the function-arguments panel over the grid area's top-right corner, inset
//   16, while `showFunctionArgs` holds a function; Insert commits, Cancel
//   closes;
// - the autocomplete list over the editor body at (80, 2), following the
//   formula text while a cell is edited or the formula field has the focus.
// The window creates one per editor and hands it the widgets that host the
// views and, once it has one, the fx button. The grid's Return and Escape
// while the panel shows reach the same editor operations through the grid
// host. Each view is built when it is first shown (or asked for), so a window
// that never shows them does not pay for them.
class FormulaAssistViews : public QObject {
    Q_OBJECT
public:
    FormulaAssistViews(EditorController& editor, QWidget* editorBody, QWidget* gridArea,
                       QObject* parent = nullptr);
    ~FormulaAssistViews() override;

    // The fx button the browser opens under.
    void setInsertFunctionButton(QWidget* button);

    // The views, built on the first call.
    InsertFunctionBrowser* browser();
    FunctionArgumentsPanel* panel();
    FormulaAutocompleteList* autocompleteList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncBrowser();
    void syncPanel();
    void syncAutocomplete();
    void placePanel();
    // Down, Up and Tab in a typing field while the autocomplete list shows;
    // true when the list took the key.
    bool autocompleteKey(QObject* watched, const QKeyEvent& key);

    EditorController& m_editor;
    QPointer<QWidget> m_editorBody;
    QPointer<QWidget> m_gridArea;
    QPointer<QWidget> m_button;
    QPointer<InsertFunctionBrowser> m_browser;
    QPointer<FunctionArgumentsPanel> m_panel;
    QPointer<FormulaAutocompleteList> m_autocomplete;
};
