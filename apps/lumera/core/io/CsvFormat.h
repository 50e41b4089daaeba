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
QByteArray write(const LumeraDocument& document);

// The fields of one record (no line breaks outside quotes).
QStringList parseLine(QStringView line);

} // namespace CsvFormat
