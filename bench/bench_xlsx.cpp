#include "BenchMemory.h"
#include "LedgerWorkbook.h"
#include "WholeProcess.h"
#include "formatkit/NumberText.h"
#include "formatkit/OOXMLArchive.h"
#include "formula/WorkbookRecalc.h"
#include "io/DocumentIO.h"
#include "io/InflateAhead.h"
#include "io/csv/CsvFormat.h"
#include "io/xlsx/XlsxReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <zip.h>

namespace {

const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A package with deflated entries, as spreadsheet programs write them.
QByteArray deflatedPackage(const QList<std::pair<QByteArray, QByteArray>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    zip_source_keep(out);
    for (const auto& [path, data] : parts) {
        zip_source_t* s = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t i = zip_file_add(za, path.constData(), s, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 6);
    }
    zip_close(za);
    zip_stat_t st;
    zip_source_stat(out, &st);
    QByteArray bytes(qsizetype(st.size), '\0');
    zip_source_open(out);
    zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

struct Workbook {
    QByteArray package;
    qint64 inflatedXml = 0; // bytes of XML in the package's parts
};

// One sheet "Data" from a worksheet's sheetData rows, with an optional shared-strings table.
Workbook workbookOf(const QByteArray& sheetData, const QStringList& strings) {
    const QByteArray decl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                            "\n";
    QList<std::pair<QByteArray, QByteArray>> parts;
    parts.append(
        {"[Content_Types].xml",
         decl +
             R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
             R"(<Default Extension="xml" ContentType="application/xml"/>)"
             R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
             R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
             R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
             R"(</Types>)"});
    parts.append(
        {"_rels/.rels",
         decl +
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" Type=")" +
             QByteArray(kRelNs) + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"});
    parts.append(
        {"xl/workbook.xml", decl + "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
                                "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                "</workbook>"});
    parts.append(
        {"xl/_rels/workbook.xml.rels",
         decl +
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" Type=")" +
             kRelNs + R"(/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")" +
             kRelNs + R"(/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"});
    QByteArray sst = decl + "<sst xmlns=\"" + kMainNs + "\" count=\"" + QByteArray::number(strings.size()) +
                     "\" uniqueCount=\"" + QByteArray::number(strings.size()) + "\">";
    for (const QString& s : strings)
        sst += "<si><t>" + s.toUtf8() + "</t></si>";
    sst += "</sst>";
    parts.append({"xl/sharedStrings.xml", sst});
    parts.append({"xl/worksheets/sheet1.xml", decl + "<worksheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" +
                                                  kRelNs + "\"><sheetData>" + sheetData +
                                                  "</sheetData></worksheet>"});
    Workbook w;
    for (const auto& part : parts)
        w.inflatedXml += part.second.size();
    w.package = deflatedPackage(parts);
    return w;
}

QByteArray num(double v) {
    return NumberText::format(v).toLatin1();
}

// `rows` data rows (100,000 in the open benchmarks) of nine columns: an id, a
// shared-string name, quantity and price, then Amount =C*D, a running total
// and an IF band (three formulas a row, written as shared formulas, as
// spreadsheet programs fill columns), a category and, on every tenth row, a
// VLOOKUP into a small table in K:L. With Cached::Wrong the formulas' cached
// results are wrong (0, "stale"), so that a recalculation that did nothing shows.
Workbook makeBusinessWorkbook(int rows, LedgerWorkbook::Cached cached = LedgerWorkbook::Cached::Right) {
    const bool wrong = cached == LedgerWorkbook::Cached::Wrong;
    QStringList strings{"Id",   "Name", "Qty",    "Price", "Amount", "Running",
                        "Band", "Code", "Lookup", "high",  "low"};
    const int firstName = int(strings.size());
    for (int i = 0; i < 1000; ++i)
        strings << QStringLiteral("Item %1").arg(i);
    const int firstCat = int(strings.size());
    for (int i = 0; i < 20; ++i)
        strings << QStringLiteral("Cat%1").arg(i);
    QByteArray xml;
    xml.reserve(qsizetype(rows) * 660);
    xml += "<row r=\"1\">";
    for (int c = 0; c < 9; ++c)
        xml +=
            "<c r=\"" + QByteArray(1, char('A' + c)) + "1\" t=\"s\"><v>" + QByteArray::number(c) + "</v></c>";
    xml += "</row>";
    double running = 0;
    for (int i = 0; i < rows; ++i) {
        const int r = i + 2;
        const QByteArray rs = QByteArray::number(r);
        const double qty = (r * 7) % 100;
        const double price = (r % 50) + 0.25;
        const double amount = qty * price;
        running += amount;
        xml += "<row r=\"" + rs + "\">";
        xml += "<c r=\"A" + rs + "\"><v>" + QByteArray::number(i + 1) + "</v></c>";
        xml += "<c r=\"B" + rs + "\" t=\"s\"><v>" + QByteArray::number(firstName + r % 1000) + "</v></c>";
        xml += "<c r=\"C" + rs + "\"><v>" + num(qty) + "</v></c>";
        xml += "<c r=\"D" + rs + "\"><v>" + num(price) + "</v></c>";
        xml += "<c r=\"E" + rs + "\">" +
               (i == 0 ? QByteArray("<f t=\"shared\" ref=\"E2:E" + QByteArray::number(rows + 1) +
                                    "\" si=\"0\">C2*D2</f>")
                       : QByteArray("<f t=\"shared\" si=\"0\"/>")) +
               "<v>" + (wrong ? QByteArray("0") : num(amount)) + "</v></c>";
        xml +=
            "<c r=\"F" + rs + "\">" +
            (i == 0   ? QByteArray("<f>E2</f>")
             : i == 1 ? "<f t=\"shared\" ref=\"F3:F" + QByteArray::number(rows + 1) + "\" si=\"1\">F2+E3</f>"
                      : QByteArray("<f t=\"shared\" si=\"1\"/>")) +
            "<v>" + (wrong ? QByteArray("0") : num(running)) + "</v></c>";
        xml += "<c r=\"G" + rs + "\" t=\"str\">" +
               (i == 0 ? "<f t=\"shared\" ref=\"G2:G" + QByteArray::number(rows + 1) +
                             "\" si=\"2\">IF(E2&gt;1000,\"high\",\"low\")</f>"
                       : QByteArray("<f t=\"shared\" si=\"2\"/>")) +
               "<v>" + (wrong ? "stale" : amount > 1000 ? "high" : "low") + "</v></c>";
        xml += "<c r=\"H" + rs + "\" t=\"s\"><v>" + QByteArray::number(firstCat + r % 20) + "</v></c>";
        if (r % 10 == 0)
            xml += "<c r=\"I" + rs + "\"><f>VLOOKUP(H" + rs + ",$K$2:$L$21,2,FALSE)</f><v>" +
                   (wrong ? QByteArray("0") : num((r % 20) * 1.5)) + "</v></c>";
        if (r <= 21) {
            xml += "<c r=\"K" + rs + "\" t=\"s\"><v>" + QByteArray::number(firstCat + r - 2) + "</v></c>";
            xml += "<c r=\"L" + rs + "\"><v>" + num((r - 2) * 1.5) + "</v></c>";
        }
        xml += "</row>";
    }
    return workbookOf(xml, strings);
}

// Why the CSV of the business workbook of `rows` rows, recalculated, is not
// what it must be: each row's id, amount, running total, band and lookup;
// empty when it is right.
QString businessCsvMismatch(const QString& path, int rows) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no CSV was written");
    const QByteArray header = file.readLine();
    if (LedgerWorkbook::csvField(header, 0) != "Id" || LedgerWorkbook::csvField(header, 8) != "Lookup")
        return QStringLiteral("the header row reads ") + QString::fromUtf8(header.trimmed());
    double running = 0;
    for (int i = 0; i < rows; ++i) {
        const int r = i + 2;
        const QByteArray line = file.readLine();
        if (line.isEmpty())
            return QStringLiteral("the CSV ends at row %1 of %2").arg(r).arg(rows + 1);
        const double amount = double((r * 7) % 100) * ((r % 50) + 0.25);
        running += amount;
        const bool lookup = r % 10 != 0 || LedgerWorkbook::csvSameNumber(LedgerWorkbook::csvField(line, 8), (r % 20) * 1.5);
        if (!LedgerWorkbook::csvSameNumber(LedgerWorkbook::csvField(line, 0), i + 1) ||
            !LedgerWorkbook::csvSameNumber(LedgerWorkbook::csvField(line, 4), amount) ||
            !LedgerWorkbook::csvSameNumber(LedgerWorkbook::csvField(line, 5), running) ||
            LedgerWorkbook::csvField(line, 6) != (amount > 1000 ? "high" : "low") || !lookup)
            return QStringLiteral("row %1 reads %2").arg(r).arg(QString::fromUtf8(line.trimmed()));
    }
    return {};
}

const Workbook& businessWorkbook() {
    static const Workbook w = makeBusinessWorkbook(100000);
    return w;
}

// 1,000,000 plain numbers: 100,000 rows of ten columns.
const Workbook& numbersWorkbook() {
    static const Workbook w = [] {
        QByteArray xml;
        xml.reserve(40 << 20);
        for (int r = 1; r <= 100000; ++r) {
            const QByteArray rs = QByteArray::number(r);
            xml += "<row r=\"" + rs + "\">";
            for (int c = 0; c < 10; ++c)
                xml += "<c r=\"" + QByteArray(1, char('A' + c)) + rs + "\"><v>" + num(r * 1.5 + c * 0.25) +
                       "</v></c>";
            xml += "</row>";
        }
        return workbookOf(xml, {});
    }();
    return w;
}

void openAndMeasure(benchmark::State& state, const Workbook& w) {
    for (auto _ : state) {
        const size_t before = BenchMemory::heapInUse();
        std::optional<Result<LumeraDocument>> doc = XlsxReader::read(w.package);
        const size_t after = BenchMemory::heapInUse();
        if (!doc->ok()) {
            state.SkipWithError("open failed");
            return;
        }
        state.counters["heap_MB"] = double(after - before) / 1e6;
        benchmark::DoNotOptimize(doc);
        state.PauseTiming(); // freeing the workbook is not part of opening it
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w.inflatedXml);
    state.counters["package_MB"] = double(w.package.size()) / 1e6;
    state.counters["xml_MB"] = double(w.inflatedXml) / 1e6;
}

void BM_XlsxOpenBusinessWorkbook(benchmark::State& state) {
    openAndMeasure(state, businessWorkbook());
}
BENCHMARK(BM_XlsxOpenBusinessWorkbook)->Unit(benchmark::kMillisecond);

// Reported as bytes of inflated XML per second.
void BM_XlsxOpenMillionNumbers(benchmark::State& state) {
    openAndMeasure(state, numbersWorkbook());
}
BENCHMARK(BM_XlsxOpenMillionNumbers)->Unit(benchmark::kMillisecond);

// The worksheet part of the million numbers read to its end by a sink that
// only looks at each chunk: argument 0 on the calling thread as the archive
// reads any part (inflating, checking the CRC-32 and copying out), 1
// inflated ahead (the CRC-32 checked on a thread of its own). The wall time
// is what a parser fed by the reading waits at most; reported as inflated
// bytes per second.
void BM_ReadLargeWorksheetPart(benchmark::State& state) {
    const Workbook& w = numbersWorkbook();
    auto archive = OOXMLArchive::fromData(w.package);
    const QString path = QStringLiteral("xl/worksheets/sheet1.xml");
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        const auto sink = [&](const char* data, qsizetype n) {
            benchmark::DoNotOptimize(data[n - 1]);
            bytes += n;
            return true;
        };
        const auto failure = state.range(0) == 0 ? archive.value()->readPart(path, sink)
                                                 : InflateAhead::readPart(*archive.value(), path, sink);
        if (failure) {
            state.SkipWithError("read failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_ReadLargeWorksheetPart)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

using WholeProcess::convertDriver;
using WholeProcess::median;
using WholeProcess::Run;
using WholeProcess::runProgram;

// Runs lumera-convert IN OUT.csv --recalc and ssconvert --recalc on the same
// file for `rounds` rounds, the two taking turns at going first, and reports
// the medians of the times, of the peaks and of the ratios. `mismatch` tells
// why a program's CSV is wrong (empty when right): a run whose CSV is wrong
// fails the benchmark before its time counts. A failed ssconvert run is
// reported in the counters, not dropped.
// ssconvert follows a running total's chain by recursion: it runs with an
// unlimited stack (it crashes on 100,000 rows without).
void convertBesideSsconvert(benchmark::State& state, const QString& in, const QDir& dir, int rounds,
                            const std::function<QString(const QString& csv)>& mismatch = {}) {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_STACK, &unlimited);
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    const QString ourCsv = dir.filePath("lumera.csv");
    const QString theirCsv = dir.filePath("ssconvert.csv");
    for (auto _ : state) {
        std::vector<double> ours, theirs, ourPeak, theirPeak, ratios;
        int theirFailures = 0;
        for (int round = 0; round < rounds; ++round) {
            QFile::remove(ourCsv);
            QFile::remove(theirCsv);
            const auto runOurs = [&] { return runProgram({convertDriver(), in, ourCsv, "--recalc"}); };
            const auto runTheirs = [&] { return runProgram({ssconvert, "--recalc", in, theirCsv}); };
            const bool oursFirst = round % 2 == 0 || ssconvert.isEmpty();
            Run other;
            if (!oursFirst)
                other = runTheirs();
            const Run lumera = runOurs();
            if (oursFirst && !ssconvert.isEmpty())
                other = runTheirs();
            if (!lumera.ok) {
                state.SkipWithError("lumera-convert failed");
                return;
            }
            if (mismatch) {
                if (const QString why = mismatch(ourCsv); !why.isEmpty()) {
                    state.SkipWithError(("lumera-convert's CSV is wrong: " + why).toStdString().c_str());
                    return;
                }
            }
            ours.push_back(lumera.seconds);
            ourPeak.push_back(lumera.peakMB);
            if (ssconvert.isEmpty())
                continue;
            if (!other.ok) {
                ++theirFailures;
                std::fprintf(stderr, "ssconvert failed on %s%s\n", qPrintable(in),
                             other.timedOut ? " (timed out)" : "");
                continue;
            }
            if (mismatch) {
                if (const QString why = mismatch(theirCsv); !why.isEmpty()) {
                    state.SkipWithError(("ssconvert's CSV is wrong: " + why).toStdString().c_str());
                    return;
                }
            }
            theirs.push_back(other.seconds);
            theirPeak.push_back(other.peakMB);
            ratios.push_back(other.seconds / lumera.seconds);
        }
        state.SetIterationTime(median(ours));
        state.counters["lumera_s"] = median(ours);
        state.counters["lumera_peak_MB"] = median(ourPeak);
        if (!ssconvert.isEmpty())
            state.counters["ssconvert_failed_runs"] = theirFailures;
        if (!ratios.empty()) {
            state.counters["ssconvert_s"] = median(theirs);
            state.counters["ssconvert_peak_MB"] = median(theirPeak);
            state.counters["times_faster"] = median(ratios);
        }
    }
}

// The whole process, as a user runs it: open the workbook of the argument's
// rows, recalculate, save the first sheet as CSV; beside it the same
// conversion by ssconvert (from the gnumeric package) when it is installed,
// the two alternating three times. The formulas' cached results are wrong and
// each program's CSV is checked row by row before its time counts. Reported:
// medians of the times, of the peaks and of the ratios.
// LUMERA_BENCH_XLSX_DIR names a folder to keep the workbook in for runs by hand.
void BM_XlsxToCsvWholeProcess(benchmark::State& state) {
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("LUMERA_BENCH_XLSX_DIR");
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    const QString in = dir.filePath(QStringLiteral("business-%1.xlsx").arg(state.range(0)));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(makeBusinessWorkbook(int(state.range(0)), LedgerWorkbook::Cached::Wrong).package) < 0) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    file.close();
    const int rows = int(state.range(0));
    convertBesideSsconvert(state, in, dir, 3, [rows](const QString& csv) { return businessCsvMismatch(csv, rows); });
}
BENCHMARK(BM_XlsxToCsvWholeProcess)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The ledger workbook (nine columns: numbers, shared texts, a product, a
// running total, an exact VLOOKUP over the whole table every 50th row and IF
// on the others; a summary of whole-column SUM, SUMIF, AVERAGE and COUNTIF)
// as XLSX (second argument 0) or ODS (1), opened, recalculated and saved as
// CSV by lumera-convert and by ssconvert, alternating: three rounds, one at a
// million rows.
void BM_LedgerToCsvWholeProcess(benchmark::State& state) {
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("LUMERA_BENCH_XLSX_DIR");
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    const bool ods = state.range(1) == 1;
    const qint64 rows = state.range(0);
    // Cached results are wrong, so a recalculation that did nothing shows.
    const QString in = dir.filePath(QStringLiteral("ledger-stale-%1.%2").arg(rows).arg(ods ? "ods" : "xlsx"));
    if (QFile::exists(in)) {
        std::fprintf(stderr, "using %s, written by an earlier run\n", qPrintable(in));
    } else if (!(ods ? LedgerWorkbook::writeOds(in, rows, LedgerWorkbook::Cached::Wrong)
                     : LedgerWorkbook::writeXlsx(in, rows, LedgerWorkbook::Cached::Wrong))) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    convertBesideSsconvert(state, in, dir, rows >= 1000000 ? 2 : 4,
                           [rows](const QString& csv) { return LedgerWorkbook::csvMismatch(csv, rows); });
}
BENCHMARK(BM_LedgerToCsvWholeProcess)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Writing the recalculated ledger's first sheet as CSV text, as the whole
// process saves it (the file itself not written): wall time and the CPU of
// every thread.
void BM_LedgerCsvWrite(benchmark::State& state) {
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("LUMERA_BENCH_XLSX_DIR");
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    const QString in = dir.filePath(QStringLiteral("ledger-%1.xlsx").arg(state.range(0)));
    if (!QFile::exists(in) && !LedgerWorkbook::writeXlsx(in, state.range(0))) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    Result<LumeraDocument> doc = DocumentIO::openFile(in);
    if (!doc || !WorkbookRecalc::recalculateAll(doc.value())) {
        state.SkipWithError("cannot open and recalculate the workbook");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        const Result<QByteArray> out = CsvFormat::write(doc.value());
        bytes += out ? out.value().size() : 0;
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LedgerCsvWrite)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// A sheet of 1,000,000 rows by 20 columns of distinct texts (a worksheet part
// of more than 1 GiB, within the cell budget) opened whole, and a worksheet of
// blanks that inflates past 1 GiB without cells refused: the time and the
// process's peak memory of each.
void BM_XlsxOpenTwentyMillionTexts(benchmark::State& state) {
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("LUMERA_BENCH_XLSX_DIR");
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    const QString in = dir.filePath(QStringLiteral("texts-1000000x20.xlsx"));
    if (!QFile::exists(in) && !LedgerWorkbook::writeTextsXlsx(in, 1000000)) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    for (auto _ : state) {
        const Run open = runProgram({convertDriver(), in, dir.filePath("texts.csv")});
        if (!open.ok) {
            state.SkipWithError("lumera-convert failed");
            return;
        }
        state.SetIterationTime(open.seconds);
        state.counters["peak_MB"] = open.peakMB;
    }
}
BENCHMARK(BM_XlsxOpenTwentyMillionTexts)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_XlsxRefuseBlankWorksheetBomb(benchmark::State& state) {
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("LUMERA_BENCH_XLSX_DIR");
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    const QString in = dir.filePath(QStringLiteral("blank-bomb-4GiB.xlsx"));
    if (!QFile::exists(in) && !LedgerWorkbook::writeTextsXlsx(in, qint64(4) << 20, true)) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    for (auto _ : state) {
        const Run open = runProgram({convertDriver(), in, dir.filePath("bomb.csv")});
        if (open.ok) {
            state.SkipWithError("the bomb opened");
            return;
        }
        state.SetIterationTime(open.seconds);
        state.counters["peak_MB"] = open.peakMB;
        state.counters["package_MB"] = double(QFileInfo(in).size()) / 1e6;
    }
}
BENCHMARK(BM_XlsxRefuseBlankWorksheetBomb)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
