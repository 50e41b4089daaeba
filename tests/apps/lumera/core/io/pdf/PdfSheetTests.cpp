#include "../RecordingPdfCanvas.h"
#include "io/pdf/PdfPagination.h"
#include "io/pdf/PdfSheetPainter.h"
#include "model/CellTextFit.h"
#include "model/LumeraDocument.h"
#include "model/Sheet.h"
#include "support/FormatCodeCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using Kind = RecordingPdfCanvas::Kind;

PdfPageSetup letter(bool title = true, bool headers = true) {
    PdfPageSetup setup =
        PdfPageSetup::forExport(QStringLiteral("Budget"), QStringLiteral("Letter"), false, headers, true);
    if (!title)
        setup.title.reset();
    // Round sizes for the arithmetic below; the grid's own defaults are tested apart.
    setup.defaultColumnWidth = 80;
    setup.defaultRowHeight = 20;
    return setup;
}

// A sheet whose last cell holds a value, so that all of it prints.
Sheet sheetOf(int rows, int cols) {
    Sheet sheet(QStringLiteral("Budget"), rows, cols);
    Cell last;
    last.setValue(QStringLiteral("end"));
    sheet.setCell(rows - 1, cols - 1, last);
    return sheet;
}

void put(Sheet& sheet, int row, int col, const QString& value, void (*edit)(CellFormat&) = nullptr) {
    Cell cell;
    cell.setValue(value);
    if (edit)
        cell.editFormat(edit);
    sheet.setCell(row, col, cell);
}

PdfTextStyle styleOf(double size, int weight, bool italic, quint32 color) {
    PdfTextStyle style;
    style.size = size;
    style.weight = weight;
    style.italic = italic;
    style.color = color;
    return style;
}

RecordingPdfCanvas paintAll(const Sheet& sheet, const PdfSheetLayout& layout) {
    RecordingPdfCanvas canvas;
    PdfSheetPainter(sheet, layout).paint(canvas);
    return canvas;
}

} // namespace

TEST(PdfSheetLayout, RowsPerPageFollowTheTitleBandAndHeaders) {
    const Sheet sheet = sheetOf(100, 3);
    const PdfSheetLayout both = PdfSheetLayout::paginate(sheet, letter());
    ASSERT_EQ(both.pages.size(), 3u);
    EXPECT_EQ(both.pageSize, QSizeF(612, 792));
    EXPECT_EQ(both.pages[0].rowCount, 33);
    EXPECT_DOUBLE_EQ(both.pages[0].bodyTop, 712);
    EXPECT_TRUE(both.pages[0].showTitle);
    EXPECT_EQ(both.pages[1].firstRow, 33);
    EXPECT_EQ(both.pages[1].rowCount, 35);
    EXPECT_DOUBLE_EQ(both.pages[1].bodyTop, 740);
    EXPECT_FALSE(both.pages[1].showTitle);
    EXPECT_EQ(both.pages[2].rowCount, 100 - 68);

    const PdfSheetLayout neither = PdfSheetLayout::paginate(sheet, letter(false, false));
    ASSERT_EQ(neither.pages.size(), 3u);
    EXPECT_EQ(neither.pages[0].rowCount, 36);
    EXPECT_EQ(neither.pages[1].rowCount, 36);
    EXPECT_DOUBLE_EQ(neither.pages[0].bodyTop, 756);

    PdfPageSetup landscape = letter();
    landscape.landscape = true;
    EXPECT_EQ(PdfSheetLayout::paginate(sheet, landscape).pageSize, QSizeF(792, 612));
    EXPECT_EQ(PdfPageSetup::forExport({}, QStringLiteral("A4"), false, true, true).pageSize(),
              QSizeF(595, 842));
    EXPECT_EQ(PdfPageSetup::paperSizeFor(QStringLiteral("Legal")), QSizeF(612, 1008));
    EXPECT_EQ(PdfPageSetup::paperSizeFor(QStringLiteral("Tabloid")), QSizeF(595, 842));
}

