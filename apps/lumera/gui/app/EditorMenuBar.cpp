/*
 * Fills a window's menu bar from hand-written calls for File and most of Edit and from static item
 * tables for the rest. A table item names a callback member rather than a bound function, so the
 * editor it acts on is looked up through the keyboard focus each time the item is triggered.
 * Builder turns both sources into actions owned by the window and is gone once the bar is built.
 * What changes later, the state of dialog items and of Undo and Redo, is driven by signal
 * connections that stay behind.
 */
#include "app/EditorMenuBar.h"

#include "dialogs/DialogHost.h"
#include "app/EditorActionsRegistry.h"
#include "editor/LumeraEditorActions.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QUndoStack>
#include <optional>

namespace {

using Callback = std::function<void()> LumeraEditorActions::*;

// One entry of a menu: a divider when `name` is null.
struct Item {
    const char* name;
    const char* title;
    // The first sequence is the primary one, which the menu shows; the others trigger the action
    // just as well. An empty list gives an item without a shortcut.
    QList<QKeySequence> keys;
    // A pointer to a member, not a callable: it says which callback to run and leaves open whose.
    Callback call;
    // The dialog whose content must be registered before the item is enabled. Items without a
    // value are not tied to the dialog host and start enabled.
    std::optional<PresentedSheet> dialog;
};

struct Menu {
    const char* name;
    const char* title;
    QList<Item> items;
};

// Value-initialized, so its `name` is null, which addItems() turns into a separator.
const Item divider{};

QKeySequence ctrl(Qt::Key key) {
    return QKeySequence(Qt::CTRL | key);
}
QKeySequence ctrlShift(Qt::Key key) {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | key);
}

using A = LumeraEditorActions;
using P = PresentedSheet;

// The menus of the editor's commands, in menu bar order after View. Titles
// are translated where they are shown.
// clang-format off
const QList<Menu>& commandMenus() {
    // Built on the first call and shared by later ones. That works because the entries hold
    // literals, key sequences and member pointers, nothing that belongs to one window.
    static const QList<Menu> menus = {
        {"cellMenu", "&Cell", {
            {"actionInsertRowAbove", "Insert Row Above", {ctrlShift(Qt::Key_R)}, &A::insertRowAbove, {}},
            {"actionInsertColumnLeft", "Insert Column Left", {ctrlShift(Qt::Key_C)}, &A::insertColumnLeft, {}},
            divider,
            {"actionDeleteRow", "Delete Row", {}, &A::deleteRow, {}},
            {"actionDeleteColumn", "Delete Column", {}, &A::deleteColumn, {}},
            divider,
            {"actionMergeCells", "Merge Cells", {ctrlShift(Qt::Key_M)}, &A::mergeCells, {}},
        }},
        {"insertMenu", "&Insert", {
            {"actionInsertFunction", "Function…", {ctrlShift(Qt::Key_F)}, &A::openInsertFunction, {}},
            divider,
            {"actionSparkline", "Sparkline…", {}, &A::openSparkline, P::Sparkline},
        }},
        {"dataMenu", "&Data", {
            {"actionSortAscending", "Sort Ascending", {}, &A::sortAscending, {}},
            {"actionSortDescending", "Sort Descending", {}, &A::sortDescending, {}},
            divider,
            {"actionAutoFilter", "Auto Filter", {ctrlShift(Qt::Key_L)}, &A::toggleAutoFilter, {}},
            {"actionCalculateNow", "Calculate Now", {QKeySequence(Qt::Key_F9)}, &A::calculateNow, {}},
            divider,
            {"actionInsertChart", "Insert Chart…", {}, &A::insertChart, P::ChartInsert},
            {"actionGoalSeek", "Goal Seek…", {}, &A::openGoalSeek, P::GoalSeek},
            {"actionProtectSheet", "Protect Sheet…", {}, &A::openProtectSheet, P::ProtectSheet},
            {"actionRemoveDuplicates", "Remove Duplicates…", {}, &A::openRemoveDuplicates, P::RemoveDuplicates},
            {"actionTextToColumns", "Text to Columns…", {}, &A::openTextToColumns, P::TextToColumns},
            {"actionSubtotals", "Subtotals…", {}, &A::openSubtotals, P::Subtotals},
            {"actionDataValidation", "Data Validation…", {}, &A::openDataValidation, P::DataValidation},
            divider,
            {"actionWorkbookProtection", "Workbook Protection…", {}, &A::openWorkbookProtect, P::WorkbookProtect},
            {"actionDataConsolidation", "Data Consolidation…", {}, &A::openDataConsolidation, P::DataConsolidation},
            {"actionPivotTable", "Pivot Table…", {}, &A::openPivotTable, P::PivotTable},
            {"actionNameManager", "Name Manager…", {}, &A::openNameManager, P::NameManager},
            divider,
            {"actionScenarioManager", "Scenario Manager…", {}, &A::openScenarioManager, P::ScenarioManager},
            {"actionSolver", "Solver…", {}, &A::openSolver, P::Solver},
        }},
        {"toolsMenu", "&Tools", {
            {"actionMacroEditor", "Macro Editor…", {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M)}, &A::openMacroEditor,
             P::MacroEditor},
        }},
        {"formatMenu", "F&ormat", {
            {"actionFormatNumber", "Number…", {}, &A::formatNumber, {}},
            {"actionFormatCurrency", "Currency…", {}, &A::formatCurrency, {}},
            {"actionFormatPercentage", "Percentage…", {}, &A::formatPercentage, {}},
            divider,
            {"actionConditionalFormatting", "Conditional Formatting…", {}, &A::showConditionalFormatting,
             P::ConditionalFormat},
            divider,
            {"actionLocked", "Locked", {}, &A::toggleLocked, {}},
        }},
    };
    return menus;
}

