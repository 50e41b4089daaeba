#include "io/DocumentIO.h"

#include "formatkit/AtomicFile.h"
#include "formatkit/OOXMLArchive.h"
#include "formula/ConditionalBounds.h"
#include "io/KeptFormulaValues.h"
#include "io/csv/CsvFormat.h"
#include "io/ods/OdsLinkValues.h"
#include "io/ods/OdsProtection.h"
#include "io/ods/OdsValidations.h"
#include "platform/AllocatorTuning.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <zlib.h>

namespace DocumentIO {

namespace {

const DocumentTypeInfo kTypes[] = {
    {DocumentType::Xlsx, "xlsx", "org.openxmlformats.spreadsheetml.sheet", "XLSX Workbook (*.xlsx)"},
    {DocumentType::Csv, "csv", "public.comma-separated-values-text", "Comma-Separated Values (*.csv)"},
    {DocumentType::Ods, "ods", "org.oasis-open.opendocument.spreadsheet", "OpenDocument Spreadsheet (*.ods)"},
    {DocumentType::Data, "", "public.data", "All Files (*)"},
};

// Files larger than this are refused before reading: no sheet could hold them.
constexpr qint64 kMaxFileSize = qint64(4) << 30;
// Files from this size on leave enough freed memory behind to give back.
constexpr qint64 kReleaseAfter = qint64(4) << 20;

// What a package holds, told by its parts whatever the file is named: a
// workbook of either format, another kind of document (`what` says which),
// or nothing known (not a package, or one no reader knows: the name decides).
struct PackageKind {
    std::optional<DocumentType> workbook;
    QString what; // another kind of document, as the refusal names it
};

PackageKind packageKind(const QByteArray& bytes) {
    if (!bytes.startsWith("PK"))
        return {};
    auto opened = OOXMLArchive::fromData(bytes);
    if (!opened)
        return {};
    OOXMLArchive& archive = *opened.value();
    archive.setMaxPartSize(4096);
    if (auto mimetype = archive.readPart(QStringLiteral("mimetype"))) {
        const QString type = QString::fromLatin1(mimetype.value().trimmed());
        if (type.startsWith(u"application/vnd.oasis.opendocument.spreadsheet"))
            return {DocumentType::Ods, {}};
        static const std::pair<const char*, const char*> others[] = {
            {"text", "an OpenDocument text document"}, {"presentation", "an OpenDocument presentation"},
            {"graphics", "an OpenDocument drawing"},   {"chart", "an OpenDocument chart"},
            {"formula", "an OpenDocument formula"},    {"image", "an OpenDocument image"},
        };
        for (const auto& [kind, what] : others)
            if (type.startsWith(QLatin1String("application/vnd.oasis.opendocument.") + QLatin1String(kind)))
                return {std::nullopt, QString::fromLatin1(what)};
    }
    // An Office Open XML package names its main part.
    QString main;
    for (const OOXMLArchive::Relationship& r : archive.relationships())
        if (r.type.endsWith(u"/officeDocument"))
            main = OOXMLArchive::resolveTarget(QString(), r).value_or(QString());
    const auto under = [&](const char* folder, const char* part) {
        return main.startsWith(QLatin1String(folder)) || archive.hasPart(QLatin1String(part));
    };
    if (under("xl/", "xl/workbook.xml"))
        return {DocumentType::Xlsx, {}};
    if (under("word/", "word/document.xml"))
        return {std::nullopt, QStringLiteral("a word-processing document (DOCX)")};
    if (under("ppt/", "ppt/presentation.xml"))
        return {std::nullopt, QStringLiteral("a presentation (PPTX)")};
    if (archive.hasPart(QStringLiteral("content.xml")) &&
        !archive.hasPart(QStringLiteral("[Content_Types].xml")))
        return {DocumentType::Ods, {}};
    return {};
}

// The first bytes a gzip stream inflates to (a few kilobytes), empty when
// it is none.
QByteArray gzipHead(const QByteArray& bytes) {
    QByteArray head(4096, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(std::min<qsizetype>(bytes.size(), qsizetype(1) << 20));
    z.next_out = reinterpret_cast<Bytef*>(head.data());
    z.avail_out = uInt(head.size());
    const int status = inflate(&z, Z_SYNC_FLUSH);
    const qsizetype made = head.size() - qsizetype(z.avail_out);
    inflateEnd(&z);
    if (status != Z_OK && status != Z_STREAM_END)
        return {};
    head.truncate(made);
    return head;
}

// A file no reader of Lumera's reads, named in the refusal; empty when the
// bytes are none of those known.
QString unreadKind(const QByteArray& bytes) {
    // A compound file of the older binary office formats; a workbook names
    // its stream "Workbook" (or "Book"), in UTF-16.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        const auto utf16 = [](const char* name) {
            QByteArray out;
            for (const char* c = name; *c; ++c)
                out += QByteArray(1, *c) + '\0';
            return out;
        };
        if (bytes.contains(utf16("Workbook")) || bytes.contains(utf16("Book")))
            return QStringLiteral("a workbook in the older binary format (.xls), which Lumera doesn’t read");
        return QStringLiteral("a document in an older binary office format, which Lumera doesn’t read");
    }
    // Gnumeric's own workbooks are XML, mostly compressed.
    const QByteArray text = bytes.startsWith("\x1F\x8B") ? gzipHead(bytes) : bytes.left(4096);
    if (text.trimmed().startsWith('<') &&
        (text.contains("http://www.gnumeric.org/") || text.contains("<gnm:Workbook")))
        return QStringLiteral("a Gnumeric workbook, which Lumera doesn’t read");
    if (bytes.startsWith("\x1F\x8B"))
        return QStringLiteral("a compressed file, not a workbook Lumera reads");
    return {};
}

// Whether the bytes are text the CSV reader takes: UTF-8 (a byte-order mark
// allowed) without NUL characters, and no XML document; or text the CSV
// reader names the encoding of (UTF-16).
bool isText(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF"))
        return true;
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return !view.contains('\0') && view.isValidUtf8() && !view.trimmed().startsWith("<?xml");
}

bool contains(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.contains(QLatin1String(w), Qt::CaseSensitive))
            return true;
    return false;
}

