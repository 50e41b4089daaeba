/*
 * Draws a laid-out sheet onto a PdfCanvas page by page, taking the places of pages, rows, columns
 * and charts from a PdfSheetLayout and the contents from the Sheet. The painter's paint() runs the
 * pages in order; within one, blocks of rows are drawn cell by cell, then grid lines, then the
 * borders gathered from the cells, and charts come last. Coordinates are points with y upward, so
 * a rectangle's y is its lower edge. Chart data is kept between pages and released after the last
 * page showing it. The static growRowsForText changes the sheet's row heights, so it has to run
 * before the layout is made.
 */
#include "io/pdf/PdfSheetPainter.h"

#include "charts/ChartDataCache.h"
#include "charts/ChartExtraction.h"
#include "formatkit/HexColor.h"
#include "model/CellTextFit.h"
#include "model/ConditionalFormatEvaluator.h"
#include "model/LumeraDocument.h"
#include "model/Sheet.h"
#include "model/ShownRows.h"

#include <algorithm>
#include <cmath>

namespace {

// Lifts a header label off the lower edge of its box, and is also taken from the width the label
// may fill: a row number has 30 - 2 = 28 points.
constexpr double kLabelOffset = 2;
constexpr double kCellGridWidth = 0.25;
constexpr double kHeaderOutlineWidth = 1;
constexpr double kSeparatorWidth = 0.5;
constexpr double kFooterLeft = 40;
// Distance from the bottom margin down to the footer box's lower edge. With a height of 12 the box
// ends 2 points below the margin line, so it stays clear of the rows.
constexpr double kFooterBelow = 14;
constexpr double kFooterHeight = 12;
// The title box starts 16 points below the top margin line, so at this height it reaches 8 points
// above that line, into the margin.
constexpr double kTitleBoxHeight = 24;
constexpr double kDataBarInset = 2;

PdfTextStyle styleOf(double size, int weight, quint32 color) {
    PdfTextStyle style;
    style.size = size;
    style.weight = weight;
    style.color = color;
    return style;
}

const PdfTextStyle kHeaderStyle = styleOf(9, 500, PdfSheetPainter::kHeaderText);
const PdfTextStyle kTitleStyle = styleOf(14, 600, 0xFF000000);
const PdfTextStyle kFooterStyle = styleOf(8, 400, PdfSheetPainter::kFooterText);

// The header's style for `label` in `room`: smaller, in half points down to
// one, where the label would not fit, as the grid shrinks its row numbers.
PdfTextStyle headerStyleFor(PdfCanvas& canvas, const QString& label, double room) {
    const double need = canvas.textWidth(label, kHeaderStyle);
    // The label keeps its full size when it fits, but also when its width is zero or not a number
    // or there is no room, because the division below would then give no usable size.
    if (need <= room || !(need > 0) || room <= 0)
        return kHeaderStyle;
    PdfTextStyle narrow = kHeaderStyle;
    // Rounding down to the half point keeps the scaled label within the room: at size 9 a label
    // needing 40 points in a room of 28 gives 18 * 28 / 40 = 12.6, floored to 12, so size 6. Below
    // 1 the size stops shrinking and the label may overrun.
    narrow.size = std::max(1.0, std::floor(2 * kHeaderStyle.size * room / need) / 2);
    return narrow;
}

// `merged` holds indices into the sheet's merged regions, already narrowed to one block of rows,
// which keeps this search per cell short. The result points into the sheet's own list, and
// drawRows turns it back into an index by pointer difference, so it must not point to a copy.
const MergedRegion* regionAt(const Sheet& sheet, const std::vector<int>& merged, int col, int row) {
    for (int i : merged)
        if (sheet.mergedRegions[i].contains(col, row))
            return &sheet.mergedRegions[i];
    return nullptr;
}

} // namespace

// The printed rows of one block (repeated rows or body) with their edges:
// rows[i] spans ys[i] (upper) down to ys[i + 1]. Rows of no height are left out.
struct PdfSheetPainter::Block {
    // Sheet rows, 0-based and ascending; drawRows searches them by halving, so the order matters.
    // The column-letter band uses a single row -1.
    std::vector<int> rows;
    // Holds one entry more than `rows` and falls from entry to entry, since y grows upward.
    std::vector<double> ys;
};