// This item, `find` and the zoom items stand outside commandMenus() because build() puts them into
// menus it creates by hand.
const Item exportPdf{"actionExportPDF", "Export as PDF…", {ctrlShift(Qt::Key_E)}, &A::exportPDF, P::ExportPDF};
const Item find{"actionFind", "Find…", {ctrl(Qt::Key_F)}, &A::toggleFind, {}};
// Ctrl+= as well: "+" needs Shift on many keyboards.
const QList<Item> zoomItems = {
    {"actionZoomIn", "Zoom In", {ctrl(Qt::Key_Plus), ctrl(Qt::Key_Equal)}, &A::zoomIn, {}},
    {"actionZoomOut", "Zoom Out", {ctrl(Qt::Key_Minus)}, &A::zoomOut, {}},
    {"actionActualSize", "Actual Size", {ctrl(Qt::Key_0)}, &A::zoomActual, {}},
};
// clang-format on

// Calls the focused editor's callback, held for the call; nothing without one.
std::function<void()> onFocusedEditor(Callback member) {
    // The lambda captures just the member pointer. The same function serves as the handler of
    // table items and as the fallback of Edit's standard items.
    return [member] {
        if (LumeraEditorActions* actions = EditorActionsRegistry::focused()) {
            // Copied before the call, so the running callable stays alive even if it replaces the
            // member or destroys the actions object.
            const std::function<void()> run = actions->*member;
            run();
        }
    };
}

// A text field of `window` holding the keyboard: Edit's standard items are its own.
QWidget* focusedTextField(const QWidget* window) {
    QWidget* w = QApplication::focusWidget();
    // Focus in another window, such as a dialog of its own, does not count: the item then takes
    // its fallback instead of editing that window's text.
    if (!w || w->window() != window)
        return nullptr;
    // These three classes and their subclasses have slots named undo, redo, cut, copy, paste and
    // selectAll, the names addStandard() invokes. A further widget class added here needs all six.
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
        return w;
    return nullptr;
}

// Lives only while the bar is built. The lambdas it leaves in connections therefore copy the
// pointers and values they need and must not capture `this`, `m_window` or `m_shell` by reference.
class Builder {
public:
    Builder(QMainWindow& window, const EditorMenuBar::Shell& shell) : m_window(window), m_shell(shell) {}

