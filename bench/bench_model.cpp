/*
 * Measures what sheets cost in heap bytes and how long copying, row fitting and CSV conversion
 * take. The memory benchmarks read the heap, build a sheet inside the loop and read the heap again
 * while that sheet is still alive, so the difference is what the sheet holds. The timing
 * benchmarks build their input before the loop, which keeps that work out of the measured time.
 * Results pass through DoNotOptimize so that the compiler cannot drop the work that made them.
 */
#include "BenchMemory.h"
#include "formatkit/NumberText.h"
#include "io/csv/CsvFormat.h"
#include "model/LumeraDocument.h"
#include "model/RowAutoHeight.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

size_t heapInUse() {
    return BenchMemory::heapInUse();
}

Sheet numericSheet(int rows, int cols) {
    Sheet sheet("Numbers", rows, cols);
    // Values go in as formatted text through setValue, not through setNumber: row 3, column 2 is
    // given the text of 3 * 1.5 + 2 = 6.5.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            sheet.cellPtr(r, c)->setValue(NumberText::format(r * 1.5 + c));
    return sheet;
}

void BM_MemoryNumericCells(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        Sheet sheet = numericSheet(100000, 10);
        const size_t after = heapInUse();
        // 100,000 rows by 10 columns make 1,000,000 cells, hence the division by 1e6. Changing the
        // sheet's size means changing this divisor too.
        state.counters["bytes_per_cell"] = double(after - before) / 1e6;
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_MemoryNumericCells)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MemoryTextCells(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        Sheet sheet("Texts", 100000, 10);
        // The texts repeat: r % 977 gives 977 different strings, each used in all ten columns and
        // again every 977 rows, but every cell gets a newly built QString.
        for (int r = 0; r < 100000; ++r)
            for (int c = 0; c < 10; ++c)
                sheet.cellPtr(r, c)->setValue(QStringLiteral("item %1").arg(r % 977));
        const size_t after = heapInUse();
        state.counters["bytes_per_cell"] = double(after - before) / 1e6;
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_MemoryTextCells)->Iterations(1)->Unit(benchmark::kMillisecond);

// A column of formulas of one shape (=A1*2, =A2*2, ...) sharing one parsed
// form, each with a number as its result.
class ColumnShape : public SharedFormula {
public:
    // Rows count from 0 here and from 1 in the text, so row 0 gives A1*2. The column is ignored,
    // so all ten columns refer to column A.
    QString textAt(int row, int) const override { return QStringLiteral("A%1*2").arg(row + 1); }
};

void BM_MemorySharedFormulaCells(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        Sheet sheet("Formulas", 100000, 10);
        // Created after the first heap reading, so the one shared form is counted in the bytes per
        // cell.
        const SharedFormulaRef form(new ColumnShape);
        for (int r = 0; r < 100000; ++r)
            for (int c = 0; c < 10; ++c) {
                Cell* cell = sheet.cellPtr(r, c);
                cell->setSharedFormula(form, r, c);
                cell->setResult(CellValue::number(r * 2.0 + c));
            }
        const size_t after = heapInUse();
        state.counters["bytes_per_cell"] = double(after - before) / 1e6;
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_MemorySharedFormulaCells)->Iterations(1)->Unit(benchmark::kMillisecond);

// One cell far to the right and one far below: what the grid costs for the
// cells they skip.
void BM_MemoryFarCells(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        Sheet sheet("Far", kMaxRows, kMaxColumns);
        sheet.cellPtr(0, 0)->setNumber(1);
        sheet.cellPtr(0, kMaxColumns - 1)->setNumber(2);
        sheet.cellPtr(kMaxRows - 1, 0)->setNumber(3);
        // A total, not a figure per cell, since only three cells are written.
        state.counters["bytes"] = double(heapInUse() - before);
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_MemoryFarCells)->Iterations(1)->Unit(benchmark::kMillisecond);

// The rows of a 1,000,000-row sheet fitted to their fonts, as the grid does
// after a change to the whole workbook: none with default fonts only (and no
// larger font anywhere), or one row holding an 18-point cell.
void BM_RowsFitToFonts(benchmark::State& state) {
    const bool oneLarge = state.range(0) == 1;
    Sheet sheet = numericSheet(1000000, 6);
    if (oneLarge)
        sheet.cellPtr(500000, 2)->editFormat([](CellFormat& f) { f.fontSize = 18; });
    // With no large cell the limit is 1e9 points, far above any font size in the sheet.
    const double defaultPoints = oneLarge ? CellFormat::standardFontSize : 1e9;
    const auto line = [](const CellFormat& f) { return f.fontSize.value_or(0) * 2; };
    for (auto _ : state) {
        const QMap<int, double> rows = RowAutoHeight::forFonts(sheet, 0, sheet.rowCount() - 1, defaultPoints, 24, line);
        // The 18-point cell makes the lambda return 36, and the expected height of 42 is 6 more
        // than that. A wrong result ends the benchmark with an error instead of a time.
        if (rows != (oneLarge ? QMap<int, double>{{500000, 42}} : QMap<int, double>{})) {
            state.SkipWithError("wrong rows");
            return;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_RowsFitToFonts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CopySheet(benchmark::State& state) {
    const Sheet sheet = numericSheet(100000, 10);
    for (auto _ : state) {
        // The copy is destroyed at the end of each pass, so its destruction is timed too.
        Sheet copy = sheet;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopySheet);

// Copying a 1,000,000-cell sheet and writing one cell of the copy: the write
// should cost what it touches, not the sheet.
void BM_CopySheetThenWrite(benchmark::State& state) {
    const Sheet sheet = numericSheet(100000, 10);
    int row = 0;
    for (auto _ : state) {
        Sheet copy = sheet;
        copy.cellPtr(row, 3)->setNumber(42);
        // 4099 shares no factor with 100000, so every row is written once before any repeats: 0,
        // 4099, 8198 and so on, wrapping from 98376 to 2475.
        row = (row + 4099) % 100000;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopySheetThenWrite)->Unit(benchmark::kMicrosecond);

// 1,000,000 numbers written into column A of a 26-column sheet.
void BM_MemoryOneColumn(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        Sheet sheet("Column", 1000000, 26);
        for (int r = 0; r < 1000000; ++r)
            sheet.cellPtr(r, 0)->setNumber(r * 0.5);
        // Divides by the 1,000,000 cells written, not the 26,000,000 the sheet spans.
        state.counters["bytes_per_cell"] = double(heapInUse() - before) / 1e6;
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_MemoryOneColumn)->Iterations(1)->Unit(benchmark::kMillisecond);

QByteArray csvText(int rows, int cols) {
    QByteArray out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (c)
                out += ',';
            // Every third column is a plain number and the others are quoted texts with a comma
            // inside, so a reader cannot simply split at commas. Row 1 starts 7,"text, 1","text,
            // 2",10.
            out += (c % 3 == 0) ? QByteArray::number(r * 7 + c)
                                : QByteArray("\"text, ") + QByteArray::number(c) + '"';
        }
        out += "\r\n";
    }
    return out;
}

void BM_CsvRead(benchmark::State& state) {
    const QByteArray data = csvText(200000, 20);
    for (auto _ : state) {
        auto doc = CsvFormat::read(data);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_CsvRead)->Unit(benchmark::kMillisecond);

void BM_CsvWrite(benchmark::State& state) {
    auto doc = CsvFormat::read(csvText(200000, 20));
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = CsvFormat::write(doc.value()).value();
        // Adds up the size of each output, so the rate reflects bytes written, not the size of the
        // CSV first read.
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CsvWrite)->Unit(benchmark::kMillisecond);

} // namespace
