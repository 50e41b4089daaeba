/*
 * Times two parts of drawing a grid: turning stored values into display text, and deciding which
 * cells a top-10 rule marks. The text benchmark builds its cells before the loop, so only
 * formatting is timed. The two rule benchmarks scan the same 1,000 rows of the same sheet and
 * differ in where the evaluator is created, which separates the cost of ranking from that of
 * looking cells up.
 */
#include "model/CellTextFormatter.h"
#include "model/ConditionalFormatEvaluator.h"
#include "formatkit/NumberText.h"

#include <QList>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

struct DisplayCell {
    QString value;
    int id;
    std::optional<QString> code;
};

// 100,000 cells cycling through the common forms.
QList<DisplayCell> mixedCells() {
    const std::pair<int, std::optional<QString>> formats[] = {
        {0, QStringLiteral("#,##0.00")},
        {0, QStringLiteral("0.00%")},
        {14, std::nullopt},
        {0, QStringLiteral("[$€-407]#,##0.00")},
        {0, QStringLiteral("m/d/yy h:mm")},
        {0, QStringLiteral("# ?/?")},
        {0, QStringLiteral("0.00E+00")},
        {44, std::nullopt},
        {0, QStringLiteral("0.00;(0.00);\"zero\"")},
        {0, std::nullopt},
    };
    QList<DisplayCell> cells;
    cells.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        // The ten formats repeat every ten cells and 50 is a multiple of ten, so every text cell
        // meets the first format. Negatives reach all ten, since 7 and 10 share no factor: cell 7
        // is -40009.84 under id 44.
        const auto& [id, code] = formats[i % std::size(formats)];
        const double value = (i % 7 == 0 ? -1 : 1) * (i * 1.37 + 40000.25);
        cells.append({i % 50 == 0 ? QStringLiteral("text") : NumberText::format(value), id, code});
    }
    return cells;
}

void BM_FormatCellText100k(benchmark::State& state) {
    const QList<DisplayCell> cells = mixedCells();
    for (auto _ : state) {
        qsizetype total = 0;
        for (const DisplayCell& c : cells)
            total += CellTextFormatter::formatCellText(c.value, c.id, c.code).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FormatCellText100k)->Unit(benchmark::kMillisecond);

// A top-10 rule over A1:A100000; the 1,000 visible cells are rows 50,000 on.
Sheet rankedSheet() {
    Sheet sheet("Ranked", 100000, 1);
    // 7919 and 100003 share no factor, so the 100,000 values are scattered without ties: row 13
    // gives 102947 % 100003 = 2944. The largest product, about 792 million, still fits an int.
    for (int r = 0; r < 100000; ++r)
        sheet.cellPtr(r, 0)->setValue(NumberText::format(double((r * 7919) % 100003)));
    ConditionalFormatRule top;
    top.ruleType = ConditionalRuleType::rank(ConditionalRuleType::Kind::TopN, 10);
    top.format.fillColor = QStringLiteral("FFE0CC");
    top.endRow = 99999;
    sheet.conditionalFormats.append(top);
    return sheet;
}

// First paint after an edit: the evaluator is built and ranks the range once.
void BM_TopTenFirstPaint(benchmark::State& state) {
    const Sheet sheet = rankedSheet();
    for (auto _ : state) {
        // Built inside the loop so that each iteration pays for the ranking again.
        const ConditionalFormatEvaluator evaluator(sheet);
        int marked = 0;
        for (int row = 50000; row < 51000; ++row)
            marked += evaluator.evaluate(0, row).has_value();
        benchmark::DoNotOptimize(marked);
    }
}
BENCHMARK(BM_TopTenFirstPaint)->Unit(benchmark::kMillisecond);

// Later paints of the same revision reuse the ranking.
void BM_TopTenRepaint(benchmark::State& state) {
    const Sheet sheet = rankedSheet();
    const ConditionalFormatEvaluator evaluator(sheet);
    // Ranks the range before timing starts; otherwise the first iteration would include that cost.
    evaluator.evaluate(0, 0);
    for (auto _ : state) {
        int marked = 0;
        for (int row = 50000; row < 51000; ++row)
            marked += evaluator.evaluate(0, row).has_value();
        benchmark::DoNotOptimize(marked);
    }
}
BENCHMARK(BM_TopTenRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
