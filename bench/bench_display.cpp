#include "CellTextFormatter.h"
#include "NumberText.h"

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

} // namespace
