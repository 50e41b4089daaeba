#include "io/ods/OdsReader.h"

#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"
#include "io/ImportLimits.h"
#include "io/InflateAhead.h"
#include "io/NotKept.h"
#include "io/PiecePlaces.h"
#include "io/PieceReaders.h"
#include "io/TextCells.h"
#include "io/XmlTagSearch.h"
#include "io/ods/OdsContentHandler.h"
#include "io/ods/OdsLinks.h"
#include "io/ods/OdsNames.h"
#include "io/ods/OdsRowScanner.h"
#include "io/ods/OdsRowSplitter.h"
#include "io/ods/OdsSettingsHandler.h"
#include "io/ods/OdsXml.h"
#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct Workbook {
    QList<Sheet> sheets;
    QList<NamedRange> names;
    QList<ExternalBook> books; // the other documents formulas read
    std::optional<QString> defaultFontName;
    std::optional<double> defaultFontSize;
    bool date1904 = false;
    bool structureProtected = false;
    std::optional<PasswordVerifier> structureKey;
    NotKept notKept;
    int activeSheet = 0; // the sheet the settings show first
    qint64 cells = 0;      // charged to the budget
};

// The manifest lists what the package holds besides its parts of XML: the
// charts and other objects embedded as documents of their own. None of them
// is read. (Its pictures are not counted: some stand in for a chart where it
// cannot be drawn; the content tells the pictures shown.)
class ManifestHandler : public XmlEventReader::Handler {
public:
    qsizetype charts = 0;
    qsizetype objects = 0;

    void startElement(std::string_view name, const XmlEventReader::Attributes& a) override {
        if (OdsXml::localName(name) != "file-entry")
            return;
        std::string_view path, type;
        for (int i = 0; i < a.count(); ++i) {
            const std::string_view attribute = OdsXml::localName(a.nameAt(i));
            if (attribute == "full-path")
                path = a.valueAt(i);
            else if (attribute == "media-type")
                type = a.valueAt(i);
        }
        const bool folder = path.size() > 1 && path.back() == '/';
        if (folder && type == "application/vnd.oasis.opendocument.chart")
            ++charts;
        else if (folder && type.starts_with("application/vnd.oasis.opendocument."))
            ++objects;
    }
};

// What the package holds that is not read, as its manifest lists it; a
// manifest that cannot be read is named.
void readManifest(const OOXMLArchive& archive, NotKept& notKept) {
    const QString path = QStringLiteral("META-INF/manifest.xml");
    if (!archive.hasPart(path))
        return;
    ManifestHandler manifest;
    XmlEventReader xml(manifest);
    // Older packages name the manifest's document type; it declares nothing.
    xml.allowDoctypeWithoutDeclarations();
    const auto bytes = archive.readPart(path);
    if (!bytes || !xml.parse(bytes.value())) {
        notKept.addDamaged(path, QStringLiteral("the list of the file’s charts and pictures"));
        return;
    }
    notKept.add(QStringLiteral("chart"), QStringLiteral("charts"), manifest.charts);
    notKept.add(QStringLiteral("embedded object"), QStringLiteral("embedded objects"), manifest.objects);
}

// The content is streamed, never held whole: any up to kFreeContentBytes is
// read, and more while it holds at least one cell element for each
// kContentBytesPerCell bytes read, so that content which inflates far beyond
// what its cells need is refused early while every workbook within the cell
// limit opens.
constexpr qint64 kFreeContentBytes = qint64(1) << 30;
constexpr qint64 kContentBytesPerCell = 512;

std::optional<QString> contentTooLarge(qint64 read, qint64 cellElements) {
    if (read <= kFreeContentBytes || read / kContentBytesPerCell <= cellElements)
        return std::nullopt;
    return QStringLiteral(
               "The content is larger than %L1 MB and holds fewer than one cell for each %L2 bytes.")
        .arg(kFreeContentBytes >> 20)
        .arg(kContentBytesPerCell);
}

// Content smaller than this is read on one thread.
constexpr qint64 kPiecewiseFrom = qint64(4) << 20;
constexpr qsizetype kPieceSize = qsizetype(512) << 10;

