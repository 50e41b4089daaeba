#include "BenchMemory.h"
#include "HonestWorkloads.h"
#include "TunedBenchmarkMain.h"
#include "formula/WorkbookCalculator.h"
#include "io/DocumentIO.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The honest sweep: every workload of HonestWorkloads at the sizes people
// keep, and the random-formulas generator's workbook of 100,000 formulas.
// Each is calculated once and checked first: every formula shows the value
// worked out without a spreadsheet (a #NUM! from a bound is a fault), and
// only then is its whole recalculation timed, each run checked again (the
// same values whatever order the threads finish in). Counters: the formulas
// and the process's peak memory; the time is the process's CPU time.
//
// The random workbook needs ../shared/tools/random-formulas beside the
// repository (or LUMERA_RANDOM_FORMULAS naming the generator); without it
// that case is skipped. Its formulas have no value worked out here: each
// must show what it shows when its file may make as much as any file may,
// and the same on every run.
namespace {

// Ends the benchmark with `why` (the message must outlive the run).
void fail(benchmark::State& state, const QString& why) {
    static std::string message;
    message = why.toStdString();
    state.SkipWithError(message.c_str());
}

void recalculate(LumeraDocument& doc) {
    WorkbookCalculator calculator;
    calculator.recalculateAll(doc);
}

// Recalculates a fresh copy of `built` in each round, timing only that;
// `fault` names what a calculated copy shows wrong (empty: nothing). Reports
// the process's peak memory.
template <typename Fault> void timeRounds(benchmark::State& state, const LumeraDocument& built, Fault&& fault) {
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LumeraDocument doc = built;
        BenchMemory::resetPeakResident();
        state.ResumeTiming();
        recalculate(doc);
        state.PauseTiming();
        peak = std::max(peak, BenchMemory::peakResidentMB());
        if (const QString wrong = fault(doc); !wrong.isEmpty()) {
            fail(state, wrong);
            break;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
}

void runWorkload(benchmark::State& state, const HonestWorkloads::Workload& w) {
    const LumeraDocument built = w.build();
    {
        LumeraDocument first = built;
        recalculate(first);
        if (const QString fault = w.check(first); !fault.isEmpty())
            return fail(state, "the first calculation is wrong: " + fault);
    }
    timeRounds(state, built, [&](const LumeraDocument& doc) {
        const QString fault = w.check(doc);
        return fault.isEmpty() ? fault : "a later calculation is wrong: " + fault;
    });
    state.counters["formulas"] = double(w.formulas);
}

QString randomFormulasTool() {
    const QString named = qEnvironmentVariable("LUMERA_RANDOM_FORMULAS");
    if (!named.isEmpty())
        return named;
    // bench/ -> the repository -> shared/ beside it.
    const QDir repository = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral(".."));
    return QDir::cleanPath(repository.filePath(QStringLiteral("../shared/tools/random-formulas")));
}

// Every formula cell's shown text, sheet by sheet.
QStringList formulaResults(const LumeraDocument& doc) {
    QStringList out;
    for (const Sheet& sheet : doc.sheets)
        sheet.forEachStoredCell([&](int, int, const Cell& cell) {
            if (cell.hasFormula())
                out.append(cell.displayValue());
        });
    return out;
}

void BM_RandomFormulas(benchmark::State& state) {
    const QString tool = randomFormulasTool();
    if (!QFileInfo(tool).isExecutable())
        return fail(state, "no generator at " + tool);
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("random"));
    QProcess generator;
    generator.start(tool, {QStringLiteral("117"), QString::number(state.range(0)), prefix});
    if (!generator.waitForFinished(600000) || generator.exitCode() != 0)
        return state.SkipWithError("the generator failed");
    Result<LumeraDocument> opened = DocumentIO::openFile(prefix + QStringLiteral("-nocache.xlsx"));
    if (!opened)
        return state.SkipWithError("the workbook did not open");
    const LumeraDocument built = opened.value();
    // What each formula shows when the file may make as much as any file may.
    LumeraDocument unbounded = built;
    unbounded.inputBytes = qint64(1) << 40;
    recalculate(unbounded);
    const QStringList expected = formulaResults(unbounded);
    const auto fault = [&](const LumeraDocument& doc) {
        const QStringList shown = formulaResults(doc);
        qint64 differ = 0;
        for (qsizetype i = 0; i < std::min(shown.size(), expected.size()); ++i)
            differ += shown[i] != expected[i] ? 1 : 0;
        return shown.size() != expected.size() || differ > 0
                   ? QStringLiteral("%1 of %2 formulas differ").arg(differ).arg(expected.size())
                   : QString();
    };
    timeRounds(state, built, fault);
    state.counters["formulas"] = double(expected.size());
}
BENCHMARK(BM_RandomFormulas)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The ledger of 40,000 rows with a refund on one row in ten, saved with its
// values by LibreOffice, opened, and one refund typed: the commit calculates
// what reads it, and every month shows the refunds worked out here with the
// typed one, as LibreOffice shows them. Timed: the open and the commit.
// Skipped where LibreOffice is not installed.
void BM_SavedByAnotherProgramThenTyped(benchmark::State& state) {
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        return fail(state, QStringLiteral("LibreOffice is not installed"));
    const HonestWorkloads::Workload ledger = HonestWorkloads::sparseLedger(40000);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ledger.xlsx"));
    LumeraDocument built = ledger.build();
    recalculate(built);
    if (auto failure = DocumentIO::saveFile(built, ours, DocumentType::Xlsx))
        return fail(state, QStringLiteral("the save failed"));
    const QString theirs = dir.filePath(QStringLiteral("out"));
    QProcess convert;
    convert.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                           QStringLiteral("--outdir"), theirs, ours});
    if (!convert.waitForFinished(600000) || convert.exitCode() != 0)
        return fail(state, QStringLiteral("LibreOffice did not convert the ledger"));
    const QString saved = theirs + QStringLiteral("/ledger.xlsx");
    // Row 4 of the ledger (sheet row 5) holds a refund: typed 100 more.
    const int row = 4;
    const QString before = built.sheets[1].cellAt(row, 6).displayValue();
    const QString typed = QString::number(before.toLongLong() + 100);
    const int month = built.sheets[1].cellAt(row, 5).displayValue().toInt();
    for (auto _ : state) {
        Result<LumeraDocument> opened = DocumentIO::openFile(saved);
        if (!opened)
            return fail(state, QStringLiteral("the saved ledger did not open"));
        LumeraDocument doc = opened.value();
        // As the window does: the whole workbook once, then the commit.
        WorkbookCalculator calculator;
        calculator.recalculateAll(doc);
        doc.sheets[1].cellPtr(row, 6)->setValue(typed);
        calculator.recalculate(doc, 1, {CellRef{6, row, {}}});
        state.PauseTiming();
        LumeraDocument expected = built;
        expected.sheets[1].cellPtr(row, 6)->setValue(typed);
        recalculate(expected);
        for (int m = 1; m <= 12; ++m)
            for (int c = 1; c <= 4; ++c)
                if (doc.sheets[0].cellAt(m, c).displayValue() != expected.sheets[0].cellAt(m, c).displayValue())
                    return fail(state, QStringLiteral("month %1 column %2 shows %3, not %4")
                                           .arg(m)
                                           .arg(c)
                                           .arg(doc.sheets[0].cellAt(m, c).displayValue(),
                                                expected.sheets[0].cellAt(m, c).displayValue()));
        // The typed refund is in its month, as the plain sums have it.
        if (const QString fault = ledger.check(built); !fault.isEmpty())
            return fail(state, fault);
        const qint64 plain = built.sheets[0].cellAt(month, 1).displayValue().toLongLong() + 100;
        if (doc.sheets[0].cellAt(month, 1).displayValue() != QString::number(plain))
            return fail(state, QStringLiteral("the typed refund is not in its month"));
        state.ResumeTiming();
    }
    state.counters["formulas"] = double(ledger.formulas);
}
BENCHMARK(BM_SavedByAnotherProgramThenTyped)->Iterations(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    static const QList<HonestWorkloads::Workload> workloads = HonestWorkloads::fullSize();
    for (const HonestWorkloads::Workload& w : workloads)
        benchmark::RegisterBenchmark(("BM_HonestWork/" + w.name).toStdString().c_str(),
                                     [&w](benchmark::State& state) { runWorkload(state, w); })
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    return tunedBenchmarkMain(argc, argv);
}
