#include "BenchMemory.h"
#include "LedgerWorkbook.h"
#include "OffscreenApplication.h"
#include "TunedBenchmarkMain.h"
#include "io/DocumentIO.h"
#include "io/pdf/PdfPageSetup.h"
#include "io/pdf/PdfPagination.h"
#include "model/LumeraDocument.h"
#include "model/Sheet.h"
#include "pdf/PdfExport.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <array>
#include <optional>
#include <ctime>

// A PDF export of a sheet, in memory: 500 x 26 cells with 5 bar charts, and
// 10,000 x 26 cells (about 200 pages) without. Texts, numbers, a percentage
// column and a few formats, as a working sheet holds. Reported: pages, the
// PDF's size and the process's peak resident size. Then the pagination alone
// of 60,000 x 26 cells (about 7,300 pages, under the page limit), and
// hostile sheets and files. Every run checks what it made: a failed export,
// a document of another number of pages than laid out, or none at all, fails
// the benchmark instead of timing it; hostile ones fail past 30 s or 500 MB.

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

constexpr double kBoundSeconds = 30;
constexpr double kBoundMB = 500;

// The pages of a PDF document.
int pdfPages(const QByteArray& pdf) {
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        pages += pdf.mid(at + 11, 1) != "s";
    return pages;
}

// Exports the workbook's sheet `index` on A4 once per iteration, as the
// export dialog and the converter do; reports pages, the PDF's size and the
// peak, and fails unless every run made a document of the pages laid out (at
// least one) within the bounds when `bounded`.
void exportTimed(benchmark::State& state, const LumeraDocument& workbook, int index = 0,
                 bool bounded = false, std::optional<int> expectedPages = std::nullopt) {
    const Sheet& sheet = workbook.sheets[index];
    const PdfPageSetup setup =
        PdfPageSetup::forSheet(workbook, sheet, QStringLiteral("A4"), false, true, true);
    BenchMemory::resetPeakResident();
    QByteArray last;
    double slowest = 0;
    for (auto _ : state) {
        // Processor time: on a machine shared with other work the clock on
        // the wall says little of what the export costs.
        const std::clock_t start = std::clock();
        QString failure;
        std::optional<QByteArray> pdf = PdfExport::render(sheet, setup, &failure);
        slowest = std::max(slowest, double(std::clock() - start) / CLOCKS_PER_SEC);
        if (!pdf) {
            state.SkipWithError(("the export failed: " + failure).toStdString().c_str());
            break;
        }
        last = std::move(*pdf);
        benchmark::DoNotOptimize(last.data());
    }
    if (state.error_occurred())
        return;
    const int pages = pdfPages(last);
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = double(last.size()) / 1e6;
    state.counters["peak_MB"] = BenchMemory::peakResidentMB();
    if (!last.startsWith("%PDF-") || pages < 1 || (expectedPages && pages != *expectedPages))
        state.SkipWithError(QStringLiteral("a document of %1 pages for %2 expected")
                                .arg(pages)
                                .arg(expectedPages.value_or(1))
                                .toStdString()
                                .c_str());
    else if (bounded && (slowest > kBoundSeconds || BenchMemory::peakResidentMB() > kBoundMB))
        state.SkipWithError(QStringLiteral("past the bound of 30 s and 500 MB: %1 s, %2 MB")
                                .arg(slowest)
                                .arg(BenchMemory::peakResidentMB())
                                .toStdString()
                                .c_str());
}

LumeraDocument workbookOf(Sheet sheet) {
    return LumeraDocument(QList<Sheet>{std::move(sheet)});
}

