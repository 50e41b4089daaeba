#include "BenchMemory.h"
#include "formula/WorkbookRecalc.h"
#include "io/DocumentIO.h"
#include "io/pdf/PdfPageSetup.h"
#include "platform/AllocatorTuning.h"
#if LUMERA_CONVERT_PDF
#include "grid/CellTextMeasure.h"
#include "pdf/PdfExport.h"
#include <QGuiApplication>
#endif

#include "formatkit/NumberText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Whether the phase lines name the heap in use: the allocator walks every
// free block of every thread's heap to tell it, tens of milliseconds after a
// large file, which the run would count as its own.
bool g_showHeap = false;

// The time of a phase, the heap in use after it (with --heap) and the peak
// resident size so far.
QString phaseLine(const char* phase, const QElapsedTimer& timer) {
    const QString heap = g_showHeap
                             ? QStringLiteral("heap %1 MB, ").arg(double(BenchMemory::heapInUse()) / 1e6, 0, 'f', 1)
                             : QString();
    return QStringLiteral("%1: %2 ms (%3peak %4 MB)\n")
        .arg(QLatin1String(phase))
        .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1)
        .arg(heap)
        .arg(BenchMemory::peakResidentMB(), 0, 'f', 1);
}

// The output named on the command line, lowercased: the second name that is
// no option (nor an option's value).
QByteArray outputName(int argc, char** argv) {
    int names = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--time-limit") == 0) {
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--recalc") == 0 || std::strcmp(argv[i], "--heap") == 0)
            continue;
        if (++names == 2)
            return QByteArray(argv[i]).toLower();
    }
    return {};
}

// The seconds given to --time-limit, taken out of `args`: none without the
// option, zero when what follows is not a positive number.
std::optional<std::chrono::milliseconds> takeTimeLimit(QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--time-limit"));
    if (at < 0)
        return std::nullopt;
    const QString value = args.value(at + 1);
    args.remove(at, std::min<qsizetype>(2, args.size() - at));
    const std::optional<double> seconds = NumberText::parse(value);
    if (!seconds || !(*seconds > 0) || *seconds > 1e9)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::max<qint64>(1, qint64(*seconds * 1000.0)));
}

constexpr char kUsage[] = "usage: lumera-convert IN OUT [--recalc] [--time-limit SECONDS] [--heap]\n";

#if !LUMERA_CONVERT_PDF
// True when the output needs fonts, so a GUI application without a display:
// a PDF prints them, and a workbook's column widths are kept in characters of
// the digit its default font draws, measured as the window measures it, so
// the file saved here is the one the window's Save As writes. A CSV holds no
// widths.
bool needsFonts(const QByteArray& output) {
    return !output.endsWith(".csv");
}
#endif

} // namespace

// lumera-convert IN OUT [--recalc] [--time-limit SECONDS] [--heap]; OUT.pdf
// prints the first sheet as the export dialog does by default (A4, portrait,
// headers and grid lines). With --time-limit a calculation past it stops and
// nothing is written (exit code 3), as when the results pass what the
// workbook may hold; without it the calculation runs to its end.
int main(int argc, char** argv) {
    // Small inputs touch little heap: the tuned allocator would not pay for
    // the start-up it costs (the process runs twice).
    if (argc > 1 && AllocatorTuning::isLargeInput(argv[1]))
        AllocatorTuning::applyAtStart(argv);
    const QByteArray output = outputName(argc, argv);
#if LUMERA_CONVERT_PDF
    const bool pdf = output.endsWith(".pdf");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the window reads, shows and saves: stored widths count the drawn font's digits.
    CellTextMeasure::useDrawnDigit();
    PdfExport::useForSavedRows();
#else
    // Fonts need Qt's GUI libraries, which a CSV would only spend its
    // start-up loading: every other output is made by the build of this
    // program beside it that measures fonts.
    if (needsFonts(output)) {
        std::error_code unknown;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", unknown).string();
        const std::string measuring =
            std::filesystem::path(self).replace_filename("lumera-convert-pdf").string();
        execv(measuring.c_str(), argv);
        std::fprintf(stderr, "lumera-convert: cannot start %s to measure fonts\n", measuring.c_str());
        return 1;
    }
    QCoreApplication app(argc, argv);
#endif
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    const bool recalc = args.removeAll(QStringLiteral("--recalc")) > 0;
    g_showHeap = args.removeAll(QStringLiteral("--heap")) > 0;
    const std::optional<std::chrono::milliseconds> timeLimit = takeTimeLimit(args);
    if (args.size() != 3 || (timeLimit && timeLimit->count() == 0)) {
        err << kUsage;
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
    // What the output cannot hold because it was not read is said, as the window says it.
    if (!doc.value().notKept.isEmpty())
        err << "note: the input holds what Lumera does not read or cannot keep as it is: " << doc.value().notKept.join(QStringLiteral(", ")) << '\n';
    if (recalc) {
        timer.restart();
        // A calculation stopped (by the limit, or past what the workbook
        // may hold) writes nothing: its cells would hold values not calculated.
        if (const std::optional<QString> stopped =
                WorkbookRecalc::recalculateWithin(doc.value(), timeLimit.value_or(std::chrono::milliseconds(0)))) {
            err << "recalc stopped: " << *stopped << " Nothing was written.\n";
            err.flush();
            std::_Exit(3);
        }
        err << phaseLine("recalc", timer);
    }
    timer.restart();
#if LUMERA_CONVERT_PDF
    if (pdf) {
        if (doc.value().sheets.isEmpty()) {
            err << "save failed: the workbook has no sheet\n";
            return 1;
        }
        const Sheet& sheet = doc.value().sheets.constFirst();
        const PdfPageSetup setup =
            PdfPageSetup::forSheet(doc.value(), sheet, QStringLiteral("A4"), false, true, true);
        if (const std::optional<QString> failure = PdfExport::exportToFile(sheet, setup, args[2])) {
            err << "save failed: " << *failure << '\n';
            return 1;
        }
        err << phaseLine("pdf", timer);
        err.flush();
        std::_Exit(0);
    }
#endif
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
