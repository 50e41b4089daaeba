/*
 * Exercises the PDF export from three sides: rendered bytes searched as text, pages drawn into
 * images whose pixels are counted, and the export dialog driven with keys and clicks. A sheet and
 * a page setup go through pagination and the sheet painter to a canvas, and the expected values
 * come from the same pagination, from hand-worked geometry or from a second rendering. Page
 * coordinates have y growing upwards and are flipped for images, so a box low on the page is
 * checked at a large image y. Lengths are in points, and images are set to 72 dots per inch where
 * a point must equal a pixel. The text-row measure is set in one test and cleared in that same
 * test, since it outlasts the call that sets it.
 */
#include "../../core/io/RecordingPdfCanvas.h"
#include "../../core/io/XlsxTestPackage.h"
#include "../app/GridWindowDriver.h"
#include "../dialogs/DialogTestWindow.h"
#include "app/TbIconButton.h"
#include "charts/ChartColor.h"
#include "charts/ChartRenderer.h"
#include "dialogs/ExportPdfDialog.h"
#include "io/DocumentIO.h"
#include "io/pdf/PdfPagination.h"
#include "io/pdf/PdfSheetPainter.h"
#include "model/LumeraDocument.h"
#include "model/RowAutoHeight.h"
#include "pdf/PdfExport.h"
#include "pdf/PdfPainterCanvas.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>
#include <limits>

namespace {

// Only column A gets text; B and C stay empty. Hiding column A therefore leaves nothing to print,
// which the blank-page test relies on.
Sheet budget(int rows) {
    Sheet sheet(QStringLiteral("Budget"), rows, 3);
    for (int r = 0; r < rows; ++r) {
        Cell cell;
        cell.setValue(QStringLiteral("Item %1").arg(r + 1));
        sheet.setCell(r, 0, cell);
    }
    return sheet;
}

// Counts page objects by their dictionary text. The lookahead keeps "/Type /Pages", the node of
// the page tree, out of the count. Latin-1 turns each byte into one character, so binary streams
// in the file cannot upset the decoding.
int pageCount(const QByteArray& pdf) {
    return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

// The first page's media box.
QSizeF mediaBox(const QByteArray& pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
            .match(QString::fromLatin1(pdf));
    // Without a match the result is the invalid QSizeF of -1 by -1, which equals no paper size, so
    // a missing box fails the comparison in the caller.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// A page drawn into an image of one pixel per point.
QImage drawPage(const Sheet& sheet, const PdfPageSetup& setup, int page = 0) {
    // Paginates afresh, so the image shows the heights and widths the sheet holds at this moment.
    // The page index is used unchecked and must be below the number of pages laid out.
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, setup);
    QImage image(layout.pageSize.toSize(), QImage::Format_ARGB32);
    image.setDotsPerMeterX(2835); // 72 per inch
    image.setDotsPerMeterY(2835);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The canvas needs the page height to turn upward page coordinates into the downward ones of
    // the image.
    PdfPainterCanvas canvas(painter, layout.pageSize.height());
    PdfSheetPainter(sheet, layout).paintPage(canvas, layout.pages[size_t(page)]);
    return image;
}

// Counts exact matches only: antialiased edge pixels of a shape have blended colours and are left
// out, so expected amounts of ink are lower bounds.
int pixelsOf(const QImage& image, const QRect& area, QRgb color) {
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive loops. The area is cut to the image first, because pixel() must not be asked for a
    // point outside it.
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    // The mask drops the alpha byte, so colours compare by red, green and blue alone.
    return n;
}

} // namespace

TEST(PdfExport, WritesOnePdfPagePerLaidOutPageAtTheExactPaperSize) {
    // The first flag after the paper name is landscape: Letter's 612 by 792 points must come out
    // as a box of 792 by 612.
    PdfPageSetup setup =
        PdfPageSetup::forExport(QStringLiteral("Budget"), QStringLiteral("Letter"), true, true, true);
    const std::optional<QByteArray> pdf = PdfExport::render(budget(60), setup);
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->startsWith("%PDF-"));
    EXPECT_EQ(pageCount(*pdf), int(PdfSheetLayout::paginate(budget(60), setup).pages.size()));
    EXPECT_EQ(mediaBox(*pdf), QSizeF(792, 612));

    // A4 is about 595.28 by 841.89 points; the expected box shows that the page is written in
    // whole points.
    setup = PdfPageSetup::forExport(QStringLiteral("Budget"), QStringLiteral("A4"), false, true, true);
    EXPECT_EQ(mediaBox(*PdfExport::render(budget(5), setup)), QSizeF(595, 842));
}

// The print reports its progress page by page, from none to all of them.
TEST(PdfExport, ReportsEachPagePrinted) {
    const PdfPageSetup setup =
        PdfPageSetup::forExport(QStringLiteral("Budget"), QStringLiteral("Letter"), true, true, true);
    QList<QPair<int, int>> heard;
    const std::optional<QByteArray> pdf =
        PdfExport::render(budget(60), setup, nullptr, [&](int done, int pages) { heard.append({done, pages}); });
    ASSERT_TRUE(pdf);
    const int pages = pageCount(*pdf);
    // A single page would make the progress check nearly empty, so the sheet has to spill onto a
    // second one.
    ASSERT_GT(pages, 1);
    // One call comes before the first page and one after each page. For three pages that is (0,3),
    // (1,3), (2,3), (3,3), four in all. The size is asserted first because the loop indexes the
    // list.
    ASSERT_EQ(heard.size(), pages + 1);
    for (int i = 0; i <= pages; ++i)
        EXPECT_EQ(heard[i], qMakePair(i, pages));
}