TEST(PdfSheetLayout, ColumnsAreCutIntoPagesThatFitTheWidth) {
    Sheet sheet = sheetOf(50, 10);
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
    // 30 + 6 x 80 = 510 fits 540; a seventh column would not.
    ASSERT_EQ(layout.pages.size(), 4u);
    EXPECT_EQ(std::make_pair(layout.pages[0].firstColumn, layout.pages[0].lastColumn), std::make_pair(0, 5));
    EXPECT_EQ(std::make_pair(layout.pages[1].firstColumn, layout.pages[1].lastColumn), std::make_pair(0, 5));
    EXPECT_EQ(layout.pages[1].firstRow, 33); // down, then across
    EXPECT_EQ(std::make_pair(layout.pages[2].firstColumn, layout.pages[2].lastColumn), std::make_pair(6, 9));
    EXPECT_TRUE(layout.pages[2].showTitle);
    EXPECT_EQ(layout.pages[3].number, 4);

    // A column wider than the page stands alone.
    EXPECT_EQ(PdfSheetLayout::columnPages({80, 600, 80}, 540, 30),
              (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_TRUE(PdfSheetLayout::columnPages({}, 540, 30).empty());
}

TEST(PdfSheetLayout, StoredColumnWidthsBecomePoints) {
    struct Case {
        double stored;
        double points;
    };
    // A character prints 5.25 points wide (7 pixels at 0.75 point each).
    const Case cases[] = {
        {10, 52.5},         {1, 5.25},          {0, 0},
        {0.999, 0}, // too narrow to show a character
        {-4, 80},           {std::nan(""), 80}, {std::numeric_limits<double>::infinity(), 80},
        {1e300, 255 * 5.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Sheet sheet = sheetOf(1, 3);
        sheet.columnWidths.insert(1, c.stored);
        sheet.rowHeights.insert(0, 90);
        const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
        EXPECT_EQ(layout.columnWidths, (std::vector<double>{80, c.points, 80}));
        const RecordingPdfCanvas canvas = paintAll(sheet, layout);
        EXPECT_EQ(canvas.texts(-1).contains(QStringLiteral("B")),
                  c.points > 0); // a hidden column has no letter
        if (c.points <= 80) {
            EXPECT_EQ(canvas.findText(0, QStringLiteral("C"))->rect.x(), 66 + 80 + c.points);
        }
    }
}

TEST(PdfSheetLayout, OnlyWhatTheSheetHoldsPrints) {
    const auto pagesOf = [](const Sheet& sheet, const PdfPageSetup& setup) {
        return PdfSheetLayout::paginate(sheet, setup).pages.size();
    };
    const PdfPageSetup a4 =
        PdfPageSetup::forExport(QStringLiteral("Budget"), QStringLiteral("A4"), false, true, true);

    // Three rows in a new sheet's grid of 500 x 26: one page, not fifteen.
    Sheet small(QStringLiteral("Budget"), 500, 26);
    for (int r = 0; r < 3; ++r)
        put(small, r, 1, QString::number(r));
    EXPECT_EQ(PdfSheetLayout::printedExtent(small, a4), std::make_pair(3, 2));
    EXPECT_EQ(pagesOf(small, a4), 1u);

    // A 300 x 12 table at true size fills 16 pages of A4 portrait: two
    // column pages of six columns of 75 points, eight pages each of rows of
    // 18 (40 under the title, then 41).
    Sheet table(QStringLiteral("Budget"), 1000, 26);
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 12; ++c)
            put(table, r, c, QStringLiteral("v"));
    EXPECT_EQ(a4.defaultColumnWidth, 75);
    EXPECT_EQ(a4.defaultRowHeight, 18);
    EXPECT_EQ(pagesOf(table, a4), 16u);

    // A blank sheet prints one page.
    EXPECT_EQ(pagesOf(Sheet(QStringLiteral("Budget"), 500, 26), a4), 1u);

    struct Case {
        const char* what;
        std::function<void(Sheet&)> add;
        std::pair<int, int> extent;
    };
    const Case cases[] = {
        // A fill or a border alone, far from the values, makes no pages.
        {"fill",
         [](Sheet& s) { put(s, 499, 25, {}, [](CellFormat& f) { f.fillColor = QStringLiteral("FFEE00"); }); },
         {3, 2}},
        {"border", [](Sheet& s) { put(s, 60, 3, {}, [](CellFormat& f) { f.borderRight = true; }); }, {3, 2}},
        {"merged title",
         [](Sheet& s) {
             put(s, 0, 0, QStringLiteral("Title"));
             s.mergedRegions = {{0, 0, 5, 1}, {0, 300, 3, 301}}; // the second shows an empty cell
         },
         {3, 6}},
        {"bold alone prints nothing",
         [](Sheet& s) { put(s, 90, 20, {}, [](CellFormat& f) { f.isBold = true; }); },
         {3, 2}},
        {"chart",
         [](Sheet& s) {
             EmbeddedChart chart;
             chart.anchorCol = 4;
             chart.anchorRow = 10;
             chart.widthCols = 6;
             chart.heightRows = 15;
             s.charts = {chart};
         },
         {25, 10}},
        {"value in a hidden column",
         [](Sheet& s) {
             s.columnWidths.insert(12, 0);
             put(s, 200, 12, QStringLiteral("hidden"));
         },
         {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet sheet = small;
        c.add(sheet);
        EXPECT_EQ(PdfSheetLayout::printedExtent(sheet, a4), c.extent);
    }
}

TEST(PdfSheetLayout, EmptySheetsPrintOneBlankPageAndHugeOnesAreRefused) {
    for (const Sheet& empty : {sheetOf(0, 5), sheetOf(5, 0), sheetOf(0, 0)}) {
        const PdfSheetLayout layout = PdfSheetLayout::paginate(empty, letter());
        ASSERT_EQ(layout.pages.size(), 1u);
        EXPECT_FALSE(layout.tooManyPages);
        const RecordingPdfCanvas canvas = paintAll(empty, layout);
        EXPECT_EQ(canvas.texts(0), (QStringList{"Budget", "A", "1", "Page 1"}));
    }

    // The whole grid: 1,048,576 rows by 16,384 columns would be millions of pages.
    const PdfSheetLayout whole = PdfSheetLayout::paginate(sheetOf(kMaxRows, kMaxColumns), letter());
    EXPECT_TRUE(whole.tooManyPages);
    EXPECT_TRUE(whole.pages.empty());
    // 35 rows a page after the first 33: 10,000 pages hold 349,998 rows.
    EXPECT_EQ(PdfSheetLayout::paginate(sheetOf(349998, 1), letter()).pages.size(), 10000u);
    EXPECT_TRUE(PdfSheetLayout::paginate(sheetOf(349999, 1), letter()).tooManyPages);

    // Rows a point high fit a million on some thousand pages: the rows
    // printed are counted too, and so many are refused before any is drawn.
    Sheet low = sheetOf(kMaxRows, 1);
    PdfPageSetup lowRows = letter();
    lowRows.defaultRowHeight = 1;
    const PdfSheetLayout lowLayout = PdfSheetLayout::paginate(low, lowRows);
    EXPECT_TRUE(lowLayout.tooManyRows);
    EXPECT_TRUE(lowLayout.pages.empty());
    EXPECT_FALSE(PdfSheetLayout::paginate(sheetOf(300000, 1), lowRows).tooManyRows);
    // Each of the sheet's rows counts once, however many column pages and
    // repeated rows print it: 500,000 rows over two column pages print,
    // one more is refused.
    lowRows.repeatFrozenRows = true;
    for (const auto& [rows, refused] : {std::pair{500000, false}, {500001, true}}) {
        SCOPED_TRACE(rows);
        Sheet wide = sheetOf(rows, 12);
        wide.frozenRows = 1;
        const PdfSheetLayout layout = PdfSheetLayout::paginate(wide, lowRows);
        EXPECT_EQ(layout.tooManyRows, refused);
        if (!refused) {
            EXPECT_GT(layout.pages.back().firstColumn, 0);
        }
    }
}

TEST(PdfSheetLayout, RepeatedFrozenRowsLeaveRoomForABodyRow) {
    Sheet sheet = sheetOf(200, 2);
    sheet.frozenRows = 2;
    const PdfSheetLayout two = PdfSheetLayout::paginate(sheet, letter());
    EXPECT_EQ(two.pages[0].repeatedRows, 0);
    EXPECT_EQ(two.pages[1].repeatedRows, 2);
    EXPECT_DOUBLE_EQ(two.pages[1].bodyTop, 756 - 40 - 16);

    // 40 frozen rows cannot all repeat: every page still advances, and rows
    // already printed above are not printed twice.
    sheet.frozenRows = 40;
    const PdfSheetLayout many = PdfSheetLayout::paginate(sheet, letter());
    int row = 0;
    for (const PdfPage& page : many.pages) {
        EXPECT_EQ(page.firstRow, row);
        EXPECT_GE(page.rowCount, 1);
        EXPECT_LE(page.repeatedRows, page.firstRow);
        EXPECT_GE(page.bodyTop - page.rowCount * 20, 36);
        row += page.rowCount;
    }
    EXPECT_EQ(row, 200);
    EXPECT_EQ(many.pages[1].repeatedRows, 33);
    EXPECT_EQ(many.pages[1].rowCount, 2);
    EXPECT_EQ(many.pages[2].repeatedRows, 34);
    EXPECT_EQ(many.pages[2].rowCount, 1);

    sheet.frozenRows = 5000; // past the rows
    EXPECT_NO_FATAL_FAILURE(PdfSheetLayout::paginate(sheet, letter()));

    // Rows of heights of their own: each page repeats the most frozen rows
    // that leave room for its first body row, as counting them one by one.
    Sheet varied = sheetOf(400, 2);
    for (int r = 0; r < 400; r += 3)
        varied.rowHeights.insert(r, 5 + (r * 7) % 40);
    varied.frozenRows = 60;
    const PdfSheetLayout laid = PdfSheetLayout::paginate(varied, letter());
    for (const PdfPage& page : laid.pages) {
        if (page.firstRow == 0)
            continue;
        const double y = page.bandTop - PdfSheetLayout::kBandHeight;
        int expected = std::min(60, page.firstRow);
        while (expected > 0 && y - laid.rowSpan(0, expected) - laid.rowHeight(page.firstRow) < 36)
            --expected;
        EXPECT_EQ(page.repeatedRows, expected) << "page " << page.number;
    }

    // A page too short for even one row still prints one a page.
    PdfPageSetup tiny = letter();
    tiny.paperSize = QSizeF(200, 90);
    const PdfSheetLayout cramped = PdfSheetLayout::paginate(sheetOf(3, 1), tiny);
    ASSERT_EQ(cramped.pages.size(), 3u);
    EXPECT_EQ(cramped.pages[2].firstRow, 2);
}

TEST(PdfSheetLayout, ChartsArePlacedFromThePagesOwnFirstRowAndColumn) {
    Sheet sheet = sheetOf(100, 10);
    EmbeddedChart chart;
    chart.anchorCol = 2;
    chart.anchorRow = 3;
    chart.widthCols = 8;
    chart.heightRows = 15;
    sheet.charts = {chart};
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
    // Columns 0-5 (first row page), 0-5 (rows 33..), 0-5, 6-9 ...
    const PdfPage& first = layout.pages[0];
    ASSERT_EQ(first.charts.size(), 1u);
    EXPECT_EQ(first.charts[0].rect, QRectF(226, 352, 640, 300));
    EXPECT_EQ(first.charts[0].clip, QRectF(66, 712 - 33 * 20, 480, 33 * 20));
    EXPECT_TRUE(layout.pages[1].charts.empty()); // rows 33..67

    const auto second = std::find_if(layout.pages.begin(), layout.pages.end(),
                                     [](const PdfPage& p) { return p.firstColumn == 6; });
    ASSERT_NE(second, layout.pages.end());
    ASSERT_EQ(second->charts.size(), 1u);
    // Columns 2-5 lie on the page before: the chart starts 320 left of the cells.
    EXPECT_EQ(second->charts[0].rect, QRectF(66 - 320, 352, 640, 300));
    EXPECT_EQ(second->charts[0].clip.left(), 66);
    EXPECT_EQ(second->charts[0].clip.width(), 320);

    // A chart across a row page break continues on the next page.
    sheet.charts[0].anchorRow = 30;
    const PdfSheetLayout split = PdfSheetLayout::paginate(sheet, letter());
    ASSERT_EQ(split.pages[1].charts.size(), 1u);
    EXPECT_EQ(split.pages[0].charts[0].rect, QRectF(226, 712 - 600 - 300, 640, 300));
    EXPECT_EQ(split.pages[1].charts[0].rect, QRectF(226, 740 + 60 - 300, 640, 300));
}

TEST(PdfSheetLayout, HostileChartRecordsAreSkippedOrClamped) {
    Sheet sheet = sheetOf(40, 4);
    EmbeddedChart chart;
    const auto with = [&](int col, int row, int w, int h) {
        EmbeddedChart c = chart;
        c.anchorCol = col;
        c.anchorRow = row;
        c.widthCols = w;
        c.heightRows = h;
        return c;
    };
    sheet.charts = {
        with(-1, 0, 4, 4), with(0, -5, 4, 4),
        with(0, 0, -4, 4), with(0, 0, 4, -4),
        with(0, 0, 0, 4),  with(1, 1, std::numeric_limits<int>::max(), std::numeric_limits<int>::max())};
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
    ASSERT_EQ(layout.pages[0].charts.size(), 1u);
    const PdfChartPlacement& placed = layout.pages[0].charts[0];
    EXPECT_EQ(placed.chart, 5);
    EXPECT_TRUE(std::isfinite(placed.rect.width()) && std::isfinite(placed.rect.height()));
    EXPECT_EQ(placed.rect.width(), 80 * 3 + 80.0 * (kMaxColumns - 4)); // clamped to the grid
    EXPECT_EQ(placed.rect.height(), 20.0 * (kMaxRows - 1));
}

// A chart whose part on a page lies under a chart drawn after it prints
// nothing there: a pile of overlapping charts costs a page what is seen of it.
// Cards have rounded corners: what shows in a corner of the card above stays.
TEST(PdfSheetLayout, ChartsUnderLaterChartsAreLeftOut) {
    const auto chartAt = [](int col, int row, int width, int height) {
        EmbeddedChart chart;
        chart.anchorCol = col;
        chart.anchorRow = row;
        chart.widthCols = width;
        chart.heightRows = height;
        return chart;
    };
    const auto kept = [](const PdfPage& page) {
        std::vector<int> out;
        for (const PdfChartPlacement& placed : page.charts)
            out.push_back(placed.chart);
        return out;
    };
    struct Case {
        const char* what;
        QList<EmbeddedChart> charts;
        std::vector<int> printed;
    };
    const Case cases[] = {
        {"the same chart twice", {chartAt(1, 1, 3, 8), chartAt(1, 1, 3, 8)}, {1}},
        {"inside a later one", {chartAt(2, 2, 1, 2), chartAt(1, 1, 4, 8)}, {1}},
        {"a smaller one above", {chartAt(1, 1, 4, 8), chartAt(2, 2, 1, 2)}, {0, 1}},
        {"in the corner of a later one", {chartAt(1, 0, 3, 8), chartAt(0, 0, 4, 8)}, {0, 1}},
        {"sharing the later one's corner", {chartAt(0, 0, 2, 2), chartAt(0, 0, 4, 8)}, {1}},
        {"beside a later one", {chartAt(0, 0, 2, 2), chartAt(2, 0, 2, 2)}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet sheet = sheetOf(20, 5);
        sheet.columnWidths.insert(0, 1); // narrower than a card's corner
        sheet.charts = c.charts;
        const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
        ASSERT_EQ(layout.pages.size(), 1u);
        EXPECT_EQ(kept(layout.pages[0]), c.printed);
    }

    // A thousand tall charts over each other: each page prints the few on top.
    Sheet pile = sheetOf(2000, 4);
    for (int i = 0; i < 1000; ++i)
        pile.charts.append(chartAt(1 + i % 3, i % 10, 6, 2000));
    const PdfSheetLayout layout = PdfSheetLayout::paginate(pile, letter());
    for (const PdfPage& page : layout.pages) {
        EXPECT_LE(page.charts.size(), 10u);
        EXPECT_FALSE(page.charts.empty());
    }
    EXPECT_EQ(kept(layout.pages[5]), std::vector<int>{999}); // columns B-G under the last at B
}

TEST(PdfSheetPainter, PagesCarryTitleBandRowsAndNumberedFooter) {
    Sheet sheet = sheetOf(40, 2);
    put(sheet, 0, 0, QStringLiteral("Item"));
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
    const RecordingPdfCanvas canvas = paintAll(sheet, layout);
    ASSERT_EQ(canvas.pages.size(), 2u);

    const auto* title = canvas.findText(0, QStringLiteral("Budget"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.topLeft(), QPointF(36, 740)); // (x, lower edge): 16 below the top margin line
    EXPECT_EQ(title->style, styleOf(14, 600, false, 0xFF000000));
    EXPECT_EQ(canvas.findText(1, QStringLiteral("Budget")), nullptr); // only on a column page's first page

    const auto* a = canvas.findText(0, QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect, QRectF(66, 712 + 2, 80, 14));
    EXPECT_EQ(a->align, Qt::AlignHCenter | Qt::AlignBottom);
    const auto* one = canvas.findText(0, QStringLiteral("1"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->rect, QRectF(36, 692 + 2, 30, 18));
    const auto* item = canvas.findText(0, QStringLiteral("Item"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->rect, QRectF(69, 692, 74, 20)); // inset 3 at the sides: the grid's 4 pixels
    EXPECT_EQ(item->align, Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_FALSE(item->elide); // it fits: printed whole, as the grid shows it
    EXPECT_EQ(canvas.findText(1, QStringLiteral("34"))->rect.y(), 740 - 20 + 2);

    for (int page : {0, 1}) {
        const auto* footer = canvas.findText(page, QStringLiteral("Page %1").arg(page + 1));
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->rect.topLeft(), QPointF(612 - 36 - 40, 36 - 14));
        EXPECT_EQ(footer->style.size, 8);
    }

    // Grid lines: lattices of 0.25 over the cells and of 1 around the header
    // cells; the headers' backgrounds are one fill per band and column.
    const auto linesOf = [&](double width) {
        std::vector<std::pair<QPointF, QPointF>> out;
        for (const auto& o : canvas.of(Kind::Line, 0)) {
            EXPECT_EQ(o.color, PdfSheetPainter::kGridColor);
            if (o.width == width)
                out.emplace_back(o.from, o.to);
        }
        return out;
    };
    const auto cells = linesOf(0.25);
    ASSERT_EQ(cells.size(), 34u + 3u); // 33 rows, 2 columns
    EXPECT_EQ(cells[0], std::make_pair(QPointF(66, 712), QPointF(226, 712)));
    EXPECT_EQ(cells[33].first, QPointF(66, 712 - 33 * 20));
    EXPECT_EQ(cells[34], std::make_pair(QPointF(66, 712), QPointF(66, 52)));
    EXPECT_EQ(cells[36].first, QPointF(226, 712));
    const auto headers = linesOf(1);
    ASSERT_EQ(headers.size(), (2u + 3u) + (34u + 2u)); // the band, the row numbers
    EXPECT_EQ(headers[0], std::make_pair(QPointF(66, 728), QPointF(226, 728)));
    EXPECT_EQ(headers[5], std::make_pair(QPointF(36, 712), QPointF(66, 712)));
    const auto fills = canvas.of(Kind::Fill, 0);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].rect, QRectF(66, 712, 160, 16));
    EXPECT_EQ(fills[1].rect, QRectF(36, 52, 30, 660));
    EXPECT_EQ(fills[1].color, PdfSheetPainter::kHeaderBackground);
    PdfPageSetup plain = letter();
    plain.showGridLines = false;
    EXPECT_TRUE(paintAll(sheet, PdfSheetLayout::paginate(sheet, plain)).of(Kind::Line).empty());
}

// Column letters and row numbers too wide for their cell print smaller, as
// the grid shrinks them, rather than over their neighbours.
TEST(PdfSheetPainter, HeaderLabelsShrinkToFitTheirCells) {
    Sheet sheet(QStringLiteral("Budget"), 1000001, 3);
    sheet.columnWidths.insert(1, 1); // 5.25 points
    put(sheet, 999999, 2, QStringLiteral("x"));
    PdfPageSetup setup = letter();
    setup.defaultRowHeight = 0; // only the millionth row shows
    sheet.rowHeights.insert(999999, 20);
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, setup);
    ASSERT_EQ(layout.pages.size(), 1u);
    RecordingPdfCanvas canvas;
    PdfSheetPainter painter(sheet, layout);
    painter.paintPage(canvas, layout.pages.back());
    // 5.4 points a character at 9 points: "B" in 3.25 prints at 5, "1000000" in 28 at 6.5.
    EXPECT_EQ(canvas.findText(0, QStringLiteral("B"))->style.size, 5);
    EXPECT_EQ(canvas.findText(0, QStringLiteral("A"))->style.size, 9);
    EXPECT_EQ(canvas.findText(0, QStringLiteral("1000000"))->style.size, 6.5);
}

TEST(PdfSheetPainter, FrozenRowsRepeatBelowTheBandWithTheSeparator) {
    Sheet sheet = sheetOf(60, 2);
    sheet.frozenRows = 2;
    put(sheet, 0, 0, QStringLiteral("Month"));
    put(sheet, 1, 0, QStringLiteral("Units"));
    const RecordingPdfCanvas canvas = paintAll(sheet, PdfSheetLayout::paginate(sheet, letter()));
    ASSERT_EQ(canvas.pages.size(), 2u);
    const QStringList later = canvas.texts(1);
    // The band, rows 1 and 2 under it as at the sheet's top, then the
    // continuing rows from row 34.
    const QStringList start = {QStringLiteral("A"), QStringLiteral("B"),     QStringLiteral("1"),
                               QStringLiteral("2"), QStringLiteral("Month"), QStringLiteral("Units"),
                               QStringLiteral("34")};
    EXPECT_EQ(later.mid(0, start.size()), start);
    EXPECT_EQ(canvas.findText(1, QStringLiteral("A"))->rect.y(), 756 - 16 + 2);
    EXPECT_EQ(canvas.findText(1, QStringLiteral("Month"))->rect.y(), 756 - 16 - 20);
    EXPECT_EQ(canvas.findText(1, QStringLiteral("34"))->rect.y(), 756 - 16 - 40 - 20 + 2);
    const auto separators = [&](int page) {
        std::vector<RecordingPdfCanvas::Op> out;
        for (const auto& o : canvas.of(Kind::Line, page))
            if (o.color == PdfSheetPainter::kSeparator)
                out.push_back(o);
        return out;
    };
    const auto lines = separators(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].from, QPointF(36, 700));
    EXPECT_EQ(lines[0].to, QPointF(36 + 160, 700));
    EXPECT_EQ(lines[0].width, 0.5);
    EXPECT_TRUE(separators(0).empty());
    EXPECT_EQ(canvas.texts(0).count(QStringLiteral("Month")), 1);
}

TEST(PdfSheetPainter, CellsPrintAsTheGridShowsThem) {
    Sheet sheet = sheetOf(3, 8);
    put(sheet, 0, 0, QStringLiteral("#FF0000"),
        [](CellFormat& f) { f.fillColor = QStringLiteral("#FF0000"); });
    put(sheet, 0, 1, QStringLiteral("FF0000"), [](CellFormat& f) { f.fillColor = QStringLiteral("FF0000"); });
    put(sheet, 0, 2, QStringLiteral("x"), [](CellFormat& f) {
        f.fillColor = QStringLiteral("FFFF0000");
        f.fontColor = QStringLiteral("bogus");
    });
    put(sheet, 0, 3, QStringLiteral("b"), [](CellFormat& f) {
        f.isBold = f.isItalic = true;
        f.fontSize = 12;
    });
    put(sheet, 0, 4, QStringLiteral("i"), [](CellFormat& f) {
        f.isItalic = true;
        f.fontColor = QStringLiteral("00FF00");
        f.fontSize = 5000;
    });
    put(sheet, 1, 0, QStringLiteral("0.5"), [](CellFormat& f) { f.numberFormatId = 9; });
    put(sheet, 1, 1, QStringLiteral("12"));
    put(sheet, 2, 1, QStringLiteral("-7"),
        [](CellFormat& f) { f.numberFormat = QStringLiteral("0;[Red]0"); });
    put(sheet, 1, 2, QStringLiteral("r"), [](CellFormat& f) {
        f.alignment = CellAlignment::Right;
        f.fontSize = -3;
    });
    put(sheet, 1, 3, QStringLiteral("c"), [](CellFormat& f) { f.alignment = CellAlignment::Center; });
    put(sheet, 1, 4, QStringLiteral("j"), [](CellFormat& f) { f.alignment = CellAlignment::Justify; });
    put(sheet, 1, 5, QString(500, u'W'));
    Cell formula;
    formula.setValue(QStringLiteral("=1+1"));
    formula.setComputedValue(QString());
    sheet.setCell(2, 0, formula); // an empty result prints nothing

    const RecordingPdfCanvas canvas = paintAll(sheet, PdfSheetLayout::paginate(sheet, letter()));
    const auto fills = canvas.of(Kind::Fill);
    const auto redAt = [&](double x) {
        return std::count_if(fills.begin(), fills.end(), [x](const auto& o) {
            return o.color == 0xFFFF0000 && o.rect == QRectF(x, 692, 80, 20);
        });
    };
    EXPECT_EQ(redAt(66), 1);
    EXPECT_EQ(redAt(146), 1);
    EXPECT_EQ(redAt(226), 0);
    EXPECT_EQ(canvas.findText(0, QStringLiteral("x"))->style.color, 0xFF000000u);

    const auto style = [&](const char* text) { return canvas.findText(0, QString::fromLatin1(text))->style; };
    EXPECT_EQ(style("b"), styleOf(12, 700, true, 0xFF000000));
    EXPECT_EQ(style("i"), styleOf(409, 400, true, 0xFF00FF00));
    EXPECT_EQ(style("r").size, 1);
    EXPECT_EQ(style("7").color, 0xFFFF0000u); // the number format's section colour
    EXPECT_EQ(style("#FF0000").size, CellFormat::standardFontSize);

    const auto align = [&](const QString& text) {
        return canvas.findText(0, text)->align & Qt::AlignHorizontal_Mask;
    };
    EXPECT_NE(canvas.findText(0, QStringLiteral("50%")), nullptr); // through the number format
    EXPECT_EQ(canvas.findText(0, QStringLiteral("0.5")), nullptr);
    EXPECT_EQ(align(QStringLiteral("50%")), Qt::AlignRight);
    EXPECT_EQ(align(QStringLiteral("12")), Qt::AlignRight);
    EXPECT_EQ(align(QStringLiteral("r")), Qt::AlignRight);
    EXPECT_EQ(align(QStringLiteral("c")), Qt::AlignHCenter);
    EXPECT_EQ(align(QStringLiteral("j")), Qt::AlignLeft);
    // A text far wider than its cell is handed over only as far as its line
    // could show it, to be cut there.
    const auto* wide = canvas.findText(0, CellTextFit::lineStart(QString(500, u'W'), 74, CellFormat::standardFontSize));
    ASSERT_NE(wide, nullptr);
    EXPECT_LT(wide->text.size(), 500);
    EXPECT_TRUE(wide->elide);
    EXPECT_EQ(wide->rect.width(), 74);
    const auto texts = canvas.of(Kind::Text, 0);
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(),
                             [](const auto& o) { return o.rect.topLeft() == QPointF(70, 652); }));
}

TEST(PdfSheetPainter, ChartsGoToTheCanvasWithTheirSeries) {
    Sheet sheet = sheetOf(10, 6);
    put(sheet, 0, 0, QStringLiteral("Q"));
    put(sheet, 0, 1, QStringLiteral("Sales"));
    const char* values[] = {"10", "1,5", "40"};
    for (int r = 0; r < 3; ++r) {
        put(sheet, r + 1, 0, QStringLiteral("Q%1").arg(r + 1));
        put(sheet, r + 1, 1, QString::fromLatin1(values[r]));
    }
    EmbeddedChart chart;
    chart.chartType = ChartType::Pie;
    chart.dataEndCol = 1;
    chart.dataEndRow = 3;
    chart.anchorCol = 3;
    chart.anchorRow = 0;
    chart.widthCols = 3;
    chart.heightRows = 8;
    sheet.charts = {chart};
    const RecordingPdfCanvas canvas = paintAll(sheet, PdfSheetLayout::paginate(sheet, letter()));
    const auto charts = canvas.of(Kind::Chart, 0);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].rect, QRectF(66 + 240, 712 - 160, 240, 160));
    EXPECT_EQ(charts[0].chart, chart);
    ASSERT_EQ(charts[0].data.series.size(), 1u);
    EXPECT_EQ(charts[0].data.series[0].values, (std::vector<double>{10, 15, 40}));
    // Charts come after the cells and before the footer.
    EXPECT_EQ(canvas.ops.back().text, QStringLiteral("Page 1"));
    EXPECT_EQ(canvas.ops[canvas.ops.size() - 2].kind, Kind::Chart);
}

