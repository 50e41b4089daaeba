#include "tools/ScriptEngine.h"

#include "platform/ProcessMemory.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Joined by line feeds, no line feed after the last line.
const char* const kPreludeLines[] = {
    "    // Convert column letter to index: colIndex(\"A\") = 0",
    "    function colIndex(letter) {",
    "        letter = letter.toUpperCase();",
    "        var result = 0;",
    "        for (var i = 0; i < letter.length; i++) {",
    "            result = result * 26 + (letter.charCodeAt(i) - 64);",
    "        }",
    "        return result - 1;",
    "    }",
    "",
    "    // Get cell by reference string: cell(\"A1\") -> value",
    "    function cell(ref) {",
    "        var match = ref.match(/^([A-Za-z]+)(\\d+)$/);",
    "        if (!match) return \"\";",
    "        var col = colIndex(match[1]);",
    "        var row = parseInt(match[2]) - 1;",
    "        return getCell(col, row);",
    "    }",
    "",
    "    // Set cell by reference string: setRef(\"A1\", \"hello\")",
    "    function setRef(ref, value) {",
    "        var match = ref.match(/^([A-Za-z]+)(\\d+)$/);",
    "        if (!match) return;",
    "        var col = colIndex(match[1]);",
    "        var row = parseInt(match[2]) - 1;",
    "        setCell(col, row, String(value));",
    "    }",
    "",
    "    // Get numeric value",
    "    function num(ref) {",
    "        return parseFloat(cell(ref)) || 0;",
    "    }",
};

// Array.prototype.sort with a comparison function, written in script. The
// engine's own sort goes on calling the function after the run is
// interrupted, so one sort of a few million items outlived the time limit by
// many seconds; this one stops at the first comparison after the interrupt.
// A stable bottom-up merge sort; holes and undefined go last, as the
// language's sort leaves them. Without a comparison function (the fast case,
// which calls no script) the engine's own sort runs.
const char* const kSortWithComparison = R"JS(
(function () {
    var nativeSort = Array.prototype.sort;
    Object.defineProperty(Array.prototype, 'sort', {
        configurable: true, writable: true,
        value: function sort(compare) {
            if (compare === undefined)
                return nativeSort.call(this);
            if (typeof compare !== 'function')
                throw new TypeError('The comparison function must be either a function or undefined');
            var o = Object(this), length = o.length >>> 0, items = [], undefinedCount = 0;
            for (var k = 0; k < length; k++) {
                if (!(k in o))
                    continue;
                var v = o[k];
                if (v === undefined)
                    undefinedCount++;
                else
                    items.push(v);
            }
            var n = items.length, src = items, dst = new Array(n);
            for (var width = 1; width < n; width *= 2) {
                for (var lo = 0; lo < n; lo += 2 * width) {
                    var mid = Math.min(lo + width, n), hi = Math.min(lo + 2 * width, n);
                    var i = lo, j = mid, d = lo;
                    while (i < mid && j < hi)
                        dst[d++] = +compare(src[j], src[i]) < 0 ? src[j++] : src[i++];
                    while (i < mid)
                        dst[d++] = src[i++];
                    while (j < hi)
                        dst[d++] = src[j++];
                }
                var t = src; src = dst; dst = t;
            }
            var w = 0;
            for (; w < n; w++)
                o[w] = src[w];
            for (var u = 0; u < undefinedCount; u++)
                o[w++] = undefined;
            for (; w < length; w++)
                delete o[w];
            return o;
        }
    });
})();
)JS";

// Stops a run from another thread once its time is up or the process has
// grown past the budget, unless the run ends first. Memory is looked at every
// few milliseconds: a script that allocates in a loop is stopped soon after
// it passes the budget.
class Watchdog {
public:
    Watchdog(QJSEngine& js, std::chrono::milliseconds limit, qint64 budget, std::atomic<ScriptEngine::Stop>& stop)
        : m_thread([this, &js, limit, ceiling = ProcessMemory::residentBytes() + budget, &stop] {
              const auto deadline = std::chrono::steady_clock::now() + limit;
              std::unique_lock lock(m_mutex);
              for (;;) {
                  const auto now = std::chrono::steady_clock::now();
                  if (now >= deadline) {
                      stop = ScriptEngine::Stop::TimeLimit;
                      break;
                  }
                  if (m_done.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, kLook),
                                      [this] { return m_finished; }))
                      return;
                  if (ProcessMemory::residentBytes() > ceiling) {
                      stop = ScriptEngine::Stop::MemoryBudget;
                      break;
                  }
              }
              js.setInterrupted(true);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    static constexpr std::chrono::milliseconds kLook{5};
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread; // last: it starts once the rest is built
};

} // namespace

