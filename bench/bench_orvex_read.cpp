/*
 * Benchmarks DOCX reading by timing a full parse, a bare XML pass over the same document part,
 * picture resolving and style resolving. The four that need a document take its bytes from one
 * cache keyed by picture size, and fetch them before their timed loops, so that generating and
 * writing the document is not measured. The two read benchmarks share one body that also reports
 * memory, while the style benchmark builds its own XML and needs no package.
 */
#include "BenchMemory.h"
#include "OrvexBenchDocument.h"
#include "TunedBenchmarkMain.h"
#include "orvex/docx/DocxParser.h"
#include "orvex/docx/DocxWriter.h"
#include "orvex/docx/StylesParser.h"
#include "orvex/model/DocumentImageStore.h"

#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

// Reading DOCX: the 500-page benchmark document (20,000 paragraphs of 5 runs,
// 200 tables, 200 pictures) against a bare XML pass over its document part;
// the same text with 200 pictures of 1 MB, with the first and the cached
// resolve of its pictures; and style inheritance over a 5,000-style chain.
namespace {

using namespace orvex;

// Builds the package on the first request for a size and returns the stored bytes afterwards. The
// reference stays good when another size is added, because a std::map does not move its elements.
const QByteArray& package(qsizetype pictureSize) {
    static std::map<qsizetype, QByteArray> packages;
    auto& bytes = packages[pictureSize];
    if (bytes.isEmpty())
        bytes = DocxWriter::writeToData(OrvexBench::benchmarkDocument(20000, 200, pictureSize)).value();
    return bytes;
}

std::vector<ImageRun> pictures(const RichDocument& document) {
    std::vector<ImageRun> out;
    for (const Paragraph& p : document.paragraphs())
        for (const Run& run : p.runs)
            if (const ImageRun* image = run.as<ImageRun>())
                out.push_back(*image);
    return out;
}

void read(benchmark::State& state, qsizetype pictureSize) {
    const QByteArray& bytes = package(pictureSize);
    // Hands freed heap pages back to the system before the baseline is taken. Pages left over from
    // building the package would otherwise count in the baseline, and a parse reusing them would
    // show too small a peak.
    malloc_trim(0);
    const double before = BenchMemory::residentMB();
    BenchMemory::resetPeakResident();
    for (auto _ : state) {
        auto document = DocxParser::parse(bytes);
        if (!document.ok())
            state.SkipWithError("the package did not read");
        benchmark::DoNotOptimize(document);
    }
    state.counters["package_MB"] = double(bytes.size()) / 1e6;
    // The peak is reset once, before the loop, so this is the highest point over all iterations,
    // not an average.
    state.counters["peak_extra_MB"] = BenchMemory::peakResidentMB() - before;
}

void BM_DocxRead(benchmark::State& state) { read(state, 4096); }
BENCHMARK(BM_DocxRead)->Unit(benchmark::kMillisecond);

void BM_DocxReadLargePictures(benchmark::State& state) { read(state, qsizetype(1) << 20); }
BENCHMARK(BM_DocxReadLargePictures)->Unit(benchmark::kMillisecond);

// The floor for BM_DocxRead: expat over the same document part, no handler work.
void BM_DocxBareXmlPass(benchmark::State& state) {
    auto archive = OOXMLArchive::fromData(package(4096));
    // The part is extracted before the loop, so this floor leaves out unpacking, which BM_DocxRead
    // pays on each parse.
    const QByteArray xml = archive.value()->readPart(QStringLiteral("word/document.xml")).value();
    XmlEventReader::Handler nothing;
    for (auto _ : state) {
        XmlEventReader reader(nothing);
        benchmark::DoNotOptimize(reader.parse(xml));
    }
    state.counters["document_xml_MB"] = double(xml.size()) / 1e6;
}
BENCHMARK(BM_DocxBareXmlPass)->Unit(benchmark::kMillisecond);

// All 200 pictures of 1 MB resolved through a fresh store, then again from its cache.
void BM_PicturesFirstResolve(benchmark::State& state) {
    const QByteArray& bytes = package(qsizetype(1) << 20);
    for (auto _ : state) {
        // Parsing again for each iteration gives the pictures a store that has resolved none of
        // them yet; the pause keeps that parse out of the time.
        state.PauseTiming();
        const RichDocument document = DocxParser::parse(bytes).take();
        const auto images = pictures(document);
        state.ResumeTiming();
        for (const ImageRun& image : images)
            benchmark::DoNotOptimize(image.resolveImageData());
    }
}
BENCHMARK(BM_PicturesFirstResolve)->Unit(benchmark::kMillisecond);

void BM_PicturesCachedResolve(benchmark::State& state) {
    const RichDocument document = DocxParser::parse(package(qsizetype(1) << 20)).take();
    const auto images = pictures(document);
    // An untimed pass resolves each picture once, so the timed loop only repeats earlier requests.
    for (const ImageRun& image : images)
        image.resolveImageData();
    for (auto _ : state)
        for (const ImageRun& image : images)
            benchmark::DoNotOptimize(image.resolveImageData());
    state.counters["cached_MB"] = double(document.imageStore->cachedBytes()) / 1e6;
}
BENCHMARK(BM_PicturesCachedResolve)->Unit(benchmark::kMicrosecond);

// Style "S<i>" based on "S<i-1>", each setting one property.
void BM_ResolveInheritanceChain(benchmark::State& state) {
    const int n = int(state.range(0));
    QByteArray xml = R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)";
    // S0 has no parent and sets a size, S1 is based on S0 and sets bold, S2 is based on S1 and
    // sets a size again. With 5,000 styles, S4999 has 4,999 ancestors.
    for (int i = 0; i < n; ++i) {
        xml += R"(<w:style w:styleId="S)" + QByteArray::number(i) + R"(">)";
        if (i > 0)
            xml += R"(<w:basedOn w:val="S)" + QByteArray::number(i - 1) + R"("/>)";
        xml += i % 2 ? R"(<w:rPr><w:b/></w:rPr>)" : R"(<w:rPr><w:sz w:val="24"/></w:rPr>)";
        xml += "</w:style>";
    }
    xml += "</w:styles>";
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration parses the XML into a new parser with the clock stopped, so only
        // takeResolved() is timed.
        StylesParser reader;
        reader.run(xml);
        state.ResumeTiming();
        benchmark::DoNotOptimize(reader.takeResolved());
    }
}
BENCHMARK(BM_ResolveInheritanceChain)->Arg(5000)->ArgName("styles")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return tunedBenchmarkMain(argc, argv); }
