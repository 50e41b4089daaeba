/*
 * Counts the formulas evaluated in a request, decides when the listener is due and takes stop
 * requests from other threads. Nested begin() and end() calls only change the depth; the outermost
 * pair resets and closes the request. step() and isDue() ask due(), and the caller then calls
 * report().
 */
#include "formula/CalculationProgress.h"

void CalculationProgress::begin() {
    if (m_depth++ > 0)
        return;
    {
        const QMutexLocker lock(&m_reasonLock);
        m_stopReason.clear();
    }
    m_stop.store(false, std::memory_order_relaxed);
    m_active.store(1);
    m_evaluated.store(0, std::memory_order_relaxed);
    m_sinceCheck = 0;
    m_lastReport = -1;
    if (m_listener)
        m_clock.start();
}

void CalculationProgress::end() {
    Q_ASSERT(m_depth > 0);
    if (--m_depth > 0)
        return;
    m_active.store(0);
    // A request that never reported and was not stopped ends without a call.
    if (m_listener && (m_lastReport >= 0 || stopRequested()))
        m_listener(Report{evaluated(), true, stopRequested()});
    m_lastReport = -1;
}

void CalculationProgress::requestStop(const QString& reason) {
    if (m_active.load() == 0)
        return;
    {
        const QMutexLocker lock(&m_reasonLock);
        if (!m_stop.load(std::memory_order_relaxed))
            m_stopReason = reason;
    }
    m_stop.store(true, std::memory_order_relaxed);
}

QString CalculationProgress::stopReason() const {
    const QMutexLocker lock(&m_reasonLock);
    return m_stopReason;
}

bool CalculationProgress::due() const {
    const qint64 now = m_clock.elapsed();
    // With 1000 and 100 ms, a report made at 1005 makes the next due from 1105.
    return m_lastReport < 0 ? now >= m_delayMs : now - m_lastReport >= m_intervalMs;
}

void CalculationProgress::report(bool whole) {
    if (!m_listener || m_depth == 0)
        return;
    m_lastReport = m_clock.elapsed();
    m_listener(Report{evaluated(), false, false, whole});
}