// The pages a working sheet of `rows` rows prints on, worked out from the
// paper alone: its columns and rows all of the default size, the title on the
// first page of each column page, the header row repeated below the letters
// of every other page.
int pagesOfWorkingSheet(const PdfPageSetup& setup, int rows) {
    constexpr int kColumns = 26;
    constexpr double kRowNumbers = 30, kLetters = 16, kTitle = 28;
    const QSizeF paper = setup.pageSize();
    const double width = paper.width() - setup.margins.left() - setup.margins.right() - kRowNumbers;
    const double height = paper.height() - setup.margins.top() - setup.margins.bottom() - kLetters;
    const int perPage = std::max(1, int(width / setup.defaultColumnWidth));
    const int columnPages = (kColumns + perPage - 1) / perPage;
    const int first = int((height - kTitle) / setup.defaultRowHeight);
    const int later = int((height - setup.defaultRowHeight) / setup.defaultRowHeight);
    const int rowPages = rows <= first ? 1 : 1 + (rows - first + later - 1) / later;
    return columnPages * rowPages;
}

void exportSheet(benchmark::State& state) {
    offscreenApplication();
    const int rows = int(state.range(0));
    const LumeraDocument workbook = workbookOf(workingSheet(rows, int(state.range(1))));
    const PdfPageSetup setup =
        PdfPageSetup::forSheet(workbook, workbook.sheets[0], QStringLiteral("A4"), false, true, true);
    exportTimed(state, workbook, 0, false, pagesOfWorkingSheet(setup, rows));
}

void paginateSheet(benchmark::State& state) {
    const LumeraDocument workbook = workbookOf(workingSheet(int(state.range(0)), 0));
    const Sheet& sheet = workbook.sheets[0];
    const PdfPageSetup setup =
        PdfPageSetup::forSheet(workbook, sheet, QStringLiteral("A4"), false, true, true);
    size_t pages = 0;
    for (auto _ : state) {
        pages = PdfSheetLayout::paginate(sheet, setup).pages.size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = double(pages);
    if (pages == 0)
        state.SkipWithError("nothing laid out (refused as too many pages?)");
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
    TallChartsOverColumn,
    NarrowestColumns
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
    case HiddenColumns: // values in n thousand rows of columns of no width: one page
        for (int c = 0; c < 26; ++c)
            sheet.columnWidths.insert(c, 0);
        for (int r = 0; r < n * 1000 && r < 20000; ++r)
            put(r, r % 26, QStringLiteral("hidden"));
        break;
    case NarrowestColumns: // every column one character wide, the narrowest that prints, n rows deep
        sheet.ensureSize(n, kMaxColumns);
        sheet.defaultColumnWidth = 1;
        put(0, 0, QStringLiteral("first"));
        put(n - 1, kMaxColumns - 1, QStringLiteral("last"));
        break;
    }
    return sheet;
}

void exportHostile(benchmark::State& state) {
    offscreenApplication();
    exportTimed(state, workbookOf(hostileSheet(HostileKind(state.range(0)), int(state.range(1)))), 0, true);
}

// A 2 KB XLSX whose every column is a tenth of a character wide, with values
// in A1 and XFD6000: opened as the converter opens it and printed.
void exportNarrowColumnsFile(benchmark::State& state) {
    offscreenApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("narrow.xlsx"));
    LedgerWorkbook::writeXlsxPackage(
        path,
        {{"Narrow", StreamedPackage::text(
                        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                        "<sheetFormatPr defaultColWidth=\"0.1\" defaultRowHeight=\"15\"/><sheetData>"
                        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                        "<row r=\"6000\"><c r=\"XFD6000\"><v>2</v></c></row>"
                        "</sheetData></worksheet>")}});
    Result<LumeraDocument> workbook = DocumentIO::openFile(path);
    if (!workbook) {
        state.SkipWithError("the file did not open");
        return;
    }
    exportTimed(state, workbook.value(), 0, true);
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
    ->Args({TallCharts, 1000})
    ->Args({TallChartsOverColumn, 100})
    ->Args({TallChartsOverColumn, 1000})
    ->Args({NarrowestColumns, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(exportNarrowColumnsFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(exportSheet)->Args({500, 5})->Args({10000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(paginateSheet)->Arg(60000)->Unit(benchmark::kMillisecond);

// Timed as the application runs: with the allocator set up as it sets it up.
int main(int argc, char** argv) {
    return tunedBenchmarkMain(argc, argv);
}
