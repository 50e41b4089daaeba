#pragma once

#include "FileError.h"
#include "LumeraDocument.h"

#include <QByteArray>
#include <QStringList>

// Comma-separated text (RFC 4180): one sheet "Sheet 1" read from UTF-8 text, and
// the first sheet's display texts written back. Quoted fields may hold commas,
// line breaks and doubled quotes; blank records leave no empty row.
namespace CsvFormat {

Result<LumeraDocument> read(const QByteArray& bytes);
// Fails rather than build a text of more than `maxChars` characters (a sheet
// whose far corner is used is mostly commas, and could exhaust memory).
inline constexpr qsizetype kMaxWrittenChars = qsizetype(512) << 20;
Result<QByteArray> write(const LumeraDocument& document, qsizetype maxChars = kMaxWrittenChars);

// The fields of one record (no line breaks outside quotes).
QStringList parseLine(QStringView line);

} // namespace CsvFormat
