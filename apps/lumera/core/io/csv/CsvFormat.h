#pragma once

#include "io/FileError.h"
#include "model/LumeraDocument.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

// Comma-separated text (RFC 4180): one sheet "Sheet 1" read from UTF-8 text, and
// the first sheet's display texts written back: the block from A1 to the last
// row and column holding something, a date or time as the text it shows. Quoted fields may hold commas,
// line breaks and doubled quotes; a quote inside an unquoted field is a
// character like any other, as is an opening quote never closed (its field
// ends at the line's end); a blank line is an empty row. Fields are typed
// as entered text is (numbers, TRUE/FALSE, "=" formulas, texts).
namespace CsvFormat {

// More cells or formulas than these, more rows or more columns than a sheet
// holds, fail the read as soon as they are met.
inline constexpr qint64 kMaxCells = 50'000'000;
inline constexpr qint64 kMaxFormulas = 10'000'000;
Result<LumeraDocument> read(const QByteArray& bytes);
// Fails rather than build a text of more than `maxChars` characters (a sheet
// whose far corner is used is mostly commas, and could exhaust memory).
inline constexpr qsizetype kMaxWrittenChars = qsizetype(512) << 20;
// `separator` (',' ';' or a tab) stands between fields.
Result<QByteArray> write(const LumeraDocument& document, qsizetype maxChars = kMaxWrittenChars,
                         char separator = ',');
// The same text handed to `put` in order, a stretch of rows at a time, as it
// is made: only a few stretches per thread are held at once. Stops at the
// first stretch `put` refuses.
using Put = std::function<bool(const char* data, size_t size)>;
std::optional<FileError> writeTo(const LumeraDocument& document, const Put& put,
                                 qsizetype maxChars = kMaxWrittenChars, char separator = ',');

// The fields of one record (no line breaks outside quotes).
QStringList parseLine(QStringView line);

} // namespace CsvFormat
