#pragma once

#include <QObject>
#include <QTimer>
#include <QUuid>

class EditorController;
class QWidget;

// The window-wide behaviour of an editor window over its editor: on first
// show (only: hiding and showing again reload nothing) the editor's actions
// are filled from EditorActionTable, the active sheet's sizes and comments are
// loaded and every formula is recalculated without marking the document edited; the window's width is
// kept in the state; a sheet switch loads the new sheet's sizes; the copy
// outline's dash phase advances ten times a second while it is shown; and
// after every change of the document or the sheet, idle time works out ahead
// which rows of each column are filled (of the selected cell's column in
// sparse stretches), so the first Ctrl+Up or Ctrl+Down after a load or a
// recalculation reads no cells.
class EditorWindowWiring : public QObject {
    Q_OBJECT
public:
    static constexpr double phaseLimit = 800;

    EditorWindowWiring(EditorController& editor, QWidget* window);

    // Runs once; later calls do nothing. The whole workbook is recalculated
    // right after the window's first frame, which shows the file's values.
    void firstShow();
    // One step of the copy outline: the phase grows by 1, past 800 it is 0.
    void tick();
    QTimer& outlineTimer() { return m_outlineTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // From the first block of the active sheet again.
    void prepareJumpsAgain();
    // One slice of prepareJumpsAgain()'s work, a few milliseconds long.
    void prepareJumps();

    EditorController& m_editor;
    QWidget* m_window;
    QTimer m_outlineTimer;
    QTimer m_jumpTimer;
    int m_jumpColumn = -1;
    int m_jumpBlock = -1; // the next block to work out; -1: done
    bool m_shown = false;
    QUuid m_sizedSheet; // the sheet whose sizes the view holds
    bool m_recalculateAfterPaint = false; // shown, the full recalculation waits for the first frame
};