// What the open says of conditional-format rules kept as the file wrote them
// but not drawn here: a save writes them back.
QString keptRulesNote(const LumeraDocument& document) {
    qint64 kept = 0;
    for (const Sheet& sheet : document.sheets)
        kept += std::count_if(sheet.conditionalFormats.begin(), sheet.conditionalFormats.end(),
                              [](const ConditionalFormatRule& r) {
                                  return r.ruleType.kind == ConditionalRuleType::Kind::Kept;
                              });
    if (kept == 0)
        return {};
    return kept == 1 ? QStringLiteral("1 conditional-format rule is of a kind Lumera does not draw; it is kept "
                                      "for saving")
                     : QStringLiteral("%1 conditional-format rules are of kinds Lumera does not draw; they are "
                                      "kept for saving")
                           .arg(kept);
}

} // namespace

const QList<DocumentTypeInfo>& readableTypes() {
    static const QList<DocumentTypeInfo> list{kTypes[0], kTypes[1], kTypes[2], kTypes[3]};
    return list;
}

const QList<DocumentTypeInfo>& writableTypes() {
    static const QList<DocumentTypeInfo> list{kTypes[0], kTypes[2], kTypes[1]};
    return list;
}

const DocumentTypeInfo& info(DocumentType type) {
    for (const DocumentTypeInfo& t : kTypes)
        if (t.type == type)
            return t;
    return kTypes[3];
}

std::optional<DocumentType> typeForIdentifier(QStringView identifier) {
    for (const DocumentTypeInfo& t : kTypes)
        if (identifier == QLatin1String(t.identifier))
            return t.type;
    return std::nullopt;
}

std::optional<DocumentType> typeForFileName(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext.isEmpty())
        return std::nullopt;
    for (const DocumentTypeInfo& t : kTypes)
        if (ext == QLatin1String(t.extension))
            return t.type;
    return std::nullopt;
}

