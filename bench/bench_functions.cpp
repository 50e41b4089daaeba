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

// The first result of `grid` recalculated, as text, for the check before timing.
QString firstResult(const Sheet& grid, int row, int col) {
    SheetCalculator calc(grid);
    calc.setWorkbook({}, QStringLiteral("Sheet 1"), {});
    calc.recalculateAll();
    return calc.sheet().cellAt(row, col).displayValue();
}

// Exact lookups over whole columns (rows, for HLOOKUP) that find nothing, as
// many as the argument says, beside 5,000 keys: argument 2 picks VLOOKUP,
// MATCH or HLOOKUP. A formula among the keys leaves them without a kept
// index, so each miss searches the column; the rows past the sheet's last
// one are blank and need no reading.
void BM_ExactMissesOverWholeColumns(benchmark::State& state) {
    constexpr int kKeys = 5000;
    const int misses = int(state.range(0));
    Sheet grid(QStringLiteral("Sheet 1"), std::max(kKeys, misses + 2), 5);
    for (int r = 0; r < kKeys; ++r) {
        grid.cellPtr(r, 0)->setValue(QStringLiteral("k%1").arg(r));
        grid.cellPtr(r, 1)->setValue(NumberText::format(double(r)));
        grid.cellPtr(r, 2)->setValue(NumberText::format(double(r)));
    }
    grid.cellPtr(1, 0)->setFormula(QStringLiteral("\"k\"&1"));
    const char* forms[] = {"VLOOKUP(\"%1\",A:C,2,FALSE)", "MATCH(\"%1\",A:A,0)",
                           "HLOOKUP(\"%1\",1:2,2,FALSE)"};
    const QString form = QString::fromLatin1(forms[state.range(1)]);
    // Below the rows HLOOKUP searches.
    for (int i = 0; i < misses; ++i)
        grid.cellPtr(i + 2, 4)->setFormula(form.arg(QStringLiteral("m%1").arg(i)));
    grid.cellPtr(2, 3)->setFormula(form.arg(state.range(1) == 2 ? u"k0" : u"k1"));
    const QString found = firstResult(grid, 2, 3), missed = firstResult(grid, 2, 4);
    if (missed != u"#N/A" || (found != u"1" && found != u"2" && found != u"k1")) {
        state.SkipWithError(qPrintable(QStringLiteral("gave %1 and %2").arg(found, missed)));
        return;
    }
    recalculate(state, grid);
}
BENCHMARK(BM_ExactMissesOverWholeColumns)
    ->ArgsProduct({{10, 1000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// MATCH of each element of a computed array over the same array, whole
// columns of which the sheet stores the argument's rows: the array is
// searched through one index built for all its elements.
void BM_MatchOfEachElementOfAnArray(benchmark::State& state) {
    const int rows = int(state.range(0));
    Sheet grid(QStringLiteral("Sheet 1"), rows, 6);
    for (int r = 0; r < rows; ++r)
        grid.cellPtr(r, 4)->setValue(NumberText::format(double(r % 100)));
    grid.cellPtr(0, 5)->setFormula(QStringLiteral("SUMPRODUCT(MATCH(E:E*2,E:E*2,0))"));
    // Each of 0..99 first met at its own row; the blank rows (0) at row 1.
    qint64 expected = 0;
    for (int r = 0; r < rows; ++r)
        expected += r % 100 + 1;
    expected += qint64(kMaxRows - rows);
    if (const QString shown = firstResult(grid, 0, 5); shown != QString::number(expected)) {
        state.SkipWithError(qPrintable(QStringLiteral("gave %1").arg(shown)));
        return;
    }
    recalculate(state, grid);
}
BENCHMARK(BM_MatchOfEachElementOfAnArray)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

// XLOOKUP and XMATCH of each of 20,000 keys searching 100,000 rows from
// their last (the latest entry of each key in a log): the list is indexed
// once for all the keys, not walked back from its end for each.
void BM_LastMatchOfEachKey(benchmark::State& state) {
    Sheet grid(QStringLiteral("Sheet 1"), kRows, 4);
    for (int r = 0; r < kRows; ++r) {
        grid.cellPtr(r, 0)->setValue(NumberText::format(double(r % 50000)));
        grid.cellPtr(r, 1)->setValue(NumberText::format(double(r)));
    }
    grid.cellPtr(0, 2)->setFormula(
        QString::fromLatin1(state.range(0) ? "SUM(XLOOKUP(SEQUENCE(20000),A1:A100000,B1:B100000,0,0,-1))"
                                           : "SUM(XMATCH(SEQUENCE(20000),A1:A100000,0,-1))"));
    // Key k is last met at row 50,001 + k (its value 50,000 + k).
    qint64 expected = 0;
    for (qint64 k = 1; k <= 20000; ++k)
        expected += state.range(0) ? 50000 + k : 50001 + k;
    if (const QString shown = firstResult(grid, 0, 2); shown != QString::number(expected)) {
        state.SkipWithError(qPrintable(QStringLiteral("gave %1").arg(shown)));
        return;
    }
    recalculate(state, grid);
}
BENCHMARK(BM_LastMatchOfEachKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

// Functions of single values over what an operator or a function computed,
// 100,000 rows of ROUND(C*1.5,2) and LEN(TRIM(D)): each such argument is read
// once, before the body runs, to see whether it is an array.
void BM_FunctionsOfComputedValues(benchmark::State& state) {
    Sheet grid = dataGrid(2);
    for (int r = 0; r < kRows; ++r) {
        const QString row = QString::number(r + 1);
        grid.cellPtr(r, 4)->setFormula(QStringLiteral("ROUND(C") + row + QStringLiteral("*1.5,2)"));
        grid.cellPtr(r, 5)->setFormula(QStringLiteral("LEN(TRIM(D") + row + QStringLiteral("))"));
    }
    if (firstResult(grid, 3, 4) != u"4.5" || firstResult(grid, 3, 5) != u"22") {
        state.SkipWithError("wrong results");
        return;
    }
    recalculate(state, grid);
}
BENCHMARK(BM_FunctionsOfComputedValues)->Unit(benchmark::kMillisecond);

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
