#pragma once

#include <QElapsedTimer>
#include <QtGlobal>
#include <functional>

// Lets a long recalculation show that it is working. The calculators count
// each formula they evaluate with step(); once a request has run past the
// delay, the listener is called again and again, an interval apart, with the
// formulas evaluated so far, and once more with `finished` when the request
// ends. It is called at a moment the workbook is whole (every sheet's cells
// in the document) and no other thread works on it: it may read the document
// (paint it), never change it. Without a listener nothing is timed.
class CalculationProgress {
public:
    struct Report {
        qint64 evaluated = 0;
        bool finished = false;
    };
    using Listener = std::function<void(const Report&)>;

    void setListener(Listener listener) { m_listener = std::move(listener); }
    bool hasListener() const { return bool(m_listener); }
    // How long a request runs before the listener is first called, and how
    // often after that (milliseconds).
    void setTiming(int delayMs, int intervalMs) {
        m_delayMs = delayMs;
        m_intervalMs = intervalMs;
    }

    // A request begins and ends; a request begun inside another is part of it.
    void begin();
    void end();

    // One formula (or `n`) evaluated. True when the listener is due: the
    // caller then makes the workbook whole and calls report().
    bool step(qint64 n = 1) {
        m_evaluated += n;
        if (!m_listener || m_depth == 0)
            return false;
        m_sinceCheck += n;
        if (m_sinceCheck < kCheckEvery)
            return false;
        m_sinceCheck = 0;
        return due();
    }
    // The same without counting: at a moment the workbook is whole anyway.
    bool isDue() { return m_listener && m_depth > 0 && due(); }
    void report();
    // The formulas evaluated by the request running, or by the last one.
    qint64 evaluated() const { return m_evaluated; }

private:
    // The clock is read once every so many formulas.
    static constexpr qint64 kCheckEvery = 64;
    bool due() const;

    Listener m_listener;
    int m_delayMs = 1000;
    int m_intervalMs = 100;
    int m_depth = 0;
    qint64 m_evaluated = 0;
    qint64 m_sinceCheck = 0;
    qint64 m_lastReport = -1; // ms into the request; -1: not reported yet
    QElapsedTimer m_clock;
};