// Printed pages show cells through the grid's display path: the workbook's
// date system, the text section and at most 15 digits without a format.
TEST(PdfSheetPainter, CellsPrintThroughTheDisplayPath) {
    Sheet sheet = sheetOf(3, 3);
    put(sheet, 0, 0, QStringLiteral("1.75"),
        [](CellFormat& f) { f.numberFormat = QStringLiteral("yyyy-mm-dd h:mm"); });
    put(sheet, 0, 1, QStringLiteral("abc"),
        [](CellFormat& f) { f.numberFormat = QStringLiteral("0;-0;0;\"x\"@"); });
    put(sheet, 0, 2, QStringLiteral("0.30000000000000004"));
    put(sheet, 1, 0, QStringLiteral("0"), [](CellFormat& f) { f.numberFormatId = 14; });
    sheet.columnWidths.insert(0, 30);
    PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
    layout.setup.date1904 = true;
    const RecordingPdfCanvas canvas = paintAll(sheet, layout);
    EXPECT_NE(canvas.findText(0, QStringLiteral("1904-01-02 18:00")), nullptr);
    EXPECT_NE(canvas.findText(0, QStringLiteral("1/1/1904")), nullptr); // serial 0 is 1 January 1904
    EXPECT_NE(canvas.findText(0, QStringLiteral("xabc")), nullptr);
    EXPECT_NE(canvas.findText(0, QStringLiteral("0.3")), nullptr);
}