FileError xlsxOpenError(const FileError& failure) {
    if (failure.isPlatformError())
        return failure;
    const QString& d = failure.description;
    // What a file holds that is refused, before the part it was found in.
    if (contains(d, {"entity declarations", "document type declarations"}))
        return FileError::corrupt(
            QStringLiteral("The file contains XML document type or entity declarations, "
                           "which are not allowed, so it can’t be opened."));
    // Faults of the text itself, named as such (and the shared strings, where they are met).
    const bool inStrings = contains(d, {"sharedStrings part is damaged"});
    if (contains(d, {"undefined entity"}))
        return FileError::corrupt(inStrings
                                      ? QStringLiteral("The file’s shared strings use an XML entity that is "
                                                       "not defined, so the file can’t be opened.")
                                      : QStringLiteral("The file uses an XML entity that is not defined, "
                                                       "so it can’t be opened."));
    if (contains(d, {"not valid UTF-8"}))
        return FileError::corrupt(inStrings
                                      ? QStringLiteral("The file’s shared strings contain text that is not "
                                                       "valid UTF-8, so the file can’t be opened.")
                                      : QStringLiteral("The file contains text that is not valid UTF-8, "
                                                       "so it can’t be opened."));
    // A limit the file passes, in whatever part it was met.
    for (const QLatin1StringView limit : {QLatin1StringView("A text in the file is longer than"),
                                          QLatin1StringView("A tag in the file is longer than")})
        if (const qsizetype at = d.indexOf(limit); at >= 0)
            return FileError::corrupt(QStringLiteral("Could not open this XLSX file: ") + d.mid(at));
    const bool missingString = contains(d, {"names shared string", "names a shared string"});
    if (!missingString && contains(d, {"sharedStrings part is damaged: "}))
        return FileError::corrupt(
            QStringLiteral("Could not open this XLSX file: its shared strings part is damaged (") +
            d.mid(d.indexOf(QLatin1String("damaged: ")) + 9) + u')');
    // A part missing or damaged (its CRC-32 not matching, its data cut), named.
    if (contains(d, {"is missing from the file", "The workbook part (", "without naming its part",
                     "Damaged entry in archive: ", "The styles part (", "relationships part ("}))
        return FileError::corrupt(QStringLiteral("Could not open this XLSX file: ") + d);
    if (contains(d, {"ZIP", "archive", "Archive"}))
        return FileError::corrupt(
            QStringLiteral("The file is not a valid XLSX archive. It may be corrupted or truncated."));
    if (contains(d, {"XML", "parse", "Parse"}))
        return FileError::corrupt(
            QStringLiteral("The file contains invalid XML data. A worksheet may be corrupted."));
    if (!missingString && contains(d, {"sharedStrings", "SharedStrings"}))
        return FileError::corrupt(QStringLiteral(
            "The file is missing required components (shared strings). It may have been partially saved."));
    return FileError::corrupt(QStringLiteral("Could not open this XLSX file: ") + d);
}

FileError odsOpenError(const FileError& failure) {
    if (failure.isPlatformError())
        return failure;
    return FileError::corrupt(QStringLiteral("Could not open this ODS file: ") + failure.description);
}

Result<LumeraDocument> open(const std::optional<QByteArray>& contents, const QString& fileName,
                            std::optional<DocumentType> contentType, const SpreadsheetCodecs& codecs) {
    if (!contents)
        return FileError::corrupt(QStringLiteral("The file appears to be empty or could not be read."));
    const QByteArray& bytes = *contents;
    const QString ext = QFileInfo(fileName).suffix().toLower();

    // A file is read by what it holds, whatever its name says (a workbook
    // named .xlsm, .xltx or nothing at all); another kind of document is
    // refused, saying what it is, and so is a workbook no reader here reads.
    const PackageKind kind = packageKind(bytes);
    if (!kind.what.isEmpty())
        return FileError::corrupt(
            QStringLiteral("This file is %1, not a workbook, so it can’t be opened.").arg(kind.what));
    if (const QString unread = unreadKind(bytes); !unread.isEmpty())
        return FileError::corrupt(QStringLiteral("This file is %1, so it can’t be opened.").arg(unread));
    const std::optional<DocumentType> held = kind.workbook;
    const bool xlsx = held ? held == DocumentType::Xlsx : contentType == DocumentType::Xlsx || ext == u"xlsx";
    const bool ods = held ? held == DocumentType::Ods : contentType == DocumentType::Ods || ext == u"ods";
    const bool csv = !held && !xlsx && !ods && (contentType == DocumentType::Csv || ext == u"csv");
    // Neither a workbook package nor named as one: text is read as CSV text,
    // anything else is no workbook (never an empty one).
    if (!xlsx && !ods && !csv && !isText(bytes))
        return FileError::corrupt(
            QStringLiteral("This file is not a workbook Lumera reads (XLSX, ODS or CSV), so it can’t be opened."));

    if (xlsx) {
        if (!codecs.readXlsx)
            return FileError::corrupt();
        Result<LumeraDocument> doc = codecs.readXlsx(bytes);
        if (!doc)
            return xlsxOpenError(doc.error());
        doc.value().changeCount = 0;
        doc.value().inputBytes = bytes.size();
        doc.value().notes = KeptFormulaValues::notes(doc.value());
        // Bounds that read cells, from the values the file keeps.
        ConditionalBounds::refresh(doc.value());
        if (const QString kept = keptRulesNote(doc.value()); !kept.isEmpty())
            doc.value().notes.append(kept);
        return doc;
    }
    if (!held && (contentType == DocumentType::Csv || ext == u"csv")) {
        Result<LumeraDocument> doc = CsvFormat::read(bytes);
        if (doc)
            doc.value().inputBytes = bytes.size();
        return doc;
    }
    if (ods) {
        if (!codecs.readOds)
            return FileError::corrupt();
        Result<LumeraDocument> doc = codecs.readOds(bytes);
        if (!doc)
            return odsOpenError(doc.error());
        doc.value().changeCount = 0;
        doc.value().inputBytes = bytes.size();
        doc.value().notes = KeptFormulaValues::notes(doc.value());
        return doc;
    }
    return CsvFormat::read(bytes);
}

