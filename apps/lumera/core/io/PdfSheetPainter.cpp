/*
 * Draws a finished PdfSheetLayout onto a PdfCanvas, taking page breaks and chart rectangles from
 * the layout. paint runs paintPage for each page, which goes through drawRows and drawRow down to
 * single cells, then puts charts and the footer on top. Two caches live across pages: looks by
 * format address, and chart series that paint drops after a chart's last page. The painter keeps
 * references to the sheet and the layout, so both must outlive it, and the layout must come from
 * that same sheet.
 */
#include "io/PdfSheetPainter.h"

#include "charts/ChartDataCache.h"
#include "charts/ChartExtraction.h"
#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "model/LumeraDocument.h"
#include "model/Sheet.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLabelOffset = 2;
constexpr double kTextInsetX = 3;
constexpr double kTextInsetY = 2;
constexpr double kCellGridWidth = 0.25;
constexpr double kHeaderOutlineWidth = 1;
constexpr double kSeparatorWidth = 0.5;
constexpr double kFooterLeft = 40;
constexpr double kFooterBelow = 14;
constexpr double kFooterHeight = 12;
constexpr double kTitleBoxHeight = 24;

const PdfTextStyle kHeaderStyle{9, 500, false, PdfSheetPainter::kHeaderText};
const PdfTextStyle kTitleStyle{14, 600, false, 0xFF000000};
const PdfTextStyle kFooterStyle{8, 400, false, PdfSheetPainter::kFooterText};

} // namespace

PdfSheetPainter::PdfSheetPainter(const Sheet& sheet, const PdfSheetLayout& layout)
    : m_sheet(sheet), m_layout(layout), m_chartData(size_t(sheet.charts.size())),
      m_chartLastPage(size_t(sheet.charts.size()), 0) {
    // Pages run in ascending order, so the value that remains for a chart is the last page showing
    // it. A chart placed nowhere keeps 0, which paint never consults.
    for (size_t p = 0; p < layout.pages.size(); ++p)
        for (const PdfChartPlacement& placed : layout.pages[p].charts)
            m_chartLastPage[size_t(placed.chart)] = p;
}

PdfTextStyle PdfSheetPainter::cellStyle(const CellFormat& format) {
    PdfTextStyle style;
    const double size = format.fontSize.value_or(kDefaultFontSize);
    // clamp would pass NaN through, since its comparisons fail, so non-finite sizes are replaced
    // first. A size of 500 becomes 409 and 0.5 becomes 1.
    style.size = std::isfinite(size) ? std::clamp(size, kMinFontSize, kMaxFontSize) : kDefaultFontSize;
    style.weight = format.isBold ? 700 : 400;
    style.italic = format.isItalic && !format.isBold;
    if (format.fontColor)
        style.color = HexColor::parse(*format.fontColor).value_or(0xFF000000);
    return style;
}

Qt::Alignment PdfSheetPainter::cellAlignment(const Cell& cell) {
    switch (cell.format().alignment) {
    case CellAlignment::Center:
        return Qt::AlignHCenter;
    case CellAlignment::Right:
        return Qt::AlignRight;
    case CellAlignment::General:
        // The choice rests on the cell's display value, not on the formatted text that drawRow
        // prints.
        return NumberText::parse(cell.displayValue()) ? Qt::AlignRight : Qt::AlignLeft;
    default:
        return Qt::AlignLeft;
    }
}

// Parses the colours once per format. The key is an address, so formats must stay alive and
// unchanged while the painter is used. The returned reference holds only until the next insertion,
// which may rehash; drawRow is done with it before it asks for the next cell's look.
const PdfSheetPainter::FormatLook& PdfSheetPainter::lookOf(const CellFormat* format) {
    if (const auto it = m_looks.constFind(format); it != m_looks.constEnd())
        return *it;
    FormatLook look;
    if (format->fillColor)
        look.fill = HexColor::parse(*format->fillColor);
    look.style = cellStyle(*format);
    return *m_looks.insert(format, look);
}

