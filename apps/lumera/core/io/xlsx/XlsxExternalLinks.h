#pragma once

#include "formatkit/OOXMLArchive.h"
#include "model/ExternalBook.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class NotKept;

// The workbooks an XLSX package's formulas read ("[1]Sheet1!A1"): the
// external link parts the workbook lists under <externalReferences>, with
// the sheet names and cached cell values each keeps. The link's target is
// read as text and written back; nothing it names is ever opened.
namespace XlsxExternalLinks {

// The books of the parts the relationships `ids` name, in order ([1] first).
// A part that is missing or damaged keeps its place as a book without values
// and is named in `notKept`.
QList<ExternalBook> read(const OOXMLArchive& archive, const QString& workbookPath,
                         const QHash<QString, OOXMLArchive::Relationship>& workbookRels, const QStringList& ids,
                         NotKept& notKept);

// The part of book `n` (from 1): "xl/externalLinks/externalLink<n>.xml".
QString partPath(int n);
// The link part and its relationships part.
QByteArray part(const ExternalBook& book);
QByteArray partRels(const ExternalBook& book);

} // namespace XlsxExternalLinks