// Feeds the renderer values at the edge of their types. The point is that it returns a document
// with the page count of a normal layout, instead of overflowing or laying out pages for cells
// that do not exist.
TEST(PdfExport, HostileChartsAndCellsStillPrint) {
    Sheet sheet = budget(40);
    EmbeddedChart huge;
    huge.dataStartCol = -5;
    huge.dataEndCol = 1000000;
    // The largest int overflows as soon as one is added, so a row count taken as end - start + 1
    // needs a clamp or a wider type. The same holds for the anchor plus the width or height below.
    huge.dataEndRow = std::numeric_limits<int>::max();
    huge.anchorCol = 1;
    huge.anchorRow = 1;
    huge.widthCols = std::numeric_limits<int>::max();
    huge.heightRows = std::numeric_limits<int>::max();
    // With no colours, an index taken modulo the palette size would divide by zero.
    huge.colorPalette.clear();
    EmbeddedChart negative = huge;
    negative.widthCols = -3;
    sheet.charts = {huge, negative};
    Cell big;
    big.setValue(QString(40000, u'x'));
    // 1e308 is finite, but doubling it exceeds the largest double (about 1.8e308) and gives
    // infinity, so the size must be bounded before any layout arithmetic.
    big.editFormat([](CellFormat& f) { f.fontSize = 1e308; });
    sheet.setCell(2, 0, big);
    const PdfPageSetup setup =
        PdfPageSetup::forExport(QStringLiteral("B"), QStringLiteral("A4"), false, true, true);
    const std::optional<QByteArray> pdf = PdfExport::render(sheet, setup);
    ASSERT_TRUE(pdf);
    // The huge font's row grows to the tallest row there is, and no further.
    Sheet printed = sheet;
    // The expected count comes from paginating a copy whose row 2 is set by hand to the limit that
    // render is expected to grow it to.
    printed.rowHeights.insert(2, PdfSheetLayout::kMaxRowHeight);
    EXPECT_EQ(pageCount(*pdf), int(PdfSheetLayout::paginate(printed, setup).pages.size()));
}

TEST(PdfExport, LongTextsTitlesAndHiddenColumnsPrintWhatFits) {
    // Texts of a million characters, a chart titled with ten million, and
    // values in columns of no width: one page, measured only as far as it shows.
    Sheet sheet = budget(3);
    // Thirty texts go into three cells, each overwriting the one before, so B1, B2 and B3 end up
    // holding the letters b, c and d from r = 27, 28 and 29.
    for (int r = 0; r < 30; ++r) {
        Cell cell;
        cell.setValue(QString(1 << 20, QChar(u'a' + r % 26)));
        sheet.setCell(r % 3, 1, cell);
    }
    sheet.columnWidths.insert(2, 0);
    // The sheet starts with three rows, so it is enlarged before the loop writes to rows up to
    // 2999.
    sheet.ensureSize(3000, 3);
    for (int r = 0; r < 3000; ++r)
        sheet.cellPtr(r, 2)->setValue(QStringLiteral("hidden"));
    EmbeddedChart chart;
    chart.title = QString(10 << 20, u'T');
    chart.dataEndRow = 2;
    chart.anchorRow = 3;
    chart.widthCols = 2;
    chart.heightRows = 10;
    sheet.charts = {chart};
    const PdfPageSetup setup =
        PdfPageSetup::forExport(QStringLiteral("B"), QStringLiteral("A4"), false, true, true);
    const std::optional<QByteArray> pdf = PdfExport::render(sheet, setup);
    ASSERT_TRUE(pdf);
    // 3,000 rows of 18 points would be 54,000 points, more than sixty A4 pages. One page shows
    // that values in a column of no width do not extend the printed area.
    EXPECT_EQ(pageCount(*pdf), 1);
    // The texts and the title hold over 13 million characters, so a file under 1 MiB shows that
    // the part beyond the boxes is not written out.
    EXPECT_LT(pdf->size(), 1 << 20);
}

