#include "BenchMemory.h"
#include "LedgerWorkbook.h"
#include "StreamedPackage.h"
#include "TunedBenchmarkMain.h"
#include "WholeProcess.h"
#include "formula/WorkbookRecalc.h"
#include "io/DocumentIO.h"
#include "io/csv/CsvFormat.h"
#include "model/LumeraDocument.h"
#include "orvex/docx/DocxParser.h"
#include "tools/ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Small files that ask for much: a merge over the whole sheet, spans and
// repeat counts past what a sheet holds, thousands of sheets, a part that
// inflates to hundreds of megabytes, entity declarations, deep nesting,
// number-format codes of millions of characters. Each is opened from its
// file as the application opens it, recalculated where that is the point,
// and saved or printed; the counters give the input's size, the time and
// the peak memory the run added, the bounds it is held to (30 s and 500 MB,
// or 20 times the input plus 100 MB for an input of more than 20 MB) and
// whether the file opened and saved (a refusal is an answer too, if it
// leaves no file behind). A run past a bound, or one whose output is wrong,
// is an error, and the program then ends with a failure.
namespace {

constexpr double kBoundSeconds = 30;
constexpr double kBoundMB = 500;
int failedRuns = 0; // runs past a bound or with a wrong output

// Records the run's time and added peak, and fails it past a bound.
void holdToBounds(benchmark::State& state, double inputMB, double seconds, double peakAddedMB) {
    const double boundMB = std::max(kBoundMB, 20 * inputMB + 100);
    state.counters["seconds"] = seconds;
    state.counters["peak_added_MB"] = peakAddedMB;
    state.counters["bound_s"] = kBoundSeconds;
    state.counters["bound_MB"] = boundMB;
    if (seconds > kBoundSeconds || peakAddedMB > boundMB) {
        ++failedRuns;
        state.SkipWithError(QStringLiteral("the run passed its bound: %1 s, %2 MB added")
                                .arg(seconds, 0, 'f', 1)
                                .arg(peakAddedMB, 0, 'f', 0)
                                .toStdString()
                                .c_str());
    }
}

const QByteArray kOdsNamespaces =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")";

// A producer that hands out `head`, then `piece` `count` times, then `tail`.
// A worksheet's start tag and what follows it.
QByteArray worksheetHead(const char* rest = "") {
    return QByteArray(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)") + rest;
}

std::function<bool(QByteArray&)> repeated(QByteArray head, QByteArray piece, qint64 count, QByteArray tail) {
    return [=, done = qint64(-1)](QByteArray& out) mutable {
        if (done < 0) {
            out += head;
            done = 0;
            return true;
        }
        for (int i = 0; i < 4096 && done < count; ++i, ++done)
            out += piece;
        if (done < count)
            return true;
        out += tail;
        return false;
    };
}

// An ODS whose spreadsheet holds what `tables` produces.
bool writeOdsTables(const QString& path, const std::function<bool(QByteArray&)>& tables) {
    const QByteArray head = "<office:document-content" + kOdsNamespaces + "><office:body><office:spreadsheet>";
    const QByteArray tail = "</office:spreadsheet></office:body></office:document-content>";
    bool started = false;
    bool ended = false;
    auto content = [=](QByteArray& out) mutable {
        if (!started) {
            out += head;
            started = true;
            return true;
        }
        if (!ended && tables(out))
            return true;
        if (!ended) {
            out += tail;
            ended = true;
        }
        return false;
    };
    return StreamedPackage::write(
        path, {{"mimetype", StreamedPackage::text("application/vnd.oasis.opendocument.spreadsheet"), true},
               {"content.xml", content}});
}

// An ODS of one table whose rows `rows` produces.
bool writeOds(const QString& path, const std::function<bool(QByteArray&)>& rows) {
    bool started = false;
    bool ended = false;
    return writeOdsTables(path, [=](QByteArray& out) mutable {
        if (!started) {
            out += "<table:table table:name=\"T\">";
            started = true;
            return true;
        }
        if (!ended && rows(out))
            return true;
        if (!ended) {
            out += "</table:table>";
            ended = true;
        }
        return false;
    });
}

std::function<bool(QByteArray&)> sheetXml(const QByteArray& inside, const QByteArray& after = {},
                                          const QByteArray& prolog = {}) {
    return StreamedPackage::text(prolog + worksheetHead("<sheetData>") + inside + "</sheetData>" + after +
                                 "</worksheet>");
}

// A worksheet of `inside` rows with `before` ahead of its sheet data (views,
// columns, the sheet's format) and `after` behind it.
std::function<bool(QByteArray&)> sheetWith(const QByteArray& before, const QByteArray& inside,
                                           const QByteArray& after = {}) {
    return StreamedPackage::text(
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
        before + "<sheetData>" + inside + "</sheetData>" + after + "</worksheet>");
}

// Opens `input`, recalculates it when asked, saves it as `output` and reports.
// `bounded`: held to the bounds (a sheet that truly holds millions of values
// costs what they cost, whatever the file's size).
void measure(benchmark::State& state, const QString& input, const QString& output, bool recalc = false,
             bool bounded = true) {
    const double inputMB = double(QFileInfo(input).size()) / 1e6;
    for (auto _ : state) {
        BenchMemory::resetPeakResident();
        const double before = BenchMemory::residentMB();
        QElapsedTimer timer;
        timer.start();
        bool opened = false;
        bool saved = false;
        {
            Result<LumeraDocument> doc = DocumentIO::openFile(input);
            if (doc) {
                opened = true;
                if (recalc)
                    WorkbookRecalc::recalculateAll(doc.value());
                const DocumentType type = DocumentIO::typeForFileName(output).value_or(DocumentType::Xlsx);
                saved = !DocumentIO::saveFile(doc.value(), output, type);
                if (!saved && QFile::exists(output)) {
                    ++failedRuns;
                    state.SkipWithError("a refused save left a file");
                    return;
                }
            }
        }
        const double peak = std::max(0.0, BenchMemory::peakResidentMB() - before);
        if (bounded)
            holdToBounds(state, inputMB, double(timer.elapsed()) / 1e3, peak);
        else
            state.counters["peak_added_MB"] = peak;
        state.counters["opened"] = opened ? 1 : 0;
        state.counters["saved"] = saved ? 1 : 0;
    }
    state.counters["input_KB"] = inputMB * 1e3;
}

// A 2 KB XLSX whose one merge covers the whole sheet, saved as ODS.
void BM_WholeSheetMergeXlsxToOds(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("merge.xlsx");
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Merged", sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
                                 R"(<mergeCells count="1"><mergeCell ref="A1:XFD1048576"/></mergeCells>)")}});
    measure(state, in, dir.filePath("merge.ods"));
}
BENCHMARK(BM_WholeSheetMergeXlsxToOds)->Iterations(1)->Unit(benchmark::kMillisecond);

