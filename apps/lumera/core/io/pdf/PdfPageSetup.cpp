/*
 * Builds the options of a PDF export in two layers: forExport sets the fixed choices and the
 * caller's, and forSheet starts from that result and overwrites the sizes, font and date system
 * with the workbook's. Nothing is kept between calls.
 */
#include "io/pdf/PdfPageSetup.h"

#include "model/LumeraDocument.h"
#include "model/Sheet.h"

QSizeF PdfPageSetup::paperSizeFor(const QString& tag) {
    // The match is exact, case included: "letter" falls through to A4.
    if (tag == u"Letter")
        return {612, 792};
    if (tag == u"Legal")
        return {612, 1008};
    return {595, 842};
}

PdfPageSetup PdfPageSetup::forExport(const QString& sheetName, const QString& paperTag, bool landscape,
                                     bool showHeaders, bool showGridLines) {
    PdfPageSetup setup;
    setup.paperSize = paperSizeFor(paperTag);
    setup.margins = QMarginsF(36, 36, 36, 36);
    // The paper stays portrait here, since pageSize() does the turning: Letter's 612 x 792 comes
    // out 792 x 612. Swapping the sides here too would undo that.
    setup.landscape = landscape;
    setup.showHeaders = showHeaders;
    setup.showGridLines = showGridLines;
    setup.repeatFrozenRows = true;
    setup.scaleToFit = false;
    setup.title = sheetName;
    return setup;
}

PdfPageSetup PdfPageSetup::forSheet(const LumeraDocument& document, const Sheet& sheet,
                                    const QString& paperTag, bool landscape, bool showHeaders,
                                    bool showGridLines, double columnPixels) {
    PdfPageSetup setup = forExport(sheet.name, paperTag, landscape, showHeaders, showGridLines);
    setup.date1904 = document.date1904;
    const double digit = SheetGeometry::pixelsPerCharacter(document);
    setup.characterWidth = SheetGeometry::pointsOfPixels(digit);
    // A sheet's own default is counted in characters, so it goes through pixels to points;
    // columnPixels is already in pixels and takes only the last step, 64 pixels giving 48 points.
    setup.defaultColumnWidth =
        sheet.defaultColumnWidth
            ? SheetGeometry::pointsOfPixels(
                  SheetGeometry::pixelsOfCharacters(SheetGeometry::defaultColumnCharacters(sheet, digit), digit))
            : SheetGeometry::pointsOfPixels(columnPixels);
    setup.defaultRowHeight = SheetGeometry::defaultRowPoints(sheet);
    setup.defaultFontSize = document.defaultFontSize.value_or(CellFormat::standardFontSize);
    setup.defaultFontName = document.defaultFontName;
    return setup;
}
