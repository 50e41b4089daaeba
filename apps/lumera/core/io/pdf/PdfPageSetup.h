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
    // The printed sizes of columns and rows without a size of their own, and
    // the font size of cells without one of their own: the sizes the grid
    // draws at, at true size (a pixel is 0.75 point, a font its point size).
    double defaultColumnWidth = SheetGeometry::kDefaultColumnPoints;
    double defaultRowHeight = SheetGeometry::kDefaultRowPoints;
    double defaultFontSize = CellFormat::standardFontSize;
    // The font of cells without one of their own (none: the application's).
    std::optional<QString> defaultFontName;
    // The points of a stored character of column width: the widest digit of
    // the workbook's default font, as the grid draws it.
    double characterWidth = SheetGeometry::pointsOfPixels(SheetGeometry::kReferenceDigitPixels);

    // The page as printed: the paper turned when landscape.
    QSizeF pageSize() const { return landscape ? paperSize.transposed() : paperSize; }

    // The portrait paper of a paper tag: "Letter" 612 x 792, "Legal" 612 x 1008,
    // anything else A4 595 x 842.
    static QSizeF paperSizeFor(const QString& tag);

    // The choices of an export on Lumera's own defaults: the paper of `tag`,
    // margins of 36, frozen rows repeated, `sheetName` as title. Exports of a
    // workbook's sheet go through forSheet, which fills in the workbook's own.
    static PdfPageSetup forExport(const QString& sheetName, const QString& paperTag, bool landscape,
                                  bool showHeaders, bool showGridLines);
    // What an export of `sheet` prints with, for the export dialog and the
    // converter alike: forExport's choices, and from the workbook its date
    // system, its default font size and the sheet's default column width and
    // row height, at true size. `columnPixels` is the width the grid gives
    // columns where the sheet has no default of its own (the window's
    // preference).
    static PdfPageSetup forSheet(const LumeraDocument& document, const Sheet& sheet, const QString& paperTag,
                                 bool landscape, bool showHeaders, bool showGridLines,
                                 double columnPixels = SheetGeometry::kDefaultColumnPixels);
};