// An ODS whose first cell spans the whole sheet, with every covered cell
// written out in repeat counts, read and written back.
void BM_WholeSheetSpanOdsRoundTrip(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("span.ods");
    writeOds(in, StreamedPackage::text(
                     R"(<table:table-row><table:table-cell table:number-columns-spanned="16384")"
                     R"( table:number-rows-spanned="1048576" office:value-type="float" office:value="1"><text:p>1)"
                     R"(</text:p></table:table-cell><table:covered-table-cell table:number-columns-repeated="16383"/>)"
                     R"(</table:table-row><table:table-row table:number-rows-repeated="1048575">)"
                     R"(<table:covered-table-cell table:number-columns-repeated="16384"/></table:table-row>)"));
    measure(state, in, dir.filePath("back.ods"));
}
BENCHMARK(BM_WholeSheetSpanOdsRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

// A workbook of many sheets of one number each, recalculated and saved: the
// calculator's memory follows the sheets, not their pairs.
void BM_ManySheetsRecalculated(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("many.xlsx");
    QList<std::pair<QByteArray, std::function<bool(QByteArray&)>>> sheets;
    for (int i = 0; i < state.range(0); ++i) {
        // Each sheet after the first adds one to the one before it.
        const QByteArray cell = i == 0 ? QByteArray(R"(<c r="A1"><v>1</v></c>)")
                                       : R"(<c r="A1"><f>S)" + QByteArray::number(i) + R"(!A1+1</f></c>)";
        sheets.append({"S" + QByteArray::number(i + 1), sheetXml("<row r=\"1\">" + cell + "</row>")});
    }
    LedgerWorkbook::writeXlsxPackage(in, sheets);
    measure(state, in, dir.filePath("many-out.xlsx"), true);
}
BENCHMARK(BM_ManySheetsRecalculated)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Repeat counts of 2^31 rows of filled cells: refused by the cell cap.
void BM_RepeatCountPastTheCellCap(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("repeats.ods");
    writeOds(in, StreamedPackage::text(
                     R"(<table:table-row table:number-rows-repeated="2147483647"><table:table-cell)"
                     R"( office:value-type="float" office:value="1" table:number-columns-repeated="2147483647">)"
                     R"(<text:p>1</text:p></table:table-cell></table:table-row>)"));
    measure(state, in, dir.filePath("repeats-out.ods"));
}
BENCHMARK(BM_RepeatCountPastTheCellCap)->Iterations(1)->Unit(benchmark::kMillisecond);

// Repeat counts of filled cells that stay under the cell cap: a sheet that
// truly holds this many values costs what its cells cost, whatever the
// file's size (the cap on cells bounds it, not the input).
void BM_RepeatedValuesUnderTheCellCap(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("values.ods");
    writeOds(in, StreamedPackage::text(R"(<table:table-row table:number-rows-repeated=")" +
                                       QByteArray::number(state.range(0)) +
                                       R"("><table:table-cell office:value-type="float" office:value="1")"
                                       R"( table:number-columns-repeated="16384"><text:p>1</text:p>)"
                                       R"(</table:table-cell></table:table-row>)"));
    state.counters["cells_M"] = double(state.range(0)) * 16384 / 1e6;
    measure(state, in, dir.filePath("values-out.ods"), false, false);
}
BENCHMARK(BM_RepeatedValuesUnderTheCellCap)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One row of 12 formulas repeated. Argument 0: 999,999 copies of formulas
// that read M1, a cell at another distance from each copy, ask for 12 million
// forms of their own (a 1 KB file): refused before they are made.
// Argument 1: 83,333 copies of formulas that read $M$1, a million formulas
// that share 12 forms; argument 2: 20,000 copies of the first kind, 240,000
// forms sharing 12 parses; argument 3: 83,333 copies of the first kind, a
// million such forms. They open, recalculate and save within the bounds, each
// cell giving 1; the benchmark fails when the outcome or the output is not that.
void BM_RepeatedFormulas(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("formulas.ods");
    const bool refused = state.range(0) == 0;
    const qint64 rows = refused ? 999999 : state.range(0) == 2 ? 20000 : 83333;
    const QByteArray reference = state.range(0) == 1 ? "[.$M$1]" : "[.M1]";
    QByteArray cells;
    for (int c = 1; c <= 12; ++c)
        cells += R"(<table:table-cell office:value-type="float" office:value="1" table:formula="of:=)" +
                 reference + "*" + QByteArray::number(c) + "+1\"><text:p>1</text:p></table:table-cell>";
    writeOds(in, StreamedPackage::text(R"(<table:table-row table:number-rows-repeated=")" +
                                       QByteArray::number(rows) + "\">" + cells + "</table:table-row>"));
    state.counters["formulas_M"] = double(rows) * 12 / 1e6;
    const QString out = dir.filePath("formulas.csv");
    measure(state, in, out, true);
    QFile csv(out);
    QString wrong;
    if (refused) {
        if (state.counters["opened"] != 0)
            wrong = QStringLiteral("the repeated formulas were not refused");
    } else if (!csv.open(QIODevice::ReadOnly)) {
        wrong = QStringLiteral("the repeated formulas were not saved");
    } else {
        const QByteArray line = "1" + QByteArray(",1").repeated(11);
        const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
        if (lines.size() != rows || lines.first().trimmed() != line || lines.last().trimmed() != line)
            wrong = QStringLiteral("the CSV holds %1 lines, the first \"%2\"")
                        .arg(lines.size())
                        .arg(QString::fromUtf8(lines.first().left(80)));
    }
    if (!wrong.isEmpty()) {
        ++failedRuns;
        state.SkipWithError(wrong.toStdString().c_str());
    }
}
BENCHMARK(BM_RepeatedFormulas)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

