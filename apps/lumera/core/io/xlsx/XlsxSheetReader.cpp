#include "io/xlsx/XlsxSheetReader.h"

#include "io/xlsx/XlsxSheetHandler.h"

#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"
#include "io/InflateAhead.h"
#include "io/PieceReaders.h"
#include "io/PieceSizes.h"
#include "io/xlsx/XlsxRowSplitter.h"

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Counts the bytes of a worksheet part as they inflate; the failure once
// they pass what the cells read so far allow.
class WorksheetSizeGuard {
public:
    explicit WorksheetSizeGuard(const XlsxImportBudget& budget) : m_free(budget.freeWorksheetBytes) {}

    std::optional<QString> add(qint64 bytes, qint64 chargedUnits) {
        m_read += bytes;
        if (m_read <= m_free || m_read / XlsxImportBudget::kWorksheetBytesPerUnit <= chargedUnits)
            return std::nullopt;
        return QStringLiteral(
                   "A worksheet is larger than %L1 MB and holds fewer than one cell for each %L2 bytes.")
            .arg(m_free >> 20)
            .arg(XlsxImportBudget::kWorksheetBytesPerUnit);
    }

    // The part is bounded by the rule above, not by the archive's cap on a part.
    static constexpr qint64 kNoArchiveLimit = std::numeric_limits<qint64>::max();

private:
    qint64 m_free;
    qint64 m_read = 0;
};

// Worksheets smaller than this are read whole.
constexpr qint64 kPiecewiseFrom = qint64(4) << 20;
constexpr qsizetype kPieceSize = qsizetype(512) << 10;

// Reads a worksheet with its rows cut into pieces that `threads` helper
// threads parse and hand to `handler` in order. False when the worksheet
// does not suit this or anything failed: the caller then reads it whole.
bool readInPieces(const OOXMLArchive& archive, const QString& path, const XlsxImportBudget& budget,
                  XlsxSheetHandler& handler, int threads,
                  const std::function<XlsxRowPiece(const QByteArray&)>& readPiece) {
    XmlEventReader reader(handler);
    handler.attach(&reader);
    // What the handler charged as of the last piece it took over, for the
    // size guard on this thread while pieces are out.
    std::atomic<qint64> charged{0};
    PieceReaders<XlsxRowPiece> readers(
        threads, [&](const QByteArray& bytes, qsizetype) { return readPiece(bytes); },
        [&](XlsxRowPiece& piece) {
            if (piece.failed || !handler.takeOver(piece))
                return false;
            charged.store(handler.chargedUnits(), std::memory_order_relaxed);
            return true;
        });
    bool firstPiece = true;
    bool rowsOut = false; // pieces were handed out that may not be taken over yet
    // The handler is this thread's again once every piece is taken over.
    const auto drain = [&] {
        if (rowsOut && !readers.drain())
            return false;
        rowsOut = false;
        return true;
    };
    XlsxRowSplitter splitter({[&](const char* data, qsizetype n) { return drain() && reader.feed(data, n); },
                              [&](QByteArray piece) {
                                  if (std::exchange(firstPiece, false) &&
                                      (!handler.atRows() || reader.depth() != 2))
                                      return false;
                                  rowsOut = true;
                                  return readers.submit(std::move(piece), 2 * qsizetype(threads));
                              }},
                             PieceSizes(kPieceSize, threads, archive.partSize(path).value_or(0)));
    bool stopped = false;
    WorksheetSizeGuard guard(budget);
    const auto failure = InflateAhead::readPart(
        archive, path,
        [&](const char* data, qsizetype n) {
            const qint64 units = rowsOut ? charged.load(std::memory_order_relaxed) : handler.chargedUnits();
            stopped = guard.add(n, units) || !splitter.feed(data, n);
            return !stopped;
        },
        WorksheetSizeGuard::kNoArchiveLimit);
    return !stopped && !failure && splitter.finish() && drain() && reader.finish();
}

} // namespace

