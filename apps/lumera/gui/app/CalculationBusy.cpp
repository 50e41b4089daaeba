#include "app/CalculationBusy.h"

#include "app/EditorStatusBar.h"
#include "editor/EditorController.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLocale>

CalculationBusy::CalculationBusy(EditorController& editor, EditorStatusBar* status, QObject* parent)
    : QObject(parent), m_editor(editor), m_status(status) {
    m_editor.context().calculators.progress().setListener(
        [this](const CalculationProgress::Report& r) { report(r); });
}

CalculationBusy::~CalculationBusy() {
    stop();
    m_editor.context().calculators.progress().setListener({});
}

void CalculationBusy::setTiming(int delayMs, int intervalMs) {
    m_editor.context().calculators.progress().setTiming(delayMs, intervalMs);
}

void CalculationBusy::report(const CalculationProgress::Report& r) {
    if (r.finished) {
        stop();
        return;
    }
    if (!m_showing) {
        m_showing = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    m_status->showWorking(tr("Recalculating… %1 formulas").arg(QLocale().toString(r.evaluated)));
    // The window paints what the workbook holds so far; nothing else runs.
    m_painting = true;
    m_editor.binding().setHeld(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    m_editor.binding().setHeld(false);
    m_painting = false;
}

void CalculationBusy::stop() {
    if (!m_showing)
        return;
    m_showing = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    m_status->showWorking(QString());
}

bool CalculationBusy::eventFilter(QObject* watched, QEvent* event) {
    // A timer held back fires at its next turn: it is not lost.
    if (m_painting && event->type() == QEvent::Timer)
        return true;
    return QObject::eventFilter(watched, event);
}
