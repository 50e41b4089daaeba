#include "platform/AllocatorTuning.h"
#include "BenchMemory.h"
#include "io/DocumentIO.h"
#include "formula/WorkbookRecalc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdlib>

namespace {

// The time of a phase, the heap in use after it and the peak resident size so far.
QString phaseLine(const char* phase, const QElapsedTimer& timer) {
    return QStringLiteral("%1: %2 ms (heap %3 MB, peak %4 MB)\n")
        .arg(QLatin1String(phase))
        .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1)
        .arg(double(BenchMemory::heapInUse()) / 1e6, 0, 'f', 1)
        .arg(BenchMemory::peakResidentMB(), 0, 'f', 1);
}

} // namespace

// lumera-convert IN OUT [--recalc]
int main(int argc, char** argv) {
    AllocatorTuning::applyAtStart(argv);
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    const bool recalc = args.removeAll(QStringLiteral("--recalc")) > 0;
    if (args.size() != 3) {
        err << "usage: lumera-convert IN OUT [--recalc]\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    Result<LumeraDocument> doc = DocumentIO::openFile(args[1]);
    if (!doc) {
        err << "open failed: " << doc.error().userMessage() << '\n';
        return 1;
    }
    err << phaseLine("open", timer);
    if (recalc) {
        timer.restart();
        if (!WorkbookRecalc::recalculateAll(doc.value())) {
            err << "recalc: not available\n";
        } else {
            err << phaseLine("recalc", timer);
        }
    }
    timer.restart();
    const DocumentType type = DocumentIO::typeForFileName(args[2]).value_or(DocumentType::Csv);
    if (auto failure = DocumentIO::saveFile(doc.value(), args[2], type)) {
        err << "save failed: " << failure->userMessage() << '\n';
        return 1;
    }
    err << phaseLine("save", timer);
    err.flush();
    // The workbook's memory goes back with the process: freeing a million
    // cells one by one would only lengthen the run being measured.
    std::_Exit(0);
}
