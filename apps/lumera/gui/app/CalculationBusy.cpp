#include "app/CalculationBusy.h"

#include "app/EditorStatusBar.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QWidget>
#include <algorithm>

CalculationBusy::CalculationBusy(EditorController& editor, EditorStatusBar* status, QObject* parent)
    : QObject(parent), m_editor(editor), m_status(status) {
    m_editor.context().calculators.progress().setListener(
        [this](const CalculationProgress::Report& r) { report(r); });
    connect(m_status, &EditorStatusBar::stopClicked, this, &CalculationBusy::requestStop);
}

CalculationBusy::~CalculationBusy() {
    stop();
    m_editor.context().calculators.progress().setListener({});
}

void CalculationBusy::setTiming(int delayMs, int intervalMs) {
    m_editor.context().calculators.progress().setTiming(delayMs, intervalMs);
}

void CalculationBusy::requestStop() {
    m_editor.context().calculators.progress().requestStop();
}

void CalculationBusy::report(const CalculationProgress::Report& r) {
    if (r.finished) {
        m_aside = false;
        stop();
        paintWhatWaited();
        m_status->showNotCalculated(m_editor.context().calculators.notCalculatedCount(),
                                    m_editor.context().calculators.progress().stopReason());
        // What was typed meanwhile goes to its widgets now, in order.
        for (auto& [receiver, event] : std::exchange(m_typed, {})) {
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        }
        return;
    }
    if (!m_showing) {
        m_showing = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    m_status->showWorking(tr("Recalculating… %1 formulas").arg(QLocale().toString(r.evaluated)));
    // The window paints what the workbook holds so far (when it is whole)
    // and hears Escape and Stop; nothing else runs (see eventFilter).
    m_aside = !r.whole;
    holdGrids(m_aside);
    if (r.whole) {
        paintWhatWaited();
    } else {
        // The count and Stop are seen; a repaint paints whatever else of the
        // window waits too, the grids but for their cells, kept as they were.
        m_status->repaint();
    }
    m_painting = true;
    m_editor.binding().setHeld(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    m_editor.binding().setHeld(false);
    m_painting = false;
    m_aside = false;
}

void CalculationBusy::holdGrids(bool held) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (GridView* grid : window->findChildren<GridView*>())
            grid->setPaintHeld(held);
    }
}

void CalculationBusy::paintWhatWaited() {
    if (m_paintLater.empty())
        return;
    for (const QPointer<QObject>& receiver : std::exchange(m_paintLater, {})) {
        if (receiver)
            QCoreApplication::postEvent(receiver, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
    // A window shown meanwhile may have lost what it showed: painted whole.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->update();
    }
}

void CalculationBusy::stop() {
    if (!m_showing)
        return;
    holdGrids(false);
    m_showing = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    m_status->showWorking(QString());
}

bool CalculationBusy::isStopButton(QObject* watched) const {
    for (QObject* o = watched; o; o = o->parent()) {
        if (o == m_status->stopButton())
            return true;
    }
    return false;
}

bool CalculationBusy::eventFilter(QObject* watched, QEvent* event) {
    if (!m_painting)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    // A timer held back fires at its next turn: it is not lost.
    case QEvent::Timer:
        return true;
    // Cells are being written on other threads: a paint waits for the next
    // moment the workbook is whole.
    case QEvent::UpdateRequest:
    case QEvent::Paint:
    case QEvent::Expose:
        if (!m_aside)
            return QObject::eventFilter(watched, event);
        if (event->type() != QEvent::Paint &&
            std::find(m_paintLater.cbegin(), m_paintLater.cend(), watched) == m_paintLater.cend())
            m_paintLater.emplace_back(watched);
        return true;
    // No shortcut runs a command inside the recalculation: the key comes as
    // a key press, kept below.
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    case QEvent::Shortcut:
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            requestStop();
            return true;
        }
        m_typed.emplace_back(watched, event->clone());
        return true;
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            m_typed.emplace_back(watched, event->clone());
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return !isStopButton(watched);
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