// Rows grown for wrapped text are saved at the height they print at, as
// heights other programs keep fitting to the content (XLSX "ht" without
// "customHeight", ODS optimal height); a row of a height of its own keeps it,
// and reopened here neither is a height of the row's own.
TEST(PdfExport, SavesWriteTheHeightsRowsGrowToForTheirText) {
    LumeraDocument doc({budget(4)});
    Sheet& sheet = doc.sheets[0];
    CellFormat wrapped;
    wrapped.wrapText = true;
    Cell note;
    note.setValue(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    note.setFormatPointer(CellFormat::intern(wrapped));
    // Two rows carry the same wrapped note, but only the one at index 1 is left to grow. The one
    // at index 3 gets a height of 20 below, too low for the text, so a wrongly grown row would
    // show at once.
    sheet.setCell(1, 1, note);
    sheet.setCell(3, 1, note);
    sheet.rowHeights.insert(3, 20);
    const PdfPageSetup setup = PdfPageSetup::forSheet(doc, sheet, QStringLiteral("A4"), false, false, false);
    const QMap<int, double> grown = PdfExport::grownRows(sheet, setup);
    // The map holds grown rows only: neither the short rows nor the one with its own height
    // appears. The keys are asserted before grown[1] is read, as reading a missing key would
    // insert a zero.
    ASSERT_EQ(grown.keys(), QList<int>{1});
    EXPECT_GT(grown[1], 60);

    PdfExport::useForSavedRows();
    const TestPackage xlsx = TestPackage::read(DocumentIO::save(doc, DocumentType::Xlsx).take());
    const QByteArray ods = TestPackage::read(DocumentIO::save(doc, DocumentType::Ods).take())
                               .bytes.value(QStringLiteral("content.xml"));
    // An empty measure undoes useForSavedRows. Both packages above have to be saved before this,
    // and clearing it keeps the setting from reaching later tests.
    RowAutoHeight::setTextRowsMeasure({});
    const QList<const XmlNode*> rows = xlsx.xml("xl/worksheets/sheet1.xml").at("sheetData").all("row");
    ASSERT_EQ(rows.size(), 4);
    // The "ht" attribute is in points, the unit of grownRows, so the two compare without
    // conversion.
    EXPECT_NEAR(rows[1]->attr("ht").toDouble(), grown[1], 1e-9);
    EXPECT_FALSE(rows[1]->has("customHeight"));
    EXPECT_EQ(rows[3]->attr("ht"), "20");
    EXPECT_EQ(rows[3]->attr("customHeight"), "1");
    EXPECT_FALSE(rows[0]->has("ht"));
    // ODS writes lengths in centimetres here: points / 72 gives inches, times 2.54 gives
    // centimetres, to three decimals. 72 points would read "2.540cm".
    const QByteArray cm = QByteArray::number(grown[1] / 72 * 2.54, 'f', 3) + "cm";
    EXPECT_TRUE(ods.contains(R"(style:row-height=")" + cm + R"(" style:use-optimal-row-height="true")"))
        << ods.toStdString();
    for (const auto& [type, name] : {std::pair{DocumentType::Xlsx, "a.xlsx"}, {DocumentType::Ods, "a.ods"}}) {
        const Result<LumeraDocument> back =
            DocumentIO::open(DocumentIO::save(doc, type).take(), QString::fromLatin1(name), std::nullopt);
        ASSERT_TRUE(back.ok());
        EXPECT_FALSE(back.value().sheets[0].rowHeights.contains(1)) << name;
    }
}

// A sheet of nothing printable gives one blank page: a PDF of no pages is a
// document readers refuse.
TEST(PdfExport, ASheetOfNothingVisiblePrintsOneBlankPage) {
    const PdfPageSetup setup =
        PdfPageSetup::forExport(QStringLiteral("E"), QStringLiteral("A4"), false, true, true);
    // Two ways of having nothing to show: a sheet of no rows at all, and one whose only filled
    // column is hidden.
    Sheet hidden = budget(3);
    hidden.hiddenColumns = {0};
    for (const Sheet& sheet : {Sheet(QStringLiteral("E"), 0, 4), hidden}) {
        const std::optional<QByteArray> pdf = PdfExport::render(sheet, setup);
        ASSERT_TRUE(pdf);
        EXPECT_EQ(pageCount(*pdf), 1);
        EXPECT_FALSE(pdf->contains("/Count 0"));
    }
}

// exportToFile returns the error text, and an empty optional means success. The steps run from
// refusals to a failed write and end with a good one, so the old contents must survive everything
// before the last call.
TEST(PdfExport, AFailedWriteKeepsTheOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Budget.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    const PdfPageSetup setup =
        PdfPageSetup::forExport(QStringLiteral("B"), QStringLiteral("A4"), false, true, true);
    // A folder where the file should be is refused before anything is written.
    EXPECT_TRUE(PdfExport::exportToFile(budget(3), setup, dir.path()).has_value());
    EXPECT_TRUE(PdfExport::exportToFile(budget(3), setup, dir.filePath(QStringLiteral("no/such/x.pdf"))));
    Sheet whole(QStringLiteral("H"), kMaxRows, kMaxColumns);
    // One value in the very last cell stretches the printed area over the whole grid, though the
    // sheet is otherwise empty.
    whole.cellPtr(kMaxRows - 1, kMaxColumns - 1)->setValue(QStringLiteral("end"));
    const std::optional<QString> huge = PdfExport::exportToFile(whole, setup, path);
    EXPECT_EQ(huge, "the sheet would print on more than 10,000 pages");
    // Without write permission a folder refuses new entries, while the existing file could still
    // be opened for writing. The export must fail here rather than write over the old file in
    // place.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Root ignores permission bits and would succeed, so the check is skipped when the folder
    // still counts as writable.
    if (!QFileInfo(dir.path()).isWritable()) { // not as root
        EXPECT_TRUE(PdfExport::exportToFile(budget(3), setup, path).has_value());
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old contents");
        old.close();
    }
    // The permission is given back for the successful export that follows, and so that
    // QTemporaryDir can delete its contents at the end.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(PdfExport::exportToFile(budget(3), setup, path).has_value());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().startsWith("%PDF-"));
}

// The canvas does the flip itself: a rectangle at page y 0 to 10 on a 100-high page must land on
// image rows 90 to 99. A second flip would put it at the top, where pixel (5, 5) is checked to be
// white.
TEST(PdfPainterCanvas, FlipsYOnceAndKeepsFontsPerStyle) {
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PdfPainterCanvas canvas(painter, 100);
    canvas.fillRect(QRectF(0, 0, 10, 10), 0xFFFF0000); // the lower-left corner
    painter.end();
    EXPECT_EQ(image.pixel(5, 95), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));

    QImage sink(10, 10, QImage::Format_ARGB32);
    QPainter p2(&sink);
    PdfPainterCanvas texts(p2, 10);
    // The sizes alternate between 10 and 11, so 200 texts use two styles and only two fonts may be
    // made. Making a font for each text would count 200.
    for (int i = 0; i < 200; ++i)
        texts.text(QRectF(0, 0, 10, 10), QStringLiteral("t%1").arg(i),
                   PdfTextStyle{double(10 + i % 2), 400, false}, Qt::AlignLeft, true);
    EXPECT_EQ(texts.fontsMade(), 2);
    p2.end();

    // A long text stops at its box with an ellipsis; other scripts draw too.
    QImage line(200, 40, QImage::Format_ARGB32);
    line.fill(Qt::white);
    QPainter p3(&line);
    PdfPainterCanvas elided(p3, 40);
    // On this 40-high page a box at y 0 covers image rows 20 to 39 and one at y 20 covers rows 0
    // to 19, so the checks below use the opposite rows.
    elided.text(QRectF(10, 0, 80, 20), QString(100, u'W'), PdfTextStyle{12, 400, false}, Qt::AlignLeft, true);
    elided.text(QRectF(10, 20, 180, 20), QStringLiteral("Привет 你好 مرحبا"), PdfTextStyle{12, 400, false},
                Qt::AlignLeft, true);
    elided.text(QRectF(100, 0, 80, 20), QStringLiteral("one\ntwo"), PdfTextStyle{12, 400, false},
                Qt::AlignLeft, true);
    p3.end();
    EXPECT_LT(pixelsOf(line, QRect(10, 20, 80, 20), qRgb(255, 255, 255)), 80 * 20); // ink in the box
    // Columns 91 to 98 are the gap between the first box, which ends at x 90, and the "one, two"
    // box, which begins at 100. A hundred capital W's would run straight through it if the text
    // were not cut.
    EXPECT_EQ(pixelsOf(line, QRect(91, 20, 8, 20), qRgb(255, 255, 255)), 8 * 20);   // none past it
    EXPECT_LT(pixelsOf(line, QRect(100, 20, 80, 20), qRgb(255, 255, 255)), 80 * 20);
    EXPECT_LT(pixelsOf(line, QRect(0, 0, 200, 20), qRgb(255, 255, 255)), 200 * 20);
    EXPECT_TRUE(texts.fontOf(PdfTextStyle{12, 700, false}).bold());
    EXPECT_FALSE(texts.fontOf(PdfTextStyle{12, 700, false}).italic());
}

