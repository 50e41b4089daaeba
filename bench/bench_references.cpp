#include "formula/WorkbookRecalc.h"
#include "model/LumeraDocument.h"

#include <benchmark/benchmark.h>

// References that functions hand on: left lookups that put two whole columns
// side by side (CHOOSE({1,2},...) and IF({1,0},...)), totals over a column
// CHOOSE picks, and sums across a range of sheets. Whole columns are read to
// the rows their sheet stores. Each recalculation's results are checked
// before its time counts.

namespace {

constexpr int kFormulas = 100;

// Data!A: "id<r>"; Data!B: r * 2; Data!C: the key "key<r>", for rows 1 to `rows`.
Sheet dataSheet(int rows) {
    Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), rows, 3);
    for (int r = 1; r <= rows; ++r) {
        data.cellPtr(r - 1, 0)->setValue(QStringLiteral("id%1").arg(r));
        data.cellPtr(r - 1, 1)->setValue(QString::number(r * 2));
        data.cellPtr(r - 1, 2)->setValue(QStringLiteral("key%1").arg(r));
    }
    return data;
}

// The row formula i looks up: spread over the data, the last row included.
int rowOf(int i, int rows) {
    return i == 0 ? rows : 1 + (i * 997) % rows;
}

// Recalculates `doc` and checks each formula cell of its first sheet against `want`.
void recalculate(benchmark::State& state, const LumeraDocument& doc,
                 const std::function<QString(int)>& want) {
    for (auto _ : state) {
        LumeraDocument calculated = doc;
        WorkbookRecalc::recalculateAll(calculated);
        for (int i = 0; i < kFormulas; ++i) {
            const QString shown = calculated.sheets[0].cellAt(i, 0).displayValue();
            if (shown != want(i)) {
                state.SkipWithError(
                    qPrintable(QStringLiteral("row %1 gave %2, not %3").arg(i + 1).arg(shown, want(i))));
                return;
            }
        }
    }
}

// VLOOKUP to the left over whole columns: the key column C and the result
// column A side by side, by CHOOSE (argument 0) or by IF (argument 1).
void BM_LeftLookupWholeColumns(benchmark::State& state) {
    const int rows = int(state.range(1));
    const QString table = state.range(0) == 0 ? QStringLiteral("CHOOSE({1,2},Data!$C:$C,Data!$A:$A)")
                                              : QStringLiteral("IF({1,0},Data!$C:$C,Data!$A:$A)");
    state.SetLabel(qPrintable(table));
    Sheet formulas = LumeraDocument::newSheet(QStringLiteral("F"), kFormulas, 1);
    for (int i = 0; i < kFormulas; ++i)
        formulas.cellPtr(i, 0)->setValue(
            QStringLiteral("=VLOOKUP(\"key%1\",%2,2,FALSE)").arg(rowOf(i, rows)).arg(table));
    recalculate(state, LumeraDocument({formulas, dataSheet(rows)}),
                [&](int i) { return QStringLiteral("id%1").arg(rowOf(i, rows)); });
}
BENCHMARK(BM_LeftLookupWholeColumns)->ArgsProduct({{0, 1}, {5000}})->Unit(benchmark::kMillisecond);

// The same lookup of 100 keys at once, as an array formula: the side-by-side
// columns are made once for all the keys.
void BM_LeftLookupOfManyKeys(benchmark::State& state) {
    const int rows = 5000;
    const QString table = state.range(0) == 0 ? QStringLiteral("CHOOSE({1,2},Data!$C:$C,Data!$A:$A)")
                                              : QStringLiteral("IF({1,0},Data!$C:$C,Data!$A:$A)");
    state.SetLabel(qPrintable(table));
    Sheet formulas = LumeraDocument::newSheet(QStringLiteral("F"), kFormulas, 2);
    for (int i = 0; i < kFormulas; ++i)
        formulas.cellPtr(i, 1)->setValue(QStringLiteral("key%1").arg(rowOf(i, rows)));
    formulas.cellPtr(0, 0)->setValue(QStringLiteral("=VLOOKUP(B1:B%1,%2,2,FALSE)").arg(kFormulas).arg(table));
    formulas.cellPtr(0, 0)->setArrayFormula(true);
    for (int i = 1; i < kFormulas; ++i) {
        formulas.cellPtr(i, 0)->setComputedValue(QStringLiteral("0"));
        formulas.cellPtr(i, 0)->setSpillResult(true);
    }
    recalculate(state, LumeraDocument({formulas, dataSheet(rows)}),
                [&](int i) { return QStringLiteral("id%1").arg(rowOf(i, rows)); });
}
BENCHMARK(BM_LeftLookupOfManyKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Totals of the whole column CHOOSE picks: the column is read as a range.
void BM_SumOfChosenColumn(benchmark::State& state) {
    const int rows = int(state.range(0));
    Sheet formulas = LumeraDocument::newSheet(QStringLiteral("F"), kFormulas, 1);
    for (int i = 0; i < kFormulas; ++i)
        formulas.cellPtr(i, 0)->setValue(
            QStringLiteral("=SUM(CHOOSE(%1,Data!$A:$A,Data!$B:$B))+%2").arg(2 - i % 2).arg(i));
    const double total = double(rows) * (rows + 1);
    recalculate(state, LumeraDocument({formulas, dataSheet(rows)}),
                [&](int i) { return QString::number(i % 2 ? double(i) : total + i, 'f', 0); });
}
BENCHMARK(BM_SumOfChosenColumn)->Arg(5000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// SUM across twelve monthly sheets, a cell and a whole column each.
void BM_SumAcrossSheets(benchmark::State& state) {
    const int rows = int(state.range(0));
    QList<Sheet> sheets;
    Sheet formulas = LumeraDocument::newSheet(QStringLiteral("F"), kFormulas, 1);
    for (int i = 0; i < kFormulas; ++i)
        formulas.cellPtr(i, 0)->setValue(i % 2 ? QStringLiteral("=SUM(Jan:Dec!B%1)").arg(i + 1)
                                               : QStringLiteral("=SUM(Jan:Dec!B:B)-%1").arg(i));
    sheets.append(formulas);
    for (const char* name :
         {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}) {
        Sheet month = dataSheet(rows);
        month.name = QString::fromLatin1(name);
        sheets.append(month);
    }
    const double column = 12.0 * rows * (rows + 1);
    recalculate(state, LumeraDocument(sheets),
                [&](int i) { return QString::number(i % 2 ? 24.0 * (i + 1) : column - i, 'f', 0); });
}
BENCHMARK(BM_SumAcrossSheets)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
