#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <atomic>

// What one input may make of its bytes. A file of a few kilobytes can ask
// for millions of things (a repeat count, an array's area, a builder called
// inside a builder); what counts is what its bytes are multiplied into. The
// budget gives each kind an allowance of a floor no ordinary file comes near
// plus a share for each byte of the input, and every reader and builder
// charges it before it makes what it charges for. Past an allowance a
// reader refuses the file and a builder gives its limit's error.
// Thread-safe: sheets read or evaluated in parallel charge one budget.
class InputBudget {
public:
    enum class Kind {
        Cells,      // cells a workbook holds or its formulas fill
        Elements,   // parts of a document: paragraphs, runs, table cells, breaks
        Characters, // characters of text held
    };

    explicit InputBudget(qint64 inputBytes = 0);
    InputBudget(const InputBudget&) = delete;
    InputBudget& operator=(const InputBudget&) = delete;

    // The allowance of `kind` for an input of `inputBytes`.
    static qint64 allowance(Kind kind, qint64 inputBytes);
    qint64 inputBytes() const { return m_inputBytes; }

    // Charges `amount`; false once the charges pass the allowance (what was
    // charged stays charged: a caller refusing on false refunds nothing).
    bool charge(Kind kind, qint64 amount) {
        return amount <= 0 || slot(kind).fetch_sub(amount, std::memory_order_relaxed) - amount >= 0;
    }
    void refund(Kind kind, qint64 amount) { slot(kind).fetch_add(amount, std::memory_order_relaxed); }
    qint64 left(Kind kind) const { return m_left[size_t(kind)].load(std::memory_order_relaxed); }
    bool passed(Kind kind) const { return left(kind) < 0; }
    // Sets what is left (a caller sharing out part of the budget, a test).
    void setLeft(Kind kind, qint64 amount) { slot(kind).store(amount, std::memory_order_relaxed); }
    // The whole allowance again, for work that starts afresh.
    void refill(Kind kind) { setLeft(kind, allowance(kind, m_inputBytes)); }

    // The message a reader refuses an input with once `kind` has run out.
    static QString refusal(Kind kind);
    // The same for this input, with figures() where there are some.
    QString refusalWithFigures(Kind kind) const;
    // What this input may make of `kind`, said for a message ("past 151.0
    // million characters (302 MB once read), the most a file of 8.3 MB may
    // hold"); empty for the kinds whose figures say nothing to a user.
    QString figures(Kind kind) const;

private:
    std::atomic<qint64>& slot(Kind kind) { return m_left[size_t(kind)]; }

    qint64 m_inputBytes = 0;
    std::array<std::atomic<qint64>, 3> m_left;
};
