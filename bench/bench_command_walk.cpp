// The seeded walk of the editor's commands at length: many thousands of steps
// over the workbook that reads itself every way, each checked against a fresh
// calculation, and every step undone at the end. A failing seed stops the run
// with the shortest sequence that fails.
#include "apps/lumera/core/editor/CommandWalk.h"
#include "support/CoreApplication.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Seeds 100 to 100 + range(0), each a walk of range(1) steps.
void BM_CommandWalk(benchmark::State& state) {
    ensureCoreApplication();
    const int seeds = int(state.range(0));
    const int length = int(state.range(1));
    qint64 commands = 0;
    for (auto _ : state) {
        for (int k = 0; k < seeds; ++k) {
            const quint32 seed = quint32(100 + k);
            const std::vector<walk::Step> steps = walk::drawSteps(seed, length);
            const walk::Outcome outcome = walk::play(seed, steps);
            if (outcome.failed()) {
                const QByteArray text = walk::report(seed, steps, outcome).toUtf8();
                std::fputs(text.constData(), stderr);
                state.SkipWithError("a walk left a value unlike a fresh calculation (its steps are printed)");
                return;
            }
            commands += outcome.commands;
        }
    }
    state.counters["steps"] = double(seeds) * length;
    state.counters["commands"] = double(commands);
}
BENCHMARK(BM_CommandWalk)->Args({10, 1000})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
