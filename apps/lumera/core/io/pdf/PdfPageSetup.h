#pragma once

#include "model/CellFormat.h"
#include "model/SheetGeometry.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <optional>

class LumeraDocument;
class Sheet;

// The options of one PDF export of a sheet. Lengths are PDF points.
struct PdfPageSetup {
    QSizeF paperSize{595, 842}; // portrait
    QMarginsF margins{36, 36, 36, 36};
    bool landscape = false;
    bool showGridLines = true;
    bool showHeaders = true;      // column letters and row numbers
    bool repeatFrozenRows = true; // at the top of continuation pages
    bool scaleToFit = false;      // carried; pages are never scaled
    std::optional<QString> title; // above the rows of a column page's first page
    bool date1904 = false;        // the workbook counts dates from 1 January 1904
    // What the grid draws columns and rows without a size of their own at, and
    // cells without a font size of their own in: the page prints the grid's sizes.
    double defaultColumnWidth = SheetGeometry::kPrintedDefaultColumn;
    double defaultRowHeight = SheetGeometry::kPrintedDefaultRow;
    double defaultFontSize = CellFormat::standardFontSize;

    // The page as printed: the paper turned when landscape.
    QSizeF pageSize() const { return landscape ? paperSize.transposed() : paperSize; }

    // The portrait paper of a paper tag: "Letter" 612 x 792, "Legal" 612 x 1008,
    // anything else A4 595 x 842.
    static QSizeF paperSizeFor(const QString& tag);

    // What the export dialog prints with: the paper of `tag`, margins of 36,
    // frozen rows repeated, the sheet's name as title.
    static PdfPageSetup forExport(const QString& sheetName, const QString& paperTag, bool landscape,
                                  bool showHeaders, bool showGridLines);
    // The same for `sheet` of `document`, at the sizes the grid draws them:
    // the workbook's date system and default font size, the sheet's default
    // column and row sizes. The export dialog and the converter both print so.
    static PdfPageSetup forSheet(const LumeraDocument& document, const Sheet& sheet, const QString& paperTag,
                                 bool landscape, bool showHeaders, bool showGridLines);
};