TEST(PdfPainterCanvas, ChartsAreDrawnByTheChartRendererInsideTheCellArea) {
    // A bar chart of three values anchored at D2, on Letter portrait.
    Sheet sheet(QStringLiteral("Budget"), 60, 10);
    const char* rows[][2] = {{"", "Sales"}, {"Q1", "10"}, {"Q2", "20"}, {"Q3", "40"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) {
            Cell cell;
            cell.setValue(QString::fromLatin1(rows[r][c]));
            sheet.setCell(r, c, cell);
        }
    EmbeddedChart chart;
    chart.title = QStringLiteral("Sales");
    chart.dataEndCol = 1;
    chart.dataEndRow = 3;
    chart.anchorCol = 3;
    chart.anchorRow = 1;
    chart.widthCols = 5; // D..H: past the first column page's E
    chart.heightRows = 12;
    sheet.charts = {chart};
    const PdfPageSetup setup =
        PdfPageSetup::forExport(QStringLiteral("Budget"), QStringLiteral("Letter"), false, true, true);
    const QImage page = drawPage(sheet, setup);
    // The expected colour is looked up the way the first series gets it, so the test does not
    // depend on the palette's actual values.
    const QRgb bar = chartPaletteColor(chart.colorPalette, 0);
    // At true size (columns 75, rows 18) the card sits at x 66 + 225 = 291,
    // top 792 - 712 + 18 = 98 (image y), 216 high.
    EXPECT_GT(pixelsOf(page, QRect(291, 98, 225, 216), bar), 500);
    // Rows 0 to 96 lie above the card, so bar colour there would mean that the chart was placed
    // too high or flipped.
    EXPECT_EQ(pixelsOf(page, QRect(0, 0, 612, 97), bar), 0);
    // Clipped at the cell area's right (six columns: 66 + 450), the card's outline included.
    EXPECT_EQ(pixelsOf(page, QRect(517, 0, 95, 700), qRgb(255, 255, 255)), 95 * 700);
}

namespace {

// A line chart `pages` tall printed through a PDF page by page, as the sheet
// painter places it: each page shows its band of the chart.
QByteArray tallChartPdf(int points, int pages) {
    ChartData data;
    ChartSeriesData rising;
    rising.name = QStringLiteral("Rising");
    rising.color = 0xFF4285F4;
    for (int k = 0; k < points; ++k) {
        data.categories.append(QString::number(k));
        // The values rise from 0 to just under 1 whatever the number of points, so 200 and 20,000
        // points draw the same slope and the file sizes can be compared fairly.
        rising.values.push_back(double(k) / points);
    }
    data.series = {rising};
    EmbeddedChart chart;
    chart.chartType = ChartType::Line;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block makes the PDF complete before bytes is returned: the painter is declared
        // last, so it is destroyed first and ends the document, then the writer goes while the
        // buffer is still open.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so the canvas coordinates are page
        // coordinates.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(612, 792), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Point));
        QPainter painter(&writer);
        // QPdfWriter starts with a page already open, so the callback must run for the second page
        // onwards only. Calling it for the first as well would give 41 pages instead of the 40
        // asserted below.
        PdfPainterCanvas canvas(painter, 792, [&writer] { writer.newPage(); });
        const double band = 720;
        for (int p = 0; p < pages; ++p) {
            canvas.beginPage(QSizeF(612, 792));
            // Each page shifts the whole chart up by one band while the clip stays at y 36 to 756.
            // With two pages the chart spans -684 to 756 on the first, showing its upper half, and
            // 36 to 1476 on the second, showing its lower half.
            const double top = 756 + p * band;
            canvas.chart(QRectF(36, top - pages * band, 540, pages * band), QRectF(36, 36, 540, band), chart,
                         data);
            canvas.endPage();
        }
    }
    return bytes;
}

} // namespace

// A chart over many pages prints on each page only its part there: the PDF
// grows with its pages and what they show, not with every point of the
// chart on every page.
TEST(PdfPainterCanvas, ATallChartPrintsOnEachPageOnlyItsPart) {
    const QByteArray few = tallChartPdf(200, 40);
    const QByteArray many = tallChartPdf(20000, 40);
    ASSERT_EQ(pageCount(few), 40);
    ASSERT_EQ(pageCount(many), 40);
    // A hundred times the points may add at most half to the size. If each page carried the whole
    // line, the point count would dominate the file.
    EXPECT_LT(double(many.size()), 1.5 * double(few.size())) << few.size() << " " << many.size();
    // Twice the pages for the same line: each page shows half as much of it.
    const QByteArray longer = tallChartPdf(20000, 80);
    // The page overhead doubles and the line's data is shared among more pages, so the size may
    // about double. Repeating the line on each page would not by itself break this bound; the
    // comparison above covers that.
    EXPECT_LT(double(longer.size()), 2.5 * double(many.size())) << many.size() << " " << longer.size();
}