// A number prints whole or not at all, as on the grid: shortened under
// General, "###" under a format; a text keeps its ellipsis.
TEST(PdfSheetPainter, NumbersAreNeverCut) {
    Sheet sheet = sheetOf(2, 4);
    put(sheet, 0, 0, QStringLiteral("10000000000"));
    put(sheet, 0, 1, QStringLiteral("0.333333333333333"));
    put(sheet, 0, 2, QStringLiteral("1234567.89"),
        [](CellFormat& f) { f.numberFormat = QStringLiteral("$#,##0.00"); });
    put(sheet, 0, 3, QStringLiteral("Quarterly total"));
    put(sheet, 1, 2, QStringLiteral("188234.11"),
        [](CellFormat& f) { f.numberFormat = QStringLiteral("$#,##0.00"); });
    // 80 wide less the insets: ten characters of the recording canvas's 12 pt
    // font; column C is 94.5 wide: twelve.
    sheet.columnWidths.insert(2, 18);
    const RecordingPdfCanvas canvas = paintAll(sheet, PdfSheetLayout::paginate(sheet, letter()));
    const QStringList texts = canvas.texts(0);
    for (const char* shown : {"1E+10", "0.33333333", "###", "$188,234.11", "Quarterly total"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(shown)))
            << shown << " in " << texts.join(u'|').toStdString();
    for (const char* cut : {"10000000000", "0.333333333333333", "$1,234,567.89"})
        EXPECT_FALSE(texts.contains(QString::fromLatin1(cut))) << cut;
}

