#include "BenchMemory.h"
#include "OffscreenApplication.h"
#include "TunedBenchmarkMain.h"
#include "io/pdf/PdfPageSetup.h"
#include "io/pdf/PdfPagination.h"
#include "model/Sheet.h"
#include "pdf/PdfExport.h"

#include <benchmark/benchmark.h>

#include <array>

// A PDF export of a sheet, in memory: 500 x 26 cells with 5 bar charts, and
// 10,000 x 26 cells (about 300 pages) without. Texts, numbers, a percentage
// column and a few formats, as a working sheet holds. Reported: pages, the
// PDF's size and the process's peak resident size. Then the pagination alone
// of 60,000 x 26 cells (about 8,600 pages, under the page limit).

namespace {

Sheet workingSheet(int rows, int charts) {
    constexpr int cols = 26;
    Sheet sheet(QStringLiteral("Ledger"), rows, cols);
    Cell bold;
    bold.editFormat([](CellFormat& f) {
        f.isBold = true;
        f.fillColor = QStringLiteral("DDEEFF");
    });
    Cell percent;
    percent.editFormat([](CellFormat& f) { f.numberFormatId = 9; });
    for (int c = 0; c < cols; ++c) {
        Cell h = bold;
        h.setValue(QStringLiteral("Column %1").arg(c + 1));
        sheet.setCell(0, c, h);
    }
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Cell cell = c == 2 ? percent : Cell();
            if (c == 0)
                cell.setValue(QStringLiteral("Item %1").arg(r));
            else if (c == 2)
                cell.setValue(QString::number(double(r % 100) / 100));
            else
                cell.setValue(QString::number((r * 37 + c * 11) % 1000));
            sheet.setCell(r, c, cell);
        }
    sheet.frozenRows = 1;
    for (int i = 0; i < charts; ++i) {
        EmbeddedChart chart;
        chart.title = QStringLiteral("Chart %1").arg(i + 1);
        chart.dataStartRow = 0;
        chart.dataEndCol = 3;
        chart.dataEndRow = 12;
        chart.anchorCol = 4 + 5 * i;
        chart.anchorRow = 2 + 30 * i;
        chart.widthCols = 6;
        chart.heightRows = 15;
        sheet.charts.append(chart);
    }
    return sheet;
}

// Exports `sheet` on A4 once per iteration; reports pages, the PDF's size and the peak.
void exportTimed(benchmark::State& state, const Sheet& sheet) {
    const PdfPageSetup setup = PdfPageSetup::forExport(sheet.name, QStringLiteral("A4"), false, true, true);
    BenchMemory::resetPeakResident();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> pdf = PdfExport::render(sheet, setup);
        bytes = pdf ? pdf->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pages"] = double(PdfSheetLayout::paginate(sheet, setup).pages.size());
    state.counters["pdf_MB"] = double(bytes) / 1e6;
    state.counters["peak_MB"] = BenchMemory::peakResidentMB();
}

void exportSheet(benchmark::State& state) {
    offscreenApplication();
    exportTimed(state, workingSheet(int(state.range(0)), int(state.range(1))));
}