PdfSheetPainter::PdfSheetPainter(const Sheet& sheet, const PdfSheetLayout& layout)
    : m_sheet(sheet), m_layout(layout),
      m_conditional(sheet.conditionalFormats.isEmpty() ? nullptr
                                                       : std::make_unique<ConditionalFormatEvaluator>(sheet)),
      m_chartData(size_t(sheet.charts.size())), m_chartLastPage(size_t(sheet.charts.size()), 0) {
    // Pages are walked in ascending order, so the last write for a chart is the last page that
    // shows it. A chart placed on no page keeps 0, which does no harm because paint() looks up
    // only placed charts.
    for (size_t p = 0; p < layout.pages.size(); ++p)
        for (const PdfChartPlacement& placed : layout.pages[p].charts)
            m_chartLastPage[size_t(placed.chart)] = p;
}

PdfSheetPainter::~PdfSheetPainter() = default;

PdfTextStyle PdfSheetPainter::textStyle(const CellLook& look, const PdfPageSetup& setup) {
    const double fallback = setup.defaultFontSize;
    PdfTextStyle style;
    const double size = look.fontSize.value_or(fallback);
    // A size that is not a number would pass through std::clamp unchanged, as its comparisons are
    // all false. It is therefore replaced first, by the default size or, if that is not finite
    // either, by 12.
    style.size = std::clamp(std::isfinite(size) ? size : (std::isfinite(fallback) ? fallback : 12.0),
                            kMinFontSize, kMaxFontSize);
    style.weight = look.bold ? 700 : 400;
    style.italic = look.italic;
    style.color = look.textColor.value_or(0xFF000000);
    style.underline = look.underline;
    style.strikeOut = look.strikeOut;
    style.family = look.fontName && !look.fontName->isEmpty() ? *look.fontName
                                                              : setup.defaultFontName.value_or(QString());
    return style;
}

// Extracts a chart's data on first use and keeps it in the chart's slot. The reference stays good
// only while some slot holds the data, and paint() empties the slot after the chart's last page.
const ChartData& PdfSheetPainter::chartData(int index) {
    std::shared_ptr<const ChartData>& data = m_chartData[size_t(index)];
    if (data)
        return *data;
    const EmbeddedChart& chart = m_sheet.charts[index];
    // Charts drawing on the same source share one extraction. Only slots filled at this moment can
    // be shared: if the matching chart was already released, the data is extracted again.
    for (size_t other = 0; other < m_chartData.size(); ++other)
        if (m_chartData[other] && ChartDataCache::sameSource(m_sheet.charts[qsizetype(other)], chart)) {
            data = m_chartData[other];
            return *data;
        }
    data = std::make_shared<const ChartData>(extractChartData(m_sheet, chart));
    return *data;
}