// A text made of digits prints whole, left-aligned and cut at the cell's edge
// as texts are, under General, "@" or a number code: never as a number.
TEST(PdfSheetPainter, TextsOfDigitsPrintAsTexts) {
    const char* const texts[] = {"00012345678901234", "4000123456789010", "12345678901234567890"};
    Sheet sheet = sheetOf(3, 3);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            Cell cell;
            cell.setText(QString::fromLatin1(texts[row]));
            cell.editFormat([col](CellFormat& f) {
                if (col > 0)
                    f.numberFormat = QString::fromLatin1(col == 1 ? "@" : "0.00");
            });
            sheet.setCell(row, col, cell);
        }
    const RecordingPdfCanvas canvas = paintAll(sheet, PdfSheetLayout::paginate(sheet, letter()));
    int printed = 0;
    for (const RecordingPdfCanvas::Op& op : canvas.of(RecordingPdfCanvas::Kind::Text, 0))
        for (const char* text : texts)
            if (op.text == QString::fromLatin1(text)) {
                ++printed;
                EXPECT_TRUE(op.elide) << text;
                EXPECT_TRUE(op.align & Qt::AlignLeft) << text;
            }
    EXPECT_EQ(printed, 9);
}

// A number under a code from a stored file prints as other programs show it
// (and as the grid draws it), each in its own row of a wide column.
TEST(PdfSheetPainter, NumbersPrintAsTheirCodesSay) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const int rows = int(std::size(kFormatCodeCases));
    Sheet sheet = sheetOf(rows, 1);
    for (int row = 0; row < rows; ++row) {
        Cell cell;
        cell.setValue(QString::fromUtf8(kFormatCodeCases[row].value));
        cell.editFormat(
            [&](CellFormat& f) { f.numberFormat = QString::fromUtf8(kFormatCodeCases[row].code); });
        sheet.setCell(row, 0, cell);
    }
    sheet.columnWidths.insert(0, 40);
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
    const RecordingPdfCanvas canvas = paintAll(sheet, layout);
    // The cells' texts, in row order: those drawn in column A's text box.
    QStringList printed;
    for (const RecordingPdfCanvas::Op& op : canvas.of(RecordingPdfCanvas::Kind::Text))
        if (std::abs(op.rect.width() - (layout.columnWidth(0) - 2 * PdfSheetPainter::kTextInset)) < 0.01)
            printed << op.text;
    QStringList expected;
    for (const FormatCodeCase& c : kFormatCodeCases)
        if (*c.expected)
            expected << QString::fromUtf8(c.expected);
    EXPECT_EQ(printed.join(u'|').toStdString(), expected.join(u'|').toStdString());
    QLocale::setDefault(before);
}

