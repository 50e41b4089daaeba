#pragma once

#include "formula/CalculationProgress.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class EditorController;
class EditorStatusBar;
class QEvent;

// Shows that a long recalculation of a window's workbook is working, and lets
// the user stop it. Once a command's recalculation runs past a second, the
// cursor turns busy, the status bar says how many formulas are computed so
// far beside a Stop button, and the window paints between the calculator's
// steps (the workbook is whole then); while formulas are evaluated on other
// threads it hears Escape and Stop without painting. Escape or Stop ends the recalculation
// at once: the formulas it did not reach keep their values and the status
// bar counts them (F9 calculates them). Keys typed meanwhile are kept and
// handed on once it ends, so nothing typed is lost and no command starts
// inside another; other input waits for nothing (clicks are dropped),
// timers wait for their next turn, and the document takes no other change.
class CalculationBusy : public QObject {
    Q_OBJECT
public:
    CalculationBusy(EditorController& editor, EditorStatusBar* status, QObject* parent = nullptr);
    ~CalculationBusy() override;

    // How long a recalculation runs before it shows, and how often the
    // window paints after that (milliseconds).
    void setTiming(int delayMs, int intervalMs);
    bool isShowing() const { return m_showing; }
    // Formulas are being evaluated on other threads: the window shows the
    // count and Stop, and its grids keep their last picture.
    bool isAside() const { return m_aside; }
    // Stops the recalculation running (Escape and Stop ask it).
    void requestStop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(const CalculationProgress::Report& report);
    void stop();
    // Whether `watched` is the status bar's Stop button (or inside it).
    bool isStopButton(QObject* watched) const;

    EditorController& m_editor;
    EditorStatusBar* m_status;
    bool m_showing = false;
    bool m_painting = false; // while the window paints between steps
    // Keys typed while it works, handed on to their widgets once it ends.
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_typed;
    // While formulas are evaluated on other threads the window hears the
    // user but paints nothing: what asked to paint meanwhile paints later.
    bool m_aside = false;
    std::vector<QPointer<QObject>> m_paintLater;
    void paintWhatWaited();
    // Holds (or lets go) the paint of the window's grids.
    void holdGrids(bool held);
};
