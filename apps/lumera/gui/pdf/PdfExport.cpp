#include "pdf/PdfExport.h"

#include "formatkit/AtomicFile.h"
#include "io/pdf/PdfPagination.h"
#include "io/pdf/PdfSheetPainter.h"
#include "model/Sheet.h"
#include "pdf/PdfPainterCanvas.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace PdfExport {

QByteArray emptyDocument() {
    QByteArray pdf("%PDF-1.4\n");
    const qsizetype catalog = pdf.size();
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const qsizetype pages = pdf.size();
    pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    pdf += QByteArray::number(catalog).rightJustified(10, '0') + " 00000 n \n";
    pdf += QByteArray::number(pages).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

std::optional<QByteArray> render(const Sheet& sheet, const PdfPageSetup& setup, QString* failure) {
    const auto fail = [failure](const QString& reason) -> std::optional<QByteArray> {
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    // Rows grow for their wrapped text as the grid grows them, measured in
    // the page's fonts (an image of 72 dots per inch measures as the PDF).
    Sheet printed = sheet;
    {
        QImage measuring(1, 1, QImage::Format_ARGB32);
        measuring.setDotsPerMeterX(2835);
        measuring.setDotsPerMeterY(2835);
        QPainter painter(&measuring);
        PdfPainterCanvas canvas(painter, 1);
        PdfSheetPainter::growRowsForWrappedText(
            printed, setup, [&canvas](const QString& text, double width, const PdfTextStyle& style) {
                return canvas.wrappedHeight(text, width, style);
            });
    }
    const PdfSheetLayout layout = PdfSheetLayout::paginate(printed, setup);
    if (layout.tooManyPages)
        return fail(QCoreApplication::translate("PdfExport", "the sheet would print on more than %L1 pages")
                        .arg(PdfSheetLayout::kMaxPages));
    if (layout.pages.empty())
        return emptyDocument();

    const QString unmade = QCoreApplication::translate("PdfExport", "the PDF could not be made");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return fail(unmade);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        const QPageSize paper(setup.paperSize, QPageSize::Point, QString(), QPageSize::ExactMatch);
        if (!writer.setPageLayout(
                QPageLayout(paper, setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                            QMarginsF(0, 0, 0, 0), QPageLayout::Point)))
            return std::nullopt;
        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        PdfPainterCanvas canvas(painter, layout.pageSize.height(), [&writer] { writer.newPage(); });
        PdfSheetPainter(printed, layout).paint(canvas);
        if (!painter.end())
            return fail(unmade);
    }
    buffer.close();
    return bytes;
}

std::optional<QString> exportToFile(const Sheet& sheet, const PdfPageSetup& setup, const QString& path) {
    QString failure;
    const std::optional<QByteArray> pdf = render(sheet, setup, &failure);
    if (!pdf)
        return failure;
    return AtomicFile::write(path, *pdf);
}

} // namespace PdfExport
