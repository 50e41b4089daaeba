#include "tools/ScriptEngine.h"

#include "support/CoreApplication.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <time.h>

namespace {

using namespace std::chrono_literals;

// This thread's CPU time: what a run costs, however busy the machine is.
std::chrono::nanoseconds threadCpuTime() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

struct WithApplication {
    WithApplication() { ensureCoreApplication(); }
};

// An engine whose handlers record each call ("get 1,2", "set 1,1=5") and
// answer reads with the texts of `cells` (keyed "col,row").
struct Recorder : WithApplication {
    Recorder() {
        engine.getCellHandler = [this](qint64 c, qint64 r) {
            calls << QStringLiteral("get %1,%2").arg(c).arg(r);
            return cells.value(QStringLiteral("%1,%2").arg(c).arg(r));
        };
        engine.setCellHandler = [this](qint64 c, qint64 r, const QString& text) {
            calls << QStringLiteral("set %1,%2=%3").arg(c).arg(r).arg(text);
        };
        engine.getRangeHandler = [this](qint64 sc, qint64 sr, qint64 ec, qint64 er) {
            calls << QStringLiteral("range %1,%2:%3,%4").arg(sc).arg(sr).arg(ec).arg(er);
            QList<QStringList> rows;
            for (qint64 r = sr; r <= er; ++r) {
                QStringList line;
                for (qint64 c = sc; c <= ec; ++c)
                    line << QStringLiteral("%1%2").arg(c).arg(r);
                rows << line;
            }
            return rows;
        };
        engine.recalcHandler = [this] { calls << QStringLiteral("recalc"); };
    }
    QStringList run(const QString& script) {
        engine.run(script);
        return engine.output().lines();
    }
    ScriptEngine engine;
    QStringList calls;
    QHash<QString, QString> cells;
};

TEST(ScriptEngine, PrintsLinesAndTurnsUncaughtExceptionsIntoOneErrorLine) {
    struct Case {
        const char* script;
        QStringList lines;
    };
    const Case cases[] = {
        {"console.log(42)", {"42"}},
        {"console.warn('w'); console.error('e'); log('plain')", {"w", "e", "plain"}},
        {"log('a'); log('b'); foo()", {"a", "b", "Error: ReferenceError: foo is not defined"}},
        {"throw 'boom'", {"Error: boom"}},
        {"throw new TypeError('bad')", {"Error: TypeError: bad"}},
        {"log(); log(1, 2); log(null)", {"undefined", "1", "null"}},
        {"new Error('only made, never thrown')", {}},
        {"   \n\t", {}},
        {"var = ;", {"Error: SyntaxError: Expected token `identifier'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Recorder r;
        EXPECT_EQ(r.run(QString::fromUtf8(c.script)), c.lines);
    }
}

TEST(ScriptEngine, PreludeReadsReferencesOnlyInTheirPlainForm) {
    struct Case {
        const char* script;
        QStringList calls;
        const char* printed; // what the script logged
    };
    const Case cases[] = {
        {"log(cell('$A$1') + cell('Sheet1!A1') + cell('A') + cell('12') + cell('A1:B2'))", {}, ""},
        {"log(cell('a1'))", {"get 0,0"}, "A1 text"},
        {"log(cell('A0'))", {"get 0,-1"}, ""},
        {"setRef('b2', 5)", {"set 1,1=5"}, nullptr},
        {"setRef('AA10', true); setRef('$A$1', 1); setRef('A', 2)", {"set 26,9=true"}, nullptr},
        {"log(num('C3') + num('A1') + num('B1') + num('Z9'))", {"get 2,2", "get 0,0", "get 1,0", "get 25,8"}, "12.5"},
        {"log(colIndex('A') + ',' + colIndex('z') + ',' + colIndex('AZ'))", {}, "0,25,51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Recorder r;
        r.cells = {{"0,0", "A1 text"}, {"2,2", "12.5kg"}, {"1,0", "x1"}};
        const QStringList lines = r.run(QString::fromUtf8(c.script));
        EXPECT_EQ(r.calls, c.calls);
        if (c.printed) {
            EXPECT_EQ(lines, QStringList{QString::fromUtf8(c.printed)});
        }
    }
    EXPECT_EQ(ScriptEngine::prelude().size(), 997);
    EXPECT_EQ(ScriptEngine::prelude().count(u'\n'), 31);
}

TEST(ScriptEngine, PositionsOffTheSheetAndMissingArgumentsReadNothing) {
    Recorder r;
    const QStringList lines = r.run(QStringLiteral(
        "log(getCell(NaN, 0) + '|' + getCell(0) + '|' + getCell(1.9, -0.5));"
        "setCell(NaN, 1, 'x'); setCell(1e30, -Infinity, 'y'); setCell(-9223372036854775808, 2, 'z');"
        "setCell(3, 4);"));
    EXPECT_EQ(lines, QStringList{"||"});
    EXPECT_EQ(r.calls, (QStringList{"get 1,0", "set 9007199254740992,-9007199254740992=y",
                                    "set -9007199254740992,2=z", "set 3,4=undefined"}));
}

TEST(ScriptEngine, GetRangeIsBoundedAndOrdered) {
    Recorder r;
    const QStringList lines = r.run(QStringLiteral(
        "var a = getRange(0, 0, 1, 2); log(a.length + 'x' + a[0].length + ' ' + a[2][1]);"
        "log(JSON.stringify(getRange(3, 0, 1, 0)) + JSON.stringify(getRange(0, 5, 0, 4)));"
        "log(JSON.stringify(getRange(NaN, 0, 1, 1)));"
        "getRange(0, 0, 1e9, 1e9);"
        "log('not reached');"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], u"3x2 12");
    EXPECT_EQ(lines[1], u"[][]");
    EXPECT_EQ(lines[2], u"[]");
    EXPECT_EQ(lines[3], u"Error: RangeError: getRange: a range may hold at most 1,000,000 cells");
    EXPECT_EQ(r.calls, QStringList{"range 0,0:1,2"});
}

TEST(ScriptEngine, WithoutHandlersTheHostFunctionsDoNothing) {
    ensureCoreApplication();
    ScriptEngine engine;
    engine.run(QStringLiteral("setCell(0, 0, 'x'); recalculate(); log(JSON.stringify([getCell(0, 0), getRange(0, 0, 1, 1)]))"));
    EXPECT_EQ(engine.output().lines(), QStringList{"[\"\",[]]"});
}

TEST(ScriptEngine, NothingOfARunReachesTheNextEngine) {
    Recorder first;
    first.run(QStringLiteral("cell = function () { return 'mine'; }; var kept = 1; log(cell('A1'))"));
    EXPECT_EQ(first.engine.output().lines(), QStringList{"mine"});
    Recorder second;
    EXPECT_EQ(second.run(QStringLiteral("log(typeof kept); cell('A1')")), QStringList{"undefined"});
    EXPECT_EQ(second.calls, QStringList{"get 0,0"});
}

TEST(ScriptEngine, ScriptsReachNoFilesNetworkOrModules) {
    Recorder r;
    const QStringList lines = r.run(QStringLiteral(
        "log([typeof require, typeof XMLHttpRequest, typeof Qt, typeof print, typeof gc, typeof importScripts,"
        " typeof fetch, typeof process, typeof readFile].join());"));
    EXPECT_EQ(lines, QStringList{QStringList(9, QStringLiteral("undefined")).join(u',')});
    // Module loading is no part of a script's language.
    for (const char* script : {"import('/etc/passwd')", "import data from '/etc/passwd'"}) {
        SCOPED_TRACE(script);
        Recorder m;
        const QStringList out = m.run(QString::fromUtf8(script));
        ASSERT_EQ(out.size(), 1);
        EXPECT_TRUE(out[0].startsWith(u"Error: SyntaxError")) << out[0].toStdString();
    }
}

// Scripts that never end meet a short limit; one that ends by itself gets a
// limit it cannot reach, so that it ends its own way however busy the machine.
TEST(ScriptEngine, RunawayScriptsEndWithOneErrorLine) {
    struct Case {
        const char* script;
        const char* lastLineStart;
        bool timedOut;
    };
    const Case cases[] = {
        {"log('before'); while (true) {}", "Error: The macro was stopped after running for", true},
        {"throw { toString: function () { for (;;) {} } }", "Error: The macro was stopped", true},
        {"function down(n) { return down(n + 1) + 1; } down(0)", "Error: RangeError: Maximum call stack size", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Recorder r;
        r.engine.setTimeLimit(c.timedOut ? 300ms : 10min);
        const QStringList lines = r.run(QString::fromUtf8(c.script));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().startsWith(QString::fromUtf8(c.lastLineStart))) << lines.last().toStdString();
        EXPECT_EQ(r.engine.timedOut(), c.timedOut);
    }
    // Lines printed before the stop stay, in order.
    Recorder r;
    r.engine.setTimeLimit(300ms);
    EXPECT_EQ(r.run(QStringLiteral("log('before'); while (true) {}")).first(), u"before");
    EXPECT_EQ(r.engine.stoppedBy(), ScriptEngine::Stop::TimeLimit);

    // A script that keeps what it allocates stops at the memory budget.
    Recorder hungry;
    hungry.engine.setTimeLimit(10min);
    hungry.engine.setMemoryBudget(qint64(32) << 20);
    const QStringList lines =
        hungry.run(QStringLiteral("var a = []; for (;;) a.push(new Array(1024).fill(a.length));"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), u"Error: The macro was stopped after using more than 32 MB of memory.");
    EXPECT_EQ(hungry.engine.stoppedBy(), ScriptEngine::Stop::MemoryBudget);
}

TEST(ScriptEngine, OutputKeepsTheLastHundredThousandLines) {
    Recorder r;
    r.engine.setTimeLimit(10min); // the loop ends by itself: it must not race the limit
    const QStringList lines = r.run(QStringLiteral("for (var i = 0; i < 1000000; i++) console.log(i);"));
    EXPECT_EQ(lines.size(), OutputLines::kMaxLines);
    EXPECT_EQ(r.engine.output().dropped(), 900000);
    EXPECT_EQ(lines.first(), u"900000");
    EXPECT_EQ(lines.last(), u"999999");
}

TEST(OutputLines, CutsLongLinesAndCarriesDroppedCounts) {
    OutputLines run;
    run.append(QString(OutputLines::kMaxLineLength + 5, u'x'));
    EXPECT_EQ(run.lines().first().left(OutputLines::kMaxLineLength), QString(OutputLines::kMaxLineLength, u'x'));
    EXPECT_TRUE(run.lines().first().endsWith(u"(5 more characters)"));

    // The character budget drops old lines, never the newest one.
    OutputLines big;
    const QString line(OutputLines::kMaxLineLength, u'y');
    for (int i = 0; i < 2100; ++i)
        big.append(line);
    EXPECT_LE(big.lines().size() * OutputLines::kMaxLineLength, OutputLines::kMaxCharacters);
    EXPECT_EQ(big.dropped() + big.lines().size(), 2100);

    OutputLines panel;
    panel.append(QStringLiteral("earlier"));
    panel.append(big);
    EXPECT_EQ(panel.dropped(), big.dropped() + 1);
    EXPECT_FALSE(panel.isEmpty());
    panel.clear();
    EXPECT_TRUE(panel.isEmpty());
}

} // namespace

TEST(ScriptEngine, SortingWithAComparisonKeepsTheLanguagesOrder) {
    struct Case {
        const char* script;
        const char* printed;
    };
    const Case cases[] = {
        {"var a = [3, undefined, 1, , 2]; a.sort(function (x, y) { return x - y; });"
         "log(JSON.stringify(a) + ' ' + a.length + ' ' + (4 in a));",
         "[1,2,3,null,null] 5 false"}, // undefined, then the hole, last
        {"var a = [{k: 1, v: 'a'}, {k: 0, v: 'b'}, {k: 1, v: 'c'}, {k: 0, v: 'd'}];"
         "a.sort(function (x, y) { return x.k - y.k; }); log(a.map(function (e) { return e.v; }).join(''));",
         "bdac"}, // stable
        {"log([10, 9, 1].sort().join(','))", "1,10,9"}, // without one: as texts
        {"log(['b', 'a'].sort(function () { return NaN; }).join(''))", "ba"},
        {"var a = [2, 1]; log(a.sort(function (x, y) { return x - y; }) === a)", "true"},
        {"try { [2, 1].sort(5); } catch (e) { log(e.name); }", "TypeError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Recorder r;
        EXPECT_EQ(r.run(QString::fromUtf8(c.script)), QStringList{QString::fromUtf8(c.printed)});
    }
}

// The engine's own sort of three million numbers went on calling the
// comparison for many seconds after the run was interrupted. The comparison's
// first call holds the sort here until the watchdog has fired, so the limit
// always stops a sort that is running; what the run does after that is counted
// in this thread's CPU time, which other work on the machine does not stretch.
TEST(ScriptEngine, ALongSortWithAComparisonStopsAtTheTimeLimit) {
    Recorder r;
    r.engine.setTimeLimit(10min); // making the numbers is no part of what is timed
    QElapsedTimer making;
    making.start();
    r.run(QStringLiteral("var a = []; for (var i = 0; i < 3000000; i++) a.push(i);"));
    const std::chrono::milliseconds made(making.elapsed());

    bool comparing = false;
    std::chrono::nanoseconds cpuAtLimit{};
    r.engine.getCellHandler = [&](qint64, qint64) {
        comparing = true;
        const auto giveUp = std::chrono::steady_clock::now() + 1min; // a watchdog that late has failed
        while (r.engine.stoppedBy() != ScriptEngine::Stop::TimeLimit && std::chrono::steady_clock::now() < giveUp)
            QThread::msleep(1);
        cpuAtLimit = threadCpuTime();
        return QString();
    };
    const QString sort = QStringLiteral(
        "var first = true;"
        "a.sort(function (x, y) { if (first) { first = false; getCell(0, 0); } return y - x; });"
        "log('sorted');");
    // The limit has to fall inside the comparisons. Taking the numbers into
    // the sort costs about what making them did; a machine too busy to reach
    // the first comparison within the limit tries again with a longer one.
    QStringList lines;
    for (auto limit = std::max<std::chrono::milliseconds>(2 * made, 250ms); !comparing && limit < 10min; limit *= 2) {
        r.engine.setTimeLimit(limit);
        lines = r.run(sort);
    }
    ASSERT_TRUE(comparing);
    const auto afterLimit = threadCpuTime() - cpuAtLimit;
    EXPECT_EQ(r.engine.stoppedBy(), ScriptEngine::Stop::TimeLimit);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_FALSE(lines.contains(u"sorted"));
    EXPECT_TRUE(lines.last().startsWith(u"Error: The macro was stopped after running for")) << lines.last().toStdString();
    // The rest of the sort, some sixty million comparisons and seconds of
    // work, is never made.
    EXPECT_LT(afterLimit, 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(afterLimit).count() << " ms";
}

TEST(ScriptEngine, AHandlerCanStopTheRunWithItsReason) {
    Recorder r;
    r.engine.setCellHandler = [&](qint64, qint64, const QString& text) {
        if (text == u"bad")
            r.engine.refuse(QStringLiteral("Not that."));
    };
    const QStringList lines = r.run(QStringLiteral(
        "log('a'); try { setCell(0, 0, 'bad'); } catch (e) { log('caught'); } for (;;) {} log('b');"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("Error: Not that.")}));
    EXPECT_EQ(r.engine.stoppedBy(), ScriptEngine::Stop::None);
    // Each line reaches the print handler as it is added.
    Recorder seen;
    QStringList handed;
    seen.engine.printHandler = [&](const QString& line) { handed << line; };
    seen.run(QStringLiteral("log(1); log(2); throw 'x';"));
    EXPECT_EQ(handed, seen.engine.output().lines());
    EXPECT_EQ(handed.size(), 3);
}
