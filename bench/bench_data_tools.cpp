#include "tools/DataConsolidation.h"
#include "tools/DuplicateRows.h"
#include "tools/PivotTableBuilder.h"
#include "model/LumeraDocument.h"
#include "model/Sheet.h"

#include <QSet>
#include <benchmark/benchmark.h>

// The data tools over large blocks: a pivot of 100,000 rows into 1,000 x 50
// groups, remove duplicates over 100,000 x 5 cells (every other row repeats;
// also with a formula in each row),
// and a consolidation writing 26,000 cells.

namespace {

Sheet salesSheet(int rows) {
    Sheet sheet("Sales", rows + 1, 5);
    const QStringList header{"Region", "Month", "Amount", "Units", "Note"};
    for (int c = 0; c < 5; ++c)
        sheet.cellPtr(0, c)->setValue(header[c]);
    for (int r = 1; r <= rows; ++r) {
        const int k = (r + 1) / 2; // rows come in equal pairs
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("Region %1").arg(k % 1000));
        sheet.cellPtr(r, 1)->setValue(QStringLiteral("P%1").arg(k % 50));
        sheet.cellPtr(r, 2)->setValue(QString::number(k % 997));
        sheet.cellPtr(r, 3)->setValue(QString::number(k));
        sheet.cellPtr(r, 4)->setValue(QStringLiteral("n"));
    }
    return sheet;
}

void BM_PivotTable100k(benchmark::State& state) {
    const Sheet sheet = salesSheet(100000);
    PivotTableBuilder::Request request;
    request.rowField = 0, request.columnField = 1, request.valueField = 2;
    for (auto _ : state) {
        auto pivot = PivotTableBuilder::build(sheet, request, QStringLiteral("Pivot_2"));
        if (!pivot)
            state.SkipWithError("no pivot");
        benchmark::DoNotOptimize(pivot);
    }
}
BENCHMARK(BM_PivotTable100k)->Unit(benchmark::kMillisecond);

void BM_RemoveDuplicates100kBy5(benchmark::State& state) {
    const LumeraDocument doc({salesSheet(100000)});
    for (auto _ : state) {
        LumeraDocument copy = doc;
        const DuplicateRows::Found found = DuplicateRows::find(copy.sheets[0], {0, 1, 2, 3, 4}, true);
        if (found.duplicates.size() != 50000)
            state.SkipWithError("wrong duplicates");
        DuplicateRows::remove(copy, 0, found);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_RemoveDuplicates100kBy5)->Unit(benchmark::kMillisecond);

// The same with a formula in each row reading its own row, rewritten as the
// rows below the removed ones move up.
void BM_RemoveDuplicates100kWithFormulas(benchmark::State& state) {
    Sheet sheet = salesSheet(100000);
    sheet.ensureSize(sheet.rowCount(), 6);
    for (int r = 1; r <= 100000; ++r)
        sheet.cellPtr(r, 5)->setFormula(QStringLiteral("C%1*D%1").arg(r + 1));
    const LumeraDocument doc({sheet});
    for (auto _ : state) {
        LumeraDocument copy = doc;
        const DuplicateRows::Found found = DuplicateRows::find(copy.sheets[0], {0, 1, 2, 3, 4}, true);
        DuplicateRows::remove(copy, 0, found);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_RemoveDuplicates100kWithFormulas)->Unit(benchmark::kMillisecond);

void BM_ConsolidateWriting26kCells(benchmark::State& state) {
    const Sheet sheet = salesSheet(13000);
    for (auto _ : state) {
        auto plan = DataConsolidation::plan(sheet, QStringLiteral("SUM"), {"C2:D13001", "C2:D13001"},
                                            QStringLiteral("H1"));
        if (!plan.refusal.isEmpty() || plan.cells.size() != 26000)
            state.SkipWithError("wrong plan");
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_ConsolidateWriting26kCells)->Unit(benchmark::kMillisecond);

} // namespace