struct RowsPiece {
    std::vector<OdsParsedRow> rows;
    // The tags of row groups and header rows among the rows, in order: the
    // rows marked as edges stand for them.
    std::vector<QByteArray> edgeTags;
    bool failed = false;
};

// Row groups and header rows a piece's rows may lie in beyond those around
// the start of their run: a piece is parsed as if that much deeper, and a
// row placed deeper than that is read whole, so that pieces refuse no less
// deep nesting than a read on one thread does.
constexpr int kEdgeDepth = 16;

// The buffers a piece of rows is trimmed into before its parse, and the
// cells of the texts met lately, handed from piece to piece: one set for each
// thread reading at once.
struct Scratch {
    QByteArray edged;
    QByteArray trimmed;
    QByteArray shownDropped;
    OdsRowScanner scanner;
    TextCells texts;
};

class Scratches {
public:
    std::unique_ptr<Scratch> take() {
        std::lock_guard lock(m_mutex);
        if (m_spare.empty())
            return std::make_unique<Scratch>();
        std::unique_ptr<Scratch> scratch = std::move(m_spare.back());
        m_spare.pop_back();
        return scratch;
    }
    void give(std::unique_ptr<Scratch> scratch) {
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(scratch));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Scratch>> m_spare;
};

// Reads the content with its runs of rows cut into pieces that `threads`
// helper threads parse, placed by `handler` in order. False when the content
// does not suit this or anything failed: the caller then reads it whole.
bool readRowsInPieces(const OOXMLArchive& archive, OdsContentHandler& handler, int threads) {
    XmlEventReader xml(handler);
    handler.reader = &xml;
    // Where the run of rows being read began: the handler as it stood, and its depth.
    std::optional<OdsContentHandler> runStart;
    int runDepth = 0;
    PiecePlaces places;
    qsizetype submitted = 0;
    // Cell elements read as of the last piece placed, for the size check on
    // this thread while pieces are out.
    std::atomic<qint64> cellElements{0};
    Scratches scratches;
    const auto readPiece = [&](const QByteArray& bytes, qsizetype index) {
        RowsPiece piece;
        if (XmlTagSearch::hidesMarkup(std::string_view(bytes.constData(), size_t(bytes.size())))) {
            piece.failed = true; // markup a textual cut cannot see through
            places.parsed(index, std::nullopt);
            return piece;
        }
        // The piece is wrapped in an element, one level below the rows' parent.
        const int maxDepth = XmlEventReader::kDefaultMaxDepth - runDepth + 1 - kEdgeDepth;
        // The scanner's and the trimming's buffers are kept from piece to
        // piece: fresh ones for every piece cost their pages' zeroing anew.
        std::unique_ptr<Scratch> scratch = scratches.take();
        const auto view = [](const QByteArray* b) {
            return std::string_view(b->constData(), size_t(b->size()));
        };
        std::optional<OdsContentHandler> rows;
        // Parses `parsed` into the piece's rows afresh; true when it failed.
        const auto parse = [&](const QByteArray* parsed) {
            piece.rows.clear();
            if (rows)
                scratch->texts = rows->takeTexts();
            rows.emplace(runStart->rowsReader(&piece.rows));
            rows->useTexts(std::move(scratch->texts));
            XmlEventReader reader(*rows, maxDepth);
            rows->reader = &reader;
            bool failed;
            // Rows of the plain forms are read straight; the XML reader reads the
            // rest, with what it never reads dropped before the parse.
            if (scratch->scanner.read(view(parsed), reader, *rows, maxDepth)) {
                failed = reader.failed() || !rows->failure.isEmpty();
            } else {
                if (OdsRowSplitter::dropUnreadValueTypes(view(parsed), scratch->trimmed))
                    parsed = &scratch->trimmed;
                if (OdsRowSplitter::dropShownValues(view(parsed), scratch->shownDropped))
                    parsed = &scratch->shownDropped;
                failed = !reader.feed("<w>", 3) || !reader.feed(*parsed) || !reader.feed("</w>", 4) ||
                         !reader.finish() || !rows->failure.isEmpty();
            }
            rows->reader = nullptr;
            return failed;
        };
        piece.failed = parse(&bytes);
        // The tags of row groups and header rows fail a piece of rows: taken
        // out, it is parsed again (honest pieces are never searched for them).
        if (piece.failed && OdsRowSplitter::takeEdgeTags(view(&bytes), scratch->edged, piece.edgeTags))
            piece.failed = parse(&scratch->edged);
        scratch->texts = rows->takeTexts();
        scratches.give(std::move(scratch));
        // Each tag taken out stands among the rows, in its place (an element
        // of the stand-in's name in the file itself would stand there too).
        if (!piece.failed)
            piece.failed = size_t(std::count_if(piece.rows.cbegin(), piece.rows.cend(), [](const OdsParsedRow& r) {
                               return r.edge;
                           })) != piece.edgeTags.size();
        // Its formulas are shared here when the pieces before told where it begins.
        const std::optional<qint64> start = places.parsed(
            index, piece.failed ? std::nullopt : std::optional(OdsContentHandler::rowsSpanned(piece.rows)));
        if (start && !piece.failed)
            rows->shareFormulas(piece.rows, *start);
        return piece;
    };
    PieceReaders<RowsPiece> readers(threads, readPiece, [&](RowsPiece& piece) {
        if (piece.failed)
            return false;
        // The tags of row groups and header rows are read where they stand,
        // by the reader outside the pieces, which the placing has to itself
        // while a run is out: it checks them as it checks the rest.
        auto tag = piece.edgeTags.cbegin();
        for (OdsParsedRow& row : piece.rows) {
            if (row.edge) {
                if (!xml.feed(*tag++) || !handler.failure.isEmpty())
                    return false;
            } else if (xml.depth() > runDepth + kEdgeDepth || !handler.acceptRow(std::move(row))) {
                return false;
            }
        }
        cellElements.store(handler.cellElements(), std::memory_order_relaxed);
        return true;
    });
    // A run's pieces are out: the handler is this thread's again once they are placed.
    bool inRun = false;
    OdsRowSplitter splitter(
        {[&](const char* data, qsizetype n) {
             // What follows a run is read once the run's rows are placed.
             if (inRun && !readers.drain())
                 return false;
             inRun = false;
             return xml.feed(data, n) && handler.failure.isEmpty();
         },
         [&](QByteArray piece, bool first) {
             if (first) {
                 if (!handler.betweenRows())
                     return false;
                 runStart.emplace(handler.rowsReader(nullptr));
                 runDepth = xml.depth();
                 cellElements.store(handler.cellElements(), std::memory_order_relaxed);
                 inRun = true;
                 places.begin(submitted, handler.rowPosition());
             }
             ++submitted;
             return readers.submit(std::move(piece), 2 * qsizetype(threads));
         }},
        PieceSizes(kPieceSize, threads, archive.partSize(QStringLiteral("content.xml")).value_or(0)));
    bool stopped = false;
    qint64 read = 0;
    const auto failure = InflateAhead::readPart(
        archive, QStringLiteral("content.xml"),
        [&](const char* data, qsizetype n) {
            read += n;
            const qint64 cells =
                inRun ? cellElements.load(std::memory_order_relaxed) : handler.cellElements();
            stopped = contentTooLarge(read, cells) || !splitter.feed(data, n);
            return !stopped;
        },
        std::numeric_limits<qint64>::max());
    return !stopped && !failure && splitter.finish() && (!inRun || readers.drain()) && xml.finish() &&
           handler.failure.isEmpty();
}

