#include "formula/CalculationProgress.h"

void CalculationProgress::begin() {
    if (m_depth++ > 0)
        return;
    m_evaluated = 0;
    m_sinceCheck = 0;
    m_lastReport = -1;
    if (m_listener)
        m_clock.start();
}

void CalculationProgress::end() {
    Q_ASSERT(m_depth > 0);
    if (--m_depth > 0)
        return;
    if (m_listener && m_lastReport >= 0)
        m_listener(Report{m_evaluated, true});
    m_lastReport = -1;
}

bool CalculationProgress::due() const {
    const qint64 now = m_clock.elapsed();
    return m_lastReport < 0 ? now >= m_delayMs : now - m_lastReport >= m_intervalMs;
}

void CalculationProgress::report() {
    if (!m_listener || m_depth == 0)
        return;
    m_lastReport = m_clock.elapsed();
    m_listener(Report{m_evaluated, false});
}