TEST(PdfSheetPainter, ChartsPrintAsTheChartRendererLaysThemOut) {
    // Categories in A; 10, 20, 40 in B (bar); 1, 1, 2 in C (pie); texts in D.
    Sheet sheet(QStringLiteral("Budget"), 40, 8);
    const char* rows[][4] = {{"", "Sales", "Share", "Text"},
                             {"Q1", "10", "1", "1,5"},
                             {"Q2", "20", "1", "x"},
                             {"Q3", "40", "2", " 7"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            Cell cell;
            cell.setValue(QString::fromLatin1(rows[r][c]));
            sheet.setCell(r, c, cell);
        }
    // Row 3 is the last data row for each chart. Only a range that starts at column A has
    // categories, so the pie over C and the chart over D take their single column as values.
    const auto chartOf = [](ChartType type, int first, int last, int anchorRow) {
        EmbeddedChart chart;
        chart.chartType = type;
        chart.dataStartCol = first;
        chart.dataEndCol = last;
        chart.dataEndRow = 3;
        chart.hasCategoryColumn = first == 0;
        chart.anchorCol = 4;
        chart.anchorRow = anchorRow;
        chart.widthCols = 4;
        chart.heightRows = 10;
        return chart;
    };
    // The anchors 0, 11 and 22 leave one free row between charts that are ten rows tall.
    sheet.charts = {chartOf(ChartType::Bar, 0, 1, 0), chartOf(ChartType::Pie, 2, 2, 11),
                    chartOf(ChartType::Bar, 3, 3, 22)};
    const PdfSheetLayout layout = PdfSheetLayout::paginate(
        sheet, PdfPageSetup::forExport(sheet.name, QStringLiteral("Letter"), false, true, true));
    RecordingPdfCanvas canvas;
    // The recording canvas keeps each chart with its data and rectangle, so the layout can be
    // computed again below and checked as numbers instead of pixels.
    PdfSheetPainter(sheet, layout).paint(canvas);
    const auto charts = canvas.of(RecordingPdfCanvas::Kind::Chart, 0); // columns A-F
    ASSERT_EQ(charts.size(), 3u);

    const ChartCardLayout bar =
        ChartRenderer::layoutCard(charts[0].chart, charts[0].data, charts[0].rect, false);
    ASSERT_EQ(bar.chart.bars.size(), 3u);
    // The values 10, 20 and 40 must give heights of 1 : 2 : 4. This holds only if the bars start
    // from zero; an axis starting at 5 would give 1 : 3 : 7.
    const double unit = bar.chart.bars[0].rect.height();
    EXPECT_GT(unit, 0);
    EXPECT_NEAR(bar.chart.bars[1].rect.height(), 2 * unit, 1e-6);
    EXPECT_NEAR(bar.chart.bars[2].rect.height(), 4 * unit, 1e-6);
    EXPECT_LT(bar.chart.bars[0].rect.left(), bar.chart.bars[1].rect.left());

    const ChartCardLayout pie =
        ChartRenderer::layoutCard(charts[1].chart, charts[1].data, charts[1].rect, false);
    ASSERT_EQ(pie.chart.sectors.size(), 3u);
    // The shares 1, 1 and 2 of 4 are 90, 90 and 180 degrees. Qt counts angles counter-clockwise
    // from three o'clock, so 90 is the top and negative spans run clockwise: 90 to 0, 0 to -90,
    // -90 to -270.
    const std::pair<double, double> sweeps[] = {{90, -90}, {0, -90}, {-90, -180}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(pie.chart.sectors[i].startAngle, sweeps[i].first);
        EXPECT_DOUBLE_EQ(pie.chart.sectors[i].spanAngle, sweeps[i].second);
    }
    // The comma in "1,5" is dropped as a group separator, giving 15. The word and the number with
    // a leading space do not count as numbers and are charted as 0.
    EXPECT_EQ(charts[2].data.series[0].values, (std::vector<double>{15, 0, 0}));
}

TEST(ExportPdfDialog, OpensFromTheFileMenuWithItsDefaults) {
    DialogTestWindow w;
    ASSERT_TRUE(showActive(&w.window));
    QAction* item = w.window.findChild<QAction*>(QStringLiteral("actionExportPDF"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    QTest::keyClick(&w.window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QDialog* dialog = w.window.dialogs()->dialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->width(), 380);
    auto* d = dialog->findChild<ExportPdfDialog*>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->paperPicker()->currentText(), "A4");
    EXPECT_FALSE(w.child<QCheckBox>(dialog, "pdfLandscape")->isChecked());
    EXPECT_TRUE(w.child<QCheckBox>(dialog, "pdfShowHeaders")->isChecked());
    EXPECT_TRUE(w.child<QCheckBox>(dialog, "pdfShowGridLines")->isChecked());
    EXPECT_EQ(ExportPdfDialog::proposedFileName(QStringLiteral("Budget")), "Budget.pdf");
    EXPECT_EQ(ExportPdfDialog::proposedFileName(QString()), ".pdf");
    // The first dialog has to be closed before the button is tried, or the check at the end could
    // be met by the dialog that the shortcut opened.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());

    // The format bar's button opens it too.
    TbIconButton* button = nullptr;
    // The button is found by the start of its tooltip, so text after those words, such as a
    // shortcut, does not matter.
    for (TbIconButton* b : w.window.findChildren<TbIconButton*>())
        if (b->toolTip().startsWith(QStringLiteral("Export as PDF")))
            button = b;
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(w.state().dialogs.presentedSheet(), PresentedSheet::ExportPDF);
}

TEST(ExportPdfDialog, ExportWritesTheChosenFileOrShowsWhyNot) {
    DialogTestWindow w;
    ASSERT_TRUE(showActive(&w.window));
    w.window.binding()->modify([](LumeraDocument& d) { d.sheets[0].name = QStringLiteral("Budget"); });
    w.set(0, 0, QStringLiteral("Hello"));
    QTemporaryDir dir;
    QString asked;
    // The folder "missing" is never created, so the first export must fail at the file and not in
    // the rendering.
    QString answer = dir.filePath(QStringLiteral("missing/Budget.pdf"));
    const auto open = [&] {
        QDialog* dialog = w.present(PresentedSheet::ExportPDF);
        auto* d = dialog ? dialog->findChild<ExportPdfDialog*>() : nullptr;
        if (d)
            d->setFileChooser([&](QWidget*, const QString& proposed) {
                asked = proposed;
                return answer;
            });
        return d;
    };

    ExportPdfDialog* d = open();
    ASSERT_TRUE(d);
    auto* landscape = w.child<QCheckBox>(d, "pdfLandscape");
    // A checkbox reacts only over its indicator and label. The click goes near the left edge,
    // because the middle of a stretched widget may miss both.
    QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(8, landscape->height() / 2));
    ASSERT_TRUE(landscape->isChecked());
    d->paperPicker()->setCurrentIndex(1);
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(asked, QDir::home().filePath(QStringLiteral("Budget.pdf"))); // never saved: the home folder
    EXPECT_FALSE(w.closed());                                              // the folder does not exist
    EXPECT_TRUE(d->errorLabel()->isVisible());
    EXPECT_TRUE(d->errorLabel()->text().startsWith("Could not save PDF: "));
    QLabel* error = d->errorLabel();
    // The visible region must be as tall as the label; a dialog that did not grow for the message
    // would cut off part of it.
    EXPECT_EQ(error->visibleRegion().boundingRect().height(), error->height()); // shown whole

    answer = dir.filePath(QStringLiteral("Budget.pdf"));
    // The dialog stayed open after the error and is confirmed again without touching the options.
    // The Letter landscape box below shows that they were kept.
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    QFile file(answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_EQ(mediaBox(pdf), QSizeF(792, 612)); // US Letter, landscape

    // A cancelled chooser writes nothing and closes.
    answer.clear();
    file.close();
    QFile::remove(dir.filePath(QStringLiteral("Budget.pdf")));
    d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->paperPicker()->currentText(), "A4"); // every opening starts afresh
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(w.closed());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The file is asked for first, at once; a sheet too large to print then says
// so and writes nothing.
TEST(ExportPdfDialog, StartsInTheWorkbooksFolderAsksForTheFileFirstAndRefusesAnOversizedSheet) {
    QTemporaryDir dir;
    Sheet huge(QStringLiteral("Huge"), kMaxRows, kMaxColumns);
    huge.cellPtr(0, 0)->setValue(QStringLiteral("x"));
    // With the first and the last row filled, the printed area spans the full height, although
    // only two cells hold a value.
    huge.cellPtr(kMaxRows - 1, 0)->setValue(QStringLiteral("y")); // a million rows: far past the page limit
    DocumentWindow window(nullptr, LumeraDocument(QList<Sheet>{huge, Sheet(QStringLiteral("Small"), 10, 5)}),
                          dir.filePath(QStringLiteral("Book.xlsx")), std::nullopt,
                          QStringLiteral("Book.xlsx"));
    ASSERT_TRUE(showActive(&window));
    int asked = 0;
    QString proposed;
    // Opens through the real shortcut, so the dialog works on whichever sheet is active at that
    // moment.
    const auto open = [&] {
        QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QDialog* dialog = window.dialogs()->dialog();
        auto* d = dialog ? dialog->findChild<ExportPdfDialog*>() : nullptr;
        if (d)
            d->setFileChooser([&](QWidget*, const QString& path) {
                ++asked;
                proposed = path;
                return path;
            });
        return d;
    };
    ExportPdfDialog* d = open();
    ASSERT_TRUE(d);
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    // The workbook has a path, so the proposal is its folder with the active sheet's name, and not
    // the home folder proposed for an unsaved one.
    EXPECT_EQ(proposed, dir.filePath(QStringLiteral("Huge.pdf")));
    EXPECT_FALSE(QFile::exists(proposed));
    EXPECT_TRUE(d->errorLabel()->isVisible());
    EXPECT_TRUE(d->errorLabel()->text().startsWith(QStringLiteral("Could not export PDF: ")));
    EXPECT_TRUE(d->errorLabel()->text().contains(QStringLiteral("pages")))
        << d->errorLabel()->text().toStdString();
    EXPECT_EQ(d->errorLabel()->visibleRegion().boundingRect().height(), d->errorLabel()->height());
    QTest::keyClick(d, Qt::Key_Escape);

    {
        // The action object lives only within this block, so it is gone before the shortcut opens
        // the dialog for the sheet at index 1.
        auto action = window.editor()->state().action();
        window.editor()->state().selection.activeSheetIndex = 1;
    }
    d = open();
    ASSERT_TRUE(d);
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(proposed, dir.filePath(QStringLiteral("Small.pdf")));
    EXPECT_TRUE(QFile::exists(proposed));
}

// The accountant's running total prints whole where its printed cell holds
// it; narrowed until it does not, it prints "###", never a cut "$188,234.…".
TEST(PdfSheetPainter, ANumberPrintsWholeOrAsHashes) {
    Sheet sheet(QStringLiteral("Ledger"), 3, 2);
    Cell total;
    total.setValue(QStringLiteral("188234.11"));
    total.editFormat([](CellFormat& f) { f.numberFormat = QStringLiteral("$#,##0.00"); });
    sheet.setCell(1, 1, total);
    sheet.columnWidths.insert(1, 16); // 84 points
    const PdfPageSetup setup =
        PdfPageSetup::forExport(QStringLiteral("Ledger"), QStringLiteral("A4"), true, true, true);

    QImage image(QSize(842, 595), QImage::Format_ARGB32);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    QPainter painter(&image);
    PdfPainterCanvas real(painter, 595);
    const auto printed = [&](const Sheet& s) {
        const PdfSheetLayout layout = PdfSheetLayout::paginate(s, setup);
        RecordingPdfCanvas canvas;
        // Whether a number fits depends on its text width, so the recording canvas borrows the
        // measurements of a canvas with real fonts. The image behind that one is at 72 dots per
        // inch, which makes the widths points.
        canvas.measure = [&real](const QString& text, const PdfTextStyle& style) {
            return real.textWidth(text, style);
        };
        PdfSheetPainter(s, layout).paint(canvas);
        return canvas.texts(0);
    };
    EXPECT_TRUE(printed(sheet).contains(QStringLiteral("$188,234.11")))
        << printed(sheet).join(u'|').toStdString();

    Sheet narrow = sheet;
    narrow.columnWidths.insert(1, 8); // 42 points
    const QStringList texts = printed(narrow);
    EXPECT_TRUE(texts.contains(QStringLiteral("###")));
    // No text may begin with the dollar sign, which also catches a shortened amount that is
    // neither whole nor hashes.
    EXPECT_FALSE(
        std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith(u'$'); }));
}

