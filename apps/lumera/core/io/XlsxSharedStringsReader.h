#pragma once

#include "formatkit/FormatKitError.h"

#include <QString>
#include <QStringList>

class OOXMLArchive;

// The shared-strings table of an XLSX package, each item resolved to its text:
// its plain text when that is not empty, else its rich-text runs joined.
// Phonetic hints are not part of the text.
namespace XlsxSharedStringsReader {

// Streams the part at `path`. Fails with the archive's error or an
// XmlParsingFailed error.
FormatKitResult<QStringList> read(const OOXMLArchive& archive, const QString& path);

} // namespace XlsxSharedStringsReader
