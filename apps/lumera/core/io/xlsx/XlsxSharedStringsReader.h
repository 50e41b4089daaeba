#pragma once

#include "formatkit/FormatKitError.h"

#include <QString>
#include <QStringList>

class OOXMLArchive;

// The shared-strings table of an XLSX package, each item resolved to its text:
// its plain text when that is not empty, else its rich-text runs joined.
// Phonetic hints are not part of the text.
namespace XlsxSharedStringsReader {

// Streams the part at `path`. Fails with the archive's error, an
// XmlParsingFailed error, or EntryTooLarge once the items hold more than
// `maxChars` characters (or more items than a table could hold).
FormatKitResult<QStringList> read(const OOXMLArchive& archive, const QString& path, qint64 maxChars);

} // namespace XlsxSharedStringsReader