// A worksheet that inflates to 500 MB of blanks around one cell: read as it
// inflates, so the blanks are never held.
void BM_InflatingWorksheet(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("bomb.xlsx");
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Bomb", repeated(worksheetHead(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"),
                               QByteArray(4096, ' '), 500 * 1000 * 1000 / 4096, "</sheetData></worksheet>")}});
    measure(state, in, dir.filePath("bomb-out.xlsx"));
}
BENCHMARK(BM_InflatingWorksheet)->Iterations(1)->Unit(benchmark::kMillisecond);

// One cell whose text inflates to 300 MB: refused once the text passes what
// one text may hold, before it is held.
void BM_OneLongText(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("long.xlsx");
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Long", repeated(worksheetHead(R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>)"),
                               QByteArray(4096, 'x'), 300 * 1000 * 1000 / 4096,
                               "</t></is></c></row></sheetData></worksheet>")}});
    measure(state, in, dir.filePath("long-out.xlsx"));
}
BENCHMARK(BM_OneLongText)->Iterations(1)->Unit(benchmark::kMillisecond);

// Entities that expand each other a billion times: declarations are refused.
void BM_EntityExpansion(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("laughs.xlsx");
    QByteArray doctype = R"(<!DOCTYPE worksheet [<!ENTITY a0 "laugh">)";
    for (int i = 1; i < 10; ++i) {
        doctype += "<!ENTITY a" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            doctype += "&a" + QByteArray::number(i - 1) + ';';
        doctype += "\">";
    }
    doctype += "]>";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Laughs", sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&a9;</t></is></c></row>)", {},
                                 doctype)}});
    measure(state, in, dir.filePath("laughs-out.xlsx"));
}
BENCHMARK(BM_EntityExpansion)->Iterations(1)->Unit(benchmark::kMillisecond);

// Elements nested a million deep in a worksheet and in the workbook part.
void BM_DeepNesting(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("deep.xlsx");
    constexpr qint64 kDepth = 1000000;
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Deep", repeated(worksheetHead(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)"
                                             R"(<extLst>)"),
                               "<x>", kDepth, QByteArray("</x>").repeated(kDepth) + "</extLst></worksheet>")}});
    measure(state, in, dir.filePath("deep-out.xlsx"));
}
BENCHMARK(BM_DeepNesting)->Iterations(1)->Unit(benchmark::kMillisecond);

// A drawing of 1,000 anchors all showing one chart that opens as none (its
// series read another sheet), named by 3,000 relationships of its sheet:
// each part is read once, so the open costs what the file holds.
void BM_ManyAnchorsOnOneChart(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("anchors.xlsx");
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QByteArray sheetRels = rels;
    for (int i = 1; i <= 3000; ++i)
        sheetRels += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"" + rel +
                     "/drawing\" Target=\"../drawings/drawing1.xml\"/>";
    const QByteArray anchor =
        "<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row>"
        "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff>"
        "<xdr:row>10</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame macro=\"\"><a:graphic>"
        "<a:graphicData><c:chart r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame>"
        "<xdr:clientData/></xdr:twoCellAnchor>";
    const QByteArray drawing =
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" + rel + "\">" +
        anchor.repeated(1000) + "</xdr:wsDr>";
    const QByteArray series = "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:val><c:numRef>"
                              "<c:f>Other!$B$2:$B$4</c:f></c:numRef></c:val></c:ser>";
    const QByteArray chart = "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
                             "<c:chart><c:plotArea><c:barChart>" + series.repeated(20) +
                             "</c:barChart></c:plotArea></c:chart></c:chartSpace>";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Charts", sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}}, {},
        {{"xl/worksheets/_rels/sheet1.xml.rels", StreamedPackage::text(sheetRels + "</Relationships>")},
         {"xl/drawings/drawing1.xml", StreamedPackage::text(drawing)},
         {"xl/drawings/_rels/drawing1.xml.rels",
          StreamedPackage::text(rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                "/chart\" Target=\"../charts/chart1.xml\"/></Relationships>")},
         {"xl/charts/chart1.xml", StreamedPackage::text(chart)}});
    measure(state, in, dir.filePath("anchors-out.xlsx"));
}
BENCHMARK(BM_ManyAnchorsOnOneChart)->Iterations(1)->Unit(benchmark::kMillisecond);

