#include "formatkit/NumberText.h"
#include "formula/SheetCalculator.h"

#include <benchmark/benchmark.h>

// Recalculation of sheets whose formulas lean on one function family: the
// criteria sums, exact lookups and text functions over 100,000 rows.

namespace {

constexpr int kRows = 100000;

// Column A: keys "k0".."k99999"; B: a category of ten; C: a number; D: a
// 20-character text.
Sheet dataGrid(int formulaColumns) {
    Sheet grid(QStringLiteral("Sheet 1"), kRows, 4 + formulaColumns);
    for (int r = 0; r < kRows; ++r) {
        const std::span<Cell> row = grid.writableRow(r, 4 + formulaColumns);
        row[0].setValue(QStringLiteral("k%1").arg(r));
        row[1].setValue(QStringLiteral("cat%1").arg(r % 10));
        row[2].setValue(NumberText::format(double(r % 1000)));
        row[3].setValue(QStringLiteral("text number %1 ....").arg(r % 10000, 5, 10, QChar(u'0')));
    }
    return grid;
}

void recalculate(benchmark::State& state, const Sheet& grid) {
    for (auto _ : state) {
        state.PauseTiming();
        SheetCalculator calc(grid);
        calc.setWorkbook({}, QStringLiteral("Sheet 1"), {});
        state.ResumeTiming();
        calc.recalculateAll();
        benchmark::DoNotOptimize(calc.sheet());
    }
}

// SUMIFS with two criteria over 100,000 rows (100 of them in the target).
void BM_SumIfs(benchmark::State& state) {
    Sheet grid = dataGrid(1);
    for (int i = 0; i < state.range(0); ++i)
        grid.cellPtr(i, 4)->setFormula(
            QStringLiteral("SUMIFS(C1:C100000,B1:B100000,\"cat%1\",C1:C100000,\">%2\")")
                .arg(i % 10)
                .arg(i * 5));
    recalculate(state, grid);
}
BENCHMARK(BM_SumIfs)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// Exact VLOOKUPs into 100,000 rows, keys spread over the table (1,000 in the
// target).
void BM_ExactVLookup(benchmark::State& state) {
    Sheet grid = dataGrid(1);
    for (int i = 0; i < state.range(0); ++i)
        grid.cellPtr(i, 4)->setFormula(
            QStringLiteral("VLOOKUP(\"k%1\",A1:C100000,3,FALSE)").arg((i * 9973) % kRows));
    recalculate(state, grid);
}
BENCHMARK(BM_ExactVLookup)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

// RANK and LARGE taking each of 100,000 numbers and 50,000 ks: the list
// beside them is read and sorted once, not once per element.
void BM_RankOfEachElement(benchmark::State& state) {
    Sheet grid = dataGrid(2);
    grid.cellPtr(0, 4)->setFormula(QStringLiteral("SUMPRODUCT(RANK(C1:C100000,C1:C100000))"));
    grid.cellPtr(0, 5)->setFormula(QStringLiteral("SUMPRODUCT(LARGE(C1:C100000,ROW(C1:C50000)))"));
    {
        // Each of 0..999 a hundred times: a value v ranks 100 * (999 - v) + 1,
        // and the 50,000 largest are 500..999 a hundred times each.
        SheetCalculator calc(grid);
        calc.setWorkbook({}, QStringLiteral("Sheet 1"), {});
        calc.recalculateAll();
        const QString rank = calc.sheet().cellAt(0, 4).displayValue();
        const QString large = calc.sheet().cellAt(0, 5).displayValue();
        if (rank != u"4995100000" || large != u"37475000") {
            state.SkipWithError(qPrintable(QStringLiteral("gave %1 and %2").arg(rank, large)));
            return;
        }
    }
    recalculate(state, grid);
}
BENCHMARK(BM_RankOfEachElement)->Unit(benchmark::kMillisecond);

// LEN and MID of 100,000 texts of 20 characters.
void BM_LenAndMid(benchmark::State& state) {
    Sheet grid = dataGrid(2);
    for (int r = 0; r < kRows; ++r) {
        const QString row = QString::number(r + 1);
        grid.cellPtr(r, 4)->setFormula(QStringLiteral("LEN(D") + row + u')');
        grid.cellPtr(r, 5)->setFormula(QStringLiteral("MID(D") + row + QStringLiteral(",3,10)"));
    }
    recalculate(state, grid);
}
BENCHMARK(BM_LenAndMid)->Unit(benchmark::kMillisecond);

// The same formulas over the constant 1, to show what the text functions add.
void BM_FormulaOverhead(benchmark::State& state) {
    Sheet grid = dataGrid(2);
    for (int r = 0; r < kRows; ++r) {
        const QString row = QString::number(r + 1);
        grid.cellPtr(r, 4)->setFormula(QStringLiteral("ABS(D") + row + u')');
        grid.cellPtr(r, 5)->setFormula(QStringLiteral("ABS(D") + row + QStringLiteral(")+3+10"));
    }
    recalculate(state, grid);
}
BENCHMARK(BM_FormulaOverhead)->Unit(benchmark::kMillisecond);

} // namespace