void paginateSheet(benchmark::State& state) {
    const Sheet sheet = workingSheet(int(state.range(0)), 0);
    const PdfPageSetup setup = PdfPageSetup::forExport(sheet.name, QStringLiteral("A4"), false, true, true);
    size_t pages = 0;
    for (auto _ : state) {
        pages = PdfSheetLayout::paginate(sheet, setup).pages.size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = double(pages);
}

// Hostile sheets: what a small file can ask of an export. Each reports the
// pages and the peak resident size; each must finish in seconds.
enum HostileKind {
    LongTexts,
    SharedLongText,
    LongNonAscii,
    ChartsOverLongColumns,
    LongChartTitles,
    HiddenColumns,
    TallCharts,
    TallChartsOverColumn
};

Sheet hostileSheet(HostileKind kind, int n) {
    Sheet sheet(QStringLiteral("Hostile"), 20000, 26);
    const auto put = [&sheet](int row, int col, const QString& text) {
        Cell cell;
        cell.setValue(text);
        sheet.setCell(row, col, cell);
    };
    switch (kind) {
    case LongTexts: // n distinct texts of a million characters
        for (int i = 0; i < n; ++i)
            put(i, 0, QString(1 << 20, QChar(u'a' + i % 26)));
        break;
    case SharedLongText: // n cells sharing one text of a million characters
        for (int i = 0; i < n; ++i)
            put(i % 500, i / 500, QString(1 << 20, u'x'));
        break;
    case LongNonAscii:
        put(0, 0, QString(1 << 20, QChar(0x4E2D)));
        break;
    case ChartsOverLongColumns: // n line charts over 20,000 rows
        for (int r = 0; r < 20000; ++r) {
            put(r, 0, QString::number(r));
            put(r, 1, QString::number((r * 37) % 1000));
        }
        for (int i = 0; i < n; ++i) {
            EmbeddedChart chart;
            chart.chartType = i % 2 ? ChartType::Bar : ChartType::Line;
            chart.dataEndCol = 1;
            chart.dataEndRow = 19999;
            chart.anchorCol = 3;
            chart.anchorRow = 2 + 20 * (i % 50);
            chart.widthCols = 6;
            chart.heightRows = 15;
            sheet.charts.append(chart);
        }
        break;
    case LongChartTitles: // n charts titled with ten million characters
        put(0, 0, QStringLiteral("1"));
        put(1, 0, QStringLiteral("2"));
        for (int i = 0; i < n; ++i) {
            EmbeddedChart chart;
            chart.title = QString(10 << 20, u'T');
            chart.dataEndRow = 1;
            chart.anchorCol = 2;
            chart.anchorRow = 16 * i;
            chart.widthCols = 6;
            chart.heightRows = 15;
            sheet.charts.append(chart);
        }
        break;
    case TallCharts:             // n line charts of a 20,000-point line, each over 16,000 rows
    case TallChartsOverColumn: { // n charts (line, bar, area) over a 2,000-row column, as tall
        const bool column = kind == TallChartsOverColumn;
        const int rows = column ? 2000 : 20000;
        for (int r = 0; r < rows; ++r) {
            put(r, 0, QString::number(r));
            put(r, 1, QString::number((r * 37) % 1000));
        }
        for (int i = 0; i < n; ++i) {
            EmbeddedChart chart;
            chart.chartType =
                column ? std::array{ChartType::Line, ChartType::Bar, ChartType::Area}[size_t(i % 3)]
                       : ChartType::Line;
            chart.dataEndCol = 1;
            chart.dataEndRow = rows - 1;
            chart.anchorCol = 2 + i % 3;
            chart.anchorRow = i % 10;
            chart.widthCols = 6;
            chart.heightRows = column ? 2000 : 16000;
            sheet.charts.append(chart);
        }
        break;
    }
    case HiddenColumns: // values in n thousand rows of columns of no width
        for (int c = 0; c < 26; ++c)
            sheet.columnWidths.insert(c, 0);
        for (int r = 0; r < n * 1000 && r < 20000; ++r)
            put(r, r % 26, QStringLiteral("hidden"));
        break;
    }
    return sheet;
}

void exportHostile(benchmark::State& state) {
    offscreenApplication();
    exportTimed(state, hostileSheet(HostileKind(state.range(0)), int(state.range(1))));
}

} // namespace

BENCHMARK(exportHostile)
    ->ArgNames({"kind", "n"})
    ->Args({LongTexts, 30})
    ->Args({LongTexts, 100})
    ->Args({SharedLongText, 2000})
    ->Args({LongNonAscii, 1})
    ->Args({ChartsOverLongColumns, 1})
    ->Args({ChartsOverLongColumns, 10})
    ->Args({ChartsOverLongColumns, 1000})
    ->Args({LongChartTitles, 5})
    ->Args({HiddenColumns, 9})
    ->Args({TallCharts, 10})
    ->Args({TallChartsOverColumn, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(exportSheet)->Args({500, 5})->Args({10000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(paginateSheet)->Arg(60000)->Unit(benchmark::kMillisecond);

// Timed as the application runs: with the allocator set up as it sets it up.
int main(int argc, char** argv) {
    return tunedBenchmarkMain(argc, argv);
}
