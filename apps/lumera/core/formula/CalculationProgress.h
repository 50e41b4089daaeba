#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

// Lets a long recalculation show that it is working. The calculators count
// each formula they evaluate with step(); once a request has run past the
// delay, the listener is called again and again, an interval apart, with the
// formulas evaluated so far, and once more with `finished` when the request
// ends. It is called at a moment the workbook is whole (every sheet's cells
// in the document) and no other thread works on it: it may read the document
// (paint it), never change it. Without a listener nothing is timed.
//
// A request may be asked to stop (requestStop(), from any thread: the
// user's Stop, a time limit, a workbook past what memory may hold): the
// formulas it has not evaluated then keep the values they showed and are
// counted as not calculated by their calculators. The next request begins
// afresh, evaluating only what it changed.
class CalculationProgress {
public:
    struct Report {
        qint64 evaluated = 0;
        bool finished = false;
        bool stopped = false; // with `finished`: the request was stopped
        // Whether the workbook is whole: false while formulas are evaluated
        // on other threads, when the listener may hear the user (Stop) but
        // must let nothing read the document (nor paint it).
        bool whole = true;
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

    // One formula (or `n`, none for one counted aside) evaluated, on the
    // request's thread while nothing is evaluated aside. True when the
    // listener is due: the caller then makes the workbook whole and calls
    // report().
    bool step(qint64 n = 1) {
        if (n != 0)
            m_evaluated.store(m_evaluated.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
        if (!m_listener || m_depth == 0)
            return false;
        if (++m_sinceCheck < kCheckEvery)
            return false;
        m_sinceCheck = 0;
        return due();
    }
    // Formulas evaluated on other threads too, while formulas are evaluated
    // at once on several (from any of them): the count a report made
    // meanwhile shows.
    void countAside(qint64 n) { m_evaluated.fetch_add(n, std::memory_order_relaxed); }
    // The same without counting: at a moment the workbook is whole anyway.
    bool isDue() { return m_listener && m_depth > 0 && due(); }
    void report(bool whole = true);
    // The formulas evaluated by the request running, or by the last one.
    qint64 evaluated() const { return m_evaluated.load(std::memory_order_relaxed); }

    // Asks the request running to stop, saying why when the user did not
    // ask (empty: the user's Stop); the first reason given is kept. Ignored
    // between requests.
    void requestStop(const QString& reason = {});
    // Whether the request running, or the last one, was asked to stop.
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    // The flag evaluations ask (EvaluationBudget::Scope).
    const std::atomic<bool>* stopFlag() const { return &m_stop; }
    // Why the last request stopped when the user did not stop it.
    QString stopReason() const;

private:
    // The clock is read once every so many steps.
    static constexpr qint64 kCheckEvery = 64;
    bool due() const;

    Listener m_listener;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_active{0}; // requests running, as requestStop() may see from any thread
    mutable QMutex m_reasonLock;
    QString m_stopReason;
    int m_delayMs = 1000;
    int m_intervalMs = 100;
    int m_depth = 0;
    std::atomic<qint64> m_evaluated{0};
    qint64 m_sinceCheck = 0;  // steps
    qint64 m_lastReport = -1; // ms into the request; -1: not reported yet
    QElapsedTimer m_clock;
};