// Collects the new heights in `grown` and writes them to the sheet only at the end. Three passes
// feed it: merged blocks, single wrapped cells, and rows whose fonts need more height. In each the
// tallest demand on a row wins.
void PdfSheetPainter::growRowsForText(Sheet& sheet, const PdfPageSetup& setup, const WrapMeasure& height,
                                      const RowAutoHeight::LineHeight& line) {
    const auto [rows, columns] = PdfSheetLayout::printedExtent(sheet, setup);
    if (rows <= 0 || columns <= 0)
        return;
    const CellTextFormatter formatter;
    const ShownRows shown = ShownRows::ofSheet(sheet, rows);
    const double defaultRow = PdfSheetLayout::pointsOfStoredHeight(setup.defaultRowHeight);
    // The height a row prints at before any growth: 0 when hidden, else the stored height or the
    // default. It reads the sheet, which is unchanged until the last loop, so results don't depend
    // on the order in which cells are visited.
    const auto rowHeight = [&](int row) {
        const auto stored = sheet.rowHeights.constFind(row);
        return shown.hidden(row) ? 0.0
               : stored == sheet.rowHeights.constEnd()
                   ? defaultRow
                   : PdfSheetLayout::pointsOfStoredHeight(*stored, defaultRow);
    };
    QMap<int, double> grown;
    // As the grid grows a row: when the text of a cell (or merged block) of
    // `width` and `blockHeight` is taller than the block less its padding,
    // the block's first row grows to the text and the padding.
    const auto grow = [&](const Cell& cell, int row, double width, double blockHeight) {
        const CellLook look = CellLook::of(cell, formatter, setup.date1904, std::nullopt);
        // The same inset is taken from both sides when drawCell lays out the text, so the lines
        // break at the same width here and on paper.
        width -= 2 * kTextInset;
        if (!look.wrap || width <= 0)
            return;
        const double current = rowHeight(row);
        if (current <= 0)
            return; // a hidden row stays hidden
        const PdfTextStyle style = textStyle(look, setup);
        const auto measure = [&](const QString& part) { return height(part, width, style); };
        // Text beyond what the tallest row of 409 points can show need not be measured in full, so
        // it is cut to that height first.
        const double text = measure(CellTextFit::wrappedPart(CellTextFit::wrappable(look.text, width, style.size),
                                                             PdfSheetLayout::kMaxRowHeight, measure));
        if (!std::isfinite(text) || text <= blockHeight - kWrapPadding)
            return;
        // For a merged block this is compared with the first row alone, not with the block. In a
        // block of two 15-point rows needing 40, the first row goes from 15 to 40 and the second
        // stays at 15.
        const double needed = text + kWrapGrowth;
        // The cap applies to what is stored, so text needing 500 points leaves a row of 409.
        if (needed > current && needed > grown.value(row, 0))
            grown.insert(row, std::min(needed, PdfSheetLayout::kMaxRowHeight));
    };
    for (const MergedRegion& m : sheet.mergedRegions) {
        // Skips blocks that start outside the printed extent and malformed ones whose end lies
        // before their start.
        if (m.startRow < 0 || m.startCol < 0 || m.startRow >= rows || m.startCol >= columns ||
            m.endRow < m.startRow || m.endCol < m.startCol)
            continue;
        const Cell cell = sheet.shownCellAt(m.startRow, m.startCol);
        if (!cell.format().wrapText || cell.isEmpty())
            continue;
        double width = 0;
        // Hidden columns add 0 here, as hidden rows do below, so the text is measured against the
        // part of the block that prints.
        for (int c = m.startCol; c <= std::min(m.endCol, columns - 1); ++c)
            width += PdfSheetLayout::printedColumnWidth(sheet, setup, c);
        double blockHeight = 0;
        for (int r = m.startRow; r <= std::min(m.endRow, rows - 1); ++r)
            blockHeight += rowHeight(r);
        grow(cell, m.startRow, width, blockHeight);
    }
    sheet.forEachStoredRunIn(
        0, 0, rows - 1, columns - 1, [&](int row, int first, std::span<const Cell> cells) {
            for (size_t i = 0; i < cells.size(); ++i) {
                const int col = first + int(i);
                // The cheap wrap test comes first, so the search through all merged regions runs
                // only for cells with wrapped text.
                if (!sheet.shownFormat(cells[i], col)->wrapText || cells[i].isEmpty())
                    continue;
                if (std::any_of(sheet.mergedRegions.begin(), sheet.mergedRegions.end(),
                                [&](const MergedRegion& m) { return m.contains(col, row); }))
                    continue; // grown with its block
                grow(sheet.shownCellAt(row, col), row, PdfSheetLayout::printedColumnWidth(sheet, setup, col), rowHeight(row));
            }
        });
    // Font heights are worked out in pixels, so the default row is converted on the way in and
    // each result back to points before it is compared with the wrapped heights.
    const QMap<int, double> fonts = RowAutoHeight::forFonts(sheet, 0, rows - 1, setup.defaultFontSize,
                                                            SheetGeometry::pixelsOfPoints(defaultRow), line);
    for (auto it = fonts.cbegin(); it != fonts.cend(); ++it) {
        const double points = SheetGeometry::pointsOfPixels(*it);
        if (!shown.hidden(it.key()) && points > grown.value(it.key(), 0))
            grown.insert(it.key(), points);
    }
    for (auto it = grown.cbegin(); it != grown.cend(); ++it)
        sheet.rowHeights.insert(it.key(), *it);
}

