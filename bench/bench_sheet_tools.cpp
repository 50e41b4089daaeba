// The data tools that rewrite a whole sheet at once, through the editor as a
// window runs them: subtotals over 100,000 rows in 1,000 groups and text to
// columns over 50,000 rows split into 8 columns. Each run is one document
// change and one undo step.
#include "BenchEditor.h"

#include <benchmark/benchmark.h>

namespace {

// Row 0 holds the headers, so the sheet has `rows` + 1 rows. 7919 shares no factor with 1000, so
// with 1,000 groups every run of 1,000 rows meets each region once: row 1 is "Region 919", row 2
// "Region 838".
LumeraDocument regionSales(int rows, int groups) {
    Sheet sheet(QStringLiteral("Data"), rows + 1, 4);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("Region"));
    sheet.cellPtr(0, 1)->setValue(QStringLiteral("Sales"));
    for (int r = 1; r <= rows; ++r) {
        // Groups interleaved, so the sort moves every row.
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("Region %1").arg((r * 7919) % groups));
        sheet.cellPtr(r, 1)->setValue(QString::number(r % 97));
    }
    return LumeraDocument({sheet});
}

void BM_Subtotals100kRows1000Groups(benchmark::State& state) {
    const LumeraDocument doc = regionSales(100000, 1000);
    for (auto _ : state) {
        state.PauseTiming();
        // Subtotals rewrite the document, so each pass needs a fresh editor, built while the clock
        // is stopped.
        auto bench = std::make_unique<BenchEditor>(doc);
        {
            auto action = bench->editor.state().action();
            // Column index 1 is Sales, the column to total.
            bench->editor.state().dataTools.stSubtotalCols = QSet<int>{1};
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench->editor.dataTools().performSubtotals());
        state.PauseTiming();
        // One outline group per region. SkipWithError does not leave the loop body, so the
        // clean-up below still runs.
        if (bench->binding.document().sheets[0].outlineGroups.size() != 1000)
            state.SkipWithError("expected 1000 groups");
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Subtotals100kRows1000Groups)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextToColumns50kBy8(benchmark::State& state) {
    Sheet sheet(QStringLiteral("Data"), 50000, 10);
    // `arg` fills both %1 marks: row 7 holds "a7,b,c,7,e,f,g,h", eight fields.
    for (int r = 0; r < 50000; ++r)
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("a%1,b,c,%1,e,f,g,h").arg(r));
    const LumeraDocument doc({sheet});
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchEditor>(doc);
        {
            auto action = bench->editor.state().action();
            bench->editor.state().selection.selectedCell = CellAddress{0, 0};
            // CellAddress takes the column first, unlike cellPtr and cellAt: this selects column 0
            // down to the last row.
            bench->editor.state().selection.selectionEnd = CellAddress{0, 49999};
        }
        // Read after the selection is set, so the difference counts only what the split does.
        const quint64 before = bench->binding.editGeneration();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench->editor.dataTools().performTextToColumns());
        state.PauseTiming();
        if (bench->binding.editGeneration() != before + 1)
            state.SkipWithError("expected one document change");
        // The eighth field of the last row shows that the split reached both ends.
        if (bench->binding.document().sheets[0].cellAt(49999, 7).displayValue() != u"h")
            state.SkipWithError("expected eight columns");
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextToColumns50kBy8)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
