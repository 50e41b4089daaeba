#include "BenchEditor.h"
#include "BenchMemory.h"
#include "model/LumeraDocument.h"
#include "formatkit/NumberText.h"
#include "formula/SheetCalculator.h"
#include "LandlordWorkbook.h"
#include "LedgerWorkbook.h"
#include "SweepWorkloads.h"
#include "TunedBenchmarkMain.h"
#include "io/DocumentIO.h"

#include <QTemporaryDir>
#include "formula/WorkbookCalculator.h"
#include "formula/WorkbookRecalc.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

size_t heapInUse() {
    return BenchMemory::heapInUse();
}

QString at(int col, int row) {
    return LumeraDocument::cellLabel(col, row);
}

// A1 = 1, A2 = A1+1, ... A100000.
Sheet chainSheet(int n) {
    Sheet sheet(QStringLiteral("Chain"), n, 1);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("1"));
    for (int r = 1; r < n; ++r)
        sheet.cellPtr(r, 0)->setFormula(at(0, r - 1) + QStringLiteral("+1"));
    return sheet;
}

// The shape of the benchmark workbooks: keys and quantities, a product per
// row, a running total and a block of lookups.
Sheet ledgerSheet(int rows, int lookups, QChar lookupLastColumn = QLatin1Char('C')) {
    Sheet sheet(QStringLiteral("Ledger"), rows + 1, 7);
    for (int r = 1; r <= rows; ++r) {
        const QString n = QString::number(r + 1);
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("K") + QString::number(r));
        sheet.cellPtr(r, 1)->setValue(QStringLiteral("Item ") + QString::number(r % 97));
        sheet.cellPtr(r, 2)->setValue(NumberText::format((r % 50) + 0.5));
        sheet.cellPtr(r, 3)->setValue(NumberText::format(r % 7 + 1));
        sheet.cellPtr(r, 4)->setFormula(QStringLiteral("C") + n + QStringLiteral("*D") + n);
        sheet.cellPtr(r, 5)->setFormula(r == 1 ? QStringLiteral("E2")
                                               : QStringLiteral("F") + QString::number(r) +
                                                     QStringLiteral("+E") + n);
    }
    for (int i = 0; i < lookups; ++i) {
        sheet.cellPtr(1 + i, 6)->setFormula(QStringLiteral("VLOOKUP(\"K") +
                                            QString::number(i * 97 % rows + 1) + QStringLiteral("\",A$2:") + lookupLastColumn + QStringLiteral("$") +
                                            QString::number(rows + 1) + QStringLiteral(",3,FALSE)"));
    }
    return sheet;
}

// The shape of bench_xlsx's business workbook: 100,000 rows of an id, a name,
// quantity and price, then Amount =C*D, a running total and an IF band, a
// category, and on every tenth row a VLOOKUP into a small table in K:L:
// 310,000 formulas.
// A copy of `sheet` whose rows are its own, as a reader leaves them.
Sheet withOwnRows(const Sheet& sheet) {
    Sheet fresh = sheet;
    fresh.resize(0, 0);
    fresh.resize(sheet.rowCount(), sheet.columnCount());
    sheet.forEachStoredRunIn(0, 0, sheet.rowCount() - 1, sheet.columnCount() - 1,
                             [&](int r, int first, std::span<const Cell> cells) {
                                 for (size_t i = 0; i < cells.size(); ++i)
                                     fresh.setCell(r, first + int(i), cells[i]);
                             });
    return fresh;
}

Sheet businessSheet() {
    constexpr int kRows = 100000;
    Sheet sheet(QStringLiteral("Business"), kRows + 1, 12);
    for (int r = 1; r <= kRows; ++r) {
        const int excelRow = r + 1;
        const QString n = QString::number(excelRow);
        const std::span<Cell> row = sheet.writableRow(r, 12);
        row[0].setValue(QString::number(r));
        row[1].setValue(QStringLiteral("Item %1").arg(excelRow % 1000));
        row[2].setValue(QString::number((excelRow * 7) % 100));
        row[3].setValue(NumberText::format((excelRow % 50) + 0.25));
        row[4].setFormula(QStringLiteral("C") + n + QStringLiteral("*D") + n);
        row[5].setFormula(r == 1 ? QStringLiteral("E2")
                                 : QStringLiteral("F") + QString::number(excelRow - 1) + QStringLiteral("+E") + n);
        row[6].setFormula(QStringLiteral("IF(E") + n + QStringLiteral(">1000,\"high\",\"low\")"));
        row[7].setValue(QStringLiteral("Cat%1").arg(excelRow % 20));
        if (excelRow % 10 == 0)
            row[8].setFormula(QStringLiteral("VLOOKUP(H") + n + QStringLiteral(",$K$2:$L$21,2,FALSE)"));
        if (excelRow <= 21) {
            row[10].setValue(QStringLiteral("Cat%1").arg(excelRow - 2));
            row[11].setValue(NumberText::format((excelRow - 2) * 1.5));
        }
    }
    return sheet;
}

