#include "io/pdf/PdfPageSetup.h"

QSizeF PdfPageSetup::paperSizeFor(const QString& tag) {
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
    setup.landscape = landscape;
    setup.showHeaders = showHeaders;
    setup.showGridLines = showGridLines;
    setup.repeatFrozenRows = true;
    setup.scaleToFit = false;
    setup.title = sheetName;
    return setup;
}