XlsxSheetReader::XlsxSheetReader(const XlsxStyles& styles, const QStringList* sharedStrings,
                                 XlsxImportBudget& budget)
    : m_styles(styles), m_sharedStrings(sharedStrings), m_budget(budget) {}

std::optional<FileError> XlsxSheetReader::read(const OOXMLArchive& archive, const QString& path, Sheet& sheet,
                                               int threads, QList<Scenario>* scenarios,
                                               qint64* filterConditionsNotKept) {
    if (const auto size = archive.partSize(path); threads > 1 && size && *size >= kPiecewiseFrom) {
        sheet.resize(kMaxRows, kMaxColumns);
        XlsxSheetHandler handler(m_styles, m_sharedStrings, m_budget, &sheet);
        handler.setCellMetadata(m_metadata);
        XlsxTextMemories memories;
        const auto readPiece = [&](const QByteArray& bytes) {
            XlsxRowPiece piece;
            // Room for the cells of a piece of small cells, to begin with.
            piece.cells.reserve(size_t(bytes.size() / 64));
            piece.items.reserve(size_t(bytes.size() / 64));
            std::unique_ptr<XlsxTextMemory> memory = memories.take();
            XlsxSheetHandler rows(m_styles, m_sharedStrings, m_budget, nullptr, &piece, memory.get());
            rows.setShownRowHeight(handler.shownRowHeight());
            rows.setCellMetadata(m_metadata);
            // The piece is wrapped in a sheetData element, one level below the worksheet.
            XmlEventReader pieceReader(rows, XmlEventReader::kDefaultMaxDepth - 1);
            rows.attach(&pieceReader);
            piece.failed = !XlsxRowSplitter::rowsAreSafe(bytes) || !pieceReader.feed("<sheetData>", 11) ||
                           !pieceReader.feed(bytes) || !pieceReader.feed("</sheetData>", 12) ||
                           !pieceReader.finish();
            rows.finishPiece();
            memories.giveBack(std::move(memory));
            return piece;
        };
        if (readInPieces(archive, path, m_budget, handler, threads - 1, readPiece)) {
            if (const auto failure = handler.fillArrays())
                return FileError::reader(*failure);
            handler.fillSheet(sheet);
            if (scenarios)
                *scenarios = handler.scenarios();
            if (filterConditionsNotKept)
                *filterConditionsNotKept = handler.filterConditionsNotKept();
            return std::nullopt;
        }
        // A limit it ran past is the failure a serial read would name,
        // after holding as much again; any other, read whole, names its own.
        if (handler.budgetFailure())
            return FileError::reader(*handler.budgetFailure());
        handler.refund();
        sheet.resize(0, 0);
    }

    sheet.resize(kMaxRows, kMaxColumns);
    XlsxSheetHandler handler(m_styles, m_sharedStrings, m_budget, &sheet);
    handler.setCellMetadata(m_metadata);
    XmlEventReader reader(handler);
    handler.attach(&reader);
    WorksheetSizeGuard guard(m_budget);
    std::optional<QString> tooLarge;
    const auto failure = InflateAhead::readPart(
        archive, path,
        [&](const char* data, qsizetype n) {
            tooLarge = guard.add(n, handler.chargedUnits());
            return !tooLarge && reader.feed(data, n);
        },
        WorksheetSizeGuard::kNoArchiveLimit);
    if (tooLarge)
        return FileError::reader(*tooLarge);
    if (failure)
        return FileError::reader(failure->description());
    if (!reader.finish())
        return FileError::reader(reader.errorMessage());
    if (const auto failure = handler.fillArrays())
        return FileError::reader(*failure);
    handler.fillSheet(sheet);
    if (scenarios)
        *scenarios = handler.scenarios();
    if (filterConditionsNotKept)
        *filterConditionsNotKept = handler.filterConditionsNotKept();
    return std::nullopt;
}
