/*
 * Keeps the function browser, the arguments panel and the autocomplete list in step with the
 * editor's state. A change to an observed value runs a sync method, which creates its view when
 * first needed and then fills, shows or hides it. Signals from the views go the other way, writing
 * to the state or calling the editor's functions, and observed values written there come back
 * through the same sync methods. An event filter passes keys to the autocomplete list, keeps the
 * panel placed and notices when the browser is hidden.
 */
#include "formula/FormulaAssistViews.h"

#include "editor/EditorController.h"
#include "formula/FormulaAutocompleteList.h"
#include "formula/FunctionArgumentsPanel.h"
#include "formula/InsertFunctionBrowser.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kPanelInset = 16;
const QPoint kAutocompleteOrigin(80, 2);

} // namespace

FormulaAssistViews::FormulaAssistViews(EditorController& editor, QWidget* editorBody, QWidget* gridArea,
                                       QObject* parent)
    : QObject(parent), m_editor(editor), m_editorBody(editorBody), m_gridArea(gridArea) {
    FunctionState& functions = editor.state().functions;
    functions.showInsertFunction.onChange(this, [this] { syncBrowser(); });
    gridArea->installEventFilter(this);
    // The values differ in type, so the loop subscribes to them through their common base.
    for (ChangeBatch::Entry* entry : std::initializer_list<ChangeBatch::Entry*>{
             &functions.showFunctionArgs, &functions.functionArgsFunction, &functions.functionArgsValues,
             &functions.functionArgsActiveIndex})
        entry->onChange(this, [this] { syncPanel(); });
    EditingState& editing = editor.state().editing;
    for (ChangeBatch::Entry* entry : std::initializer_list<ChangeBatch::Entry*>{
             &editing.formulaBarText, &editing.editingCell, &editing.formulaBarFocused, &editing.formulaMode})
        entry->onChange(this, [this] { syncAutocomplete(); });

    // Observers report later changes only; these calls take up what the state holds already.
    syncBrowser();
    syncPanel();
    syncAutocomplete();
    // The typing field's Down, Up and Tab reach the autocomplete list while it shows.
    qApp->installEventFilter(this);
}

InsertFunctionBrowser* FormulaAssistViews::browser() {
    if (m_browser || !m_editorBody)
        return m_browser;
    m_browser = new InsertFunctionBrowser(m_editorBody->window());
    m_browser->installEventFilter(this);
    EditorState& state = m_editor.state();
    connect(m_browser, &InsertFunctionBrowser::searchTextChanged, this,
            [&state](const QString& text) { state.functions.functionSearchText = text; });
    connect(m_browser, &InsertFunctionBrowser::categoryChanged, this,
            [&state](FunctionCategory category) { state.functions.functionCategory = category; });
    connect(m_browser, &InsertFunctionBrowser::functionPicked, this,
            [this, &state](const FunctionDef& function) {
                // Held to the end of the handler, so the insertion and the closing of the browser
                // fall within the same action.
                auto action = state.action();
                m_editor.functions().insertFunction(function);
                state.functions.showInsertFunction = false;
            });
    return m_browser;
}

FunctionArgumentsPanel* FormulaAssistViews::panel() {
    if (m_panel || !m_gridArea)
        return m_panel;
    m_panel = new FunctionArgumentsPanel(m_gridArea);
    // An explicit hide keeps Qt from showing the panel together with the grid area when that is
    // first shown.
    m_panel->hide();
    EditorState& state = m_editor.state();
    connect(m_panel, &FunctionArgumentsPanel::valuesEdited, this,
            [&state](const QStringList& values) { state.functions.functionArgsValues = values; });
    connect(m_panel, &FunctionArgumentsPanel::activeIndexChanged, this,
            [&state](int index) { state.functions.functionArgsActiveIndex = index; });
    connect(m_panel, &FunctionArgumentsPanel::insertRequested, this,
            [this] { m_editor.functions().commitFunctionArgs(); });
    connect(m_panel, &FunctionArgumentsPanel::cancelRequested, this,
            [this] { m_editor.functions().cancelFunctionArgs(); });
    return m_panel;
}

FormulaAutocompleteList* FormulaAssistViews::autocompleteList() {
    if (m_autocomplete || !m_editorBody)
        return m_autocomplete;
    m_autocomplete = new FormulaAutocompleteList(m_editorBody);
    m_autocomplete->move(kAutocompleteOrigin);
    connect(
        m_autocomplete, &FormulaAutocompleteList::suggestionClicked, this,
        [this](const FunctionDef& function) { m_editor.functions().applyAutocompleteSuggestion(function); });
    return m_autocomplete;
}

FormulaAssistViews::~FormulaAssistViews() {
    qApp->removeEventFilter(this); // the views it looks at go first
    // The browser is a child of the window, which may outlive this object, so it is deleted here.
    // Its filter comes off first, or the hiding of an open browser would call back into an object
    // being destroyed.
    if (m_browser) {
        m_browser->removeEventFilter(this);
        delete m_browser.data();
    }
}

void FormulaAssistViews::setInsertFunctionButton(QWidget* button) {
    m_button = button;
}