// The canvas measures a text as it draws it, in the cell's family, and draws
// an underline under it.
TEST(PdfPainterCanvas, MeasuresAndUnderlinesAsItDraws) {
    QImage image(QSize(200, 100), QImage::Format_ARGB32);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    image.fill(Qt::white);
    QPainter painter(&image);
    PdfPainterCanvas canvas(painter, 100);
    PdfTextStyle plain(12);
    PdfTextStyle underlined = plain;
    underlined.underline = true;
    const double width = canvas.textWidth(QStringLiteral("1234.5"), plain);
    EXPECT_GT(width, 20);
    // Underlining must not change the measured width, or the same number could print whole in one
    // cell and as hashes in another.
    EXPECT_DOUBLE_EQ(canvas.textWidth(QStringLiteral("1234.5"), underlined), width);
    // The canvas reuses fonts by style, so underlining has to be part of what tells styles apart;
    // otherwise the second call would get the first font back.
    EXPECT_NE(canvas.fontOf(underlined).underline(), canvas.fontOf(plain).underline());
    // This box covers image rows 60 to 89, outside the rows scanned below, so its underscores
    // cannot be taken for the underline of the second text.
    canvas.text(QRectF(10, 10, 150, 30), QStringLiteral("____"), plain, Qt::AlignLeft | Qt::AlignVCenter,
                true);
    canvas.text(QRectF(10, 50, 150, 30), QStringLiteral("mmmm"), underlined, Qt::AlignLeft | Qt::AlignVCenter,
                true);
    painter.end();
    // The underlined word has a row of ink under its letters.
    int longest = 0;
    // The second box spans page y 50 to 80, which is image rows 20 to 49. Each row's dark pixels
    // are added up whether or not they touch. Letter stems leave gaps, while an underline fills
    // its row across the word.
    for (int y = 20; y < 50; ++y) {
        int run = 0;
        for (int x = 10; x < 60; ++x)
            run += qGray(image.pixel(x, y)) < 128;
        longest = std::max(longest, run);
    }
    EXPECT_GT(longest, 20);
}