// Scenarios of 32,768 cells each, as many as the argument: held only as far
// as the file's size allows, then refused.
void BM_ScenarioCells(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("scenarios.xlsx");
    QByteArray cells;
    for (int i = 0; i < 32768; ++i)
        cells += "<inputCells r=\"" + LumeraDocument::cellLabel(i % 100, i / 100).toLatin1() + "\" val=\"1\"/>";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Scenarios", repeated(worksheetHead(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)"
                                                  R"(<scenarios>)"),
                                    "<scenario name=\"s\">" + cells + "</scenario>", state.range(0),
                                    "</scenarios></worksheet>")}});
    measure(state, in, dir.filePath("scenarios-out.xlsx"));
}
BENCHMARK(BM_ScenarioCells)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 4,096 scenarios of 8 cells whose values are 32,000 characters each: a
// 1 MB file of 1 GB of values.
void BM_AmplifiedScenarioValues(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("values.xlsx");
    QByteArray cells;
    for (int i = 1; i <= 8; ++i)
        cells += "<inputCells r=\"A" + QByteArray::number(i) + "\" val=\"" + QByteArray(32000, 'v') + "\"/>";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Values", repeated(worksheetHead(R"(<sheetData/><scenarios>)"),
                                 "<scenario name=\"s\">" + cells + "</scenario>", 4096, "</scenarios></worksheet>")}});
    measure(state, in, dir.filePath("values-out.xlsx"));
}
BENCHMARK(BM_AmplifiedScenarioValues)->Iterations(1)->Unit(benchmark::kMillisecond);

// 27,000 inline strings of 32,000 characters: a 1 MB file of 875 MB of text,
// refused once its texts pass what the file's size allows.
void BM_InlineTextsPastTheFileSize(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("inline.xlsx");
    const QByteArray row = R"(<row><c t="inlineStr"><is><t>)" + QByteArray(32000, 'i') + "</t></is></c></row>";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Inline", repeated(worksheetHead(R"(<sheetData>)"),
                                 row, 27000, "</sheetData></worksheet>")}});
    measure(state, in, dir.filePath("inline-out.csv"));
}
BENCHMARK(BM_InlineTextsPastTheFileSize)->Iterations(1)->Unit(benchmark::kMillisecond);

// 200,000 empty tables from a file of a few kilobytes: refused at the sheet
// limit before the sheets are built.
void BM_ManyEmptyOdsTables(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("tables.ods");
    writeOdsTables(in, repeated({}, "<table:table/>", 200000, {}));
    measure(state, in, dir.filePath("tables-out.xlsx"));
}
BENCHMARK(BM_ManyEmptyOdsTables)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10,000 tables of one name, each of one number, saved as XLSX: each sheet
// gets a name of its own in linear time.
void BM_ManySheetsOfOneName(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("alike.ods");
    writeOdsTables(in, repeated({},
                                R"(<table:table table:name="Same"><table:table-row><table:table-cell)"
                                R"( office:value-type="float" office:value="1"/></table:table-row></table:table>)",
                                10000, {}));
    measure(state, in, dir.filePath("alike-out.xlsx"));
}
BENCHMARK(BM_ManySheetsOfOneName)->Iterations(1)->Unit(benchmark::kMillisecond);

