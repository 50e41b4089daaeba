// The seeded walk of the editor's commands at length: many thousands of steps
// over the workbook that reads itself every way, each checked against a fresh
// calculation, and every step undone at the end. A failing seed stops the run
// with the shortest sequence that fails.
//
// LUMERA_WALK_SEEDS=FIRST:COUNT and LUMERA_WALK_STEPS=N walk other seeds and
// lengths than the default ten seeds from 100 of 1,000 steps each (every
// fifth seed over thousands of rows); LUMERA_WALK_SAME_CELL=1 keeps the
// shortest sequence failing at the same cell; LUMERA_WALK_ARRAY_TABLES=1
// puts an array formula in the list the commands sort and move, and
// LUMERA_WALK_SAVES=0 skips the save steps' checks, to sweep the commands alone.
#include "apps/lumera/core/editor/CommandWalk.h"
#include "support/CoreApplication.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Seeds FIRST to FIRST + COUNT - 1, each a walk of the given steps.
void BM_CommandWalk(benchmark::State& state) {
    ensureCoreApplication();
    quint32 first = 100;
    int seeds = int(state.range(0));
    int length = int(state.range(1));
    if (const QStringList range = qEnvironmentVariable("LUMERA_WALK_SEEDS").split(u':'); range.size() == 2) {
        first = range[0].toUInt();
        seeds = range[1].toInt();
    }
    if (const int steps = qEnvironmentVariable("LUMERA_WALK_STEPS").toInt(); steps > 0)
        length = steps;
    qint64 commands = 0;
    int failed = 0;
    for (auto _ : state) {
        for (int k = 0; k < seeds; ++k) {
            const quint32 seed = first + quint32(k);
            const std::vector<walk::Step> steps = walk::drawSteps(seed, length);
            const walk::Outcome outcome = walk::play(seed, steps);
            commands += outcome.commands;
            if (!outcome.failed())
                continue;
            // The first failing seed is cut down to its shortest sequence; the
            // others are named with the step that failed.
            const bool sameCell = qEnvironmentVariableIntValue("LUMERA_WALK_SAME_CELL") != 0;
            const QByteArray text = (failed++ == 0 ? walk::report(seed, steps, outcome, sameCell)
                                                   : QStringLiteral("seed %1 fails at step %2: %3\n")
                                                         .arg(seed)
                                                         .arg(outcome.failedAt + 1)
                                                         .arg(outcome.why))
                                        .toUtf8();
            std::fputs(text.constData(), stderr);
            std::fflush(stderr);
        }
    }
    if (failed > 0) {
        state.SkipWithError("walks left values unlike a fresh calculation (their steps are printed)");
        return;
    }
    state.counters["seeds"] = double(seeds);
    state.counters["steps"] = double(seeds) * length;
    state.counters["commands"] = double(commands);
}
BENCHMARK(BM_CommandWalk)->Args({10, 1000})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