Result<LumeraDocument> openFile(const QString& path, const SpreadsheetCodecs& codecs) {
    const QFileInfo fi(path);
    if (!fi.exists())
        return FileError{FileError::Kind::ReadNoSuchFile, {}};
    std::optional<QByteArray> contents;
    if (fi.isFile() && fi.size() <= kMaxFileSize) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            contents = file.readAll();
        if (file.error() != QFileDevice::NoError)
            contents.reset();
    }
    Result<LumeraDocument> document = open(contents, fi.fileName(), typeForFileName(path), codecs);
    contents.reset();
    // A large file's reading buffers are gone now: their memory goes back.
    if (fi.size() >= kReleaseAfter)
        AllocatorTuning::releaseFreeMemory();
    return document;
}

Result<QByteArray> save(const LumeraDocument& document, DocumentType type, const SpreadsheetCodecs& codecs) {
    return save(document, type, SaveOptions{}, codecs);
}

Result<QByteArray> save(const LumeraDocument& document, DocumentType type, const SaveOptions& options,
                        const SpreadsheetCodecs& codecs) {
    if (type == DocumentType::Xlsx) {
        if (!codecs.writeXlsx)
            return FileError::writeFailed(QStringLiteral("XLSX export produced empty data."));
        return codecs.writeXlsx(document);
    }
    if (type == DocumentType::Ods) {
        if (!codecs.writeOds)
            return FileError::writeFailed(QStringLiteral("ODS export produced empty data."));
        return codecs.writeOds(document);
    }
    return CsvFormat::write(document, CsvFormat::kMaxWrittenChars, options.csvSeparator);
}

std::optional<FileError> saveFile(const LumeraDocument& document, const QString& path, DocumentType type,
                                  const SpreadsheetCodecs& codecs) {
    return saveFile(document, path, type, SaveOptions{}, codecs);
}

std::optional<FileError> saveFile(const LumeraDocument& document, const QString& path, DocumentType type,
                                  const SaveOptions& options, const SpreadsheetCodecs& codecs) {
    if (type == DocumentType::Csv) {
        // Written as it is made: a sheet of few cells can make a large text.
        std::optional<FileError> refused;
        const std::optional<QString> reason =
            AtomicFile::writeStreamed(path, [&](const AtomicFile::Put& put) -> std::optional<QString> {
                refused =
                    CsvFormat::writeTo(document, put, CsvFormat::kMaxWrittenChars, options.csvSeparator);
                return refused ? std::optional<QString>(refused->userMessage()) : std::nullopt;
            });
        if (reason && refused && reason == refused->userMessage())
            return refused;
        if (reason)
            return FileError::writeFailed(QStringLiteral("The file couldn’t be saved: ") + *reason);
        return std::nullopt;
    }
    Result<QByteArray> bytes = save(document, type, options, codecs);
    if (!bytes)
        return bytes.error();
    if (const std::optional<QString> reason = AtomicFile::write(path, bytes.value()))
        return FileError::writeFailed(QStringLiteral("The file couldn’t be saved: ") + *reason);
    return std::nullopt;
}

