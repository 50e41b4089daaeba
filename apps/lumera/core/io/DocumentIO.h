#pragma once

#include "formatkit/AtomicFile.h"
#include "io/FileError.h"
#include "model/LumeraDocument.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The document types Lumera opens and saves, and the one table that says how.
enum class DocumentType { Xlsx, Csv, Ods, Data };

struct DocumentTypeInfo {
    DocumentType type;
    const char* extension;   // lower-case, no dot; empty for plain data
    const char* identifier;  // the content type identifier
    const char* filterLabel; // the file dialog's filter text
};

// The readers and writers of the package formats. The built-in set uses the
// real XLSX and ODS code; tests pass fakes. The XLSX writer takes the whole
// workbook: defined names and workbook protection live outside the sheets.
struct SpreadsheetCodecs {
    std::function<Result<LumeraDocument>(const QByteArray&)> readXlsx;
    std::function<Result<LumeraDocument>(const QByteArray&)> readOds;
    std::function<Result<QByteArray>(const LumeraDocument&)> writeXlsx;
    std::function<Result<QByteArray>(const LumeraDocument&)> writeOds;

    static const SpreadsheetCodecs& builtin();
};

// What a save takes from the user's settings.
struct SaveOptions {
    char csvSeparator = ',';
};

namespace DocumentIO {

// In the order the open panel offers them: XLSX, CSV, ODS, plain data.
const QList<DocumentTypeInfo>& readableTypes();
// In the order the save panel offers them: XLSX (the default), ODS, CSV.
const QList<DocumentTypeInfo>& writableTypes();
const DocumentTypeInfo& info(DocumentType type);
std::optional<DocumentType> typeForIdentifier(QStringView identifier);
// The type a file name's extension names (case-insensitive), if any.
std::optional<DocumentType> typeForFileName(const QString& fileName);

// Opens a file's bytes. `contents` is none when the file has no regular
// contents (a directory, an unreadable file). A package is read by the
// workbook it holds, whatever the name says; another kind of document, or a
// workbook of a format no reader here reads (the older binary .xls,
// Gnumeric's own), is refused with a message. Other bytes go by content type
// or extension (XLSX, CSV, ODS, first match wins); text of any other name is
// read as CSV text, and anything else is refused: a file never opens as an
// empty workbook it does not hold.
Result<LumeraDocument> open(const std::optional<QByteArray>& contents, const QString& fileName,
                            std::optional<DocumentType> contentType,
                            const SpreadsheetCodecs& codecs = SpreadsheetCodecs::builtin());
Result<LumeraDocument> openFile(const QString& path,
                                const SpreadsheetCodecs& codecs = SpreadsheetCodecs::builtin());

// The bytes of the workbook in `type`: XLSX and ODS get all sheets, anything
// else is the CSV text of the first sheet.
Result<QByteArray> save(const LumeraDocument& document, DocumentType type,
                        const SpreadsheetCodecs& codecs = SpreadsheetCodecs::builtin());
Result<QByteArray> save(const LumeraDocument& document, DocumentType type, const SaveOptions& options,
                        const SpreadsheetCodecs& codecs = SpreadsheetCodecs::builtin());
// Saves atomically: a failure leaves any existing file untouched.
std::optional<FileError> saveFile(const LumeraDocument& document, const QString& path, DocumentType type,
                                  const SpreadsheetCodecs& codecs = SpreadsheetCodecs::builtin());
std::optional<FileError> saveFile(const LumeraDocument& document, const QString& path, DocumentType type,
                                  const SaveOptions& options,
                                  const SpreadsheetCodecs& codecs = SpreadsheetCodecs::builtin());

// Whether `path` names a file whose permissions forbid replacing it by a save.
bool isReadOnlyFile(const QString& path);

// The file `path` names as it stands on disk now (none when there is none):
// a save over a file compares it with the stamp taken when the file was
// read or last saved, to tell whether another program changed it since.
using FileStamp = AtomicFile::Stamp;
std::optional<FileStamp> fileStamp(const QString& path);

// Whether two names lead to one file: links and ".." included, an empty name never.
bool sameFile(const QString& a, const QString& b);

// What the workbook holds that a save as `type` would leave out, in words a
// user reads ("other sheets", "formulas", ...); empty when nothing is lost.
QStringList lostOnSave(const LumeraDocument& document, DocumentType type);

// The user message for a failure of the XLSX import, chosen by keywords.
FileError xlsxOpenError(const FileError& failure);
FileError odsOpenError(const FileError& failure);

} // namespace DocumentIO