// Recalculation alone of a freshly opened workbook of that sheet (built
// outside the timing), as the driver's --recalc runs it, on one thread (0) and
// on every core (1).
void recalcWorkbook(benchmark::State& state, const Sheet& sheet) {
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<LumeraDocument>(QList<Sheet>{withOwnRows(sheet)});
        state.ResumeTiming();
        WorkbookCalculator calculator;
        calculator.setOneShot(true);
        calculator.setParallel(state.range(0) != 0);
        calculator.recalculateAll(*doc);
        benchmark::DoNotOptimize(doc->sheets[0]);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

// Those 310,000 formulas held as text: each shape parsed once.
void BM_RecalcBusiness(benchmark::State& state) {
    recalcWorkbook(state, businessSheet());
}
BENCHMARK(BM_RecalcBusiness)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same workbook as a reader leaves it when the file shares formulas (as
// the bench workbook does), or as a recalculation leaves it: each formula cell
// holds its parsed form; results cleared so every one is written again.
Sheet businessSheetWithForms() {
    LumeraDocument doc(QList<Sheet>{businessSheet()});
    WorkbookCalculator().recalculateAll(doc); // kept for commits: the cells take their forms
    Sheet sheet = withOwnRows(doc.sheets[0]);
    std::vector<std::pair<int, int>> results;
    sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
        if (cell.hasComputedValue())
            results.emplace_back(r, c);
    });
    for (const auto& [r, c] : results)
        sheet.cellPtr(r, c)->clearComputedValue();
    return sheet;
}

void BM_RecalcBusinessHeldForms(benchmark::State& state) {
    recalcWorkbook(state, businessSheetWithForms());
}
BENCHMARK(BM_RecalcBusinessHeldForms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The driver's path: a freshly opened workbook (built outside the timing),
// recalculated and released.
void recalcSheet(benchmark::State& state, const Sheet& sheet) {
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<LumeraDocument>(QList<Sheet>{withOwnRows(sheet)});
        state.ResumeTiming();
        WorkbookRecalc::recalculateAll(*doc);
        benchmark::DoNotOptimize(doc->sheets[0]);
        doc.reset();
    }
}

void BM_RecalcChain100000(benchmark::State& state) {
    recalcSheet(state, chainSheet(100000));
}
BENCHMARK(BM_RecalcChain100000)->Unit(benchmark::kMillisecond);

void BM_RecalcLedger100000(benchmark::State& state) {
    recalcSheet(state, ledgerSheet(100000, int(state.range(0))));
}
BENCHMARK(BM_RecalcLedger100000)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// The editor's full recalculation: a calculator kept for commits, which also
// builds the indexes commits use.
void BM_RecalcLedgerKeptCalculator(benchmark::State& state) {
    const Sheet sheet = ledgerSheet(100000, 1000);
    for (auto _ : state) {
        SheetCalculator calculator(sheet);
        calculator.setWorkbook({sheet}, sheet.name, {});
        calculator.recalculateAll();
        benchmark::DoNotOptimize(calculator.sheet());
    }
}
BENCHMARK(BM_RecalcLedgerKeptCalculator)->Unit(benchmark::kMillisecond);

// A kept calculator over 100,000 formulas; each commit changes a cell read by
// ten formulas. Includes what a commit needs: the workbook context and the cell.
// Commits 1, 2, 3, ... into one cell of `sheet` once per iteration, on a
// calculator kept from a full recalculation; returns the calculator.
SheetCalculator commitCounts(benchmark::State& state, const Sheet& sheet, int row, int col) {
    const QList<Sheet> workbook{sheet};
    SheetCalculator calculator(sheet);
    calculator.setWorkbook(workbook, sheet.name, {});
    calculator.recalculateAll();
    int n = 0;
    for (auto _ : state) {
        calculator.setWorkbook(workbook, sheet.name, {});
        Cell cell;
        cell.setValue(QString::number(++n));
        calculator.setCell(row, col, cell);
        calculator.recalculate(CellRef{col, row, {}});
    }
    return calculator;
}

