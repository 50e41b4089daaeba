#pragma once

#include "model/Sheet.h"
#include "model/SheetRecords.h"

#include <QList>
#include <QString>

class NotKept;
class OOXMLArchive;

// The charts drawn on one worksheet of an XLSX package: the drawing the sheet
// refers to, its anchors, and each chart part behind them. A chart saved here
// comes back as the record it was; another program's bar, line, area, pie and
// scatter charts come back with their series ranges, title and place. What
// the drawing holds besides (pictures, shapes, charts of other kinds or
// drawing from other sheets' cells, kinds kept as another kind, such as a
// doughnut as a pie) and the parts that cannot be read are counted in
// `notKept`.
namespace XlsxChartReader {

// Anchors are placed in `sheet`'s columns and rows (its widths and heights read).
QList<EmbeddedChart> read(const OOXMLArchive& archive, const QString& sheetPath, const Sheet& sheet, double digit,
                          const QString& sheetName, NotKept& notKept);

} // namespace XlsxChartReader