void PdfSheetPainter::paint(PdfCanvas& canvas) {
    for (size_t p = 0; p < m_layout.pages.size(); ++p) {
        paintPage(canvas, m_layout.pages[p]);
        for (const PdfChartPlacement& placed : m_layout.pages[p].charts)
            if (m_chartLastPage[size_t(placed.chart)] == p) {
                // Runs once the page is finished, so nothing still refers to the data through this
                // slot. Charts sharing the same data hold it through their own slots and keep it
                // alive.
                m_chartData[size_t(placed.chart)].reset();
                canvas.chartDone(m_sheet.charts[placed.chart]);
            }
    }
}

void PdfSheetPainter::paintPage(PdfCanvas& canvas, const PdfPage& page) {
    const PdfPageSetup& setup = m_layout.setup;
    const QSizeF size = m_layout.pageSize;
    const double left = setup.margins.left();
    const double top = m_layout.topLine();
    canvas.beginPage(size);

    if (page.showTitle) {
        const double width = size.width() - left - setup.margins.right();
        canvas.text(QRectF(left, top - PdfSheetLayout::kTitleBaseline, width, kTitleBoxHeight),
                    setup.title.value_or(QString()), kTitleStyle, Qt::AlignLeft | Qt::AlignBottom, true);
    }
    // Zero without headers, so the repeated rows then begin directly at bandTop.
    const double band = setup.showHeaders ? PdfSheetLayout::kBandHeight : 0;
    if (setup.showHeaders)
        drawBand(canvas, page, page.bandTop - band);
    if (page.repeatedRows > 0) {
        // The repeated rows stand under the column letters, as at the top of
        // the sheet, with a line under them.
        const double y = page.bandTop - band;
        drawRows(canvas, page, 0, page.repeatedRows, y);
        const double under = y - m_layout.rowSpan(0, page.repeatedRows);
        const double length = m_layout.span(page.firstColumn, page.lastColumn + 1);
        canvas.line(QPointF(left, under), QPointF(left + length, under), kSeparator, kSeparatorWidth);
    }
    drawRows(canvas, page, page.firstRow, page.rowCount, page.bodyTop);

    // Charts come after the rows so that they cover the cells beneath them.
    for (const PdfChartPlacement& placed : page.charts)
        canvas.chart(placed.rect, placed.clip, m_sheet.charts[placed.chart], chartData(placed.chart));

    // The footer box runs from here to the paper's edge, not to the margin: on paper 600 wide with
    // a right margin of 50 it starts at 510 and is 90 wide.
    const double footerX = size.width() - setup.margins.right() - kFooterLeft;
    canvas.text(QRectF(footerX, setup.margins.bottom() - kFooterBelow, size.width() - footerX, kFooterHeight),
                QStringLiteral("Page %1").arg(page.number), kFooterStyle, Qt::AlignLeft | Qt::AlignBottom,
                false);
    canvas.endPage();
}

// Gives one edge more than the page has columns. A hidden column repeats the edge before it
// exactly, so indexing by column minus firstColumn still holds: widths 50, 0, 60 from 70 give 70,
// 120, 120, 180.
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
        const QString letters = LumeraDocument::columnLetter(c);
        canvas.text(QRectF(x, y + kLabelOffset, m_layout.columnWidth(c), band - kLabelOffset), letters,
                    headerStyleFor(canvas, letters, m_layout.columnWidth(c) - kLabelOffset),
                    Qt::AlignHCenter | Qt::AlignBottom, false);
    }
    if (!m_layout.setup.showGridLines)
        return;
    Block header;
    header.ys = {y + band, y};
    // Only there to give the block one row to outline. With no merged regions passed, the lattice
    // never looks the number up.
    header.rows = {-1};
    drawLattice(canvas, header, xs, page.firstColumn, {}, kHeaderOutlineWidth);
}

