/*
 * Times the opening, picture resolving and saving of a DOCX or ODT document, or writes a generated
 * DOCX to time them on. After the open, a recursive walk over the document's blocks fills one
 * Counts with totals and copies of the picture runs, and two resolve passes then go over those
 * copies. The phases share one timer, restarted as each time is taken, so their order decides what
 * each figure covers. Wrong usage exits with 2, a failed open or write with 1.
 */
#include "platform/AllocatorTuning.h"
#include "BenchMemory.h"
#include "OrvexBenchDocument.h"
#include "orvex/docx/DocxParser.h"
#include "orvex/docx/DocxWriter.h"
#include "orvex/model/DocumentImageStore.h"
#include "orvex/odt/ODTParser.h"
#include "orvex/odt/ODTWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

// orvex-convert IN [OUT]
//   opens a DOCX or ODT document as the engine's hosts do, prints the time of
//   each phase, the counts of what it holds and the peak memory to standard
//   error; with OUT, saves it by OUT's extension (docx, odt).
// orvex-convert --generate OUT.docx [PARAGRAPHS [PICTURE_BYTES]]
//   writes the benchmark document (20,000 paragraphs of 5 runs, a table and a
//   picture every 100 paragraphs) for timing the reader on it.
namespace {

using namespace orvex;

struct Counts {
    qint64 paragraphs = 0;
    qint64 tables = 0;
    // Kept as runs rather than a number, since both resolve passes need them after the walk.
    std::vector<ImageRun> pictures;
};

// Declared ahead because the walk is mutually recursive: paragraphs hold runs, and a shape's run
// holds paragraphs again.
void countRuns(const std::vector<Run>& runs, Counts& counts);

void countParagraphs(const std::vector<Paragraph>& paragraphs, Counts& counts) {
    for (const Paragraph& p : paragraphs) {
        ++counts.paragraphs;
        countRuns(p.runs, counts);
    }
}

// A nested table counts as one of its own: a table with one table inside a cell adds 2, and the
// paragraphs of both are counted.
void countTable(const DocTable& table, Counts& counts) {
    ++counts.tables;
    for (const TableRow& row : table.rows)
        for (const TableCell& cell : row.cells) {
            countParagraphs(cell.paragraphs, counts);
            for (const DocTable& nested : cell.nestedTables)
                countTable(nested, counts);
        }
}

// Text inside a shape adds to the paragraph total, while a tracked change only wraps runs of the
// paragraph it stands in, so its pictures are found without counting a paragraph more.
void countRuns(const std::vector<Run>& runs, Counts& counts) {
    for (const Run& run : runs) {
        if (const ImageRun* image = run.as<ImageRun>())
            counts.pictures.push_back(*image);
        else if (const ShapeRun* shape = run.as<ShapeRun>())
            countParagraphs(shape->textParagraphs, counts);
        else if (const TrackedChangeRun* change = run.as<TrackedChangeRun>())
            countRuns(change->runs, counts);
    }
}

// Restarts the timer as it reads it, so a second call gives only the time since the first.
double msSince(QElapsedTimer& timer) {
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

int generate(const QStringList& args, QTextStream& err) {
    const int paragraphs = args.size() > 3 ? args[3].toInt() : 20000;
    const qsizetype pictureBytes = args.size() > 4 ? args[4].toLongLong() : 4096;
    // The default 20000 paragraphs pass 200 as the second argument; fewer than 100 pass 0.
    const RichDocument document = OrvexBench::benchmarkDocument(paragraphs, paragraphs / 100, pictureBytes);
    if (const auto failure = DocxWriter::write(document, args[2])) {
        err << "write failed: " << failure->description() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Comes before Qt is set up, as the tuning makes the process run twice.
    AllocatorTuning::applyAtStart(argv);
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    // Tested before the argument count, because this form takes up to five arguments and the other
    // at most three.
    if (args.size() >= 3 && args[1] == u"--generate")
        return generate(args, err);
    if (args.size() < 2 || args.size() > 3) {
        err << "usage: orvex-convert IN [OUT]\n       orvex-convert --generate OUT.docx [PARAGRAPHS [PICTURE_BYTES]]\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const QString in = args[1];
    const QString inType = QFileInfo(in).suffix().toLower();
    // Any suffix but odt, even none, goes to the DOCX parser.
    OrvexResult<RichDocument> opened = inType == u"odt" ? ODTParser::parseFile(in) : DocxParser::parseFile(in);
    if (!opened.ok()) {
        err << "open failed: " << opened.errorDescription() << '\n';
        return 1;
    }
    const RichDocument document = opened.take();
    err << "open: " << msSince(timer) << " ms\n";

    Counts counts;
    for (const DocumentBlock& block : document.blocks) {
        if (const Paragraph* p = block.paragraph())
            countParagraphs({*p}, counts);
        else if (const DocTable* t = block.table())
            countTable(*t, counts);
    }
    err << "paragraphs: " << counts.paragraphs << ", tables: " << counts.tables
        << ", pictures: " << counts.pictures.size() << ", comments: " << document.comments.size()
        << ", footnotes: " << document.footnotes.size() << '\n';

    qint64 pictureBytes = 0;
    // A picture that does not resolve adds 0 bytes and stops nothing.
    for (const ImageRun& image : counts.pictures)
        pictureBytes += image.resolveImageData().value_or(QByteArray()).size();
    err << "pictures, first resolve: " << msSince(timer) << " ms (" << pictureBytes / 1e6 << " MB)\n";
    // The same run objects again, results dropped: set against the first time, this shows what a
    // repeated resolve costs.
    for (const ImageRun& image : counts.pictures)
        image.resolveImageData();
    err << "pictures, second resolve: " << msSince(timer) << " ms\n";

    if (args.size() == 3) {
        const QString out = args[2];
        const QString outType = QFileInfo(out).suffix().toLower();
        // An unknown extension is put as a write failure, so it takes the same error exit as a
        // failed save.
        std::optional<FormatKitError> failure;
        if (outType == u"docx")
            failure = DocxWriter::write(document, out);
        else if (outType == u"odt")
            failure = ODTWriter::write(document, out);
        else
            failure = FormatKitError{FormatKitError::Kind::WriteFailed, QStringLiteral("unknown output type")};
        if (failure) {
            err << "save failed: " << failure->description() << '\n';
            return 1;
        }
        err << "save: " << msSince(timer) << " ms\n";
    }
    err << "peak memory: " << BenchMemory::peakResidentMB() << " MB\n";
    return 0;
}
