#include "BenchMemory.h"
#include "WholeProcess.h"
#include "LedgerWorkbook.h"
#include "formatkit/NumberText.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "io/DocumentIO.h"
#include "io/ods/OdsReader.h"
#include "io/ods/OdsWriter.h"
#include "io/xlsx/XlsxReader.h"
#include "model/LumeraDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

size_t heapInUse() {
    return BenchMemory::heapInUse();
}

QByteArray contentPackage(const QByteArray& rows) {
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(
        QStringLiteral("content.xml"),
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:spreadsheet>)"
        R"(<table:table table:name="T">)" +
            rows + "</table:table></office:spreadsheet></office:body></office:document-content>");
    return writer.writeToData().take();
}

void readAndMeasure(benchmark::State& state, const QByteArray& package) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        Result<QList<Sheet>> sheets = OdsReader(package).parse();
        const size_t after = heapInUse();
        if (!sheets) {
            state.SkipWithError("read failed");
            return;
        }
        state.counters["rows"] = double(sheets.value()[0].rowCount());
        state.counters["heap_MB"] = double(after - before) / 1e6;
        benchmark::DoNotOptimize(sheets);
    }
}

// The whole sheet of empty rows, as files made elsewhere often end.
void BM_OpenRepeatedEmptyRows(benchmark::State& state) {
    readAndMeasure(state, contentPackage(R"(<table:table-row><table:table-cell><text:p>top</text:p>)"
                                         R"(</table:table-cell></table:table-row>)"
                                         R"(<table:table-row table:number-rows-repeated="1048575">)"
                                         R"(<table:table-cell table:number-columns-repeated="1024"/>)"
                                         R"(</table:table-row>)"));
}
BENCHMARK(BM_OpenRepeatedEmptyRows)->Unit(benchmark::kMillisecond);

// The same empty rows with a value below them: every row is kept, sharing storage.
void BM_OpenRepeatedEmptyRowsThenValue(benchmark::State& state) {
    readAndMeasure(state, contentPackage(R"(<table:table-row table:number-rows-repeated="1048575">)"
                                         R"(<table:table-cell table:number-columns-repeated="1024"/>)"
                                         R"(</table:table-row><table:table-row><table:table-cell>)"
                                         R"(<text:p>bottom</text:p></table:table-cell></table:table-row>)"));
}
BENCHMARK(BM_OpenRepeatedEmptyRowsThenValue)->Unit(benchmark::kMillisecond);

// A sheet as LibreOffice saves it: columns with default cell styles (a number
// format), every row padded to the grid's 1,024 columns and the rows padded to
// its last row. Opening and saving it costs what its few cells cost.
void BM_OpenAndSaveStyledColumnsPadding(benchmark::State& state) {
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    QByteArray rows;
    for (int r = 1; r <= 20; ++r)
        rows += R"(<table:table-row><table:table-cell office:value-type="float" office:value=")" +
                QByteArray::number(r) +
                R"("/><table:table-cell table:number-columns-repeated="1023"/></table:table-row>)";
    writer.addXMLPart(
        QStringLiteral("content.xml"),
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
        R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"><office:automatic-styles>)"
        R"(<number:number-style style:name="N2"><number:number number:decimal-places="2"/></number:number-style>)"
        R"(<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N2"/>)"
        R"(</office:automatic-styles><office:body><office:spreadsheet><table:table table:name="T">)"
        R"(<table:table-column table:number-columns-repeated="1024" table:default-cell-style-name="ce1"/>)" +
            rows +
            R"(<table:table-row table:number-rows-repeated="1048555"><table:table-cell table:number-columns-repeated="1024"/>)"
            R"(</table:table-row><table:table-row><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
            "</table:table></office:spreadsheet></office:body></office:document-content>");
    const QByteArray package = writer.writeToData().take();
    for (auto _ : state) {
        Result<QList<Sheet>> sheets = OdsReader(package).parse();
        if (!sheets) {
            state.SkipWithError("read failed");
            return;
        }
        const Result<QByteArray> saved = OdsWriter::write(sheets.value());
        if (!saved) {
            state.SkipWithError("save failed");
            return;
        }
        state.counters["saved_KB"] = double(saved.value().size()) / 1e3;
        benchmark::DoNotOptimize(saved);
    }
}
BENCHMARK(BM_OpenAndSaveStyledColumnsPadding)->Unit(benchmark::kMillisecond);