void BM_CommitWithTenDependents(benchmark::State& state) {
    Sheet sheet = ledgerSheet(100000, 0);
    for (int i = 0; i < 10; ++i)
        sheet.cellPtr(1 + i, 6)->setFormula(QStringLiteral("$H$1*") + QString::number(i + 1));
    const SheetCalculator calculator = commitCounts(state, sheet, 0, 7);
    if (calculator.sheet().cellAt(10, 6).computedValue() != QString::number(state.iterations() * 10))
        state.SkipWithError("wrong result");
}
BENCHMARK(BM_CommitWithTenDependents)->Unit(benchmark::kMicrosecond);

// A commit at the top of the running total: every row's total changes, and
// lookups on every 50th row read the whole table, the totals included, so each
// changed total is covered by the same area of many readers.
void BM_CommitAtTheTopOfALookedUpRunningTotal(benchmark::State& state) {
    const int rows = int(state.range(0));
    commitCounts(state, ledgerSheet(rows, rows / 50, QLatin1Char('F')), 1, 2);
}
BENCHMARK(BM_CommitAtTheTopOfALookedUpRunningTotal)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first commit after a full recalculation also builds the graph's indexes
// for finding dependents.
void BM_FirstCommitAfterFullRecalc(benchmark::State& state) {
    Sheet sheet = ledgerSheet(100000, 0);
    for (int i = 0; i < 10; ++i)
        sheet.cellPtr(1 + i, 6)->setFormula(QStringLiteral("$H$1*") + QString::number(i + 1));
    const QList<Sheet> workbook{sheet};
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SheetCalculator calculator(sheet);
        calculator.setWorkbook(workbook, sheet.name, {});
        calculator.recalculateAll();
        state.ResumeTiming();
        Cell cell;
        cell.setValue(QString::number(++n));
        calculator.setCell(0, 7, cell);
        calculator.recalculate(CellRef{7, 0, {}});
        state.PauseTiming();
        calculator = SheetCalculator();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstCommitAfterFullRecalc)->Unit(benchmark::kMillisecond)->Iterations(5);

// The ledger workbook of the whole-process benchmarks, written and opened
// outside the timing, recalculated as the driver's --recalc does.
void BM_RecalcLedgerWorkbook(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ledger.xlsx"));
    if (!LedgerWorkbook::writeXlsx(path, state.range(0))) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Result<LumeraDocument> opened = DocumentIO::openFile(path);
        if (!opened) {
            state.SkipWithError("the workbook did not open");
            return;
        }
        auto doc = std::make_unique<LumeraDocument>(opened.take());
        state.ResumeTiming();
        WorkbookRecalc::recalculateAll(*doc);
        benchmark::DoNotOptimize(doc->sheets[1]);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecalcLedgerWorkbook)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A ledger's balance: amounts in A, B = SUM($A$1:A1) filled down. The
// amounts are quarters, so every total is exact and known.
Sheet runningTotalSheet(int rows) {
    Sheet sheet(QStringLiteral("Ledger"), rows, 2);
    for (int r = 0; r < rows; ++r) {
        const std::span<Cell> row = sheet.writableRow(r, 2);
        row[0].setNumber(double(r % 100) + 0.25);
        row[1].setFormula(QStringLiteral("SUM($A$1:A%1)").arg(r + 1));
    }
    return sheet;
}

// The total at 0-based `row` with `top` in A1 in place of its amount.
double runningTotalAt(qint64 row, double top = 0.25) {
    const qint64 n = row + 1;
    return double((n / 100) * 4950 + (n % 100) * (n % 100 - 1) / 2) + 0.25 * double(n) - 0.25 + top;
}

bool runningTotalsHold(const Sheet& sheet, int rows, double top = 0.25) {
    for (const int r : {0, 1, 99, 100, rows / 2, rows - 2, rows - 1}) {
        if (FormulaValue::fromCell(sheet.cellAt(r, 1)) != FormulaValue(runningTotalAt(r, top)))
            return false;
    }
    return true;
}

