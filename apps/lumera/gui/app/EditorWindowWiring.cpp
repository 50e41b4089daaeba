#include "EditorWindowWiring.h"

#include "EditorController.h"

#include <QEvent>
#include <QWidget>

EditorWindowWiring::EditorWindowWiring(EditorController& editor, QWidget* window)
    : QObject(window), m_editor(editor), m_window(window) {
    window->installEventFilter(this);
    EditorState& s = editor.state();
    s.selection.activeSheetIndex.onChange(this, [this] { m_editor.sheetView().loadSheetDimensions(); });

    m_outlineTimer.setInterval(100);
    m_outlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_outlineTimer, &QTimer::timeout, this, &EditorWindowWiring::tick);
    m_outlineTimer.start();
}

bool EditorWindowWiring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::Show)
            firstShow();
        else if (event->type() == QEvent::Resize && m_shown)
            m_editor.state().view.windowWidth = m_window->width();
    }
    return QObject::eventFilter(watched, event);
}

void EditorWindowWiring::firstShow() {
    if (m_shown)
        return;
    m_shown = true;
    EditorState& s = m_editor.state();
    {
        auto action = s.action();
        s.view.windowWidth = m_window->width();
    }
    fillActions();
    m_editor.sheetView().loadSheetDimensions();
    m_editor.values().recalculateAllFormulas(false);
}

void EditorWindowWiring::tick() {
    ClipboardState& c = m_editor.state().clipboard;
    if (!c.marchingAntsActive())
        return;
    const double next = c.marchingAntsPhase() + 1.0;
    c.marchingAntsPhase = next > phaseLimit ? 0.0 : next;
}

void EditorWindowWiring::fillActions() {
    EditorState* s = &m_editor.state();
    LumeraEditorActions& a = s->editorActions;
    const auto opener = [s](PresentedSheet sheet) {
        return [s, sheet] {
            auto action = s->action();
            s->dialogs.presentedSheet = sheet;
        };
    };
    a.insertChart = opener(PresentedSheet::ChartInsert);
    a.exportPDF = opener(PresentedSheet::ExportPDF);
    a.showConditionalFormatting = opener(PresentedSheet::ConditionalFormat);
    a.openNameManager = opener(PresentedSheet::NameManager);
    a.openGoalSeek = opener(PresentedSheet::GoalSeek);
    a.openProtectSheet = opener(PresentedSheet::ProtectSheet);
    a.openRemoveDuplicates = opener(PresentedSheet::RemoveDuplicates);
    a.openTextToColumns = opener(PresentedSheet::TextToColumns);
    a.openSparkline = opener(PresentedSheet::Sparkline);
    a.openSubtotals = opener(PresentedSheet::Subtotals);
    a.openWorkbookProtect = opener(PresentedSheet::WorkbookProtect);
    a.openDataConsolidation = opener(PresentedSheet::DataConsolidation);
    a.openPivotTable = opener(PresentedSheet::PivotTable);
    a.openScenarioManager = opener(PresentedSheet::ScenarioManager);
    a.openSolver = opener(PresentedSheet::Solver);
    a.openMacroEditor = opener(PresentedSheet::MacroEditor);
    a.showCustomNumberFormat = opener(PresentedSheet::CustomNumberFormat);
    a.toggleFind = [s] {
        auto action = s->action();
        s->find.showFindBar = !s->find.showFindBar();
    };
}
