#pragma once

#include "model/ExternalBook.h"
#include "model/Sheet.h"
#include "model/SheetRecords.h"

#include <QList>

// Formulas of an OpenDocument spreadsheet that read other documents' cells
// ("['file:///rates.ods'#$Rates.B2]"), as LibreOffice writes them, with the
// copies of those sheets it keeps for them as tables named by the document
// and the sheet ("'file:///rates.ods'#Rates"). Each document becomes a
// workbook the formulas read as any file's links ("'[1]Rates'!B2"), its
// copies the values kept of it. Nothing an address names is ever opened.
namespace OdsLinks {

// Rewrites the formulas of `sheets` and `names` that read other documents
// and returns those documents as books, [1] first: first those `tables`
// keep copies of, in their order, then the others in the order formulas
// read them.
QList<ExternalBook> resolve(QList<Sheet>& sheets, QList<NamedRange>& names, const QList<Sheet>& tables);

} // namespace OdsLinks