void FormulaAssistViews::syncBrowser() {
    const FunctionState& functions = m_editor.state().functions;
    if (!functions.showInsertFunction()) {
        if (m_browser)
            m_browser->hide();
        return;
    }
    InsertFunctionBrowser* view = browser();
    // A browser that is open already keeps its search and category.
    if (!view || view->isVisible())
        return;
    // Each opening starts with an empty search.
    m_editor.state().functions.functionSearchText = QString();
    view->setSearchText(QString());
    view->setCategory(functions.functionCategory());
    view->popup(m_button ? m_button.data() : view->parentWidget());
}

void FormulaAssistViews::syncPanel() {
    const FunctionState& functions = m_editor.state().functions;
    // Both values are needed, and each is observed, so the panel appears once the later of the two
    // is set.
    const bool shown = functions.showFunctionArgs() && functions.functionArgsFunction().has_value();
    if (!shown) {
        if (!m_panel)
            return;
        // The keyboard goes back to the grid, not to the next field in the window.
        const bool hadFocus = m_panel->isAncestorOf(QApplication::focusWidget());
        // Focus is checked before this call because hiding a widget that has the focus makes Qt
        // move it elsewhere.
        m_panel->hide();
        if (hadFocus && m_gridArea)
            m_gridArea->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!panel())
        return;
    // Read before show() changes it. Unlike isVisible(), it stays false when just a parent is
    // hidden, so coming back to the window does not count as an opening.
    const bool opening = m_panel->isHidden();
    // Edits made in the panel also lead here through the state, so the function is set again only
    // for another id or a new opening.
    if (m_panel->function().id != functions.functionArgsFunction()->id || opening)
        m_panel->setFunction(*functions.functionArgsFunction());
    m_panel->setValues(functions.functionArgsValues());
    m_panel->setActiveIndex(functions.functionArgsActiveIndex());
    // The size must be settled before placePanel(), which works from the panel's width.
    m_panel->adjustSize();
    placePanel();
    m_panel->show();
    m_panel->raise();
    if (opening) {
        // The field that shows as active takes the keys at once, and again
        // once the Insert Function popup that opened the panel has closed.
        m_panel->focusActiveField();
        // With the panel as context, the call is dropped if the panel is destroyed first. Focus
        // already inside the panel is left where it is.
        QTimer::singleShot(0, m_panel, [panel = m_panel] {
            if (panel->isVisible() && !panel->isAncestorOf(QApplication::focusWidget()))
                panel->focusActiveField();
        });
    }
}

void FormulaAssistViews::syncAutocomplete() {
    const QList<const FunctionDef*> suggestions = m_editor.functions().autocompleteSuggestions();
    // An existing list is given the empty result too, to replace its old suggestions; without a
    // list there is nothing to replace, so none is created.
    if (suggestions.isEmpty() && !m_autocomplete)
        return;
    if (FormulaAutocompleteList* list = autocompleteList())
        list->setSuggestions(suggestions);
}

// Keeps the panel in the top right corner: in a grid area 1000 wide, a panel 320 wide goes to x =
// 1000 - 320 - 16 = 664, y = 16.
void FormulaAssistViews::placePanel() {
    if (m_gridArea && m_panel)
        m_panel->move(m_gridArea->width() - m_panel->width() - kPanelInset, kPanelInset);
}

// Returns true when the list has used the key, which then never reaches the typing field. Ctrl,
// Alt or Meta leave the key to the field; Shift and the keypad flag do not.
bool FormulaAssistViews::autocompleteKey(QObject* watched, const QKeyEvent& key) {
    if (!m_autocomplete || !m_autocomplete->isVisible() ||
        (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)))
        return false;
    // Only the fields a formula is typed in: the in-cell field and the formula bar.
    auto* widget = qobject_cast<QWidget*>(watched);
    // The application's filter sees events for every object, and an ignored key again for each
    // parent it is passed to, so only the focused widget counts. Text fields inside the arguments
    // panel are excluded.
    if (!widget || widget != QApplication::focusWidget() || widget->window() != m_autocomplete->window() ||
        (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QPlainTextEdit*>(widget)) ||
        (m_panel && m_panel->isAncestorOf(widget)))
        return false;
    switch (key.key()) {
    case Qt::Key_Down:
        m_autocomplete->moveHighlight(1);
        return true;
    case Qt::Key_Up:
        m_autocomplete->moveHighlight(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return takes a suggestion the user moved to; else the entry commits.
        if (m_autocomplete->highlightedRow() < 0)
            return false;
        [[fallthrough]];
    // Tab is used up even when nothing is chosen, so it does not move the focus away while the
    // list shows.
    case Qt::Key_Tab:
        if (const FunctionDef* function = m_autocomplete->chosen()) {
            // Copied because applying it can change the entry and run syncAutocomplete(), which
            // replaces the suggestions the pointer came from.
            const FunctionDef picked = *function;
            m_editor.functions().applyAutocompleteSuggestion(picked);
        }
        return true;
    default:
        return false;
    }
}

// Only keys used by the list are stopped; other events pass on. When syncBrowser() itself hides
// the browser, the flag is false already, so the Hide branch writes nothing.
bool FormulaAssistViews::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && autocompleteKey(watched, *static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == m_gridArea && event->type() == QEvent::Resize) {
        placePanel();
    } else if (watched == m_browser && event->type() == QEvent::Hide) {
        // Dismissed by a click outside or Escape: the state follows.
        if (m_editor.state().functions.showInsertFunction())
            m_editor.state().functions.showInsertFunction = false;
    }
    return QObject::eventFilter(watched, event);
}
