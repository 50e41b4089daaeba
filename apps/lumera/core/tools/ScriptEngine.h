#pragma once

#include "tools/OutputLines.h"
#include "tools/ScriptHost.h"

#include <QJSEngine>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>

// The place one JavaScript macro runs: a fresh script engine with the host
// functions getCell, setCell, getRange, recalculate and log, a console whose
// log, warn and error all print, and the prelude's colIndex, cell, setRef and
// num. It knows nothing of workbooks: its owner sets the handlers (each may
// stay unset), runs one script and reads the lines it printed. Nothing of a
// run outlives the engine, so every run gets a new one.
//
// The script gets no extension of the engine: no file, network, process or
// module access; what it can reach of the application is the host functions.
// A run stops at its end, at its first uncaught exception (one line "Error: "
// and the exception's text), or when a watchdog thread interrupts it at the
// time limit or once the process holds more than the memory budget above
// what it held when the run began (one "Error: " line saying which). What the
// handlers did before stays done. A handler may stop the run too (refuse()).
class ScriptEngine {
public:
    using GetCellHandler = std::function<QString(qint64 col, qint64 row)>;
    using SetCellHandler = std::function<void(qint64 col, qint64 row, const QString& text)>;
    // Rows from startRow to endRow, each the texts from startCol to endCol.
    using GetRangeHandler =
        std::function<QList<QStringList>(qint64 startCol, qint64 startRow, qint64 endCol, qint64 endRow)>;
    using RecalcHandler = std::function<void()>;

    // getRange refuses blocks of more cells than this with a script error.
    static constexpr qint64 kMaxRangeCells = 1'000'000;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10'000};
    static constexpr qint64 kDefaultMemoryBudget = qint64(1) << 30;

    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    GetCellHandler getCellHandler;
    SetCellHandler setCellHandler;
    GetRangeHandler getRangeHandler;
    RecalcHandler recalcHandler;

    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    // Bytes a run may add to the process's resident memory.
    void setMemoryBudget(qint64 bytes) { m_memoryBudget = bytes; }

    // Evaluates `script` on the calling thread until it ends, throws or runs
    // past the time limit.
    void run(const QString& script);
    // Why the last run was stopped from outside, if it was.
    enum class Stop { None, TimeLimit, MemoryBudget };
    Stop stoppedBy() const { return m_stoppedBy; }
    // True when the last run was stopped by the time limit.
    bool timedOut() const { return m_stoppedBy == Stop::TimeLimit; }

    // Every line printed and every error line, in order.
    const OutputLines& output() const { return m_output; }
    // Adds a line of the owner's own (a note on what a handler refused).
    void print(const QString& line);
    // Called with each line as it is added, while the run goes on.
    std::function<void(const QString& line)> printHandler;
    // Stops the run from a handler: the script goes no further and the run
    // ends with the one line "Error: " and `reason` (the first reason given).
    void refuse(const QString& reason);

    // The script functions evaluated before every script: colIndex, cell, setRef, num.
    static QString prelude();

private:
    friend class ScriptHost;

    void registerHostFunction(const char* name, const char* parameters, const char* arguments,
                              const QJSValue& host);
    QString errorText(const QJSValue& thrown) const;

    ScriptHost m_host{*this}; // declared first: the engine and its wrapper of the host go first
    QJSEngine m_js;
    OutputLines m_output;
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
    qint64 m_memoryBudget = kDefaultMemoryBudget;
    std::atomic<Stop> m_stoppedBy = Stop::None;
    QString m_refusal;
};