const ChartData& PdfSheetPainter::chartData(int index) {
    std::shared_ptr<const ChartData>& data = m_chartData[size_t(index)];
    if (data)
        return *data;
    const EmbeddedChart& chart = m_sheet.charts[index];
    // The requested slot is still null here, so the loop passes over it. A match shares the
    // pointer, and the data lives until the last slot sharing it is reset. If the earlier chart
    // was already released, the series are extracted again.
    for (size_t other = 0; other < m_chartData.size(); ++other)
        if (m_chartData[other] && ChartDataCache::sameSource(m_sheet.charts[qsizetype(other)], chart)) {
            data = m_chartData[other];
            return *data;
        }
    data = std::make_shared<const ChartData>(extractChartData(m_sheet, chart));
    return *data;
}

void PdfSheetPainter::paint(PdfCanvas& canvas) {
    for (size_t p = 0; p < m_layout.pages.size(); ++p) {
        paintPage(canvas, m_layout.pages[p]);
        // Released only after the page is painted, since chartData hands out references to this
        // data. paintPage called on its own fills slots but releases none.
        for (const PdfChartPlacement& placed : m_layout.pages[p].charts)
            if (m_chartLastPage[size_t(placed.chart)] == p)
                m_chartData[size_t(placed.chart)].reset();
    }
}

void PdfSheetPainter::paintPage(PdfCanvas& canvas, const PdfPage& page) {
    const PdfPageSetup& setup = m_layout.setup;
    const QSizeF size = m_layout.pageSize;
    const double left = setup.margins.left();
    const double top = m_layout.topLine();
    const double h = PdfSheetLayout::kRowHeight;
    canvas.beginPage(size);

    if (page.showTitle) {
        const double width = size.width() - left - setup.margins.right();
        // The box runs from 16 points below the top margin line to 8 above it, and the title band
        // of 28 leaves 12 points free under it.
        canvas.text(QRectF(left, top - PdfSheetLayout::kTitleBaseline, width, kTitleBoxHeight),
                    setup.title.value_or(QString()), kTitleStyle, Qt::AlignLeft | Qt::AlignBottom, true);
    } else if (page.repeatedRows > 0) {
        drawRows(canvas, page, 0, page.repeatedRows, top);
        const double y = top - page.repeatedRows * h;
        const double length = m_layout.span(page.firstColumn, page.lastColumn + 1);
        canvas.line(QPointF(left, y), QPointF(left + length, y), kSeparator, kSeparatorWidth);
    }
    if (setup.showHeaders)
        drawBand(canvas, page, page.bodyTop);
    drawRows(canvas, page, page.firstRow, page.rowCount, page.bodyTop);

    for (const PdfChartPlacement& placed : page.charts)
        canvas.chart(placed.rect, placed.clip, m_sheet.charts[placed.chart], chartData(placed.chart));

    // The footer box starts 40 points left of the right margin and runs to the paper's edge. With
    // a bottom margin of 50 it stands from 36 to 48, 2 points under the margin line.
    const double footerX = size.width() - setup.margins.right() - kFooterLeft;
    canvas.text(QRectF(footerX, setup.margins.bottom() - kFooterBelow, size.width() - footerX, kFooterHeight),
                QStringLiteral("Page %1").arg(page.number), kFooterStyle, Qt::AlignLeft | Qt::AlignBottom,
                false);
    canvas.endPage();
}

// The outlines of a block of `rows` cells of `height` from `top` down, between
// the column edges `xs`, as one lattice of lines: the same picture as an
// outline per cell in a fraction of the drawing, never half covered by a
// neighbour's fill.
void PdfSheetPainter::drawLattice(PdfCanvas& canvas, const std::vector<double>& xs, double top, int rows,
                                  double height, double width) {
    if (xs.size() < 2 || rows <= 0)
        return;
    const double bottom = top - rows * height;
    for (int r = 0; r <= rows; ++r)
        canvas.line(QPointF(xs.front(), top - r * height), QPointF(xs.back(), top - r * height), kGridColor,
                    width);
    // Columns of no width share their edge: one line stands for them all.
    for (size_t i = 0; i < xs.size(); ++i)
        if (i == 0 || xs[i] != xs[i - 1])
            canvas.line(QPointF(xs[i], top), QPointF(xs[i], bottom), kGridColor, width);
}

// Returns one edge more than the page has columns. Summing from the left in the same order as
// drawRow makes the lines meet the edges of the fills exactly.
std::vector<double> PdfSheetPainter::columnEdges(const PdfPage& page) const {
    std::vector<double> xs{m_layout.cellLeft()};
    for (int c = page.firstColumn; c <= page.lastColumn; ++c)
        xs.push_back(xs.back() + m_layout.columnWidth(c));
    return xs;
}

