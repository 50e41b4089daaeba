#include "platform/AllocatorTuning.h"
#include "BenchMemory.h"
#include "io/DocumentIO.h"
#include "formula/WorkbookRecalc.h"
#include "io/PdfPageSetup.h"
#include "pdf/PdfExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The time of a phase, the heap in use after it and the peak resident size so far.
QString phaseLine(const char* phase, const QElapsedTimer& timer) {
    return QStringLiteral("%1: %2 ms (heap %3 MB, peak %4 MB)\n")
        .arg(QLatin1String(phase))
        .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1)
        .arg(double(BenchMemory::heapInUse()) / 1e6, 0, 'f', 1)
        .arg(BenchMemory::peakResidentMB(), 0, 'f', 1);
}

// True when the output named on the command line is a PDF: printing needs
// fonts, so a GUI application without a display.
bool writesPdf(int argc, char** argv) {
    for (int i = argc - 1; i > 0; --i) {
        if (std::strcmp(argv[i], "--recalc") == 0)
            continue;
        return QByteArray(argv[i]).toLower().endsWith(".pdf");
    }
    return false;
}

} // namespace

// lumera-convert IN OUT [--recalc]; OUT.pdf prints the first sheet as the
// export dialog does by default (A4, portrait, headers and grid lines).
int main(int argc, char** argv) {
    AllocatorTuning::applyAtStart(argv);
    const bool pdf = writesPdf(argc, argv);
    if (pdf && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        pdf ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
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
    if (pdf) {
        if (doc.value().sheets.isEmpty()) {
            err << "save failed: the workbook has no sheet\n";
            return 1;
        }
        const Sheet& sheet = doc.value().sheets.constFirst();
        const PdfPageSetup setup = PdfPageSetup::forExport(sheet.name, QStringLiteral("A4"), false, true, true);
        if (const std::optional<QString> failure = PdfExport::exportToFile(sheet, setup, args[2])) {
            err << "save failed: " << *failure << '\n';
            return 1;
        }
        err << phaseLine("pdf", timer);
        err.flush();
        std::_Exit(0);
    }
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