// One cell of 100 million empty paragraphs, each a line of its text:
// refused as the text passes what one may hold.
void BM_OdsParagraphBomb(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("paragraphs.ods");
    writeOds(in, repeated(R"(<table:table-row><table:table-cell office:value-type="string">)",
                          QByteArray("<text:p/>").repeated(1000), 100000, "</table:table-cell></table:table-row>"));
    measure(state, in, dir.filePath("paragraphs-out.xlsx"));
}
BENCHMARK(BM_OdsParagraphBomb)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rows whose outline levels climb and fall in a staircase, each with a
// number, as many as the argument: read in pieces, the rows' levels are
// gathered in order, never merged into what came before.
void BM_OutlineStaircase(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("staircase.xlsx");
    QByteArray block;
    for (const int level : {1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2})
        block += R"(<row outlineLevel=")" + QByteArray::number(level) + R"("><c><v>1</v></c></row>)";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Stairs", repeated(worksheetHead(R"(<sheetData>)"),
                                 block, state.range(0) / 12, "</sheetData></worksheet>")}});
    measure(state, in, dir.filePath("staircase-out.xlsx"));
}
BENCHMARK(BM_OutlineStaircase)->Arg(300000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A million empty rows of two outline levels: a file of some 2.5 MB.
void BM_OutlineLevelsOnAMillionRows(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("levels.xlsx");
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Levels", repeated(worksheetHead(R"(<sheetData>)"),
                                 R"(<row outlineLevel="1"/><row outlineLevel="1"/><row outlineLevel="2"/>)"
                                 R"(<row outlineLevel="2"/>)",
                                 250000, "</sheetData></worksheet>")}});
    measure(state, in, dir.filePath("levels-out.xlsx"));
}
BENCHMARK(BM_OutlineLevelsOnAMillionRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// 3,000 cells of one shared text of 300,000 characters, saved as CSV: the
// text would pass what a CSV may hold, which is known from the sizes before
// any of it is built.
void BM_CsvOfLongTexts(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("texts.xlsx");
    LedgerWorkbook::writeXlsxPackage(
        in,
        {{"Texts", repeated(worksheetHead(R"(<sheetData>)"),
                            R"(<row><c t="s"><v>0</v></c></row>)", 3000, "</sheetData></worksheet>")}},
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" +
            QByteArray(300000, 'c') + "</t></si></sst>");
    measure(state, in, dir.filePath("texts.csv"));
}
BENCHMARK(BM_CsvOfLongTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

// 13,000 cells of one shared text of 32,000 characters: a file of a few
// kilobytes whose CSV is 416 MB. Argument 0 saves it whole; argument 1 hands
// it to an output that fails after 3 MB, as a full disk does; argument 2
// saves 17,000 such cells, past the limit of 512 million characters, which is
// refused and leaves no file. Each is held to 30 s and 500 MB (the text is
// handed on a stretch of bounded bytes at a time, the writing stops at the
// first failed write and as soon as the text passes the limit); the benchmark
// fails when a bound is passed or the output is not what it must be.
void BM_CsvOfLongTextsWithinBounds(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("long-texts.xlsx");
    const qint64 rows = state.range(0) == 2 ? 17000 : 13000;
    const QByteArray text(32000, 't');
    LedgerWorkbook::writeXlsxPackage(
        in,
        {{"Texts", repeated(worksheetHead(R"(<sheetData>)"),
                            R"(<row><c t="s"><v>0</v></c></row>)", rows, "</sheetData></worksheet>")}},
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" + text +
            "</t></si></sst>");
    Result<LumeraDocument> doc = DocumentIO::openFile(in);
    if (!doc) {
        state.SkipWithError("the workbook did not open");
        return;
    }
    const bool failing = state.range(0) == 1;
    const bool pastLimit = state.range(0) == 2;
    const QString out = dir.filePath("long-texts.csv");
    for (auto _ : state) {
        BenchMemory::resetPeakResident();
        const double before = BenchMemory::residentMB();
        QElapsedTimer timer;
        timer.start();
        QString wrong;
        if (failing) {
            qint64 handed = 0;
            const auto fullAfter3MB = [&](const char*, size_t size) {
                handed += qint64(size);
                return handed <= qint64(3) << 20;
            };
            const std::optional<FileError> failure = CsvFormat::writeTo(doc.value(), fullAfter3MB);
            if (!failure || failure->userMessage() != QStringLiteral("The CSV text could not be written."))
                wrong = QStringLiteral("a failed write was not reported as one");
        } else if (pastLimit) {
            const auto failure = DocumentIO::saveFile(doc.value(), out, DocumentType::Csv);
            if (!failure || !failure->userMessage().contains(QStringLiteral("too large")))
                wrong = QStringLiteral("a CSV past the limit was not refused");
            else if (QFile::exists(out))
                wrong = QStringLiteral("a refused CSV was left behind");
        } else if (const auto failure = DocumentIO::saveFile(doc.value(), out, DocumentType::Csv)) {
            wrong = failure->userMessage();
        } else if (QFileInfo(out).size() != rows * (text.size() + 1)) {
            wrong = QStringLiteral("the CSV holds %1 bytes").arg(QFileInfo(out).size());
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const double peak = std::max(0.0, BenchMemory::peakResidentMB() - before);
        state.counters["peak_added_MB"] = peak;
        state.counters["seconds"] = seconds;
        if (!wrong.isEmpty()) {
            state.SkipWithError(wrong.toStdString().c_str());
            return;
        }
        if (seconds > kBoundSeconds || peak > kBoundMB) {
            state.SkipWithError("a bound was passed");
            return;
        }
    }
    state.counters["bound_MB"] = kBoundMB;
    state.counters["bound_s"] = kBoundSeconds;
}
BENCHMARK(BM_CsvOfLongTextsWithinBounds)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// A DOCX whose 100,000 styles each build on the one before (0.55 MB): the
// properties of the first styles only are held, resolved where they stand.
void BM_DocxStyleChain(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("styles.docx");
    const QByteArray w = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
    int next = 0;
    StreamedPackage::write(
        in, {{"[Content_Types].xml",
              StreamedPackage::text(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                                    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                                    R"(<Default Extension="xml" ContentType="application/xml"/>)"
                                    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
                                    R"(</Types>)")},
             {"_rels/.rels",
              StreamedPackage::text(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
                                    R"(</Relationships>)")},
             {"word/document.xml", StreamedPackage::text("<w:document " + w +
                                                         R"(><w:body><w:p><w:pPr><w:pStyle w:val="s99999"/></w:pPr>)"
                                                         R"(<w:r><w:t>styled</w:t></w:r></w:p></w:body></w:document>)")},
             {"word/styles.xml", [&, started = false](QByteArray& out) mutable {
                  if (!std::exchange(started, true)) {
                      out += "<w:styles " + w + ">";
                      return true;
                  }
                  for (int i = 0; i < 4096 && next < 100000; ++i, ++next) {
                      out += R"(<w:style w:type="paragraph" w:styleId="s)" + QByteArray::number(next) + R"(">)";
                      if (next > 0)
                          out += R"(<w:basedOn w:val="s)" + QByteArray::number(next - 1) + R"("/>)";
                      out += R"(<w:rPr><w:sz w:val=")" + QByteArray::number(20 + next % 10) + R"("/></w:rPr></w:style>)";
                  }
                  if (next < 100000)
                      return true;
                  out += "</w:styles>";
                  return false;
              }}});
    const double inputMB = double(QFileInfo(in).size()) / 1e6;
    for (auto _ : state) {
        BenchMemory::resetPeakResident();
        const double before = BenchMemory::residentMB();
        QElapsedTimer timer;
        timer.start();
        bool opened = false;
        {
            const auto document = orvex::DocxParser::parseFile(in);
            opened = document.ok();
        }
        holdToBounds(state, inputMB, double(timer.elapsed()) / 1e3,
                     std::max(0.0, BenchMemory::peakResidentMB() - before));
        state.counters["opened"] = opened ? 1 : 0;
    }
    state.counters["input_KB"] = inputMB * 1e3;
}
BENCHMARK(BM_DocxStyleChain)->Iterations(1)->Unit(benchmark::kMillisecond);

// Shared strings with an entity XML does not define, or with bytes that are
// not UTF-8: refused at once, each with a message naming its fault.
void BM_FaultyTextInSharedStrings(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("faulty.xlsx");
    const QByteArray fault = state.range(0) == 0 ? QByteArray("&undefined;") : QByteArray("\xff\xfe");
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Faulty", sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")}},
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" + fault +
            "</t></si></sst>");
    measure(state, in, dir.filePath("faulty-out.xlsx"));
}
BENCHMARK(BM_FaultyTextInSharedStrings)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A worksheet of some kilobytes: a hidden, sized column run over the whole
// width, repeated; read in time of its elements and of the columns, not of
// their product.
void BM_RepeatedHiddenColumns(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("columns.xlsx");
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Columns", repeated(worksheetHead(R"(<cols>)"),
                                  R"(<col min="1" max="16384" width="3" hidden="1"/>)", state.range(0),
                                  R"(</cols><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)"
                                  R"(</worksheet>)")}});
    measure(state, in, dir.filePath("columns-out.xlsx"));
    if (state.counters["saved"] != 1) {
        ++failedRuns;
        state.SkipWithError("repeated column runs did not save");
    }
}
BENCHMARK(BM_RepeatedHiddenColumns)
    ->Arg(300)
    ->Arg(30000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One formula asking for an array of a million texts of 30,000 characters
// (a product no memory holds), alone and inside IFERROR: the array-limit
// error, never an abort.
void BM_ArrayOfLongTexts(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("texts.xlsx");
    const QByteArray formula = state.range(0) == 0 ? "SUMPRODUCT(LEN(REPT(\"x\",30000)&amp;ROW(A:B)))"
                                                   : "IFERROR(SUMPRODUCT(LEN(REPT(\"x\",30000)&amp;ROW(A:B))),1)";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Texts", sheetXml("<row r=\"1\"><c r=\"A1\"><f>" + formula + "</f></c></row>")}});
    const QString out = dir.filePath("texts-out.csv");
    measure(state, in, out, true);
    QFile saved(out);
    if (!saved.open(QIODevice::ReadOnly) || saved.readLine().trimmed() != "#NUM!") {
        ++failedRuns;
        state.SkipWithError("the formula did not give the array-limit error");
    }
}
BENCHMARK(BM_ArrayOfLongTexts)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A hundred formulas each spilling a million numbers: the cells a sheet's
// spills fill share one budget, and the rest spill nothing.
void BM_ManySpills(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("spills.xlsx");
    QByteArray cells;
    for (int c = 0; c < 100; ++c)
        cells += "<c r=\"" + LumeraDocument::columnLetter(c).toLatin1() + "1\"><f>SEQUENCE(1000000)</f></c>";
    LedgerWorkbook::writeXlsxPackage(in, {{"Spills", sheetXml("<row r=\"1\">" + cells + "</row>")}});
    measure(state, in, dir.filePath("spills-out.xlsx"), true);
    if (state.counters["saved"] != 1) {
        ++failedRuns;
        state.SkipWithError("the workbook did not save");
    }
}
BENCHMARK(BM_ManySpills)->Iterations(1)->Unit(benchmark::kMillisecond);