// The page's text layer maps each glyph back to its character: words are set
// without ligatures ("ti" and "ft" in Carlito), so "Quantity" reads whole.
TEST(PdfPainterCanvas, SetsEveryCharacterAsAGlyphOfItsOwn) {
    QImage image(QSize(400, 40), QImage::Format_ARGB32);
    QPainter painter(&image);
    PdfPainterCanvas canvas(painter, 40);
    // The empty family stands for a style with none named, so the rule is checked on the font the
    // canvas then picks as well.
    for (const char* family : {"Carlito", ""}) {
        PdfTextStyle style(11);
        style.family = QString::fromLatin1(family);
        const QString text = QStringLiteral("Quantity after office fluff");
        QTextLayout layout(text, canvas.fontOf(style), painter.device());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        // Glyphs are summed over the runs because a line may be split between fonts. The text has
        // 27 characters, spaces included, and a single ligature for "ffi" would leave 25 glyphs.
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : line.glyphRuns())
            glyphs += run.glyphIndexes().size();
        EXPECT_EQ(glyphs, text.size()) << family;
    }
    painter.end();
}

namespace {

// A ledger of 295 lines under a header (Date, Region, Category, Amount),
// every fifteenth of them Travel.
Sheet ledger() {
    Sheet sheet(QStringLiteral("Ledger"), 400, 26);
    const char* header[] = {"Date", "Region", "Category", "Amount"};
    for (int c = 0; c < 4; ++c)
        sheet.cellPtr(0, c)->setValue(QString::fromLatin1(header[c]));
    const char* regions[] = {"East", "West", "North", "South"};
    // The multiples of 15 up to 295 run from 15 to 285, which gives 19 Travel lines.
    for (int r = 1; r <= 295; ++r) {
        sheet.cellPtr(r, 0)->setValue(QString::number(45000 + r));
        sheet.cellPtr(r, 1)->setValue(QString::fromLatin1(regions[r % 4]));
        sheet.cellPtr(r, 2)->setValue(r % 15 == 0 ? QStringLiteral("Travel") : QStringLiteral("Office"));
        sheet.cellPtr(r, 3)->setValue(QString::number(r * 3));
    }
    return sheet;
}

// File > Export as PDF…, exported to `path`.
void exportThroughTheWindow(DocumentWindow& window, const QString& path) {
    QAction* item = window.findChild<QAction*>(QStringLiteral("actionExportPDF"));
    ASSERT_TRUE(item);
    item->trigger();
    QApplication::processEvents();
    QDialog* dialog = window.dialogs()->dialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    auto* d = dialog->findChild<ExportPdfDialog*>();
    ASSERT_TRUE(d);
    d->setFileChooser([&](QWidget*, const QString&) { return path; });
    QTest::keyClick(d, Qt::Key_Return);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PDF without the moment it was made.
QByteArray withoutDate(QByteArray pdf) {
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    return QString::fromLatin1(pdf).remove(date).toLatin1();
}

} // namespace

// The page prints what the grid shows: with the auto filter showing the
// Travel lines only, the ledger prints on one page, not on eight.
TEST(ExportPdfDialog, RowsTheFilterHidesAreNotPrinted) {
    GridWindowDriver w(LumeraDocument(QList<Sheet>{ledger()}));
    QTemporaryDir dir;
    const QString all = dir.filePath(QStringLiteral("all.pdf"));
    exportThroughTheWindow(w.window, all);
    // 296 rows of 18 points are 5,328 points, so eight pages carry 666 points of rows each on
    // average.
    EXPECT_EQ(pageCount(readAll(all)), 8); // 296 rows of 18 points

    // Auto filter over the ledger, then Travel alone from the Category button.
    w.click(2, 3);
    w.trigger("autoFilterAction");
    ASSERT_TRUE(w.editor().state().view.autoFilterEnabled());
    const QRectF category = w.grid()->viewportRect(2, 0, w.grid()->geometry().cellRect(2, 0));
    // The filter button sits at the right end of the header cell, so the click goes 4 pixels in
    // from that edge, at mid-height.
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {},
                      QPoint(int(category.right()) - 4, int(category.center().y())));
    QMenu* menu = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (menu = w.grid()->findChild<QMenu*>(QStringLiteral("filterMenu"))); }));
    auto* list = menu->findChild<QListView*>(QStringLiteral("filterValues"));
    ASSERT_TRUE(list);
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->index(i, 0).data().toString() == QStringLiteral("Travel"))
            list->model()->setData(list->model()->index(i, 0), Qt::Checked, Qt::CheckStateRole);
    // The pointer becomes null once the menu is destroyed, which may come after close() returns.
    // Waiting for it keeps the dying menu out of the focus changes that follow.
    const QPointer<QMenu> closing = menu;
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }));
    // The keyboard back with the window, as a window manager gives it.
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.grid()->setFocus();
    QApplication::processEvents();
    // Row 1 is an Office line and row 15 the first Travel line. Checking both separates a filter
    // that was not applied from an export that ignored it.
    ASSERT_FALSE(w.editor().sheetView().filteredRowVisible(1));
    ASSERT_TRUE(w.editor().sheetView().filteredRowVisible(15));

    const QString travel = dir.filePath(QStringLiteral("travel.pdf"));
    exportThroughTheWindow(w.window, travel);
    const QByteArray pdf = readAll(travel);
    EXPECT_EQ(pageCount(pdf), 1);
    // The header and the 19 Travel lines: the same page as a sheet of only them.
    Sheet shown = ledger();
    // Hides the 276 other lines by hand. The comparison then requires a filtered row to print
    // exactly as a hidden one does, byte for byte.
    for (int r = 1; r <= 295; ++r)
        if (r % 15 != 0)
            shown.hiddenRows.insert(r);
    const PdfPageSetup setup =
        PdfPageSetup::forSheet(w.window.document(), shown, QStringLiteral("A4"), false, true, true);
    EXPECT_EQ(withoutDate(pdf), withoutDate(*PdfExport::render(shown, setup)));
    // The filter hid the rows for the page only.
    EXPECT_TRUE(w.sheet().hiddenRows.isEmpty());
}