    QAction* add(QMenu* menu, const char* name, const QString& text, const QList<QKeySequence>& keys,
                 std::function<void()> run) {
        // The window is the parent, not the menu, so the action's lifetime is the window's.
        auto* action = new QAction(text, &m_window);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // With the window as context object, the connection ends when the window is destroyed. The
        // handler is stored by value, so the Shell it came from need not outlive the build.
        QObject::connect(action, &QAction::triggered, &m_window, std::move(run));
        menu->addAction(action);
        // Added to the window besides the menu, so the shortcut does not depend on the menu bar
        // being visible.
        m_window.addAction(action);
        return action;
    }

    void addItems(QMenu* menu, const QList<Item>& items) {
        for (const Item& item : items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            QAction* action =
                add(menu, item.name, EditorMenuBar::tr(item.title), item.keys, onFocusedEditor(item.call));
            // Without a dialog host the item keeps the enabled state a new action has.
            if (item.dialog && m_shell.dialogs) {
                DialogHost* dialogs = m_shell.dialogs;
                // Copied out because `item` may belong to a temporary list, as in the call that
                // adds `exportPdf`, while the connection below runs much later.
                const PresentedSheet sheet = *item.dialog;
                // Covers content registered before the menus are built; the connection below
                // covers content registered afterwards. For example, the Solver item starts
                // disabled when the host has no Solver content and is enabled once
                // contentRegistered reports P::Solver. Other registrations leave it alone.
                action->setEnabled(dialogs->hasContent(sheet));
                QObject::connect(dialogs, &DialogHost::contentRegistered, action,
                                 [action, sheet](PresentedSheet registered) {
                                     if (registered == sheet)
                                         action->setEnabled(true);
                                 });
            }
        }
    }

    // A standard Edit item: the focused text field's slot, else `fallback`.
    QAction* addStandard(QMenu* menu, const char* name, const QString& text, const QList<QKeySequence>& keys,
                         const char* slot, std::function<void()> fallback) {
        QMainWindow* window = &m_window;
        // The target is chosen at each trigger, not at build time. With the keyboard in a line
        // edit of this window, Ctrl+C runs that field's copy() and leaves the cells alone; with it
        // in the grid, the fallback runs copyCell. `slot` is kept as a bare pointer, so callers
        // must pass string literals.
        return add(menu, name, text, keys, [window, slot, fallback] {
            if (QWidget* field = focusedTextField(window))
                QMetaObject::invokeMethod(field, slot);
            else
                fallback();
        });
    }