// A macro that keeps allocating: stopped by the memory budget (1 GB above
// what the process held at its start), long before the time limit.
void BM_MacroAllocatingInALoop(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "lumera-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    for (auto _ : state) {
        BenchMemory::resetPeakResident();
        const double before = BenchMemory::residentMB();
        bool stopped = false;
        {
            ScriptEngine engine;
            engine.run(QStringLiteral("var kept = []; for (var i = 0; ; i++) kept.push('x'.repeat(4096) + i);"));
            stopped = engine.stoppedBy() == ScriptEngine::Stop::MemoryBudget;
        }
        state.counters["peak_added_MB"] = std::max(0.0, BenchMemory::peakResidentMB() - before);
        state.counters["stopped_by_memory"] = stopped ? 1 : 0;
    }
    state.counters["bound_MB"] = double(ScriptEngine::kDefaultMemoryBudget >> 20);
}
BENCHMARK(BM_MacroAllocatingInALoop)->Iterations(1)->Unit(benchmark::kMillisecond);

// An XLSX of `cells` numbers in column A under one number format whose code
// is `piece` written `count` times between `head` and `tail`.
void writeXlsxWithCode(const QString& path, const QByteArray& head, const QByteArray& piece, qint64 count,
                       const QByteArray& tail, int cells) {
    QByteArray rows;
    for (int r = 1; r <= cells; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\" s=\"1\"><v>1234.5</v></c></row>";
    LedgerWorkbook::writeXlsxPackage(
        path, {{"Codes", sheetXml(rows)}}, {},
        {{"xl/styles.xml",
          repeated(R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                   R"(<numFmts count="1"><numFmt numFmtId="164" formatCode=")" +
                       head,
                   piece, count,
                   tail + R"("/></numFmts><cellXfs count="2"><xf numFmtId="0"/>)"
                          R"(<xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>)")}});
}

// Codes of millions of characters on a few kilobytes: `piece` written
// `count` times between `head` and `tail`. A code is read in one pass and no
// further than a code may reach, so the cells' texts stay short and every
// save takes what an ordinary code takes.
struct HostileCode {
    const char* head;
    const char* piece;
    qint64 count;
    const char* tail;
};
const HostileCode kHostileCodes[] = {
    {"", "[Red]", 200000, "0"},  // each "[" once searched the rest of the code
    {"", "[Red]", 3000000, "0"},
    {"0", ",", 1000000, ""},     // scaling commas
    {"", "0", 15000000, ""},     // a text of that many digits for every cell
    {"", ";", 15000000, ""},     // empty sections
};
const char* const kOutputs[] = {"out.csv", "out.ods", "out.xlsx"};

