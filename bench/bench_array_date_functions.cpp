/*
 * Times SORT and UNIQUE over a long column, and NETWORKDAYS over a sheet of formulas. The two
 * array benchmarks share one runner, which fills the column and parses the formula before the
 * loop, so only evaluation is timed. The date benchmark instead times a whole recalculation,
 * calculator setup included.
 */
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaParser.h"
#include "formatkit/NumberText.h"
#include "formula/SheetCalculator.h"

#include <benchmark/benchmark.h>

namespace {

// A calculator over one column of 100,000 values: numbers (shape 0), short
// texts (1), or a mix of numbers, texts, logical values and blanks (2), with
// many repeats so UNIQUE has work to do.
SheetCalculator columnOf100000(int shape) {
    Sheet sheet(QStringLiteral("S"), 100000, 2);
    for (int r = 0; r < 100000; ++r) {
        // 7919 shares no factor with 50000, so k takes each value below 50000 once per 50,000
        // rows, in scattered order: rows 0 and 50000 both give 0.
        const int k = (r * 7919) % 50000;
        QString value;
        // Shape 2 cycles by row through number, text, TRUE and blank; shapes 0 and 1 keep to one
        // case.
        switch (shape == 2 ? r % 4 : shape) {
        case 0:
            value = NumberText::format(k * 0.5);
            break;
        case 1:
            value = QStringLiteral("item %1").arg(k);
            break;
        case 2:
            value = QStringLiteral("TRUE");
            break;
        default:
            break; // blank
        }
        sheet.cellPtr(r, 0)->setValue(value);
    }
    SheetCalculator calc(sheet);
    calc.setWorkbook({sheet}, sheet.name, {});
    return calc;
}

// Reads the shape from range(0), so each benchmark calling this must be registered with an
// argument.
void evaluateOver100000Rows(benchmark::State& state, const QString& formula) {
    const SheetCalculator calc = columnOf100000(int(state.range(0)));
    const FormulaEvaluator evaluator(calc);
    const ParseResult parsed = FormulaParser::parseFormula(formula);
    for (auto _ : state) {
        const FormulaValue v = evaluator.evaluate(*parsed.tree());
        // A single value here, such as an error, would make the timing meaningless.
        if (!v.isArray())
            state.SkipWithError("no array");
        benchmark::DoNotOptimize(v);
    }
}

void BM_Sort100000Rows(benchmark::State& state) {
    evaluateOver100000Rows(state, QStringLiteral("=SORT(A1:A100000)"));
}
BENCHMARK(BM_Sort100000Rows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Unique100000Rows(benchmark::State& state) {
    evaluateOver100000Rows(state, QStringLiteral("=UNIQUE(A1:A100000)"));
}
BENCHMARK(BM_Unique100000Rows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// NETWORKDAYS across a century in 1,000 cells, each with its own span.
void BM_NetworkDaysCenturyIn1000Cells(benchmark::State& state) {
    Sheet sheet(QStringLiteral("S"), 1000, 3);
    for (int r = 0; r < 1000; ++r) {
        const QString row = QString::number(r + 1);
        sheet.cellPtr(r, 0)->setValue(NumberText::format(45292 + r));
        // The span grows by two days a row, from 36525 to 38523, so no two cells share one.
        sheet.cellPtr(r, 1)->setValue(NumberText::format(45292 + 36525 + r * 3));
        sheet.cellPtr(r, 2)->setValue(QStringLiteral("=NETWORKDAYS(A") + row + QStringLiteral(",B") + row +
                                      u')');
    }
    for (auto _ : state) {
        SheetCalculator calc(sheet);
        calc.setWorkbook({sheet}, sheet.name, {});
        calc.recalculateAll();
        benchmark::DoNotOptimize(calc.sheet());
    }
}
BENCHMARK(BM_NetworkDaysCenturyIn1000Cells)->Unit(benchmark::kMillisecond);

} // namespace
