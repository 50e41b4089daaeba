/*
 * Writes a workbook to an in-memory package with XlsxWriter, then times XlsxReader on those bytes;
 * the run with 0 charts is the baseline for the run with 50.
 */
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxWriter.h"

#include <benchmark/benchmark.h>

// Opening a workbook of 10,000 x 6 numbers with no charts and with 50 charts
// over its columns: the charts' share of the open time.

namespace {

QByteArray workbookWithCharts(int chartCount) {
    Sheet sheet("Data", 10001, 6);
    for (int c = 0; c < 6; ++c)
        sheet.cellPtr(0, c)->setValue(QStringLiteral("Series %1").arg(c));
    for (int r = 1; r <= 10000; ++r)
        for (int c = 0; c < 6; ++c)
            sheet.cellPtr(r, c)->setValue(QString::number(r * 7 + c * 13));
    for (int k = 0; k < chartCount; ++k) {
        EmbeddedChart chart;
        // Cycles through the first seven chart types, so chart 7 has the type of chart 0 again.
        chart.chartType = chartTypeRaw.allCases()[size_t(k) % 7];
        chart.title = QStringLiteral("Chart %1").arg(k);
        // The end column runs from 1 to 5 and wraps: k = 4 reaches the last column, k = 5 is back
        // at 1.
        chart.dataStartCol = 0, chart.dataStartRow = 0, chart.dataEndCol = 1 + k % 5, chart.dataEndRow = 1000;
        chart.anchorCol = 8, chart.anchorRow = k * 16;
        chart.showTrendline = k % 2 == 0;
        sheet.charts.append(chart);
    }
    LumeraDocument doc(QList<Sheet>{sheet});
    return XlsxWriter::write(doc).value();
}

void BM_OpenXlsxWithCharts(benchmark::State& state) {
    // Built before the loop, so writing the package is not timed.
    const QByteArray package = workbookWithCharts(int(state.range(0)));
    for (auto _ : state) {
        // The document is local to the loop body, so freeing it counts in the time.
        Result<LumeraDocument> doc = XlsxReader::read(package);
        if (!doc.ok() || doc.value().sheets[0].charts.size() != state.range(0))
            state.SkipWithError("the workbook did not open with its charts");
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_OpenXlsxWithCharts)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