// The first argument picks the code, the second the saved format.
void BM_HostileCode(benchmark::State& state) {
    const HostileCode& code = kHostileCodes[state.range(0)];
    QTemporaryDir dir;
    const QString in = dir.filePath("code.xlsx");
    writeXlsxWithCode(in, code.head, code.piece, code.count, code.tail, 1000);
    state.counters["code_M"] = double(code.count * qint64(qstrlen(code.piece))) / 1e6;
    const QString out = dir.filePath(QString::fromLatin1(kOutputs[state.range(1)]));
    measure(state, in, out);
    // The file opens and saves; a CSV holds each number whole.
    QFile saved(out);
    const bool read = saved.open(QIODevice::ReadOnly);
    if (!read || (state.range(1) == 0 && saved.readLine().trimmed() != "1234.5")) {
        ++failedRuns;
        state.SkipWithError("the file was not saved as it should be");
    }
}
BENCHMARK(BM_HostileCode)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kHostileCodes)) - 1, 1), {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A styles part holding `inside` (formats, cell styles, differential styles).
StreamedPackage::Part stylesPart(const QByteArray& inside) {
    return {"xl/styles.xml",
            StreamedPackage::text(R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                                  inside + "</styleSheet>")};
}

// Prints `in` to PDF through the converter, a process of its own, held to the
// bounds. A refusal (no file, the converter failing with its message) is an
// answer where `mayRefuse`; otherwise the PDF must hold pages.
void printHeld(benchmark::State& state, const QString& in, bool mayRefuse) {
    const double inputMB = double(QFileInfo(in).size()) / 1e6;
    const QString out = QFileInfo(in).absolutePath() + "/printed.pdf";
    for (auto _ : state) {
        const WholeProcess::Run run =
            WholeProcess::runProgram({WholeProcess::convertDriver(), in, out}, 4 * kBoundSeconds);
        QFile pdf(out);
        const QByteArray bytes = pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArray();
        const qsizetype pages = bytes.count("/Type /Page\n");
        state.counters["pages"] = double(pages);
        state.counters["input_KB"] = inputMB * 1e3;
        const bool printed = run.ok && bytes.startsWith("%PDF") && pages > 0;
        const bool refused = !run.ok && !run.timedOut && bytes.isEmpty();
        if (!printed && !(mayRefuse && refused)) {
            ++failedRuns;
            state.SkipWithError("the PDF was not printed");
            return;
        }
        holdToBounds(state, inputMB, run.seconds, run.peakMB);
    }
}

// One code of a 10,000-character literal on 20,000 cells, printed to PDF by
// the converter as a process of its own (printing needs the GUI's fonts):
// a cell's text is measured only as far as its column is wide. The PDF must
// hold pages.
void BM_LongLiteralCodePrinted(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("literal.xlsx");
    writeXlsxWithCode(in, "&quot;", "x", 10000, "&quot;0", 20000);
    printHeld(state, in, false);
}
BENCHMARK(BM_LongLiteralCodePrinted)->Iterations(1)->Unit(benchmark::kMillisecond);

// Many validation rules saved as ODS, whose cells name their rule one by one:
// 20,000 rules of one whole row each (A1:XFD1, A2:XFD2, ...), or 2,000 or
// 16,384 of one whole column each, above a few rows of numbers. A row's names
// are found from its rules' column ends, so the save costs what the rules
// do; the save must give every rule back.
void BM_ManyValidationRulesToOds(benchmark::State& state) {
    const bool wholeRows = state.range(0) == 0;
    const int rules = wholeRows ? 20000 : int(state.range(0));
    QTemporaryDir dir;
    const QString in = dir.filePath("rules.xlsx");
    QByteArray validations = "<dataValidations count=\"" + QByteArray::number(rules) + "\">";
    for (int i = 0; i < rules; ++i) {
        const QByteArray ref = wholeRows ? "A" + QByteArray::number(i + 1) + ":XFD" + QByteArray::number(i + 1)
                                         : LumeraDocument::columnLetter(i).toLatin1() + "1:" +
                                               LumeraDocument::columnLetter(i).toLatin1() + "1048576";
        validations += R"(<dataValidation type="whole" operator="greaterThan" sqref=")" + ref +
                       R"("><formula1>0</formula1></dataValidation>)";
    }
    validations += "</dataValidations>";
    QByteArray rows;
    for (int r = 1; r <= 20; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r) + "</v></c></row>";
    LedgerWorkbook::writeXlsxPackage(in, {{"Rules", sheetXml(rows, validations)}});
    const QString out = dir.filePath("rules.ods");
    measure(state, in, out);
    Result<LumeraDocument> back = DocumentIO::openFile(out);
    const qsizetype kept = back ? back.value().sheets.value(0).dataValidations.size() : -1;
    state.counters["output_KB"] = double(QFileInfo(out).size()) / 1e3;
    state.counters["rules_back"] = double(kept);
    if (kept != rules) {
        ++failedRuns;
        state.SkipWithError("the save did not give every rule back");
    }
}
BENCHMARK(BM_ManyValidationRulesToOds)->Arg(0)->Arg(2000)->Arg(16384)->Iterations(1)->Unit(benchmark::kMillisecond);