    // Menus appear in the order they are added here: File, Edit and View first, then those of
    // commandMenus() in table order.
    void build() {
        QMenuBar* bar = m_window.menuBar();
        bar->clear();
        QMenu* file = bar->addMenu(EditorMenuBar::tr("&File"));
        file->setObjectName(QStringLiteral("fileMenu"));
        add(file, "actionNew", EditorMenuBar::tr("&New"), {ctrl(Qt::Key_N)}, m_shell.newDocument);
        add(file, "actionOpen", EditorMenuBar::tr("&Open…"), {ctrl(Qt::Key_O)}, m_shell.open);
        file->addSeparator();
        add(file, "actionSave", EditorMenuBar::tr("&Save"), {ctrl(Qt::Key_S)}, m_shell.save);
        add(file, "actionSaveAs", EditorMenuBar::tr("Save &As…"), {ctrlShift(Qt::Key_S)}, m_shell.saveAs);
        addItems(file, {exportPdf});
        add(file, "actionClose", EditorMenuBar::tr("&Close"), {ctrl(Qt::Key_W)}, m_shell.close);
        file->addSeparator();
        add(file, "actionPreferences", EditorMenuBar::tr("Pre&ferences…"), {ctrl(Qt::Key_Comma)},
            m_shell.preferences);
        file->addSeparator();
        add(file, "actionQuit", EditorMenuBar::tr("&Quit"), {ctrl(Qt::Key_Q)}, m_shell.quit);

        QMenu* edit = bar->addMenu(EditorMenuBar::tr("&Edit"));
        edit->setObjectName(QStringLiteral("editMenu"));
        QUndoStack* stack = m_shell.undoStack;
        // The action is kept because followUndoStack() rewrites its text and enabled state; the
        // text given here is soon replaced.
        QAction* undo = addStandard(edit, "actionUndo", EditorMenuBar::tr("&Undo"), {ctrl(Qt::Key_Z)}, "undo",
                                    [stack] { stack->undo(); });
        QAction* redo = addStandard(edit, "actionRedo", EditorMenuBar::tr("&Redo"),
                                    {ctrlShift(Qt::Key_Z), ctrl(Qt::Key_Y)},
                                    "redo", [stack] { stack->redo(); });
        edit->addSeparator();
        addStandard(edit, "actionCut", EditorMenuBar::tr("Cu&t"), {ctrl(Qt::Key_X)}, "cut",
                    onFocusedEditor(&A::cutCell));
        addStandard(edit, "actionCopy", EditorMenuBar::tr("&Copy"), {ctrl(Qt::Key_C)}, "copy",
                    onFocusedEditor(&A::copyCell));
        addStandard(edit, "actionPaste", EditorMenuBar::tr("&Paste"), {ctrl(Qt::Key_V)}, "paste",
                    onFocusedEditor(&A::pasteCell));
        addStandard(edit, "actionSelectAll", EditorMenuBar::tr("Select &All"), {ctrl(Qt::Key_A)}, "selectAll",
                    onFocusedEditor(&A::selectAll));
        edit->addSeparator();
        addItems(edit, {find});
        followUndoStack(undo, redo);

        QMenu* view = bar->addMenu(EditorMenuBar::tr("&View"));
        view->setObjectName(QStringLiteral("viewMenu"));
        addItems(view, zoomItems);

        for (const Menu& m : commandMenus()) {
            QMenu* menu = bar->addMenu(EditorMenuBar::tr(m.title));
            menu->setObjectName(QString::fromLatin1(m.name));
            addItems(menu, m.items);
        }
    }

private:
    // Undo and Redo name the stack's next step, and are enabled while it has
    // one or a text field of the window holds the keyboard.
    void followUndoStack(QAction* undo, QAction* redo) {
        // The stack is a child of the window and goes before the menu bar when the
        // window closes, while focus changes still arrive.
        const QPointer<QUndoStack> stack = m_shell.undoStack;
        QMainWindow* window = &m_window;
        const auto refresh = [stack, window, undo, redo] {
            if (!stack)
                return;
            // A text field has an undo history of its own that is not asked here, so both items
            // are simply enabled while one has the keyboard.
            const bool field = focusedTextField(window);
            // In a text field the stack's step is not what would be undone, so its name is left
            // off. With a step called "Sort" the item reads "&Undo Sort" over the grid and "&Undo"
            // in a field. A step without a text also gives the bare command.
            const auto name = [field](const QString& command, const QString& step) {
                return field || step.isEmpty() ? command : command + u' ' + step;
            };
            undo->setEnabled(field || stack->canUndo());
            undo->setText(name(EditorMenuBar::tr("&Undo"), stack->undoText()));
            redo->setEnabled(field || stack->canRedo());
            redo->setText(name(EditorMenuBar::tr("&Redo"), stack->redoText()));
        };
        // The three connections use `undo` as context and end with it. The stack's signals report
        // its steps, but not a move of the keyboard into or out of a text field, which changes
        // both items as well; that is why focusChanged is followed too.
        QObject::connect(stack, &QUndoStack::indexChanged, undo, refresh);
        QObject::connect(stack, &QUndoStack::cleanChanged, undo, refresh);
        QObject::connect(qApp, &QApplication::focusChanged, undo, refresh);
        // Sets the first state, since no signal has arrived yet.
        refresh();
    }

    QMainWindow& m_window;
    // A reference to the caller's object, valid for the build only.
    const EditorMenuBar::Shell& m_shell;
};

} // namespace

void EditorMenuBar::build(QMainWindow& window, const Shell& shell) {
    Builder(window, shell).build();
}