// Rows first..first+count-1 from `top` down: the row-number column's
// background, each row's number and cells, then the outlines and the cells'
// borders over them.
void PdfSheetPainter::drawRows(PdfCanvas& canvas, const PdfPage& page, int first, int count, double top) {
    const PdfPageSetup& setup = m_layout.setup;
    const double left = setup.margins.left();
    Block block;
    block.ys.push_back(top);
    for (int r = first; r < first + count; ++r) {
        const double h = m_layout.rowHeight(r);
        if (h <= 0)
            continue;
        block.rows.push_back(r);
        block.ys.push_back(block.ys.back() - h);
    }
    // Everything below relies on at least one printed row, such as rows.back() for the last row.
    if (block.rows.empty())
        return;
    const double bottom = block.ys.back();
    if (setup.showHeaders) {
        canvas.fillRect(QRectF(left, bottom, PdfSheetLayout::kRowNumberWidth, top - bottom),
                        kHeaderBackground);
        for (size_t i = 0; i < block.rows.size(); ++i) {
            const double y = block.ys[i + 1];
            const QString number = QString::number(block.rows[i] + 1);
            canvas.text(QRectF(left, y + kLabelOffset, PdfSheetLayout::kRowNumberWidth,
                               block.ys[i] - y - kLabelOffset),
                        number,
                        headerStyleFor(canvas, number, PdfSheetLayout::kRowNumberWidth - kLabelOffset),
                        Qt::AlignHCenter | Qt::AlignBottom, false);
        }
    }

    const std::vector<double> xs = columnEdges(page);
    const int lastRow = block.rows.back();
    // Regions of more than one cell that touch this block of rows and the page's columns. A
    // single-cell region is left out and prints as an ordinary cell.
    std::vector<int> merged;
    for (int i = 0; i < m_sheet.mergedRegions.size(); ++i) {
        const MergedRegion& m = m_sheet.mergedRegions[i];
        if (m.startRow <= lastRow && m.endRow >= first && m.startCol <= page.lastColumn &&
            m.endCol >= page.firstColumn && (m.endRow > m.startRow || m.endCol > m.startCol))
            merged.push_back(i);
    }
    // The x of column c's left edge and the y of row block.rows[i]'s upper edge.
    const auto xOf = [&](int col) { return xs[size_t(col - page.firstColumn)]; };
    // Index of the first printed row at or after `row`, or the number of rows when there is none,
    // which then picks the lowest edge in `ys`. Hidden rows need no special case: with printed
    // rows 4, 6, 7, a region ending at row 5 asks for 6 and gets 1, the lower edge of row 4.
    const auto rowIndex = [&](int row) {
        return size_t(std::lower_bound(block.rows.begin(), block.rows.end(), row) - block.rows.begin());
    };

    // Held back until all cells are filled; drawn at once, a border would be partly covered by the
    // fill of the next cell.
    std::vector<CellLook::BorderLine> borders;
    std::vector<int> drawnMerged;
    for (size_t i = 0; i < block.rows.size(); ++i) {
        const int r = block.rows[i];
        for (int c = page.firstColumn; c <= page.lastColumn; ++c) {
            if (m_layout.columnWidth(c) <= 0)
                continue; // a hidden column prints nothing
            if (const MergedRegion* m = regionAt(m_sheet, merged, c, r)) {
                // A merged block prints as one cell showing its first cell,
                // over the part of it on this page; its text prints once, on
                // the page where the block starts (a title across a page's
                // edge is not printed twice).
                const int id = int(m - m_sheet.mergedRegions.constData());
                // The first visible cell of a region draws all of its part in this block, and its
                // other cells are passed over. The list is local to the call, so a region cut by a
                // page edge is drawn again for its next part.
                if (std::find(drawnMerged.begin(), drawnMerged.end(), id) != drawnMerged.end())
                    continue;
                drawnMerged.push_back(id);
                const double right = xOf(std::min(m->endCol, page.lastColumn) + 1);
                const double lower = block.ys[rowIndex(std::min(m->endRow, lastRow) + 1)];
                const QRectF rect(xOf(c), lower, right - xOf(c), block.ys[i] - lower);
                // Compared with the block's first row, hidden or not, so a region whose own first
                // row has no height still shows its text on the rows that remain.
                const bool startsHere = m->startCol >= page.firstColumn && m->startRow >= first;
                if (rect.width() > 0 && rect.height() > 0)
                    drawCell(canvas, m->startRow, m->startCol, rect, borders, startsHere);
                continue;
            }
            const double x = xOf(c);
            drawCell(canvas, r, c, QRectF(x, block.ys[i + 1], xOf(c + 1) - x, block.ys[i] - block.ys[i + 1]),
                     borders);
        }
    }
    if (setup.showGridLines) {
        drawLattice(canvas, block, xs, page.firstColumn, merged, kCellGridWidth);
        if (setup.showHeaders)
            drawLattice(canvas, block, {left, left + PdfSheetLayout::kRowNumberWidth}, 0, {},
                        kHeaderOutlineWidth);
    }
    for (const CellLook::BorderLine& line : borders)
        canvas.line(line.from, line.to, kBorderColor, line.width);
}

