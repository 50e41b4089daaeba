// Macros: 100,000 cell writes from a script against the same writes made
// from C++, and the output panel holding 100,000 lines while lines are
// appended and pages scrolled.
#include "BenchEditor.h"
#include "OffscreenApplication.h"
#include "editor/ValueCommands.h"
#include "tools/MacroOutputView.h"
#include "tools/OutputLines.h"
#include "tools/ScriptEngine.h"

#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100'000;

LumeraDocument sheetOfRows() {
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("Sheet1"), kRows, 26)});
    return doc;
}

// One run of a script that writes column A (and B, reading A back every
// thousandth row); counts the document's change notifications per run.
void BM_MacroSetRef100k(benchmark::State& state) {
    offscreenApplication();
    BenchEditor bench(sheetOfRows());
    int notifications = 0;
    QObject::connect(&bench.binding, &DocumentBinding::changed, [&] { ++notifications; });
    {
        auto action = bench.editor.state().action();
        bench.editor.state().macros.macroScript =
            QStringLiteral("for (var i = 0; i < 100000; i++) setRef('A' + (i + 1), i);");
    }
    for (auto _ : state) {
        notifications = 0;
        bench.editor.macros().executeMacro();
        benchmark::DoNotOptimize(bench.binding.document().sheets[0].cellAt(kRows - 1, 0));
    }
    state.counters["notifications_per_run"] = notifications;
    state.counters["writes_per_s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MacroSetRef100k)->Unit(benchmark::kMillisecond);

// The script side alone: 100,000 setRef calls into a handler that keeps nothing.
void BM_ScriptSetRefOnly100k(benchmark::State& state) {
    offscreenApplication();
    for (auto _ : state) {
        ScriptEngine engine;
        qint64 calls = 0;
        engine.setCellHandler = [&](qint64, qint64, const QString&) { ++calls; };
        engine.setTimeLimit(std::chrono::minutes(5));
        engine.run(QStringLiteral("for (var i = 0; i < 100000; i++) setRef('A' + (i + 1), i);"));
        benchmark::DoNotOptimize(calls);
    }
}
BENCHMARK(BM_ScriptSetRefOnly100k)->Unit(benchmark::kMillisecond);

// The same 100,000 writes as one command from C++: the editor's own commit.
void BM_CppSetCells100k(benchmark::State& state) {
    offscreenApplication();
    BenchEditor bench(sheetOfRows());
    QList<CellText> texts;
    texts.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        texts.append({CellAddress{0, i}, QString::number(i)});
    for (auto _ : state) {
        bench.editor.values().setCellValues(texts, QStringLiteral("Bench"));
        benchmark::DoNotOptimize(bench.binding.document().sheets[0].cellAt(kRows - 1, 0));
    }
    state.counters["writes_per_s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CppSetCells100k)->Unit(benchmark::kMillisecond);

OutputLines fullPanel() {
    OutputLines out;
    for (int i = 0; i < OutputLines::kMaxLines; ++i)
        out.append(QStringLiteral("line %1 of the macro's output").arg(i));
    return out;
}

// A frame of a full panel after a run printed one more line: the view
// appends it, drops the oldest and paints.
void BM_OutputPanelAppendFrame(benchmark::State& state) {
    offscreenApplication();
    MacroOutputView view;
    view.resize(520, 200);
    OutputLines out = fullPanel();
    view.showOutput(out);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    int next = 0;
    for (auto _ : state) {
        out.append(QStringLiteral("appended line %1").arg(next++));
        view.showOutput(out);
        view.render(&frame);
    }
    state.counters["lines"] = view.document()->blockCount();
}
BENCHMARK(BM_OutputPanelAppendFrame)->Unit(benchmark::kMillisecond);

// A frame of scrolling a full panel by one page, all the way down and back.
void BM_OutputPanelScrollFrame(benchmark::State& state) {
    offscreenApplication();
    MacroOutputView view;
    view.resize(520, 200);
    view.showOutput(fullPanel());
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = view.verticalScrollBar();
    int step = bar->pageStep() * 50;
    for (auto _ : state) {
        int value = bar->value() + step;
        if (value > bar->maximum() || value < 0) {
            step = -step;
            value = bar->value() + step;
        }
        bar->setValue(value);
        view.render(&frame);
    }
}
BENCHMARK(BM_OutputPanelScrollFrame)->Unit(benchmark::kMillisecond);

// Filling an empty panel with 100,000 lines at once (a run that printed them).
void BM_OutputPanelFill(benchmark::State& state) {
    offscreenApplication();
    const OutputLines out = fullPanel();
    for (auto _ : state) {
        MacroOutputView view;
        view.resize(520, 200);
        view.showOutput(out);
        benchmark::DoNotOptimize(view.document()->blockCount());
    }
}
BENCHMARK(BM_OutputPanelFill)->Unit(benchmark::kMillisecond);

} // namespace
