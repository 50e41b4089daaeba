#pragma once

#include "formula/CalculationProgress.h"

#include <QObject>

class EditorController;
class EditorStatusBar;

// Shows that a long recalculation of a window's workbook is working. Once a
// command's recalculation runs past a second, the cursor turns busy, the
// status bar says how many formulas are computed so far, and the window
// paints between the calculator's steps (the workbook is whole then). What
// the user does meanwhile waits in the queue until the recalculation ends,
// so no command starts inside another; timers wait for their next turn, and
// the document takes no other change.
class CalculationBusy : public QObject {
    Q_OBJECT
public:
    CalculationBusy(EditorController& editor, EditorStatusBar* status, QObject* parent = nullptr);
    ~CalculationBusy() override;

    // How long a recalculation runs before it shows, and how often the
    // window paints after that (milliseconds).
    void setTiming(int delayMs, int intervalMs);
    bool isShowing() const { return m_showing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(const CalculationProgress::Report& report);
    void stop();

    EditorController& m_editor;
    EditorStatusBar* m_status;
    bool m_showing = false;
    bool m_painting = false; // while the window paints between steps
};