void PdfSheetPainter::drawCell(PdfCanvas& canvas, int row, int col, const QRectF& rect,
                               std::vector<CellLook::BorderLine>& borders, bool withText) {
    const Cell cell = m_sheet.shownCellAt(row, col);
    // With conditional formats even an empty cell has to be evaluated, since a rule may give it a
    // fill.
    if (cell.isDefault() && !m_conditional)
        return;
    const std::optional<ConditionalStyle> style =
        m_conditional ? m_conditional->evaluate(col, row) : std::nullopt;
    const CellLook look = CellLook::of(cell, m_formatter, m_layout.setup.date1904, style);
    // Later fills cover earlier ones: the conditional fill hides the cell's own, and the data bar
    // lies on top of both.
    if (look.fill)
        canvas.fillRect(rect, *look.fill);
    if (look.conditionalFill)
        canvas.fillRect(rect, *look.conditionalFill);
    if (look.dataBar)
        if (const std::optional<quint32> bar = HexColor::parse(look.dataBar->color)) {
            // With y upward, QRectF's topLeft is the lower left corner on paper, so the bar grows
            // from the left. A cell 100 wide leaves 96 inside the insets, and a fraction of 0.25
            // fills 24 of them.
            const QRectF inner = rect.adjusted(kDataBarInset, kDataBarInset, -kDataBarInset, -kDataBarInset);
            const double fraction = std::clamp(look.dataBar->fraction, 0.0, 1.0);
            if (inner.width() > 0 && inner.height() > 0)
                canvas.fillRect(QRectF(inner.topLeft(), QSizeF(inner.width() * fraction, inner.height())),
                                *bar);
        }
    const std::vector<CellLook::BorderLine> lines = look.borderLines(rect, true);
    borders.insert(borders.end(), lines.begin(), lines.end());

    const QRectF box = rect.adjusted(kTextInset, 0, -kTextInset, 0);
    // Tested only after fills and borders, so the continued part of a merged region still gets
    // both without its text.
    if (!withText || look.text.isEmpty() || box.width() <= 0)
        return;
    const PdfTextStyle textStyle = PdfSheetPainter::textStyle(look, m_layout.setup);
    if (look.wrap) {
        // Measured with the same width and style as the drawing call that follows, so the part
        // chosen matches the lines that are drawn.
        const QString part = CellTextFit::wrappedPart(
            CellTextFit::wrappable(look.text, box.width(), textStyle.size), rect.height(),
            [&](const QString& p) { return canvas.wrappedHeight(p, box.width(), textStyle); });
        canvas.wrappedText(box, rect, part, textStyle, look.alignment, true);
        return;
    }
    if (look.lineBreaks) {
        // Only as many lines, and as much of each, as the cell can show.
        canvas.wrappedText(box, rect, CellTextFit::boxStart(look.text, box.width(), rect.height(), textStyle.size),
                           textStyle, look.alignment, false);
        return;
    }
    // Fitted by the grid's measure: a number that fits, and a text the grid
    // shows whole, print whole. A number may take the cell to its narrower
    // inset, placed there as the grid places it.
    const CellTextFit::Measure measure = [&](const QString& text) { return canvas.fitWidth(text, textStyle); };
    if (look.content == CellLook::Content::Text) {
        const QString text = CellTextFit::lineStart(look.text, box.width(), textStyle.size);
        canvas.text(box, text, textStyle, look.alignment | Qt::AlignVCenter, !CellTextFit::fits(text, box.width(), measure));
        return;
    }
    // Wider than `box`, so a number can use space that text leaves free. The fitted string may
    // differ from the cell's full text, which is why it is measured again below.
    const QRectF room = rect.adjusted(kNumberInset, 0, -kNumberInset, 0);
    const QString shown = CellTextFit::fitted(look, room.width(), measure);
    const double width = measure(shown);
    if (width <= box.width()) {
        canvas.text(box, shown, textStyle, look.alignment | Qt::AlignVCenter, false);
        return;
    }
    // Too wide for the text inset, the number keeps its aligned side at that inset where it can
    // and spills over the other. With insets of 4 and 1 in a cell from 0 to 50, a number 44 wide
    // starts at 4 when left-aligned and at 46 - 44 = 2 otherwise. At 47 wide these become 49 - 47
    // = 2 and, held at the room's left edge, 1.
    const double x = std::max(room.left(), (look.alignment & Qt::AlignLeft) ? std::min(box.left(), room.right() - width)
                                                                             : box.right() - width);
    canvas.text(QRectF(x, box.y(), width, box.height()), shown, textStyle, Qt::AlignLeft | Qt::AlignVCenter, false);
}