// The page prints at the sizes the grid draws, the workbook's default font
// size among them: a General number keeps as many digits on paper as on the
// grid in a column of the same width.
TEST(PdfSheetPainter, GeneralNumbersKeepTheGridsDigits) {
    LumeraDocument document;
    document.defaultFontSize = 11;
    Sheet sheet = sheetOf(2, 2);
    put(sheet, 0, 0, QStringLiteral("-1234567.89"));
    put(sheet, 0, 1, QStringLiteral("167787.22000000067"));
    // At true size a character of width is 5.25 points and a character of
    // 11 points 6.6 wide (0.6 of the size); 3 points of inset on each side.
    sheet.columnWidths.insert(0, 11.3); // room for eight characters: "-1234568"
    sheet.columnWidths.insert(1, 16.3); // room for "167787.22000", which shows no more than "167787.22"
    document.sheets = {sheet};
    const PdfPageSetup setup =
        PdfPageSetup::forSheet(document, sheet, QStringLiteral("A4"), false, true, true);
    EXPECT_EQ(setup.defaultFontSize, 11);
    const RecordingPdfCanvas canvas = paintAll(sheet, PdfSheetLayout::paginate(sheet, setup));
    const QStringList texts = canvas.texts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("-1234568"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("167787.22"))) << texts.join(u'|').toStdString();
}

// What the grid draws prints: a row's own height, a merged block as one cell
// without inner grid lines, wrapped text, borders, conditional formats and
// underlines.
TEST(PdfSheetPainter, RowsMergesWrapBordersAndConditionalFormatsPrintAsOnTheGrid) {
    Sheet sheet = sheetOf(4, 4);
    put(sheet, 0, 0, QStringLiteral("Merged centred title"),
        [](CellFormat& f) { f.alignment = CellAlignment::Center; });
    put(sheet, 0, 1, QStringLiteral("hidden by the merge"));
    sheet.mergedRegions = {{0, 0, 2, 0}};
    sheet.rowHeights.insert(1, 48);
    put(sheet, 1, 0, QStringLiteral("a long text that wraps"), [](CellFormat& f) { f.wrapText = true; });
    put(sheet, 1, 1, QStringLiteral("7"), [](CellFormat& f) {
        f.borderBottom = true;
        f.isUnderline = true;
    });
    put(sheet, 2, 0, QStringLiteral("900"));
    ConditionalFormatRule rule;
    rule.startCol = rule.endCol = 0;
    rule.startRow = 0;
    rule.endRow = 3;
    rule.ruleType = ConditionalRuleType::number(ConditionalRuleType::Kind::GreaterThan, 500);
    rule.format.fillColor = QStringLiteral("FFC7CE");
    sheet.conditionalFormats = {rule};
    const RecordingPdfCanvas canvas = paintAll(sheet, PdfSheetLayout::paginate(sheet, letter()));

    const auto* title = canvas.findText(0, QStringLiteral("Merged centred title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect, QRectF(66 + 3, 692, 240 - 6, 20)); // columns A-C as one cell
    EXPECT_EQ(title->align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(canvas.findText(0, QStringLiteral("hidden by the merge")), nullptr);
    for (const auto& line : canvas.of(Kind::Line, 0)) // no edge between A1, B1 and C1
        EXPECT_FALSE((line.from.x() == 146 || line.from.x() == 226) && line.from.y() == 712 &&
                     line.to.y() == 692);

    const auto* wrapped = canvas.findText(0, QStringLiteral("a long text that wraps"));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_TRUE(wrapped->wrap);
    EXPECT_TRUE(wrapped->wrapWords);
    EXPECT_EQ(wrapped->clip, QRectF(66, 692 - 48, 80, 48)); // the row's own 48 points
    const auto* seven = canvas.findText(0, QStringLiteral("7"));
    ASSERT_NE(seven, nullptr);
    EXPECT_TRUE(seven->style.underline);
    EXPECT_EQ(canvas.findText(0, QStringLiteral("3"))->rect.y(), 692 - 48 - 20 + 2); // row 3 under it
    const auto lines = canvas.of(Kind::Line, 0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& o) {
        return o.color == PdfSheetPainter::kBorderColor && o.width == 1 && o.from == QPointF(146, 644) &&
               o.to == QPointF(226, 644);
    }));
    const auto fills = canvas.of(Kind::Fill, 0);
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](const auto& o) {
        return o.color == 0xFFFFC7CE && o.rect == QRectF(66, 624, 80, 20); // 900 > 500
    }));
}

