#include "LedgerWorkbook.h"
#include "SweepWorkloads.h"
#include "WholeProcess.h"
#include "io/csv/CsvFormat.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "model/LumeraDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>
#include <cmath>
#include <sys/resource.h>

// The sweep side by side: each workload written as an XLSX whose formulas
// carry no saved results (so every program must calculate them), then opened,
// recalculated and saved as CSV by lumera-convert, by ssconvert and by
// LibreOffice, each as its own process. Reported per program: wall time, peak
// resident memory and whether its CSV's result column equals ours; ours is
// also checked against results worked out here, which is the only check where
// the peers lack the function (XLOOKUP, UNIQUE, SORT and FILTER are newer than
// both). Peers that are not installed are left out.
//
// The peers take minutes per million-row workload, so their runs are kept:
//   LUMERA_SWEEP_DIR    folder for the workbooks, the CSVs and the peers' kept
//                       runs (default: a temporary folder, nothing kept)
//   LUMERA_SWEEP_PEERS  "only": the peers alone; "skip": no peers. A kept run
//                       is reported as it was measured (with its time and
//                       load), a missing one is made and kept; delete the
//                       kept files to measure again
//   LUMERA_SWEEP_PEER   "ssconvert" or "libreoffice": that peer alone (two
//                       runs, one per peer, can then go side by side)
//   LUMERA_SWEEP_TIMEOUT seconds after which a run is stopped (default 1800)
// Each benchmark also appends a line to LUMERA_SWEEP_DIR/sweep-results.tsv:
// workload, rows, our wall time, CPU time, peak MB, load and check; then per
// peer its wall time, CPU time, peak MB, equality and where the figures come from.
namespace {

using SweepWorkloads::Kind;
using WholeProcess::Run;

struct Workload {
    const char* name;
    std::optional<Kind> kind; // none: the 20-column text sheet, no formulas
    bool peersLackIt = false;
};

QDir sweepDir(const QTemporaryDir& temporary) {
    const QString kept = qEnvironmentVariable("LUMERA_SWEEP_DIR");
    QDir dir(kept.isEmpty() ? temporary.path() : kept);
    dir.mkpath(QStringLiteral("peers"));
    return dir;
}

double timeoutSeconds() {
    bool ok = false;
    const double seconds = qEnvironmentVariable("LUMERA_SWEEP_TIMEOUT").toDouble(&ok);
    return ok && seconds > 0 ? seconds : 1800;
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').front())
                                          : QString();
}

// A worksheet part produced a few thousand rows at a time from its plan.
// Formulas are stored as spreadsheet programs store them: newer functions
// under their "_xlfn." prefixes.
std::function<bool(QByteArray&)> worksheetProducer(const SweepWorkloads::SheetPlan& plan) {
    static const XlsxSheetNames noRenames{QList<Sheet>{}};
    auto next = std::make_shared<qint64>(-1);
    auto cells = std::make_shared<std::vector<SweepWorkloads::CellText>>();
    return [plan, next, cells](QByteArray& x) {
        if (*next == -1) {
            x += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
            *next = 0;
            return true;
        }
        const qint64 end = std::min(plan.rows, *next + 2000);
        for (; *next < end; ++*next) {
            cells->clear();
            plan.cellsOf(*next, *cells);
            const QByteArray rs = QByteArray::number(*next + 1);
            x += "<row r=\"" + rs + "\">";
            for (const SweepWorkloads::CellText& cell : *cells) {
                const QByteArray ref = LumeraDocument::cellLabel(cell.col, int(*next)).toLatin1();
                switch (cell.type) {
                case SweepWorkloads::CellText::Number:
                    x += "<c r=\"" + ref + "\"><v>" + cell.text.toLatin1() + "</v></c>";
                    break;
                case SweepWorkloads::CellText::Text:
                    x += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + cell.text.toHtmlEscaped().toUtf8() +
                         "</t></is></c>";
                    break;
                case SweepWorkloads::CellText::Formula: // no <v>: the result is left to be calculated
                    x += "<c r=\"" + ref + "\"><f>" +
                         XlsxFormulaText::toFile(cell.text, noRenames).toHtmlEscaped().toUtf8() + "</f></c>";
                    break;
                }
            }
            x += "</row>";
        }
        if (*next < plan.rows)
            return true;
        x += "</sheetData></worksheet>";
        return false;
    };
}

bool writeWorkbook(const Workload& workload, qint64 rows, const QString& path) {
    if (!workload.kind)
        return LedgerWorkbook::writeTextsXlsx(path, rows);
    QList<std::pair<QByteArray, std::function<bool(QByteArray&)>>> sheets;
    for (const SweepWorkloads::SheetPlan& plan : SweepWorkloads::workbook(*workload.kind, rows))
        sheets.append({plan.name.toUtf8(), worksheetProducer(plan)});
    return LedgerWorkbook::writeXlsxPackage(path, sheets);
}

// A CSV file's records one at a time; an empty list at its end.
class CsvRecords {
public:
    explicit CsvRecords(const QString& path) : file_(path) { file_.open(QIODevice::ReadOnly); }
    QStringList next() {
        if (!file_.isOpen() || file_.atEnd())
            return {};
        QByteArray line = file_.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        QStringList fields = CsvFormat::parseLine(QString::fromUtf8(line));
        return fields.isEmpty() ? QStringList{QString()} : fields;
    }

private:
    QFile file_;
};

// The decimals a number is written with ("12.50" has 2, "1.5E-3" has 4).
int decimalsOf(const QString& text) {
    const qsizetype e = text.indexOf(u'E', 0, Qt::CaseInsensitive);
    const QString mantissa = e < 0 ? text : text.left(e);
    const qsizetype point = mantissa.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
    return e < 0 ? decimals : decimals - text.mid(e + 1).toInt();
}

// Equal texts, or numbers equal to the precision the less precise one is
// written with (a program may show fewer digits than it holds).
bool sameResult(const QString& ours, const QString& theirs) {
    if (ours == theirs)
        return true;
    bool a = false, b = false;
    const double x = ours.toDouble(&a), y = theirs.toDouble(&b);
    if (!a || !b)
        return false;
    const double unit = std::pow(10.0, -std::min(decimalsOf(ours), decimalsOf(theirs)));
    return std::abs(x - y) <= std::max(unit / 2, 1e-9 * std::abs(y));
}

// The records of our CSV that differ from the other's in column `col` (every
// column when -1); the first few are printed.
qint64 mismatches(const QString& ours, const std::function<QStringList()>& theirs, int col,
                  const QString& label) {
    CsvRecords mine(ours);
    qint64 differing = 0;
    for (qint64 row = 0;; ++row) {
        const QStringList a = mine.next(), b = theirs();
        if (a.isEmpty() && b.isEmpty())
            return differing;
        const auto field = [&](const QStringList& record, int c) {
            return c < record.size() ? record[c] : QString();
        };
        bool same = true;
        if (col >= 0) {
            same = sameResult(field(a, col), field(b, col));
        } else {
            for (int c = 0; c < std::max(a.size(), b.size()) && same; ++c)
                same = field(a, c) == field(b, c);
        }
        if (!same && ++differing <= 3)
            QTextStream(stderr) << label << " row " << row + 1 << ": ours \"" << a.join(u',').left(200)
                                << "\", theirs \"" << b.join(u',').left(200) << "\"\n";
    }
}

// The records our CSV must hold in the result column (or everywhere, for the
// text sheet), worked out without a spreadsheet.
std::function<QStringList()> expectedRecords(const Workload& workload, qint64 rows) {
    auto row = std::make_shared<qint64>(0);
    if (!workload.kind)
        return [row, rows]() {
            if (*row >= rows)
                return QStringList();
            QStringList record;
            const QString n = QString::number(++*row);
            for (int c = 0; c < 20; ++c)
                record.append(QStringLiteral("Text %1.%2").arg(n).arg(c));
            return record;
        };
    auto values =
        std::make_shared<std::vector<QString>>(SweepWorkloads::expectedResults(*workload.kind, rows));
    const int col = SweepWorkloads::resultColumn(*workload.kind);
    // the CSV's length: the data rows (plus header), or a spill that runs longer
    const qint64 lines =
        std::max<qint64>(qint64(values->size()), *workload.kind == Kind::CrossSheet ? rows : rows + 1);
    return [row, values, col, lines]() {
        if (*row >= lines)
            return QStringList();
        QStringList record(col + 1);
        if (size_t(*row) < values->size())
            record[col] = (*values)[size_t(*row)];
        ++*row;
        return record;
    };
}

std::function<QStringList()> csvRecords(const QString& path) {
    auto records = std::make_shared<CsvRecords>(path);
    return [records]() { return records->next(); };
}

// A peer's run of one workbook, kept in DIR/peers as NAME.csv and NAME.run
// ("seconds peak_MB ok timed_out when load cpu_seconds").
struct PeerRun {
    Run run;
    QString csv;
    QString when, load;
    bool measured = false;
};

std::optional<PeerRun> keptRun(const QString& base) {
    QFile file(base + QStringLiteral(".run"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList f = QString::fromUtf8(file.readAll()).split(u' ');
    if (f.size() < 6)
        return std::nullopt;
    PeerRun peer;
    peer.run.seconds = f[0].toDouble();
    peer.run.peakMB = f[1].toDouble();
    peer.run.ok = f[2] == u'1';
    peer.run.timedOut = f[3] == u'1';
    peer.when = f[4];
    peer.load = f[5].trimmed();
    peer.run.cpuSeconds = f.size() > 6 ? f[6].toDouble() : -1; // kept before CPU times were
    peer.csv = base + QStringLiteral(".csv");
    peer.measured = true;
    return peer;
}

PeerRun runPeer(const QString& program, const QString& in, const QString& base) {
    PeerRun peer;
    peer.csv = base + QStringLiteral(".csv");
    QFile::remove(peer.csv);
    peer.load = loadAverage();
    if (program.endsWith(QLatin1String("ssconvert"))) {
        peer.run = WholeProcess::runProgram({program, "--recalc", in, peer.csv}, timeoutSeconds());
    } else {
        // LibreOffice names its output after the input, in the folder it is given.
        QTemporaryDir out;
        peer.run = WholeProcess::runProgram({program, "-env:UserInstallation=file:///tmp/lo-profile-sweep",
                                             "--headless", "--convert-to", "csv", "--outdir", out.path(), in},
                                            timeoutSeconds());
        const QString written =
            QDir(out.path()).filePath(QFileInfo(in).completeBaseName() + QStringLiteral(".csv"));
        peer.run.ok = peer.run.ok && QFile::rename(written, peer.csv);
    }
    peer.when = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    peer.measured = true;
    QFile file(base + QStringLiteral(".run"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                       .arg(peer.run.seconds)
                       .arg(peer.run.peakMB)
                       .arg(int(peer.run.ok))
                       .arg(int(peer.run.timedOut))
                       .arg(peer.when, peer.load)
                       .arg(peer.run.cpuSeconds)
                       .toUtf8());
    return peer;
}

// LibreOffice sets up a new profile on its first start and restarts itself;
// one small conversion first keeps that out of the measured runs.
void warmLibreOffice(const QString& program, const QDir& dir) {
    static bool warmed = false;
    if (warmed)
        return;
    warmed = true;
    const QString in = dir.filePath(QStringLiteral("warm-up.xlsx"));
    if (writeWorkbook({"warm-up", Kind::SumIfs}, 100, in))
        runPeer(program, in, dir.filePath(QStringLiteral("peers/warm-up.libreoffice")));
}

void BM_SweepWholeProcess(benchmark::State& state, const Workload& workload) {
    // ssconvert follows long chains by recursion
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_STACK, &unlimited);
    QTemporaryDir temporary;
    const QDir dir = sweepDir(temporary);
    const qint64 rows = state.range(0);
    const QString name = QStringLiteral("%1-%2").arg(QLatin1String(workload.name)).arg(rows);
    const QString in = dir.filePath(QStringLiteral("sweep-") + name + QStringLiteral(".xlsx"));
    if (!QFile::exists(in)) {
        // written aside and renamed: runs side by side may make the same one
        const QString part = in + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
        if (!writeWorkbook(workload, rows, part) || !QFile::rename(part, in)) {
            QFile::remove(part);
            if (!QFile::exists(in)) {
                state.SkipWithError("cannot write the workbook");
                return;
            }
        }
    }
    const QString mode = qEnvironmentVariable("LUMERA_SWEEP_PEERS");
    const QString onlyPeer = qEnvironmentVariable("LUMERA_SWEEP_PEER");
    const int col = workload.kind ? SweepWorkloads::resultColumn(*workload.kind) : -1;
    QTextStream err(stderr);

    for (auto _ : state) {
        // Ours: three rounds below a million rows, one above; the medians.
        std::vector<double> times, cpu, peaks;
        const QString ours = dir.filePath(QStringLiteral("lumera-") + name + QStringLiteral(".csv"));
        const QString ourLoad = loadAverage();
        if (mode != QLatin1String("only")) {
            for (int round = 0; round < (rows >= 1000000 ? 1 : 3); ++round) {
                const Run run = WholeProcess::runProgram(
                    {WholeProcess::convertDriver(), in, ours, "--recalc"}, timeoutSeconds());
                if (!run.ok) {
                    state.SkipWithError(run.timedOut ? "lumera-convert timed out" : "lumera-convert failed");
                    return;
                }
                times.push_back(run.seconds);
                cpu.push_back(run.cpuSeconds);
                peaks.push_back(run.peakMB);
            }
            const double seconds = WholeProcess::median(times);
            state.SetIterationTime(seconds);
            state.counters["lumera_s"] = seconds;
            state.counters["lumera_cpu_s"] = WholeProcess::median(cpu);
            state.counters["lumera_peak_MB"] = WholeProcess::median(peaks);
            const qint64 wrong =
                mismatches(ours, expectedRecords(workload, rows), col, name + QStringLiteral(" expected"));
            state.counters["lumera_wrong_rows"] = double(wrong);
        } else {
            state.SetIterationTime(0);
        }

        // The peers: 1 = the same results as ours, 0 = not, -1 = the peer lacks a
        // function of the workload, -2 = not run (not installed, failed or stopped).
        const auto figure = [](const std::vector<double>& v, int decimals) {
            return v.empty() ? QStringLiteral("-") : QString::number(WholeProcess::median(v), 'f', decimals);
        };
        QString line = QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6").arg(QLatin1String(workload.name)).arg(rows);
        line = line.arg(figure(times, 3), figure(cpu, 3), figure(peaks, 0), ourLoad);
        line += times.empty() ? QStringLiteral("\t-")
                              : QStringLiteral("\t%1").arg(
                                    state.counters["lumera_wrong_rows"].value == 0 ? "right" : "WRONG");
        for (const char* peerName : {"ssconvert", "libreoffice"}) {
            const QString key = QLatin1String(peerName);
            const QString program = QStandardPaths::findExecutable(key);
            double equal = -2;
            QString note;
            std::optional<PeerRun> peer;
            if (workload.peersLackIt) {
                equal = -1;
                note = QStringLiteral("lacks the function");
            } else if (program.isEmpty() || mode == QLatin1String("skip") ||
                       (!onlyPeer.isEmpty() && onlyPeer != key)) {
                note = QStringLiteral("not run");
            } else {
                const QString base = dir.filePath(QStringLiteral("peers/") + name + u'.' + key);
                peer = keptRun(base);
                if (!peer) {
                    if (key == QLatin1String("libreoffice"))
                        warmLibreOffice(program, dir);
                    peer = runPeer(program, in, base);
                    note = QStringLiteral("run %1 load %2").arg(peer->when, peer->load);
                } else {
                    note = QStringLiteral("kept from %1 load %2").arg(peer->when, peer->load);
                }
                if (peer->run.ok) {
                    state.counters[key.toStdString() + "_s"] = peer->run.seconds;
                    if (peer->run.cpuSeconds >= 0)
                        state.counters[key.toStdString() + "_cpu_s"] = peer->run.cpuSeconds;
                    state.counters[key.toStdString() + "_peak_MB"] = peer->run.peakMB;
                    if (!times.empty()) {
                        state.counters["x_faster_than_" + key.toStdString()] =
                            peer->run.seconds / WholeProcess::median(times);
                        if (peer->run.cpuSeconds >= 0)
                            state.counters["x_less_cpu_than_" + key.toStdString()] =
                                peer->run.cpuSeconds / WholeProcess::median(cpu);
                        const qint64 wrong = mismatches(ours, csvRecords(peer->csv), col, name + u' ' + key);
                        equal = wrong == 0 ? 1 : 0;
                        state.counters[key.toStdString() + "_differing_rows"] = double(wrong);
                    }
                } else {
                    note += peer->run.timedOut ? QStringLiteral(", stopped after %1 s").arg(peer->run.seconds)
                                               : QStringLiteral(", failed");
                }
            }
            state.counters["equal_" + key.toStdString()] = equal;
            const bool ran = peer && peer->run.ok;
            line += QStringLiteral("\t%1\t%2\t%3\t%4\t%5")
                        .arg(ran ? QString::number(peer->run.seconds, 'f', 3) : QStringLiteral("-"),
                             ran && peer->run.cpuSeconds >= 0 ? QString::number(peer->run.cpuSeconds, 'f', 3)
                                                              : QStringLiteral("-"),
                             ran ? QString::number(peer->run.peakMB, 'f', 0) : QStringLiteral("-"),
                             equal == 1   ? QStringLiteral("equal")
                             : equal == 0 ? QStringLiteral("DIFFERS")
                                          : QStringLiteral("-"),
                             note);
        }
        QFile results(dir.filePath(QStringLiteral("sweep-results.tsv")));
        if (results.open(QIODevice::Append))
            results.write((line + u'\n').toUtf8());
        err << line << '\n';
        err.flush();
    }
}

#define SWEEP_WORKLOAD(name, lacks)                                                                          \
    BENCHMARK_CAPTURE(BM_SweepWholeProcess, name, Workload{#name, Kind::name, lacks})                        \
        ->Arg(100000)                                                                                        \
        ->Arg(1000000)                                                                                       \
        ->UseManualTime()                                                                                    \
        ->Iterations(1)                                                                                      \
        ->Unit(benchmark::kMillisecond)

// 1,000 whole-column SUMIFS, also over every row of a sheet (1,048,575 under the header).
BENCHMARK_CAPTURE(BM_SweepWholeProcess, SumIfs, Workload{"SumIfs", Kind::SumIfs})
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(1048575)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
SWEEP_WORKLOAD(CountIfs, false);
SWEEP_WORKLOAD(AverageIfs, false);
SWEEP_WORKLOAD(IndexMatch, false);
SWEEP_WORKLOAD(XLookup, true);
SWEEP_WORKLOAD(VLookupApprox, false);
SWEEP_WORKLOAD(HLookupApprox, false);
SWEEP_WORKLOAD(MatchAscending, false);
SWEEP_WORKLOAD(MatchDescending, false);
SWEEP_WORKLOAD(XLookupNextSmaller, true);
SWEEP_WORKLOAD(XLookupNextLarger, true);
SWEEP_WORKLOAD(Unique, true);
SWEEP_WORKLOAD(Sort, true);
SWEEP_WORKLOAD(Filter, true);
SWEEP_WORKLOAD(TextFunctions, false);
SWEEP_WORKLOAD(CrossSheet, false);
// 20 columns of distinct texts, nothing to calculate: the open and the save.
BENCHMARK_CAPTURE(BM_SweepWholeProcess, Texts, Workload{"Texts", std::nullopt})
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