// The window and the converter print from the one page setup filled from
// the workbook: a 1904 workbook's dates, its default sizes and font alike.
TEST(ExportPdfDialog, TheWindowPrintsAsTheConverterPrints) {
    Sheet sheet(QStringLiteral("Dates"), 20, 4);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("45000"));
    sheet.cellPtr(0, 0)->editFormat([](CellFormat& f) { f.numberFormat = QStringLiteral("yyyy-mm-dd"); });
    sheet.cellPtr(1, 1)->setValue(QStringLiteral("Wide default columns"));
    // Sizes, font and date system are all set away from plain values, so a setting that one of the
    // two routes failed to pass on would change the bytes.
    sheet.defaultColumnWidth = 20;
    sheet.defaultRowHeight = 30;
    LumeraDocument workbook(QList<Sheet>{sheet});
    workbook.date1904 = true;
    workbook.defaultFontSize = 9;
    GridWindowDriver w(workbook);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Dates.pdf"));
    exportThroughTheWindow(w.window, path);
    const QByteArray window = readAll(path);
    // Checked before comparing, so that a failed export is reported as such and not as a
    // difference in content.
    ASSERT_TRUE(window.startsWith("%PDF-"));

    const PdfPageSetup setup =
        PdfPageSetup::forSheet(workbook, sheet, QStringLiteral("A4"), false, true, true);
    EXPECT_TRUE(setup.date1904);
    EXPECT_EQ(withoutDate(window), withoutDate(*PdfExport::render(sheet, setup)));
    RecordingPdfCanvas canvas;
    PdfSheetPainter(sheet, PdfSheetLayout::paginate(sheet, setup)).paint(canvas);
    // Serial 45000 is 2023-03-15 in the 1900 date system. The 1904 system starts 1,462 days later,
    // which gives 2027-03-16, so this text proves that the date setting reached the painter.
    EXPECT_TRUE(canvas.texts(0).contains(QStringLiteral("2027-03-16")));
}
