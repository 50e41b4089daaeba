/*
 * Turns window events, state changes and two timers into work on the editor. Sheet switches reload
 * the view's sizes, and the recorded id of the last sized sheet decides whether a document change
 * needs the same. Column preparation is a chain of zero-delay timer shots sharing one block
 * cursor, so a restart just resets that cursor. The first show arms the full recalculation and the
 * next paint event releases it.
 */
#include "app/EditorWindowWiring.h"

#include "editor/EdgeJump.h"
#include "editor/EditorActionTable.h"
#include "editor/EditorController.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

EditorWindowWiring::EditorWindowWiring(EditorController& editor, QWidget* window)
    : QObject(window), m_editor(editor), m_window(window) {
    window->installEventFilter(this);
    EditorState& s = editor.state();
    s.selection.activeSheetIndex.onChange(this, [this] { m_editor.sheetView().loadSheetDimensions(); });
    // An undo or redo can put another sheet at the active place (sheets put
    // back or moved) while the index stays: the view takes that sheet's sizes.
    connect(&editor.binding(), &DocumentBinding::changed, this, [this] {
        if (!m_editor.access().hasActiveSheet())
            return;
        const QUuid id = m_editor.access().activeSheet().id;
        // A null id means no sheet was recorded yet, so the first change just records one.
        if (!m_sizedSheet.isNull() && id != m_sizedSheet)
            m_editor.sheetView().loadSheetDimensions();
        m_sizedSheet = id;
    });
    // Recording the id here keeps the next document change from loading the same sheet's sizes a
    // second time.
    s.selection.activeSheetIndex.onChange(this, [this] {
        if (m_editor.access().hasActiveSheet())
            m_sizedSheet = m_editor.access().activeSheet().id;
    });

    m_outlineTimer.setInterval(100);
    m_outlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_outlineTimer, &QTimer::timeout, this, &EditorWindowWiring::tick);
    m_outlineTimer.start();

    m_jumpTimer.setSingleShot(true);
    // With a zero interval the slice runs once control is back in the event loop, so several
    // restarts in one go end in a single slice.
    m_jumpTimer.setInterval(0);
    connect(&m_jumpTimer, &QTimer::timeout, this, &EditorWindowWiring::prepareJumps);
    connect(&editor.binding(), &DocumentBinding::changed, this, &EditorWindowWiring::prepareJumpsAgain);
    s.selection.activeSheetIndex.onChange(this, [this] { prepareJumpsAgain(); });
    // Moving within a column keeps the progress already made for it.
    s.selection.selectedCell.onChange(this, [this] {
        const OptionalAddress cell = m_editor.state().selection.selectedCell();
        if (cell && cell->col != m_jumpColumn)
            prepareJumpsAgain();
    });
}

void EditorWindowWiring::prepareJumpsAgain() {
    m_jumpBlock = 0;
    m_jumpTimer.start();
}

void EditorWindowWiring::prepareJumps() {
    const OptionalAddress cell = m_editor.state().selection.selectedCell();
    if (!cell || !m_editor.access().hasActiveSheet() || m_jumpBlock < 0)
        return;
    m_jumpColumn = cell->col;
    const Sheet& sheet = m_editor.access().activeSheet();
    // Short slices: input that comes meanwhile waits no longer than a fraction of a frame.
    constexpr qint64 kSliceNs = 2'000'000;
    QElapsedTimer slice;
    slice.start();
    // The clock is read between calls, so a slice can pass 2 ms by the length of one call.
    while (m_jumpBlock >= 0 && slice.nsecsElapsed() < kSliceNs)
        m_jumpBlock = EdgeJump::prepareBlocks(sheet, m_jumpColumn, m_jumpBlock, 32);
    if (m_jumpBlock >= 0)
        m_jumpTimer.start();
}

bool EditorWindowWiring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::Show) {
            firstShow();
        } else if (event->type() == QEvent::Paint && m_recalculateAfterPaint) {
            // The window shows the file's values at once; the whole
            // workbook is recalculated right after its first frame.
            m_recalculateAfterPaint = false;
            // The filter sees the paint event before the window does; recalculating here directly
            // would hold back the very frame it waits for.
            QTimer::singleShot(0, this, [this] { m_editor.values().recalculateAllFormulas(false); });
        }
        else if (event->type() == QEvent::Resize && m_shown)
            m_editor.state().view.windowWidth = m_window->width();
    }
    return QObject::eventFilter(watched, event);
}

void EditorWindowWiring::firstShow() {
    if (m_shown)
        return;
    // Resizes before this point are ignored, as the width is read below.
    m_shown = true;
    EditorState& s = m_editor.state();
    {
        auto action = s.action();
        s.view.windowWidth = m_window->width();
    }
    EditorActionTable::fill(s.editorActions, m_editor);
    m_editor.sheetView().loadSheetDimensions();
    if (m_editor.access().hasActiveSheet())
        m_sizedSheet = m_editor.access().activeSheet().id;
    m_recalculateAfterPaint = true;
    prepareJumpsAgain();
}

void EditorWindowWiring::tick() {
    ClipboardState& c = m_editor.state().clipboard;
    if (!c.marchingAntsActive())
        return;
    // 799 steps to 800, which is kept; the step after gives 801 and wraps to 0.
    const double next = c.marchingAntsPhase() + 1.0;
    c.marchingAntsPhase = next > phaseLimit ? 0.0 : next;
}
