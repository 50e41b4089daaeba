#pragma once

#include "formatkit/FormatKitError.h"
#include "formatkit/InputBudget.h"

#include <QString>
#include <QStringList>

class OOXMLArchive;

// The shared-strings table of an XLSX package, each item resolved to its text:
// its plain text when that is not empty, else its rich-text runs joined.
// Phonetic hints are not part of the text.
namespace XlsxSharedStringsReader {

// More items than a table could hold: a hostile part repeats tiny items.
inline constexpr qsizetype kMaxItems = qsizetype(16) << 20;
// What an item holds beside its text (its string's header and place in the
// table, some 48 bytes), in characters of text.
inline constexpr qint64 kCharactersPerItem = 24;

// Streams the part at `path`, charging each item's characters (UTF-16
// units, as held) and kCharactersPerItem to `budget` as it is read. Fails with the archive's error,
// an XmlParsingFailed error, or EntryTooLarge once the items pass what the
// budget has left (or hold more items than a table could).
FormatKitResult<QStringList> read(const OOXMLArchive& archive, const QString& path, InputBudget& budget);

} // namespace XlsxSharedStringsReader