// The outlines of a block of cells between the column edges `xs` (of the
// columns from `firstColumn`) and the block's row edges, as lines along whole
// runs: the same picture as an outline per cell in a fraction of the drawing,
// never half covered by a neighbour's fill. Edges inside a merged block are
// left out.
void PdfSheetPainter::drawLattice(PdfCanvas& canvas, const Block& block, const std::vector<double>& xs,
                                  int firstColumn, const std::vector<int>& merged, double width) {
    if (xs.size() < 2 || block.rows.empty())
        return;
    // Whether the edge between two neighbouring cells lies inside one merged block.
    const auto joined = [&](int colA, int rowA, int colB, int rowB) {
        for (int i : merged) {
            const MergedRegion& m = m_sheet.mergedRegions[i];
            if (m.contains(colA, rowA) && m.contains(colB, rowB))
                return true;
        }
        return false;
    };
    // Draws the runs of pieces 0..count-1 along one edge that are not joined.
    const auto runs = [&](size_t count, const auto& isJoined, const auto& from, const auto& to) {
        // One extra step past the last piece closes the final run. With 5 pieces and piece 2
        // joined, i = 2 draws pieces 0 to 1 and sets start to 3, then i = 5 draws 3 to 4. Two
        // joined pieces in a row leave i equal to start, so no empty line is drawn.
        size_t start = 0;
        for (size_t i = 0; i <= count; ++i) {
            if (i < count && !isJoined(i))
                continue;
            if (i > start)
                canvas.line(from(start), to(i - 1), kGridColor, width);
            start = i + 1;
        }
    };
    const size_t columns = xs.size() - 1;
    const size_t rows = block.rows.size();
    for (size_t k = 0; k <= rows; ++k) {
        const double y = block.ys[k];
        // The outer edges have a cell on one side only, so they are drawn whole, even where a
        // merged region continues on another page. This also keeps rows[k - 1] and rows[k] below
        // within range.
        const bool outer = k == 0 || k == rows || merged.empty();
        runs(
            columns,
            [&](size_t i) {
                const int col = firstColumn + int(i);
                return !outer && joined(col, block.rows[k - 1], col, block.rows[k]);
            },
            [&](size_t i) { return QPointF(xs[i], y); }, [&](size_t i) { return QPointF(xs[i + 1], y); });
    }
    for (size_t i = 0; i <= columns; ++i) {
        // Columns of no width share their edge: one line stands for them all.
        if (i > 0 && xs[i] == xs[i - 1])
            continue;
        const double x = xs[i];
        const bool outer = i == 0 || i == columns || merged.empty();
        runs(
            rows,
            [&](size_t k) {
                return !outer &&
                       joined(firstColumn + int(i) - 1, block.rows[k], firstColumn + int(i), block.rows[k]);
            },
            [&](size_t k) { return QPointF(x, block.ys[k]); },
            [&](size_t k) { return QPointF(x, block.ys[k + 1]); });
    }
}
