#include "BenchMemory.h"
#include "OrvexBenchDocument.h"
#include "TunedBenchmarkMain.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formatkit/XmlEventReader.h"
#include "orvex/docx/DocxWriter.h"
#include "orvex/model/RichDocument.h"
#include "orvex/odt/ODTParser.h"
#include "orvex/odt/ODTWriter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

// Writing rich-text documents: a 500-page DOCX (20,000 paragraphs of 5 runs,
// 200 tables, 200 pictures) and a quarter of it for linearity, to memory and
// to a file, one with 100 pictures of 1 MB for memory against package size,
// and ODT written and read with spans over 10-deep style chains against a
// bare XML pass over the same content.
namespace {

using namespace orvex;

using OrvexBench::benchmarkDocument;

void reportMemory(benchmark::State& state, double before, qint64 packageSize) {
    state.counters["package_MB"] = double(packageSize) / 1e6;
    state.counters["peak_extra_MB"] = BenchMemory::peakResidentMB() - before;
}

void BM_DocxWriteToData(benchmark::State& state) {
    const int paragraphs = int(state.range(0));
    const RichDocument document = benchmarkDocument(paragraphs, paragraphs / 100, 4096);
    malloc_trim(0);
    const double before = BenchMemory::residentMB();
    BenchMemory::resetPeakResident();
    qint64 size = 0;
    for (auto _ : state) {
        const auto bytes = DocxWriter::writeToData(document);
        size = bytes.ok() ? bytes.value().size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["paragraphs_per_s"] =
        benchmark::Counter(double(paragraphs) * double(state.iterations()), benchmark::Counter::kIsRate);
    reportMemory(state, before, size);
}
BENCHMARK(BM_DocxWriteToData)->Arg(5000)->Arg(20000)->ArgName("paragraphs")->Unit(benchmark::kMillisecond);

void BM_DocxWriteToFile(benchmark::State& state) {
    const RichDocument document = benchmarkDocument(20000, 200, 4096);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.docx"));
    for (auto _ : state)
        if (DocxWriter::write(document, path))
            state.SkipWithError("the write failed");
}
BENCHMARK(BM_DocxWriteToFile)->Unit(benchmark::kMillisecond);

// Memory against the package: the pictures are shared with the model, so
// what the write adds is the package and its parts.
void BM_DocxWriteLargePictures(benchmark::State& state) {
    const RichDocument document = benchmarkDocument(2000, 100, qsizetype(1) << 20);
    malloc_trim(0);
    const double before = BenchMemory::residentMB();
    BenchMemory::resetPeakResident();
    qint64 size = 0;
    for (auto _ : state) {
        const auto bytes = DocxWriter::writeToData(document);
        size = bytes.ok() ? bytes.value().size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    reportMemory(state, before, size);
    state.counters["peak_extra_per_package"] = (BenchMemory::peakResidentMB() - before) / (double(size) / 1e6);
}
BENCHMARK(BM_DocxWriteLargePictures)->Iterations(3)->Unit(benchmark::kMillisecond);

// A content part of paragraphs whose spans name the top of a 10-deep chain of
// text styles, as the ODT reads it.
QByteArray styledOdtContent(int paragraphs) {
    QByteArray out = "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                     "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"><office:automatic-styles>";
    for (int i = 0; i < 10; ++i)
        out += "<style:style style:name=\"T" + QByteArray::number(i) + "\" style:family=\"text\"" +
               (i < 9 ? " style:parent-style-name=\"T" + QByteArray::number(i + 1) + "\"" : QByteArray()) +
               "><style:text-properties fo:font-size=\"" + QByteArray::number(10 + i) + "pt\"" +
               (i == 9 ? " fo:font-weight=\"bold\"" : "") + "/></style:style>";
    out += "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"T0\">"
           "<style:paragraph-properties fo:margin-top=\"0.2cm\"/></style:style>"
           "</office:automatic-styles><office:body><office:text>";
    for (int i = 0; i < paragraphs; ++i)
        out += "<text:p text:style-name=\"P1\">Paragraph " + QByteArray::number(i) +
               " plain words <text:span text:style-name=\"T0\">styled words</text:span> and "
               "<text:span text:style-name=\"T3\">more<text:s text:c=\"2\"/>styled</text:span><text:tab/>end</text:p>";
    out += "</office:text></office:body></office:document-content>";
    return out;
}

QByteArray odtPackage(const QByteArray& content) {
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
    writer.addXMLPart(QStringLiteral("content.xml"), content);
    writer.addXMLPart(QStringLiteral("styles.xml"), ODTWriter::stylesXML());
    return writer.writeToData().value();
}

void BM_OdtWrite(benchmark::State& state) {
    const RichDocument document = benchmarkDocument(20000, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ODTWriter::writeToData(document));
}
BENCHMARK(BM_OdtWrite)->Unit(benchmark::kMillisecond);

void BM_OdtRead(benchmark::State& state) {
    const QByteArray package = odtPackage(styledOdtContent(20000));
    for (auto _ : state) {
        auto document = ODTParser::parse(package);
        if (!document.ok())
            state.SkipWithError("the package did not read");
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_OdtRead)->Unit(benchmark::kMillisecond);

// The floor for BM_OdtRead: expat over the same content part, no handler work.
void BM_OdtBareXmlPass(benchmark::State& state) {
    const QByteArray content = styledOdtContent(20000);
    XmlEventReader::Handler nothing;
    for (auto _ : state) {
        XmlEventReader reader(nothing);
        benchmark::DoNotOptimize(reader.parse(content));
    }
}
BENCHMARK(BM_OdtBareXmlPass)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return tunedBenchmarkMain(argc, argv); }