// The whole recalculation of a freshly opened ledger, as the driver's
// --recalc runs it: each total costs what its row adds, so 1,000,000 rows
// cost ten times 100,000.
// Recalculates a fresh copy of `sheet` in each round; `holds` checks it.
template <typename Holds> void recalcEachRound(benchmark::State& state, const Sheet& sheet, Holds&& holds) {
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<LumeraDocument>(QList<Sheet>{withOwnRows(sheet)});
        state.ResumeTiming();
        WorkbookRecalc::recalculateAll(*doc);
        state.PauseTiming();
        if (!holds(doc->sheets[0])) {
            state.SkipWithError("a running total is wrong");
            break;
        }
        doc.reset();
        state.ResumeTiming();
    }
}

void BM_RecalcRunningTotal(benchmark::State& state) {
    const int rows = int(state.range(0));
    recalcEachRound(state, runningTotalSheet(rows), [&](const Sheet& s) { return runningTotalsHold(s, rows); });
}
BENCHMARK(BM_RecalcRunningTotal)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The ledger's usual shape: amounts in A, a quantity of 2 in B, C = A*B and
// D = SUM($C$1:C1) filled down, a running total over a column of formulas.
Sheet formulaColumnLedger(int rows) {
    Sheet sheet(QStringLiteral("Ledger"), rows, 4);
    for (int r = 0; r < rows; ++r) {
        const std::span<Cell> row = sheet.writableRow(r, 4);
        row[0].setNumber(double(r % 100) + 0.25);
        row[1].setNumber(2);
        row[2].setFormula(QStringLiteral("A%1*B%1").arg(r + 1));
        row[3].setFormula(QStringLiteral("SUM($C$1:C%1)").arg(r + 1));
    }
    return sheet;
}