void PdfSheetPainter::drawBand(PdfCanvas& canvas, const PdfPage& page, double y) {
    const double band = PdfSheetLayout::kBandHeight;
    const std::vector<double> xs = columnEdges(page);
    canvas.fillRect(QRectF(xs.front(), y, xs.back() - xs.front(), band), kHeaderBackground);
    for (int c = page.firstColumn; c <= page.lastColumn; ++c) {
        const double x = xs[size_t(c - page.firstColumn)];
        if (m_layout.columnWidth(c) <= 0)
            continue; // a hidden column: no room for its letters
        canvas.text(QRectF(x, y + kLabelOffset, m_layout.columnWidth(c), band - kLabelOffset),
                    LumeraDocument::columnLetter(c), kHeaderStyle, Qt::AlignHCenter | Qt::AlignBottom, false);
    }
    if (m_layout.setup.showGridLines)
        drawLattice(canvas, xs, y + band, 1, band, kHeaderOutlineWidth);
}

// Rows first..first+count-1 from `top` down: the row-number column's
// background, each row's number and cells, then the outlines over them.
void PdfSheetPainter::drawRows(PdfCanvas& canvas, const PdfPage& page, int first, int count, double top) {
    const PdfPageSetup& setup = m_layout.setup;
    const double h = PdfSheetLayout::kRowHeight;
    const double left = setup.margins.left();
    if (setup.showHeaders)
        canvas.fillRect(QRectF(left, top - count * h, PdfSheetLayout::kRowNumberWidth, count * h),
                        kHeaderBackground);
    double y = top;
    for (int r = first; r < first + count; ++r) {
        // y moves down first because a rectangle is anchored at its lower edge: with top 700 the
        // first row is drawn at 680.
        y -= h;
        drawRow(canvas, page, r, y);
    }
    if (!setup.showGridLines)
        return;
    drawLattice(canvas, columnEdges(page), top, count, h, kCellGridWidth);
    if (setup.showHeaders)
        drawLattice(canvas, {left, left + PdfSheetLayout::kRowNumberWidth}, top, count, h,
                    kHeaderOutlineWidth);
}

void PdfSheetPainter::drawRow(PdfCanvas& canvas, const PdfPage& page, int row, double y) {
    const PdfPageSetup& setup = m_layout.setup;
    const double h = PdfSheetLayout::kRowHeight;
    double x = setup.margins.left();
    if (setup.showHeaders) {
        canvas.text(QRectF(x, y + kLabelOffset, PdfSheetLayout::kRowNumberWidth, h - kLabelOffset),
                    QString::number(row + 1), kHeaderStyle, Qt::AlignHCenter | Qt::AlignBottom, false);
        x += PdfSheetLayout::kRowNumberWidth;
    }
    for (int c = page.firstColumn; c <= page.lastColumn; ++c) {
        const double w = m_layout.columnWidth(c);
        if (w <= 0)
            continue; // a hidden column prints nothing
        const QRectF rect(x, y, w, h);
        x += w;
        const Cell& cell = m_sheet.cellAt(row, c);
        const FormatLook& look = lookOf(cell.formatPointer());
        // The fill comes before the tests on text, so a coloured cell without text still prints.
        if (look.fill)
            canvas.fillRect(rect, *look.fill);
        if (cell.isDefault())
            continue;
        const QString text = m_formatter.cellText(cell, m_layout.setup.date1904);
        // The insets take 6 points off the width, so a column 5 points wide keeps its fills but
        // prints no text.
        const QRectF box = rect.adjusted(kTextInsetX, kTextInsetY, -kTextInsetX, -kTextInsetY);
        if (text.isEmpty() || box.width() <= 0)
            continue;
        // A copy, because a section's colour is asked for this one cell and must not enter the
        // look shared by other cells of the format. A colour that fails to parse leaves the
        // style's own.
        PdfTextStyle style = look.style;
        // A section's colour ("[Red]") prints as the grid draws it.
        if (const auto colour = m_formatter.cellColour(cell))
            style.color = HexColor::parse(*colour).value_or(style.color);
        canvas.text(box, text, style, cellAlignment(cell) | Qt::AlignTop, true);
    }
}