ScriptEngine::ScriptEngine() {
    // No installExtensions(): a script gets the language and our functions only.
    QJSEngine::setObjectOwnership(&m_host, QJSEngine::CppOwnership);
    const QJSValue host = m_js.newQObject(&m_host);
    registerHostFunction("log", "message", "String(message)", host);
    m_js.evaluate(QStringLiteral("var console = { log: log, warn: log, error: log };"));
    registerHostFunction("getCell", "col, row", "col, row", host);
    registerHostFunction("setCell", "col, row, value", "col, row, String(value)", host);
    registerHostFunction("getRange", "startCol, startRow, endCol, endRow", "startCol, startRow, endCol, endRow", host);
    registerHostFunction("recalculate", "", "", host);
    m_js.evaluate(prelude());
    m_js.evaluate(QString::fromUtf8(kSortWithComparison));
}

ScriptEngine::~ScriptEngine() = default;

QString ScriptEngine::prelude() {
    QStringList lines;
    for (const char* line : kPreludeLines)
        lines.append(QString::fromLatin1(line));
    return lines.join(u'\n');
}

// A global function of fixed parameters that calls the host's method with
// `arguments`: a missing argument arrives as undefined and extra ones are
// dropped, texts are made with the language's String() (undefined prints
// "undefined"), and the host object itself stays out of the script's reach.
void ScriptEngine::registerHostFunction(const char* name, const char* parameters, const char* arguments,
                                        const QJSValue& host) {
    const QString maker = QStringLiteral("(function (method) { return function %1(%2) { return method(%3); }; })")
                              .arg(QLatin1String(name), QLatin1String(parameters), QLatin1String(arguments));
    const QJSValue function = m_js.evaluate(maker).call({host.property(QLatin1String(name))});
    m_js.globalObject().setProperty(QLatin1String(name), function);
}

void ScriptEngine::print(const QString& line) {
    m_output.append(line);
    if (printHandler)
        printHandler(line);
}

void ScriptEngine::refuse(const QString& reason) {
    if (!m_refusal.isEmpty())
        return;
    m_refusal = reason.isEmpty() ? QStringLiteral("The macro was stopped.") : reason;
    // Checked by the engine as the script goes on, on this thread as on the watchdog's.
    m_js.setInterrupted(true);
}

void ScriptEngine::run(const QString& script) {
    m_stoppedBy = Stop::None;
    m_refusal.clear();
    QString error;
    bool thrown = false;
    bool endedInError = false;
    {
        // The thrown value's text is read under the watchdog too: its
        // toString() is the script's own code.
        Watchdog watchdog(m_js, m_timeLimit, m_memoryBudget, m_stoppedBy);
        QStringList trace;
        const QJSValue result = m_js.evaluate(script, QString(), 1, &trace);
        thrown = !trace.isEmpty();
        endedInError = result.isError();
        if (thrown || endedInError)
            error = errorText(result);
    }
    // Read once the watchdog is joined: it may fire as the script ends, and a
    // run that ended without an error finished, whatever the watchdog said.
    // Only a thrown value leaves a trace; an Error object a script merely
    // ends with is no failure, unless the run was interrupted.
    m_js.setInterrupted(false);
    const bool stopped = m_stoppedBy != Stop::None || !m_refusal.isEmpty();
    const bool failed = thrown || (endedInError && stopped);
    if (!failed)
        m_stoppedBy = Stop::None;
    if (!m_refusal.isEmpty()) {
        m_stoppedBy = Stop::None;
        print(QStringLiteral("Error: ") + m_refusal);
    } else if (m_stoppedBy == Stop::TimeLimit) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_timeLimit).count();
        print(QStringLiteral("Error: The macro was stopped after running for %1 seconds.").arg(seconds));
    } else if (m_stoppedBy == Stop::MemoryBudget) {
        print(QStringLiteral("Error: The macro was stopped after using more than %L1 MB of memory.")
                  .arg(m_memoryBudget >> 20));
    } else if (failed) {
        print(QStringLiteral("Error: ") + error);
    }
}

QString ScriptEngine::errorText(const QJSValue& thrown) const {
    // An Error's text is its name and message ("ReferenceError: foo is not
    // defined"); never its stack.
    const QString text = thrown.toString();
    if (text.isEmpty() && !thrown.isString())
        return QStringLiteral("Unknown JS error");
    return text;
}