// A number code of 254 "@" on cells of long texts: a shown text is built
// only as far as a cell shows, printed and saved. The argument picks five
// texts of 10 MB or twenty of 1 MB.
void BM_TextRepeatedByItsCode(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("at.xlsx");
    const bool huge = state.range(0) == 0;
    const int cells = huge ? 5 : 20;
    const qint64 length = huge ? 10000000 : 1000000;
    QByteArray rows;
    for (int r = 1; r <= cells; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\" s=\"1\" t=\"s\"><v>0</v></c></row>";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Texts", sheetXml(rows)}},
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
            QByteArray(length, 'y') + "</t></si></sst>",
        {stylesPart(R"(<numFmts count="1"><numFmt numFmtId="164" formatCode=")" + QByteArray(254, '@') +
                    R"("/></numFmts><cellXfs count="2"><xf numFmtId="0"/>)"
                    R"(<xf numFmtId="164" applyNumberFormat="1"/></cellXfs>)")});
    printHeld(state, in, false);
}
BENCHMARK(BM_TextRepeatedByItsCode)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A pane frozen 200,000 rows down over rows of heights of their own: each
// page finds at once the repeated rows that fit (here the pages pass the
// cap, and the export says so).
void BM_FrozenPaneFarDown(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("frozen.xlsx");
    QByteArray rows;
    for (int r = 1; r <= 200000; r += 100)
        rows += "<row r=\"" + QByteArray::number(r) + "\" ht=\"30\" customHeight=\"1\"><c r=\"A" +
                QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    rows += R"(<row r="200001"><c r="A200001"><v>1</v></c></row>)";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Frozen", sheetWith(R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="200000" )"
                                  R"(topLeftCell="A200001" activePane="bottomLeft" state="frozen"/>)"
                                  R"(</sheetView></sheetViews>)",
                                  rows)}});
    printHeld(state, in, true);
}
BENCHMARK(BM_FrozenPaneFarDown)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rows just above the height that prints nothing, a value on the last row:
// a million rows on some thousand pages are refused before any is drawn.
// The argument is the rows' height in tenths of a point.
void BM_LowRowsToTheEnd(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("low.xlsx");
    const QByteArray height = QByteArray::number(double(state.range(0)) / 10);
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Low", sheetWith("<sheetFormatPr defaultRowHeight=\"" + height + "\" customHeight=\"1\"/>",
                               R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                               R"(<row r="1048576"><c r="A1048576"><v>2</v></c></row>)")}});
    printHeld(state, in, true);
}
BENCHMARK(BM_LowRowsToTheEnd)->Arg(5)->Arg(6)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10,000 conditional rules over the whole sheet and 50,000 numbers, printed:
// each cell's text is read once, however many rules test it.
void BM_ManyConditionalRulesPrinted(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("rules.xlsx");
    QByteArray rows;
    for (int r = 1; r <= 10000; ++r) {
        rows += "<row r=\"" + QByteArray::number(r) + "\">";
        for (const char* col : {"A", "B", "C", "D", "E"})
            rows += "<c r=\"" + QByteArray(col) + QByteArray::number(r) + "\"><v>" + QByteArray::number(r % 97) +
                    "</v></c>";
        rows += "</row>";
    }
    QByteArray rules;
    for (int i = 1; i <= 10000; ++i)
        rules += R"(<conditionalFormatting sqref="A1:XFD1048576"><cfRule type="cellIs" dxfId="0" priority=")" +
                 QByteArray::number(i) + R"(" operator="greaterThan"><formula>)" + QByteArray::number(i % 100) +
                 "</formula></cfRule></conditionalFormatting>";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Rules", sheetXml(rows, rules)}}, {},
        {stylesPart(R"(<cellXfs count="1"><xf numFmtId="0"/></cellXfs>)"
                    R"(<dxfs count="1"><dxf><font><b/></font></dxf></dxfs>)")});
    printHeld(state, in, false);
}
BENCHMARK(BM_ManyConditionalRulesPrinted)->Iterations(1)->Unit(benchmark::kMillisecond);

// 20,000 wrapped cells of a 32,000-character text in a narrow column: each
// text is laid out only as far as the tallest row shows.
void BM_WrappedLongTextsPrinted(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("wrapped.xlsx");
    QByteArray rows;
    for (int r = 1; r <= 20000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\" s=\"1\" t=\"s\"><v>0</v></c></row>";
    QByteArray words;
    while (words.size() < 32000)
        words += "word" + QByteArray::number(words.size() % 97) + " ";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Wrapped", sheetWith(R"(<cols><col min="1" max="1" width="6" customWidth="1"/></cols>)", rows)}},
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" + words.left(32000) +
            "</t></si></sst>",
        {stylesPart(R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="0" applyAlignment="1">)"
                    R"(<alignment wrapText="1"/></xf></cellXfs>)")});
    printHeld(state, in, true);
}
BENCHMARK(BM_WrappedLongTextsPrinted)->Iterations(1)->Unit(benchmark::kMillisecond);

// 20 line charts each 100,000 rows tall over rows of heights of their own:
// a chart's place on a page costs a search, not a walk over its rows.
void BM_TallChartsOverRowHeights(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("charts.xlsx");
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QByteArray anchors;
    for (int i = 0; i < 20; ++i)
        anchors += "<xdr:twoCellAnchor><xdr:from><xdr:col>" + QByteArray::number(i % 4) +
                   "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + QByteArray::number(i * 10) +
                   "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>" +
                   QByteArray::number(i % 4 + 3) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
                   QByteArray::number(i * 10 + 100000) +
                   "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame macro=\"\"><a:graphic>"
                   "<a:graphicData><c:chart r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame>"
                   "<xdr:clientData/></xdr:twoCellAnchor>";
    const QByteArray drawing =
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" + rel + "\">" + anchors +
        "</xdr:wsDr>";
    const QByteArray chart = "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
                             "<c:chart><c:plotArea><c:lineChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
                             "<c:val><c:numRef><c:f>Charts!$A$1:$A$10</c:f></c:numRef></c:val></c:ser>"
                             "</c:lineChart></c:plotArea></c:chart></c:chartSpace>";
    QByteArray rows;
    for (int r = 1; r <= 100000; r += 50)
        rows += "<row r=\"" + QByteArray::number(r) + "\" ht=\"" + QByteArray::number(10 + r % 20) +
                "\" customHeight=\"1\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r % 13) + "</v></c></row>";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Charts", sheetWith({}, rows, R"(<drawing r:id="rId1"/>)")}}, {},
        {{"xl/worksheets/_rels/sheet1.xml.rels",
          StreamedPackage::text(rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                "/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>")},
         {"xl/drawings/drawing1.xml", StreamedPackage::text(drawing)},
         {"xl/drawings/_rels/drawing1.xml.rels",
          StreamedPackage::text(rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                "/chart\" Target=\"../charts/chart1.xml\"/></Relationships>")},
         {"xl/charts/chart1.xml", StreamedPackage::text(chart)}});
    printHeld(state, in, true);
}
BENCHMARK(BM_TallChartsOverRowHeights)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int status = tunedBenchmarkMain(argc, argv);
    return status != 0 ? status : failedRuns > 0 ? 1 : 0;
}
