#pragma once

#include "formatkit/OOXMLArchive.h"
#include "io/FileError.h"
#include "model/ExternalBook.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class InputBudget;
class NotKept;

// The workbooks an XLSX package's formulas read ("[1]Sheet1!A1"): the
// external link parts the workbook lists under <externalReferences>, with
// the sheet names and cached cell values each keeps. The link's target is
// read as text and written back; nothing it names is ever opened.
namespace XlsxExternalLinks {

// The books of the parts the relationships `ids` name, in order ([1] first).
// A part that is missing or damaged keeps its place as a book without values
// and is named in `notKept`. Every kept cell and its text is charged to
// `budget`, as the sheets' cells are; past it, or past ImportLimits::kMaxSheets
// sheets listed by all parts together, the open is refused. A part
// several references name is read once, and its books share its values.
Result<QList<ExternalBook>> read(const OOXMLArchive& archive, const QString& workbookPath,
                                 const QHash<QString, OOXMLArchive::Relationship>& workbookRels,
                                 const QStringList& ids, InputBudget& budget, NotKept& notKept);

// The part of book `n` (from 1): "xl/externalLinks/externalLink<n>.xml".
QString partPath(int n);
// For each book, the number of the part it is written to: its own, or that
// of an earlier book whose values it shares (several references to one
// part of the file read are written so again, not as copies).
QList<int> partNumbers(const QList<ExternalBook>& books);
// The link part and its relationships part (books that share their values
// share one part).
QByteArray part(const ExternalBook& book);
QByteArray partRels(const ExternalBook& book);

} // namespace XlsxExternalLinks