bool isReadOnlyFile(const QString& path) {
    return AtomicFile::forbidsWriting(path);
}

std::optional<FileStamp> fileStamp(const QString& path) {
    return AtomicFile::stampOf(path);
}

bool sameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

QStringList lostOnSave(const LumeraDocument& document, DocumentType type) {
    QStringList lost;
    if (type == DocumentType::Xlsx || document.sheets.isEmpty())
        return lost;
    const auto any = [&](auto&& holds) {
        for (const Sheet& sheet : document.sheets)
            if (holds(sheet))
                return true;
        return false;
    };
    if (type == DocumentType::Ods) {
        if (any([](const Sheet& s) { return !s.charts.isEmpty(); }))
            lost << QStringLiteral("charts");
        if (any([](const Sheet& s) { return !s.conditionalFormats.isEmpty(); }))
            lost << QStringLiteral("conditional formats");
        // Protection is kept; a password only where the format has a form for its hash.
        const auto passwordLost = [](bool isProtected, const std::optional<PasswordVerifier>& v) {
            return isProtected && v && OdsProtection::keyAttributes(v).isEmpty();
        };
        if (passwordLost(document.isWorkbookProtected, document.workbookPassword) ||
            any([&](const Sheet& s) { return passwordLost(s.isProtected, s.protectionPassword); }))
            lost << QStringLiteral("protection passwords");
        if (any([](const Sheet& s) { return s.tabColorHex.has_value(); }))
            lost << QStringLiteral("sheet tab colours");
        if (any([](const Sheet& s) { return !s.sparklines.isEmpty(); }))
            lost << QStringLiteral("sparklines");
        if (!document.scenarios.isEmpty())
            lost << QStringLiteral("scenarios");
        // The format states a rule by its condition: a kind without bounds has none.
        if (any([](const Sheet& s) {
                return std::any_of(s.dataValidations.begin(), s.dataValidations.end(),
                                   [](const DataValidationRule& v) {
                                       return v.validationType.kind != ValidationType::Kind::Any &&
                                              OdsValidations::conditionOf(v.validationType).isEmpty();
                                   });
            }))
            lost << QStringLiteral("validation rules without bounds");
        // The format has no other workbook: their cells are written as the values kept of them.
        if (OdsLinkValues::readsUnkept(document))
            lost << QStringLiteral("formulas that read other workbooks of which no values are kept (saved as "
                                   "their values)");
        if (const QStringList names = OdsLinkValues::unkeptNames(document); !names.isEmpty())
            lost << QStringLiteral("the cells of names no sheet or kept value holds (%1, saved as #REF!)")
                        .arg(names.size() > 3 ? names.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(", …")
                                              : names.join(QStringLiteral(", ")));
        return lost;
    }
    // CSV keeps the first sheet's shown texts and nothing else.
    const Sheet& first = document.sheets.first();
    bool formulas = false;
    bool formats = !first.mergedRegions.isEmpty();
    first.forEachStoredCell([&](int, int, const Cell& cell) {
        formulas = formulas || cell.hasFormula();
        formats = formats || !(cell.hasDefaultFormat() || cell.format() == CellFormat());
    });
    if (document.sheets.size() > 1)
        lost << QStringLiteral("other sheets");
    if (formulas)
        lost << QStringLiteral("formulas");
    if (formats)
        lost << QStringLiteral("formats");
    if (!first.cellComments.isEmpty())
        lost << QStringLiteral("comments");
    if (!first.charts.isEmpty())
        lost << QStringLiteral("charts");
    if (!document.namedRanges.isEmpty())
        lost << QStringLiteral("names");
    if (!first.dataValidations.isEmpty())
        lost << QStringLiteral("validations");
    if (!first.conditionalFormats.isEmpty())
        lost << QStringLiteral("conditional formats");
    if (!first.sparklines.isEmpty())
        lost << QStringLiteral("sparklines");
    if (!first.outlineGroups.isEmpty())
        lost << QStringLiteral("outline groups");
    if (!document.scenarios.isEmpty())
        lost << QStringLiteral("scenarios");
    return lost;
}

} // namespace DocumentIO