// Rows and columns too small to print take no room and make no pages, but a
// sheet of nothing visible still prints one page (a PDF of no pages is no
// document readers open).
TEST(PdfSheetLayout, HiddenRowsAndHairlineColumnsMakeNoPages) {
    Sheet rows = sheetOf(5000, 2);
    for (int r = 0; r < 5000; ++r) {
        put(rows, r, 0, QStringLiteral("x"));
        rows.rowHeights.insert(r, 0);
    }
    const PdfSheetLayout hidden = PdfSheetLayout::paginate(rows, letter());
    ASSERT_EQ(hidden.pages.size(), 1u); // what is visible: one empty page
    EXPECT_FALSE(hidden.tooManyPages);
    EXPECT_FALSE(paintAll(rows, hidden).texts(0).contains(QStringLiteral("x")));

    struct Case {
        const char* what;
        std::function<void(Sheet&)> narrow;
    };
    const Case cases[] = {
        {"hairline columns",
         [](Sheet& s) {
             for (int c = 0; c < 300; ++c)
                 s.columnWidths.insert(c, 0.001);
         }},
        {"hidden columns",
         [](Sheet& s) {
             for (int c = 0; c < 300; ++c)
                 s.hiddenColumns.insert(c);
         }},
        {"columns under a character",
         [](Sheet& s) {
             for (int c = 0; c < 300; ++c)
                 s.columnWidths.insert(c, 0.9);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet narrow = sheetOf(2000, 300);
        for (int col = 0; col < 300; ++col)
            put(narrow, 1999, col, QStringLiteral("x"));
        c.narrow(narrow);
        const PdfSheetLayout one = PdfSheetLayout::paginate(narrow, letter());
        ASSERT_EQ(one.pages.size(), 1u);
        EXPECT_FALSE(one.tooManyPages);
        const RecordingPdfCanvas canvas = paintAll(narrow, one);
        EXPECT_EQ(canvas.pages.size(), 1u);
        EXPECT_FALSE(canvas.texts(0).contains(QStringLiteral("x")));
    }
}

// The grid's whole width of columns a tenth of a character wide, with values
// at both ends, prints the one visible column, not thousands of pages; so does
// a sheet whose rows are no higher than a hair, with values at its first and
// last rows.
TEST(PdfSheetLayout, SheetsOfHairlineDefaultsPrintWhatIsVisible) {
    LumeraDocument workbook;
    Sheet wide(QStringLiteral("Wide"), 6000, kMaxColumns);
    wide.defaultColumnWidth = 0.1;
    wide.columnWidths.insert(0, 10);
    put(wide, 0, 0, QStringLiteral("first"));
    put(wide, 5999, kMaxColumns - 1, QStringLiteral("last"));
    const PdfPageSetup setup =
        PdfPageSetup::forSheet(workbook, wide, QStringLiteral("A4"), false, true, true);
    EXPECT_EQ(setup.defaultColumnWidth, 0.1 * 5.25);
    const PdfSheetLayout layout = PdfSheetLayout::paginate(wide, setup);
    EXPECT_EQ(PdfSheetLayout::printedExtent(wide, setup), std::make_pair(1, 1));
    ASSERT_EQ(layout.pages.size(), 1u);
    EXPECT_TRUE(paintAll(wide, layout).texts(0).contains(QStringLiteral("first")));

    for (const double height : {0.0, 0.01}) {
        SCOPED_TRACE(height);
        Sheet tall(QStringLiteral("Tall"), kMaxRows, 2);
        tall.defaultRowHeight = height;
        put(tall, 0, 0, QStringLiteral("first"));
        put(tall, kMaxRows - 1, 0, QStringLiteral("last"));
        const PdfSheetLayout rows = PdfSheetLayout::paginate(
            tall, PdfPageSetup::forSheet(workbook, tall, QStringLiteral("A4"), false, true, true));
        EXPECT_FALSE(rows.tooManyPages);
        ASSERT_EQ(rows.pages.size(), 1u);
        EXPECT_FALSE(paintAll(tall, rows).texts(0).contains(QStringLiteral("first")));
    }
}

// One page setup for the dialog and the converter, filled from the workbook:
// its date system and font size, and the sheet's default sizes at true size.
TEST(PdfPageSetup, IsFilledFromTheWorkbookAtTrueSize) {
    LumeraDocument workbook;
    Sheet sheet(QStringLiteral("Dates"), 10, 3);
    PdfPageSetup setup = PdfPageSetup::forSheet(workbook, sheet, QStringLiteral("Letter"), true, false, true);
    EXPECT_EQ(setup.title, QStringLiteral("Dates"));
    EXPECT_EQ(setup.pageSize(), QSizeF(792, 612));
    EXPECT_FALSE(setup.showHeaders);
    EXPECT_FALSE(setup.date1904);
    EXPECT_EQ(setup.defaultColumnWidth, 75); // the grid's 100 pixels
    EXPECT_EQ(setup.defaultRowHeight, 18);   // and 24
    EXPECT_EQ(setup.defaultFontSize, CellFormat::standardFontSize);
    // The window's own default width, where the sheet has none.
    EXPECT_EQ(PdfPageSetup::forSheet(workbook, sheet, {}, false, true, true, 120).defaultColumnWidth, 90);

    workbook.date1904 = true;
    workbook.defaultFontSize = 11;
    workbook.defaultFontName = QStringLiteral("Calibri");
    sheet.defaultColumnWidth = 8.43;
    sheet.defaultRowHeight = 15;
    setup = PdfPageSetup::forSheet(workbook, sheet, QStringLiteral("A4"), false, true, true, 120);
    EXPECT_TRUE(setup.date1904);
    EXPECT_DOUBLE_EQ(setup.defaultColumnWidth, 8.43 * 5.25);
    EXPECT_EQ(setup.defaultRowHeight, 15);
    EXPECT_EQ(setup.defaultFontSize, 11);
    // Cells without a font of their own print in the workbook's.
    CellLook plain;
    EXPECT_EQ(PdfSheetPainter::textStyle(plain, setup).family, "Calibri");
    plain.fontName = QStringLiteral("Arial");
    EXPECT_EQ(PdfSheetPainter::textStyle(plain, setup).family, "Arial");

    // Serial 45000 of a 1904 workbook prints as 16 March 2027.
    put(sheet, 0, 0, QStringLiteral("45000"),
        [](CellFormat& f) { f.numberFormat = QStringLiteral("yyyy-mm-dd"); });
    sheet.columnWidths.insert(0, 20);
    EXPECT_TRUE(paintAll(sheet, PdfSheetLayout::paginate(sheet, setup))
                    .texts(0)
                    .contains(QStringLiteral("2027-03-16")));
}

// Rows of a collapsed outline group take no room and print nothing, but the
// group's summary row, which stays on the grid, prints.
TEST(PdfSheetLayout, CollapsedGroupsDoNotPrint) {
    Sheet sheet(QStringLiteral("Ledger"), 12, 2);
    for (int r = 0; r < 12; ++r)
        put(sheet, r, 0, QStringLiteral("row %1").arg(r + 1));
    OutlineGroup group;
    group.startRow = 2;
    group.endRow = 8;
    group.summaryRow = 8;
    group.isCollapsed = true;
    sheet.outlineGroups = {group};
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
    ASSERT_EQ(layout.pages.size(), 1u);
    const QStringList texts = paintAll(sheet, layout).texts(0);
    for (int r : {1, 2, 9, 10, 12})
        EXPECT_TRUE(texts.contains(QStringLiteral("row %1").arg(r))) << r;
    for (int r = 3; r <= 8; ++r)
        EXPECT_FALSE(texts.contains(QStringLiteral("row %1").arg(r))) << r;
    EXPECT_EQ(layout.rowSpan(0, 12), 6 * 20);

    // Values only inside the collapsed group widen nothing.
    Sheet tail(QStringLiteral("Ledger"), 5000, 2);
    put(tail, 0, 0, QStringLiteral("head"));
    put(tail, 4999, 0, QStringLiteral("folded"));
    group.startRow = 1;
    group.endRow = 4999;
    group.summaryRow = 0;
    tail.outlineGroups = {group};
    EXPECT_EQ(PdfSheetLayout::paginate(tail, letter()).pages.size(), 1u);
}

// A merged title across a column page's edge prints once, on the page where
// it starts; its fill goes on over the next page.
TEST(PdfSheetPainter, AMergedTitleAcrossPagesPrintsOnce) {
    Sheet sheet = sheetOf(3, 10);
    put(sheet, 0, 0, QStringLiteral("Annual report"), [](CellFormat& f) {
        f.alignment = CellAlignment::Center;
        f.fillColor = QStringLiteral("FFEE00");
    });
    sheet.mergedRegions = {{0, 0, 9, 0}};
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter());
    ASSERT_EQ(layout.pages.size(), 2u); // columns A-F, G-J
    const RecordingPdfCanvas canvas = paintAll(sheet, layout);
    const auto* title = canvas.findText(0, QStringLiteral("Annual report"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect, QRectF(66 + 3, 692, 480 - 6, 20)); // centred over the part on its page
    EXPECT_EQ(canvas.findText(1, QStringLiteral("Annual report")), nullptr);
    const auto fills = canvas.of(Kind::Fill, 1);
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](const auto& o) {
        return o.color == 0xFFFFEE00 && o.rect == QRectF(66, 692, 320, 20);
    }));
}

