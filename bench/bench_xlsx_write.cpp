#include "BenchMemory.h"
#include "formatkit/NumberText.h"
#include "io/xlsx/XlsxWriter.h"
#include "model/LumeraDocument.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

// Saving workbooks as XLSX: the 100,000 x 9 benchmark workbook (against an
// external converter on the same file when one is installed) and plain
// numeric sheets of growing size for linearity, file size and memory.
namespace {

// Rows of: id, name, quantity, price, =C*D, running total, IF or VLOOKUP,
// region, date serial; 300,000 formulas with their cached results.
LumeraDocument benchmarkWorkbook(int rows = 100000) {
    Sheet sheet("Orders", rows + 1, 9);
    const char* header[] = {"Id", "Name", "Qty", "Price", "Amount", "Running", "Band", "Region", "Date"};
    for (int c = 0; c < 9; ++c)
        sheet.cellPtr(0, c)->setValue(QString::fromLatin1(header[c]));
    const char* regions[] = {"North", "South", "East", "West"};
    double running = 0;
    for (int r = 1; r <= rows; ++r) {
        std::span<Cell> row = sheet.writableRow(r, sheet.columnCount());
        const QString n = QString::number(r + 1);
        const double qty = (r * 7) % 50 + 1;
        const double price = ((r * 13) % 1000) / 10.0 + 0.5;
        const double amount = qty * price;
        running += amount;
        row[0].setValue(NumberText::format(r));
        row[1].setValue(QStringLiteral("Item %1").arg(r % 1000));
        row[2].setValue(NumberText::format(qty));
        row[3].setValue(NumberText::format(price));
        row[4].setFormula(QStringLiteral("C%1*D%1").arg(n));
        row[4].setComputedValue(NumberText::format(amount));
        row[5].setFormula(r == 1 ? QStringLiteral("E2") : QStringLiteral("F%1+E%2").arg(r).arg(n));
        row[5].setComputedValue(NumberText::format(running));
        if (r % 10 == 0) {
            row[6].setFormula(QStringLiteral("VLOOKUP(A%1,$A$2:$D$%2,4,FALSE)").arg(n).arg(rows + 1));
            row[6].setComputedValue(NumberText::format(price));
        } else {
            row[6].setFormula(QStringLiteral("IF(E%1>1000,\"High\",\"Low\")").arg(n));
            row[6].setComputedValue(amount > 1000 ? QStringLiteral("High") : QStringLiteral("Low"));
        }
        row[7].setValue(QString::fromLatin1(regions[r % 4]));
        row[8].setValue(NumberText::format(45000 + r % 365));
    }
    return LumeraDocument({sheet});
}

LumeraDocument numericWorkbook(int cells) {
    const int cols = 10;
    const int rows = cells / cols;
    Sheet sheet("Numbers", rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            sheet.cellPtr(r, c)->setValue(NumberText::format(r * 1.25 + c));
    return LumeraDocument({sheet});
}

using BenchMemory::peakResidentMB;
using BenchMemory::resetPeakResident;
using BenchMemory::residentMB;

// range(0) = 1: the package as saved, deflated; 0: every entry stored, the
// form saves had before compression, for the cost of deflating.
void BM_SaveBenchmarkWorkbook(benchmark::State& state) {
    const LumeraDocument doc = benchmarkWorkbook();
    const bool deflated = state.range(0) == 1;
    qint64 size = 0;
    for (auto _ : state) {
        Result<QByteArray> bytes = deflated ? XlsxWriter::write(doc) : XlsxWriter::writeStored(doc);
        if (!bytes) {
            state.SkipWithError("save failed");
            return;
        }
        size = bytes.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_MB"] = double(size) / 1e6;
}
BENCHMARK(BM_SaveBenchmarkWorkbook)->ArgName("deflated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The external converter turning the same file into XLSX, timed as a whole
// process (its start-up and reading included, as a user would meet it).
void BM_SaveBenchmarkWorkbookExternal(benchmark::State& state) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (tool.isEmpty()) {
        state.SkipWithError("ssconvert is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.xlsx"));
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    {
        QElapsedTimer own;
        own.start();
        Result<QByteArray> bytes = XlsxWriter::write(benchmarkWorkbook());
        QFile file(in);
        if (!bytes || !file.open(QIODevice::WriteOnly) || file.write(bytes.value()) != bytes.value().size()) {
            state.SkipWithError("could not write the input file");
            return;
        }
    }
    for (auto _ : state) {
        QFile::remove(out);
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(tool, {in, out});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("ssconvert failed");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SaveBenchmarkWorkbookExternal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// range(1) = 1: every save starts with memory the process has returned to
// the system, as a first save does, so the page faults of fresh buffers are
// counted; 0: buffers freed by one save are reused by the next.
void BM_SaveNumericCells(benchmark::State& state) {
    const int cells = int(state.range(0));
    const bool cold = state.range(1) != 0;
    // Large buffers come from the heap either way, so both sizes are
    // measured under the same allocator behaviour.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, cold ? 0 : 1 << 30);
    const LumeraDocument doc = numericWorkbook(cells);
    if (cold)
        malloc_trim(0);
    const double before = residentMB();
    resetPeakResident();
    qint64 size = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        Result<QByteArray> bytes = XlsxWriter::write(doc);
        size = bytes.ok() ? bytes.value().size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["cells_per_s"] =
        benchmark::Counter(double(cells) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["workbook_rss_MB"] = before;
    // Memory a save adds is meaningful when saves start cold; warm runs reuse
    // what earlier runs left.
    if (cold)
        state.counters["save_peak_extra_MB"] = peakResidentMB() - before;
}
BENCHMARK(BM_SaveNumericCells)
    ->ArgsProduct({{250000, 1000000}, {0, 1}})
    ->ArgNames({"cells", "cold"})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