void BM_RecalcFormulaColumnRunningTotal(benchmark::State& state) {
    const int rows = int(state.range(0));
    recalcEachRound(state, formulaColumnLedger(rows), [&](const Sheet& s) {
        for (const int r : {0, 1, 99, 100, rows / 2, rows - 1}) {
            if (FormulaValue::fromCell(s.cellAt(r, 3)) != FormulaValue(2 * runningTotalAt(r)))
                return false;
        }
        return true;
    });
}
BENCHMARK(BM_RecalcFormulaColumnRunningTotal)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A value typed into A1 of that ledger through the editor, as the window
// commits it: every total below follows.
void BM_TypedValueAtTheTopOfARunningTotal(benchmark::State& state) {
    const int rows = int(state.range(0));
    BenchEditor window(LumeraDocument({runningTotalSheet(rows)}));
    window.editor.values().recalculateAllFormulas(false);
    const Sheet& sheet = window.binding.document().sheets[0];
    int typed = 0;
    for (auto _ : state) {
        window.editor.values().setCellValue(CellAddress{0, 0}, QString::number(++typed));
        state.PauseTiming();
        if (!runningTotalsHold(sheet, rows, typed)) {
            state.SkipWithError("a running total did not follow the typed value");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypedValueAtTheTopOfARunningTotal)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The sweep's workloads at 100,000 and 1,000,000 rows, recalculated in memory
// (the whole-process benchmark writes them as files for the converters).
QList<Sheet> sweepWorkbook(SweepWorkloads::Kind kind, qint64 rows) {
    QList<Sheet> sheets;
    std::vector<SweepWorkloads::CellText> cells;
    for (const SweepWorkloads::SheetPlan& plan : SweepWorkloads::workbook(kind, rows)) {
        Sheet sheet(plan.name, int(plan.rows), plan.cols);
        for (qint64 r = 0; r < plan.rows; ++r) {
            cells.clear();
            plan.cellsOf(r, cells);
            const std::span<Cell> row = sheet.writableRow(int(r), cells.empty() ? 0 : cells.back().col + 1);
            for (const SweepWorkloads::CellText& cell : cells) {
                if (cell.type == SweepWorkloads::CellText::Formula)
                    row[size_t(cell.col)].setFormula(cell.text);
                else
                    row[size_t(cell.col)].setValue(cell.text);
            }
        }
        sheets.append(std::move(sheet));
    }
    return sheets;
}

void BM_Sweep(benchmark::State& state, SweepWorkloads::Kind kind) {
    const QList<Sheet> workbook = sweepWorkbook(kind, state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QList<Sheet> sheets;
        for (const Sheet& sheet : workbook)
            sheets.append(withOwnRows(sheet));
        auto doc = std::make_unique<LumeraDocument>(std::move(sheets));
        state.ResumeTiming();
        WorkbookRecalc::recalculateAll(*doc);
        benchmark::DoNotOptimize(doc->sheets[0]);
        doc.reset();
    }
}
#define SWEEP(name)                                                                                                   \
    BENCHMARK_CAPTURE(BM_Sweep, name, SweepWorkloads::Kind::name)                                                     \
        ->Arg(100000)                                                                                                 \
        ->Arg(1000000)                                                                                                \
        ->Unit(benchmark::kMillisecond)                                                                               \
        ->Iterations(1)
SWEEP(SumIfs);
SWEEP(CountIfs);
SWEEP(AverageIfs);
SWEEP(IndexMatch);
SWEEP(XLookup);
SWEEP(VLookupApprox);
SWEEP(HLookupApprox);
SWEEP(MatchAscending);
SWEEP(MatchDescending);
SWEEP(XLookupNextSmaller);
SWEEP(XLookupNextLarger);
SWEEP(Unique);
SWEEP(Sort);
SWEEP(Filter);
SWEEP(TextFunctions);
SWEEP(CrossSheet);

// The cross-sheet workload kept by a calculator as the editor keeps it; each
// commit changes a value of one of the 200 sheets that a formula of the
// first sheet reads. Reported: the calculators' heap after the full
// recalculation (their indexes for commits included).
void BM_CrossSheetCommit(benchmark::State& state) {
    const qint64 rows = state.range(0);
    QList<Sheet> sheets;
    for (const Sheet& sheet : sweepWorkbook(SweepWorkloads::Kind::CrossSheet, rows))
        sheets.append(withOwnRows(sheet));
    LumeraDocument doc(sheets);
    const size_t before = heapInUse();
    WorkbookCalculator calculator;
    calculator.recalculateAll(doc);
    state.counters["calculator_MB"] = double(heapInUse() - before) / 1e6;
    // S7!A(row + 1) is read (through S7!B) by the formula on row (row * 200 + 6)
    // of "Main", which adds S8!A(row + 1).
    const int sheet = 7, row = int(SweepWorkloads::crossRows(rows) / 2);
    int n = 0;
    for (auto _ : state) {
        doc.sheets[sheet].cellPtr(row, 0)->setValue(QString::number(++n));
        calculator.recalculate(doc, sheet, {CellRef{0, row, {}}});
    }
    const Cell& reader = doc.sheets[0].cellAt(row * SweepWorkloads::kCrossSheets + 6, 0);
    if (reader.computedValue() != QString::number(n * 7 + (row + 1) + 8))
        state.SkipWithError("wrong result");
}
BENCHMARK(BM_CrossSheetCommit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Two-cell array formulas as a file gives them, one a row ({=A1:B1*2} over
// C1:D1): a full recalculation grows with their count, not its square.
void BM_RecalcManyArrayFormulas(benchmark::State& state) {
    const int rows = int(state.range(0));
    Sheet sheet(QStringLiteral("Arrays"), rows, 4);
    for (int r = 0; r < rows; ++r) {
        const QString n = QString::number(r + 1);
        sheet.cellPtr(r, 0)->setValue(QString::number(r + 1));
        sheet.cellPtr(r, 1)->setValue(QString::number(r + 2));
        Cell* origin = sheet.cellPtr(r, 2);
        origin->setFormula(QStringLiteral("A") + n + QStringLiteral(":B") + n + QStringLiteral("*2"));
        origin->setArrayFormula(true);
        // The range's second cell holds the result cached by the file.
        Cell* spilled = sheet.cellPtr(r, 3);
        spilled->setResult(CellValue::number(0));
        spilled->setSpillResult(true);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<LumeraDocument>(QList<Sheet>{sheet});
        state.ResumeTiming();
        WorkbookRecalc::recalculateAll(*doc);
        state.PauseTiming();
        const Sheet& done = doc->sheets[0];
        const int last = rows - 1;
        if (done.cellAt(last, 3).computedValue() != QString::number(2 * (last + 2))) {
            state.SkipWithError("wrong result");
            return;
        }
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecalcManyArrayFormulas)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Spills that meet on a large sheet: each of `collisions` column spills
// (E, =SEQUENCE(3)) is met by a row spill one row down (D, =SEQUENCE(1,3)),
// which it keeps out; a COUNT over the columns they share heads a chain of
// `rows` formulas, so whether one reads the other's cells is asked of a
// large graph at each meeting.
void BM_RecalcCollidingSpills(benchmark::State& state) {
    const int rows = int(state.range(0));
    const int collisions = int(state.range(1));
    Sheet sheet(QStringLiteral("Spills"), rows, 8);
    sheet.cellPtr(0, 6)->setFormula(QStringLiteral("COUNT(D:F)"));
    for (int r = 0; r < rows; ++r)
        sheet.cellPtr(r, 7)->setFormula(r == 0 ? QStringLiteral("G1+1") : QStringLiteral("H%1+1").arg(r));
    for (int i = 0; i < collisions; ++i) {
        const int top = 4 * i;
        sheet.cellPtr(top, 4)->setFormula(QStringLiteral("SEQUENCE(3)"));
        sheet.cellPtr(top + 1, 3)->setFormula(QStringLiteral("SEQUENCE(1,3)"));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<LumeraDocument>(QList<Sheet>{sheet});
        state.ResumeTiming();
        WorkbookRecalc::recalculateAll(*doc);
        state.PauseTiming();
        const Sheet& done = doc->sheets[0];
        // Each column spill three numbers, each row spill kept out.
        const QString sum = QString::number(3 * collisions);
        if (done.cellAt(0, 6).displayValue() != sum || done.cellAt(1, 3).displayValue() != u"#SPILL!" ||
            done.cellAt(rows - 1, 7).displayValue() != QString::number(3 * collisions + rows)) {
            state.SkipWithError("wrong result");
            return;
        }
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecalcCollidingSpills)->Args({100000, 100})->Args({100000, 1000})->Unit(benchmark::kMillisecond);

// A workbook of many empty sheets: the calculator's memory grows with the
// sheets, not with their pairs.
void BM_RecalcManyEmptySheets(benchmark::State& state) {
    for (auto _ : state) {
        QList<Sheet> sheets;
        for (int i = 0; i < state.range(0); ++i)
            sheets.append(Sheet(QStringLiteral("Sheet %1").arg(i + 1), 1, 1));
        LumeraDocument doc(sheets);
        const size_t before = heapInUse();
        WorkbookCalculator calculator;
        calculator.recalculateAll(doc);
        state.counters["heap_MB"] = double(heapInUse() - before) / 1e6;
    }
}
BENCHMARK(BM_RecalcManyEmptySheets)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GraphMemorySharedRanges(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        DependencyGraph graph;
        for (int i = 0; i < 1000; ++i)
            graph.setPrecedents(DependencyGraph::key(30, i), {}, {DependencyGraph::Area{0, 0, 25, 9999}});
        state.counters["graph_bytes"] = double(heapInUse() - before);
        benchmark::DoNotOptimize(graph);
    }
}
BENCHMARK(BM_GraphMemorySharedRanges)->Iterations(1);

void BM_GraphMemoryDistinctRanges(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        DependencyGraph graph;
        for (int i = 0; i < 1000; ++i)
            graph.setPrecedents(DependencyGraph::key(30, i), {}, {DependencyGraph::Area{0, i, 25, 9999 + i}});
        state.counters["graph_bytes"] = double(heapInUse() - before);
        benchmark::DoNotOptimize(graph);
    }
}
BENCHMARK(BM_GraphMemoryDistinctRanges)->Iterations(1);

// The landlord's workbook (LandlordWorkbook.h): 200 two-key lookups over
// whole columns of a sheet of 170 rows, recalculated from scratch. Each
// costs the rows the sheets store, not a million. The values are checked
// before any time counts.
void BM_RecalcLandlordLookups(benchmark::State& state) {
    const LumeraDocument doc = LandlordWorkbook::workbook();
    const QStringList tenants = LandlordWorkbook::tenants();
    for (auto _ : state) {
        LumeraDocument calculated = doc;
        WorkbookRecalc::recalculateAll(calculated);
        state.PauseTiming();
        for (int p = 0; p < tenants.size(); ++p) {
            if (calculated.sheets[1].cellAt(p + 1, 4).displayValue() != tenants[p]) {
                state.SkipWithError("a lookup found the wrong tenant");
                break;
            }
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecalcLandlordLookups)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

// Timed as the application runs: with the allocator set up as it sets it up.
int main(int argc, char** argv) {
    return tunedBenchmarkMain(argc, argv);
}