Result<Workbook> readPackage(const QByteArray& data, int threads) {
    auto archive = OOXMLArchive::fromData(data);
    if (!archive)
        return FileError::reader(archive.error().description());
    // The parts stream through the parser: no copy of them is held.
    OdsContentHandler handler;
    handler.budget = std::make_shared<InputBudget>(data.size());
    // styles.xml first: the number styles of named cell styles. A damaged
    // one is named: the content read without it would look like another workbook.
    if (archive.value()->hasPart(QStringLiteral("styles.xml"))) {
        XmlEventReader styles(handler);
        handler.reader = &styles;
        const auto readFailure =
            archive.value()->readPart(QStringLiteral("styles.xml"), [&](const char* data, qsizetype size) {
                return styles.feed(data, size);
            });
        if (!handler.failure.isEmpty())
            return FileError::reader(handler.failure);
        if (readFailure)
            return FileError::reader(QStringLiteral("The styles part is damaged: ") +
                                     readFailure->description());
        if (styles.failed() || !styles.finish())
            return FileError::reader(QStringLiteral("The styles part is damaged: ") + styles.errorMessage());
        handler.sheets.clear();
        handler.names.clear();
    }
    // A large content's rows are parsed on several threads; where that does
    // not suit the content, or fails, it is read again on one, which gives
    // the failure a serial read names.
    const auto size = archive.value()->partSize(QStringLiteral("content.xml"));
    bool read = false;
    if (threads > 1 && size && *size >= kPiecewiseFrom) {
        OdsContentHandler inPieces = handler.rowsReader(nullptr);
        // A read that does not suit the content is read again: it charges a budget of its own.
        inPieces.budget = std::make_shared<InputBudget>(data.size());
        // What the styles part took stays taken.
        for (const auto kind :
             {InputBudget::Kind::Cells, InputBudget::Kind::Elements, InputBudget::Kind::Characters})
            inPieces.budget->setLeft(kind, handler.budget->left(kind));
        if ((read = readRowsInPieces(*archive.value(), inPieces, threads - 1)))
            handler = std::move(inPieces);
        else if (!inPieces.failure.isEmpty())
            return FileError::reader(inPieces.failure); // a limit: read again, it would fail alike
    }
    if (!read) {
        XmlEventReader xml(handler);
        handler.reader = &xml;
        std::optional<QString> tooLarge;
        qint64 bytes = 0;
        const auto readFailure = InflateAhead::readPart(
            *archive.value(), QStringLiteral("content.xml"),
            [&](const char* data, qsizetype size) {
                bytes += size;
                tooLarge = contentTooLarge(bytes, handler.cellElements());
                return !tooLarge && xml.feed(data, size);
            },
            std::numeric_limits<qint64>::max());
        if (tooLarge)
            return FileError::reader(*tooLarge);
        if (!handler.failure.isEmpty())
            return FileError::reader(handler.failure);
        if (readFailure)
            return FileError::reader(readFailure->description());
        if (xml.failed() || !xml.finish()) {
            if (!handler.failure.isEmpty())
                return FileError::reader(handler.failure);
            // A fault of the XML names the part; a limit the file passes speaks for itself.
            const QString& message = xml.errorMessage();
            return FileError::reader(message.startsWith(u"XML")
                                         ? QStringLiteral("The content part is damaged: ") + message
                                         : message);
        }
    }
    handler.reader = nullptr;
    // List rules reading names hold the names' items as their own.
    QHash<QString, QList<const NamedRange*>> namesByKey;
    for (const NamedRange& n : std::as_const(handler.names))
        namesByKey[n.name.toCaseFolded()].append(&n);
    const auto formulaOf = [&](const QString& name, const QString& sheet) -> const QString* {
        const NamedRange* found = nullptr;
        for (const NamedRange* n : namesByKey.value(name.toCaseFolded())) {
            if (n->scope() == sheet)
                return n->formula ? &*n->formula : nullptr;
            if (!n->scope())
                found = n;
        }
        return found && found->formula ? &*found->formula : nullptr;
    };
    if (!ImportLimits::chargeListsThroughNames(handler.sheets, formulaOf, *handler.budget))
        return FileError::reader(handler.budget->refusalWithFigures(InputBudget::Kind::Characters));
    NotKept notKept;
    readManifest(*archive.value(), notKept);
    notKept.add(QStringLiteral("embedded object"), QStringLiteral("embedded objects"), handler.drawn.objects);
    notKept.add(QStringLiteral("picture"), QStringLiteral("pictures"), handler.drawn.pictures);
    notKept.add(QStringLiteral("shape"), QStringLiteral("shapes"), handler.drawn.shapes);
    notKept.add(QStringLiteral("form control"), QStringLiteral("form controls"), handler.drawn.controls);
    handler.autoFilters.fill(handler.sheets, handler.date1904, notKept);
    // LibreOffice writes its conditional formats twice, the second time as
    // conditions of cell styles, as Gnumeric and older programs write them alone.
    notKept.add(QStringLiteral("conditional format"), QStringLiteral("conditional formats"),
                handler.conditionalFormats > 0 ? handler.conditionalFormats : handler.conditionalStyles());
    handler.calculation.noteCriteria(handler.sheets, notKept);
    int activeSheet = 0;
    if (archive.value()->hasPart(QStringLiteral("settings.xml"))) {
        OdsSettingsHandler settings;
        XmlEventReader settingsXml(settings);
        // The settings hold only the view (frozen panes): damaged or not well
        // formed, the workbook opens without them, and says so. Panes read
        // before XML that breaks off are kept; bytes that fail their check are not.
        const auto damaged = archive.value()->readPart(
            QStringLiteral("settings.xml"),
            [&](const char* data, qsizetype size) { return settingsXml.feed(data, size) || true; });
        if (damaged || settingsXml.failed() || !settingsXml.finish())
            notKept.addDamaged(QStringLiteral("settings.xml"), QStringLiteral("the view settings, such as frozen panes"));
        if (damaged)
            settings.panes.clear();
        for (qsizetype i = 0; i < handler.sheets.size(); ++i) {
            Sheet& sheet = handler.sheets[i];
            if (const auto it = settings.panes.constFind(sheet.name); it != settings.panes.constEnd()) {
                sheet.frozenRows = it->rows;
                sheet.frozenColumns = it->columns;
            }
            if (!damaged && sheet.name == settings.activeTable && !sheet.isHidden)
                activeSheet = int(i);
        }
    }
    // Formulas and names that read other documents read them as other workbooks.
    QList<ExternalBook> books;
    const bool namesRead = std::any_of(handler.names.cbegin(), handler.names.cend(), [](const NamedRange& n) {
        return n.formula && n.formula->contains(u"'#");
    });
    if (handler.readsOtherDocuments->load() || namesRead || !handler.otherDocumentTables.isEmpty())
        books = OdsLinks::resolve(handler.sheets, handler.names, handler.otherDocumentTables);
    // A name of a sheet, written "Summary.Local", in the engine's form.
    OdsNames::qualifiedNamesToEngine(handler.sheets, handler.names);
    const qint64 cells = InputBudget::allowance(InputBudget::Kind::Cells, handler.budget->inputBytes()) -
                         handler.budget->left(InputBudget::Kind::Cells);
    return Workbook{handler.sheets,
                    handler.names,
                    books,
                    handler.defaultFontName(),
                    handler.defaultFontSize(),
                    handler.date1904,
                    handler.structureProtected,
                    handler.structureKey,
                    notKept,
                    activeSheet,
                    cells};
}

} // namespace

int OdsReader::threads() const {
    return m_threads > 0 ? m_threads : ParallelFor::threadCount();
}

Result<QList<Sheet>> OdsReader::parse() const {
    Result<Workbook> workbook = readPackage(m_data, threads());
    if (!workbook)
        return workbook.error();
    return workbook.value().sheets;
}

Result<LumeraDocument> OdsReader::parseDocument() const {
    Result<Workbook> workbook = readPackage(m_data, threads());
    if (!workbook)
        return workbook.error();
    LumeraDocument document(workbook.value().sheets);
    document.namedRanges = workbook.value().names;
    document.externalBooks = workbook.value().books;
    document.defaultFontName = workbook.value().defaultFontName;
    document.defaultFontSize = workbook.value().defaultFontSize;
    document.date1904 = workbook.value().date1904;
    document.isWorkbookProtected = workbook.value().structureProtected;
    document.workbookPassword = workbook.value().structureKey;
    document.notKept = workbook.value().notKept.phrases();
    document.activeSheet = workbook.value().activeSheet;
    document.inputCells = workbook.value().cells;
    return document;
}