// 100,000 cells: 10,000 rows of numbers, texts and formulas over 10 columns.
Sheet hundredThousandCells() {
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Data"), 10000, 10);
    CellFormat bold;
    bold.isBold = true;
    for (int r = 0; r < 10000; ++r) {
        std::span<Cell> row = sheet.writableRow(r, sheet.columnCount());
        for (int c = 0; c < 7; ++c)
            row[c].setValue(NumberText::format(r * 1.25 + c));
        row[7].setValue(QStringLiteral("item %1").arg(r % 977));
        row[7].setFormat(bold);
        row[8].setFormula(QStringLiteral("SUM(A%1:G%1)").arg(r + 1));
        row[8].setComputedValue(NumberText::format(r * 8.75 + 21));
        row[9].setFormula(QStringLiteral("IF(A%1>100,\"big\",\"small\")").arg(r + 1));
        row[9].setComputedValue(r * 1.25 > 100 ? QStringLiteral("big") : QStringLiteral("small"));
    }
    return sheet;
}

void BM_Write100kCells(benchmark::State& state) {
    const QList<Sheet> sheets{hundredThousandCells()};
    for (auto _ : state) {
        Result<QByteArray> bytes = OdsWriter::write(sheets);
        state.counters["MB"] = bytes ? double(bytes.value().size()) / 1e6 : 0;
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Write100kCells)->Unit(benchmark::kMillisecond);

void BM_Read100kCells(benchmark::State& state) {
    const QByteArray bytes = OdsWriter::write({hundredThousandCells()}).take();
    for (auto _ : state) {
        Result<QList<Sheet>> sheets = OdsReader(bytes).parse();
        benchmark::DoNotOptimize(sheets);
    }
}
BENCHMARK(BM_Read100kCells)->Unit(benchmark::kMillisecond);

void BM_RoundTrip100kCells(benchmark::State& state) {
    const QList<Sheet> sheets{hundredThousandCells()};
    for (auto _ : state) {
        Result<QByteArray> bytes = OdsWriter::write(sheets);
        Result<QList<Sheet>> back = OdsReader(bytes.value()).parse();
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_RoundTrip100kCells)->Unit(benchmark::kMillisecond);

// The ledger workbook of the whole-process benchmarks (100,000 rows) as a
// file's bytes, ODS or XLSX.
QByteArray ledgerBytes(bool ods) {
    QTemporaryDir dir;
    const QString path = dir.filePath(ods ? QStringLiteral("ledger.ods") : QStringLiteral("ledger.xlsx"));
    if (!(ods ? LedgerWorkbook::writeOds(path, 100000) : LedgerWorkbook::writeXlsx(path, 100000)))
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The ledger workbook as ODS (138 MB of content): read on one thread and on
// all the machine's cores. CPU time is the process's, helper threads included.
void BM_OpenLedgerOds(benchmark::State& state) {
    const QByteArray bytes = ledgerBytes(true);
    if (bytes.isEmpty()) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    for (auto _ : state) {
        Result<QList<Sheet>> sheets = OdsReader(bytes, int(state.range(0))).parse();
        if (!sheets) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(sheets);
    }
    state.counters["threads"] = double(state.range(0) == 0 ? QThread::idealThreadCount() : state.range(0));
}
BENCHMARK(BM_OpenLedgerOds)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The same cells as XLSX (39 MB of worksheet), read as the application does,
// for the comparison with the ODS read above.
void BM_OpenLedgerXlsxBesideOds(benchmark::State& state) {
    const QByteArray bytes = ledgerBytes(false);
    if (bytes.isEmpty()) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    for (auto _ : state) {
        Result<LumeraDocument> document = XlsxReader::read(bytes);
        if (!document) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_OpenLedgerXlsxBesideOds)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Saving a sheet of 10,000,000 cells as ODS: the memory the save adds to the
// workbook's (its content is streamed into the package, never built whole).
void BM_SaveTenMillionCellsOds(benchmark::State& state) {
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Data"), 1000000, 10);
    for (int r = 0; r < 1000000; ++r) {
        std::span<Cell> row = sheet.writableRow(r, 10);
        for (int c = 0; c < 10; ++c)
            row[size_t(c)].setContent(CellValue::number(r * 10.0 + c));
    }
    const QList<Sheet> sheets{sheet};
    for (auto _ : state) {
        BenchMemory::resetPeakResident();
        const double before = BenchMemory::residentMB();
        Result<QByteArray> bytes = OdsWriter::write(sheets);
        state.counters["package_MB"] = bytes ? double(bytes.value().size()) / 1e6 : 0;
        state.counters["peak_added_MB"] = BenchMemory::peakResidentMB() - before;
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_SaveTenMillionCellsOds)->Iterations(1)->Unit(benchmark::kMillisecond);

// A calendar-like workbook of 28 sheets, each of 40 rows of numbers under
// columns of a look of their own (bold; a date, an amount and a percentage
// column), the values typed in without a look of their own, as other
// programs' files and a window's header clicks make them. Saved by Lumera as
// ODS and as XLSX, then opened by another program (0: Gnumeric's ssconvert,
// 1: LibreOffice headless), each file converted to CSV, beside the program's
// own ODS of the same workbook: Lumera's ODS opens about as fast as either,
// since no rows past the used ones carry a height the program must keep row
// by row. The save is checked first (the run of rows to the sheet's end
// names no row style, a typed value names no style against its column's),
// and the program's CSV after. Skipped where the program is not installed.
void BM_PeerOpensOdsSave(benchmark::State& state) {
    const bool office = state.range(0) == 1;
    const QString program = QStandardPaths::findExecutable(office ? QStringLiteral("soffice") : QStringLiteral("ssconvert"));
    if (program.isEmpty()) {
        state.SkipWithError("the other program is not installed");
        return;
    }
    const auto lookOf = [](const char* code) {
        CellFormat f;
        f.isBold = true;
        if (code)
            f.numberFormat = QString::fromLatin1(code);
        return CellFormat::intern(f);
    };
    const CellFormat* const looks[] = {lookOf("yyyy-mm-dd"), lookOf("#,##0.00"), lookOf("0.0%"), lookOf(nullptr)};
    QList<Sheet> sheets;
    for (int s = 0; s < 28; ++s) {
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Month %1").arg(s + 1));
        for (int c = 0; c < 4; ++c)
            sheet.columnFormats.assign(c, c, looks[c]);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 7; ++c)
                sheet.cellPtr(r, c)->setNumber(c == 0 ? 45000 + r : c == 2 ? r / 40.0 : r * 7 + c + s + 0.5);
        sheets.append(std::move(sheet));
    }
    const LumeraDocument doc(sheets);
    QTemporaryDir dir;
    const Result<QByteArray> ods = OdsWriter::write(doc);
    const Result<QByteArray> xlsx = DocumentIO::save(doc, DocumentType::Xlsx);
    if (!ods || !xlsx) {
        state.SkipWithError("the save failed");
        return;
    }
    QByteArray content;
    if (auto archive = OOXMLArchive::fromData(ods.value()))
        if (auto part = archive.value()->readPart(QStringLiteral("content.xml")))
            content = part.take();
    static const QRegularExpression styledTail(QStringLiteral(R"(<table:table-row table:style-name="[^"]*" table:number-rows-repeated="\d{6,}")"));
    if (content.isEmpty() || styledTail.match(QString::fromUtf8(content)).hasMatch() ||
        content.contains(R"(table:style-name="Default")")) {
        state.SkipWithError("the ODS gives the rows to the sheet's end a height, or typed values no look");
        return;
    }
    const auto write = [&](const QByteArray& bytes, const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // The program converts `in` to `format` ("csv", "ods") beside it: the seconds it took.
    const auto convert = [&](const QString& in, const QString& format) -> std::optional<double> {
        const QString out = dir.filePath(QFileInfo(in).completeBaseName() + u'.' + format);
        QFile::remove(out);
        const QStringList args =
            office ? QStringList{program, QStringLiteral("-env:UserInstallation=file://") + dir.filePath("profile"),
                                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                 QStringLiteral("--outdir"), dir.path(), in}
                   : QStringList{program, in, out};
        const WholeProcess::Run run = WholeProcess::runProgram(args, 600);
        if (!run.ok || QFileInfo(out).size() == 0)
            return std::nullopt;
        return run.seconds;
    };
    if (!write(ods.value(), QStringLiteral("calendar.ods")) || !write(xlsx.value(), QStringLiteral("calendar-xlsx.xlsx")) ||
        !write(xlsx.value(), QStringLiteral("calendar-own.xlsx")) ||
        !convert(dir.filePath(QStringLiteral("calendar-own.xlsx")), QStringLiteral("ods"))) {
        state.SkipWithError("the other program did not make its own ODS");
        return;
    }
    for (auto _ : state) {
        const std::optional<double> odsSeconds = convert(dir.filePath(QStringLiteral("calendar.ods")), QStringLiteral("csv"));
        const std::optional<double> xlsxSeconds = convert(dir.filePath(QStringLiteral("calendar-xlsx.xlsx")), QStringLiteral("csv"));
        const std::optional<double> ownSeconds = convert(dir.filePath(QStringLiteral("calendar-own.ods")), QStringLiteral("csv"));
        if (!odsSeconds || !xlsxSeconds || !ownSeconds) {
            state.SkipWithError("the other program did not convert the save");
            return;
        }
        state.counters["ods_s"] = *odsSeconds;
        state.counters["xlsx_s"] = *xlsxSeconds;
        state.counters["own_ods_s"] = *ownSeconds;
        state.counters["ods_KB"] = double(ods.value().size()) / 1e3;
    }
}
BENCHMARK(BM_PeerOpensOdsSave)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The ledger workbook (100,000 rows, cached results wrong) as LibreOffice
// saves it as ODS, beside the XLSX it was made from: each opened,
// recalculated and saved as CSV by lumera-convert as a user runs it, taking
// turns, five rounds, each CSV checked row by row before its time counts.
// Where Gnumeric's ssconvert is installed, each round also has it convert
// the same ODS to CSV (checked to hold every row), the program the ODS path
// is held to ten times the speed of. Reported: the medians of each file's
// wall and CPU seconds and of the ratios (ODS over XLSX; ssconvert's wall
// over Lumera's on the ODS). Skipped where LibreOffice is not installed.
void BM_LibreOfficeOdsBesideXlsx(benchmark::State& state) {
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    constexpr qint64 kRows = 100000;
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("ledger.xlsx"));
    const QString ods = dir.filePath(QStringLiteral("ledger.ods"));
    if (!LedgerWorkbook::writeXlsx(xlsx, kRows, LedgerWorkbook::Cached::Wrong)) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    const WholeProcess::Run saved = WholeProcess::runProgram(
        {office, QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("ods"),
         QStringLiteral("--outdir"), dir.path(), xlsx},
        600);
    if (!saved.ok || !QFile::exists(ods)) {
        state.SkipWithError("LibreOffice did not save the workbook as ODS");
        return;
    }
    const QString csv = dir.filePath(QStringLiteral("ledger.csv"));
    // One conversion: its wall and CPU seconds, none when it failed or its CSV is wrong.
    const auto convert = [&](const QString& in) -> std::optional<WholeProcess::Run> {
        QFile::remove(csv);
        const WholeProcess::Run run =
            WholeProcess::runProgram({WholeProcess::convertDriver(), in, csv, QStringLiteral("--recalc")});
        if (!run.ok || !LedgerWorkbook::csvMismatch(csv, kRows).isEmpty())
            return std::nullopt;
        return run;
    };
    const QString gnumeric = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    const QString peerCsv = dir.filePath(QStringLiteral("ledger-ssconvert.csv"));
    // ssconvert's conversion of the ODS: none when it failed or its CSV lacks rows.
    const auto peerConvert = [&]() -> std::optional<WholeProcess::Run> {
        QFile::remove(peerCsv);
        const WholeProcess::Run run = WholeProcess::runProgram({gnumeric, ods, peerCsv}, 600);
        QFile file(peerCsv);
        if (!run.ok || !file.open(QIODevice::ReadOnly) || file.readAll().count('\n') < kRows + 1)
            return std::nullopt;
        return run;
    };
    for (auto _ : state) {
        std::vector<double> odsWall, xlsxWall, odsCpu, xlsxCpu, ratios, peerWall, peerRatios;
        for (int round = 0; round < 5; ++round) {
            const bool odsFirst = round % 2 == 0;
            const auto first = convert(odsFirst ? ods : xlsx);
            const auto second = convert(odsFirst ? xlsx : ods);
            if (!first || !second) {
                state.SkipWithError("a conversion failed or wrote a wrong CSV");
                return;
            }
            const WholeProcess::Run& o = odsFirst ? *first : *second;
            const WholeProcess::Run& x = odsFirst ? *second : *first;
            odsWall.push_back(o.seconds);
            xlsxWall.push_back(x.seconds);
            odsCpu.push_back(o.cpuSeconds);
            xlsxCpu.push_back(x.cpuSeconds);
            ratios.push_back(o.seconds / x.seconds);
            if (!gnumeric.isEmpty()) {
                const auto peer = peerConvert();
                if (!peer) {
                    state.SkipWithError("ssconvert failed or wrote a CSV without every row");
                    return;
                }
                peerWall.push_back(peer->seconds);
                peerRatios.push_back(peer->seconds / o.seconds);
            }
        }
        state.SetIterationTime(WholeProcess::median(odsWall));
        state.counters["ods_s"] = WholeProcess::median(odsWall);
        state.counters["xlsx_s"] = WholeProcess::median(xlsxWall);
        state.counters["ods_cpu_s"] = WholeProcess::median(odsCpu);
        state.counters["xlsx_cpu_s"] = WholeProcess::median(xlsxCpu);
        state.counters["ods_over_xlsx"] = WholeProcess::median(ratios);
        if (!peerWall.empty()) {
            state.counters["ssconvert_s"] = WholeProcess::median(peerWall);
            state.counters["ssconvert_over_ods"] = WholeProcess::median(peerRatios);
        }
        state.counters["ods_KB"] = double(QFileInfo(ods).size()) / 1e3;
    }
}
BENCHMARK(BM_LibreOfficeOdsBesideXlsx)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
