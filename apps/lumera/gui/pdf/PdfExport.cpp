/*
 * Prints a sheet to PDF bytes in memory, or on to a file. render() copies the sheet, gives the
 * copy the row heights found by grownRows(), paginates it and draws it through a canvas that asks
 * the writer for new pages. exportToFile() writes only once render() has returned bytes.
 * useForSavedRows() hands the same row measure to the saving side, so both work from the same
 * heights.
 */
#include "pdf/PdfExport.h"

#include "formatkit/AtomicFile.h"
#include "grid/GridPainter.h"
#include "io/pdf/PdfPagination.h"
#include "io/pdf/PdfSheetPainter.h"
#include "model/LumeraDocument.h"
#include "model/RowAutoHeight.h"
#include "model/Sheet.h"
#include "pdf/PdfPainterCanvas.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace PdfExport {

QMap<int, double> grownRows(const Sheet& sheet, const PdfPageSetup& setup) {
    // Wrapped text measured in the page's fonts (an image of 72 dots per
    // inch measures as the PDF), larger fonts by the grid's own measure, so
    // rows print the grid's heights.
    Sheet measured = sheet;
    // The painter needs a device, but one pixel is enough as nothing is drawn. 2835 dots per metre
    // times 0.0254 is 72 per inch.
    QImage measuring(1, 1, QImage::Format_ARGB32);
    measuring.setDotsPerMeterX(2835);
    measuring.setDotsPerMeterY(2835);
    QPainter painter(&measuring);
    // The page height serves only to flip coordinates, which measuring does not do, so any value
    // would serve.
    PdfPainterCanvas canvas(painter, 1);
    PdfSheetPainter::growRowsForText(
        measured, setup,
        [&canvas](const QString& text, double width, const PdfTextStyle& style) {
            return canvas.wrappedHeight(text, width, style);
        },
        [&setup](const CellFormat& format) {
            return GridPainter::lineHeight(format, setup.defaultFontName, setup.defaultFontSize);
        });
    QMap<int, double> out;
    // Growing happened on the copy, so heights it has and the original lacks are the grown ones.
    for (auto it = measured.rowHeights.cbegin(); it != measured.rowHeights.cend(); ++it)
        if (!sheet.rowHeights.contains(it.key()))
            out.insert(it.key(), *it);
    return out;
}

void useForSavedRows() {
    RowAutoHeight::setTextRowsMeasure([](const LumeraDocument& document, const Sheet& sheet) {
        return grownRows(sheet, PdfPageSetup::forSheet(document, sheet, QStringLiteral("A4"), false, false, false));
    });
}

std::optional<QByteArray> render(const Sheet& sheet, const PdfPageSetup& setup, QString* failure,
                                 const Progress& progress) {
    // Stores the reason, if the caller wants it, and gives the empty result in one step.
    const auto fail = [failure](const QString& reason) -> std::optional<QByteArray> {
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    // Rows grow for their text as the grid grows them.
    Sheet printed = sheet;
    const QMap<int, double> grown = grownRows(sheet, setup);
    // The same grown copy must go to pagination and to the painter; with different heights, rows
    // would not fit the pages laid out for them.
    for (auto it = grown.cbegin(); it != grown.cend(); ++it)
        printed.rowHeights.insert(it.key(), *it);
    const PdfSheetLayout layout = PdfSheetLayout::paginate(printed, setup);
    if (layout.tooManyPages)
        return fail(QCoreApplication::translate("PdfExport", "the sheet would print on more than %L1 pages")
                        .arg(PdfSheetLayout::kMaxPages));
    if (layout.tooManyRows)
        return fail(QCoreApplication::translate("PdfExport", "the sheet would print more than %L1 rows")
                        .arg(PdfSheetLayout::kMaxPrintedRows));
    const int pages = int(layout.pages.size());
    int done = 0;
    if (progress)
        progress(0, pages);

    const QString unmade = QCoreApplication::translate("PdfExport", "the PDF could not be made");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return fail(unmade);
    {
        // Writer and painter live in this inner block, so both are gone before the buffer is
        // closed and its bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        // An exact match keeps the given size from being replaced by a standard size close to it.
        const QPageSize paper(setup.paperSize, QPageSize::Point, QString(), QPageSize::ExactMatch);
        if (!writer.setPageLayout(
                QPageLayout(paper, setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                            QMarginsF(0, 0, 0, 0), QPageLayout::Point)))
            return std::nullopt;
        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        // A page ends where the next begins; the last one ends with the painter.
        PdfPainterCanvas canvas(painter, layout.pageSize.height(), [&] {
            // For three pages this runs twice and reports 1 and 2; the 3 is reported below, after
            // the painter has ended.
            if (progress)
                progress(++done, pages);
            writer.newPage();
        });
        PdfSheetPainter(printed, layout).paint(canvas);
        if (!painter.end())
            return fail(unmade);
    }
    buffer.close();
    if (progress)
        progress(pages, pages);
    return bytes;
}

// The result reads the other way round from render(): an empty optional is success, a string is
// the reason of the failure.
std::optional<QString> exportToFile(const Sheet& sheet, const PdfPageSetup& setup, const QString& path) {
    QString failure;
    const std::optional<QByteArray> pdf = render(sheet, setup, &failure);
    if (!pdf)
        return failure;
    return AtomicFile::write(path, *pdf);
}

} // namespace PdfExport