// A row grows for its wrapped text as the grid grows it when shown: to the
// text's height and 4.5 more (the grid's 6 pixels); a merged block grows its
// first row for the text laid out across the block; hidden rows stay hidden.
TEST(PdfSheetPainter, RowsGrowForTheirWrappedText) {
    Sheet sheet = sheetOf(6, 2);
    const auto wrapped = [](CellFormat& f) { f.wrapText = true; };
    const QString words = QStringLiteral("one two three four five six seven eight nine ten"); // 49
    put(sheet, 0, 0, words, wrapped);
    put(sheet, 1, 0, QStringLiteral("ok"), wrapped);
    put(sheet, 2, 0, words, wrapped);
    sheet.rowHeights.insert(2, 0);
    put(sheet, 3, 0, words, wrapped);
    put(sheet, 4, 0, words, wrapped);
    sheet.rowHeights.insert(4, 40);
    // A and B of row 4 as one cell; rows 5 and 6 in A as one cell of 40.
    sheet.mergedRegions = {{0, 3, 1, 3}, {0, 4, 0, 5}};
    // Lines of 12 points, 7.2 points a character, in 80 (or 160) less the insets.
    const auto height = [](const QString& text, double width, const PdfTextStyle& style) {
        EXPECT_TRUE(width == 74 || width == 154) << width;
        EXPECT_EQ(style.size, 12);
        return 12 * std::ceil(text.size() * 7.2 / width);
    };
    PdfSheetPainter::growRowsForText(sheet, letter(), height, [](const CellFormat&) {
        ADD_FAILURE() << "no cell has a larger font";
        return 0.0;
    });
    // Row 1: five lines; row 4: three lines across A and B; rows 5-6: five
    // lines (60) in 40 + 20, so row 5 grows to 64.5 as on the grid.
    EXPECT_EQ(sheet.rowHeights,
              (QMap<int, double>{{0, 5 * 12 + 4.5}, {2, 0}, {3, 3 * 12 + 4.5}, {4, 5 * 12 + 4.5}}));

    // Printed, the merged block shows its text in its grown rows.
    const RecordingPdfCanvas canvas = paintAll(sheet, PdfSheetLayout::paginate(sheet, letter()));
    const auto texts = canvas.of(Kind::Text, 0);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& o) {
        return o.wrap && o.text == words && o.clip.width() == 160 && o.clip.height() == 3 * 12 + 4.5;
    }));
}

// A row without a stored height grows for a font larger than the default as
// the grid grows it, by the grid's measure of a line; a stored row keeps its
// height, a hidden one stays hidden, and wrapped text that needs more wins.
TEST(PdfSheetPainter, RowsGrowForTheirLargestFont) {
    Sheet sheet = sheetOf(6, 2);
    const auto eighteen = [](CellFormat& f) { f.fontSize = 18; };
    put(sheet, 0, 0, QStringLiteral("big"), eighteen);
    put(sheet, 0, 1, QStringLiteral("small"), [](CellFormat& f) { f.fontSize = 14; });
    put(sheet, 1, 0, QStringLiteral("fits"), [](CellFormat& f) { f.fontSize = 14; });
    put(sheet, 2, 0, QStringLiteral("kept"), eighteen);
    sheet.rowHeights.insert(2, 30);
    put(sheet, 3, 0, QStringLiteral("hidden"), eighteen);
    sheet.hiddenRows.insert(3);
    put(sheet, 4, 0, QStringLiteral("one two three four five six seven eight nine ten"), [](CellFormat& f) {
        f.fontSize = 18;
        f.wrapText = true;
    });
    put(sheet, 5, 0, QStringLiteral("small"), [](CellFormat& f) { f.fontSize = 9; });
    const auto wrapped = [](const QString& text, double width, const PdfTextStyle&) {
        return 12 * std::ceil(text.size() * 7.2 / width);
    };
    // Lines of 30 pixels at 18 points, of 20 at 14; smaller fonts are not measured.
    const auto line = [](const CellFormat& f) {
        EXPECT_GT(f.fontSize.value_or(0), 12);
        return f.fontSize == 18 ? 30.0 : 20.0;
    };
    PdfSheetPainter::growRowsForText(sheet, letter(), wrapped, line);
    // Row 1: 30 + 6 pixels in rows of 20 points; row 2: 20 pixels fit 20
    // points less the padding; row 5: five wrapped lines and 4.5.
    EXPECT_EQ(sheet.rowHeights, (QMap<int, double>{{0, 27}, {2, 30}, {4, 5 * 12 + 4.5}}));
    EXPECT_EQ(PdfSheetLayout::paginate(sheet, letter()).rowHeight(3), 0);
}

TEST(PdfSheetPainter, HiddenRowsAndColumnsPrintNothingAndTakeNoRoom) {
    Sheet sheet(QStringLiteral("Budget"), 120, 3);
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < 3; ++c)
            put(sheet, r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    sheet.hiddenColumns = {1};
    // Row 2, and every row from 10 on but the last: pages' worth of rows.
    sheet.hiddenRows = {2};
    for (int r = 10; r < 119; ++r)
        sheet.hiddenRows.insert(r);
    const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, letter(false));
    EXPECT_EQ(layout.columnWidth(1), 0);
    ASSERT_EQ(layout.pages.size(), 1u); // rows 0..9 but 2, and 119, fit one page
    const RecordingPdfCanvas canvas = paintAll(sheet, layout);
    const QStringList texts = canvas.texts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("r0c0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("r119c2")));
    for (const char* hidden : {"r0c1", "r2c0", "r10c0", "r118c2"})
        EXPECT_FALSE(texts.contains(QLatin1String(hidden))) << hidden;
    // The row after the hidden one sits right below the row before it.
    const auto textY = [&](const QString& text) {
        for (const auto& op : canvas.of(Kind::Text, 0))
            if (op.text == text)
                return op.rect.y();
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(textY(QStringLiteral("r1c0")) - textY(QStringLiteral("r3c0")), layout.defaultRowHeight);
}

// A text of several lines that does not wrap prints a line for each, as both
// other programs print it, not as one glued word; a one-line text stays one.
TEST(PdfSheetPainter, LineBreaksWithoutWrappingPrintAsLines) {
    Sheet sheet = sheetOf(3, 2);
    sheet.rowHeights.insert(0, 40);
    put(sheet, 0, 0, QStringLiteral("abc\nDef"), [](CellFormat& f) { f.alignment = CellAlignment::Right; });
    put(sheet, 1, 0, QStringLiteral("one line"));
    const RecordingPdfCanvas canvas = paintAll(sheet, PdfSheetLayout::paginate(sheet, letter()));
    const auto* lines = canvas.findText(0, QStringLiteral("abc\nDef"));
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->wrap);
    EXPECT_FALSE(lines->wrapWords);
    EXPECT_EQ(lines->align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(lines->clip.height(), 40); // the row's own height
    const auto* one = canvas.findText(0, QStringLiteral("one line"));
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->wrap);
}
