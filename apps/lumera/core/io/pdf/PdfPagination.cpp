#include "io/pdf/PdfPagination.h"

#include "charts/ChartLayout.h"
#include "model/RowFilter.h"
#include "model/Sheet.h"
#include "model/SheetGeometry.h"
#include "model/ShownRows.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored size as points: `scale` per unit, capped at `cap`; what is not a
// size gives the fallback, and what is smaller than `least` gives 0.
double printedSize(double stored, double scale, double cap, double fallback, double least) {
    if (!std::isfinite(stored) || stored < 0)
        return fallback;
    const double points = std::min(stored * scale, cap);
    return points < least ? 0 : points;
}

double printedDefaultColumn(const PdfPageSetup& setup) {
    return printedSize(setup.defaultColumnWidth, 1, PdfSheetLayout::kMaxStoredWidth * setup.characterWidth,
                       SheetGeometry::kDefaultColumnPoints, setup.characterWidth);
}

struct ChartSpan {
    int index;
    qint64 firstCol, endCol, firstRow, endRow; // ends exclusive
};

// Charts that can be placed: hostile records (negative starts or sizes) are skipped.
std::vector<ChartSpan> placeableCharts(const Sheet& sheet) {
    std::vector<ChartSpan> spans;
    for (int i = 0; i < sheet.charts.size(); ++i) {
        const EmbeddedChart& c = sheet.charts[i];
        if (c.anchorCol < 0 || c.anchorRow < 0 || c.widthCols <= 0 || c.heightRows <= 0)
            continue;
        spans.push_back({i, c.anchorCol, std::min<qint64>(qint64(c.anchorCol) + c.widthCols, kMaxColumns),
                         c.anchorRow, std::min<qint64>(qint64(c.anchorRow) + c.heightRows, kMaxRows)});
    }
    return spans;
}

// True when `card` paints over all of `shown`, the part of `under` a page
// shows: charts print on opaque cards with rounded corners, so a corner of
// `card` covers `shown` only where `under` has the same corner.
bool covers(const QRectF& card, const QRectF& shown, const QRectF& under) {
    if (!(card.left() <= shown.left() && card.right() >= shown.right() && card.top() <= shown.top() &&
          card.bottom() >= shown.bottom()))
        return false;
    static const double r = ChartCardLayout().cornerRadius;
    const QPointF corners[] = {card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight()};
    const QPointF underCorners[] = {under.topLeft(), under.topRight(), under.bottomLeft(),
                                    under.bottomRight()};
    for (int i = 0; i < 4; ++i) {
        const QPointF& c = corners[i];
        const QRectF square(c.x() - (i % 2 ? r : 0), c.y() - (i < 2 ? 0 : r), r, r);
        if (square.intersects(shown) && c != underCorners[i])
            return false;
    }
    return true;
}

// Leaves out the charts of a page that show nothing there: those whose part
// on the page is empty or lies under a chart drawn after them. A pile of
// overlapping charts prints what is seen of it, not every chart of it. Only
// charts kept are asked: what covers a chart left out covers all it covers.
void dropCoveredCharts(std::vector<PdfChartPlacement>& charts) {
    std::vector<PdfChartPlacement> kept;
    for (auto it = charts.rbegin(); it != charts.rend(); ++it) {
        const QRectF shown = it->rect.intersected(it->clip);
        if (shown.width() <= 0 || shown.height() <= 0)
            continue;
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const PdfChartPlacement& above) { return covers(above.rect, shown, it->rect); }))
            continue;
        kept.push_back(*it);
    }
    charts.assign(kept.rbegin(), kept.rend());
}

} // namespace

double PdfSheetLayout::pointsOfStoredWidth(double stored, double character, double fallback) {
    return printedSize(stored, character, kMaxStoredWidth * character, fallback, character);
}

double PdfSheetLayout::pointsOfStoredHeight(double stored, double fallback) {
    return printedSize(stored, 1, kMaxRowHeight, fallback, kMinPrintableSize);
}

double PdfSheetLayout::printedColumnWidth(const Sheet& sheet, const PdfPageSetup& setup, int col) {
    if (sheet.hiddenColumns.contains(col))
        return 0;
    const double fallback = printedDefaultColumn(setup);
    const double* stored = sheet.columnWidths.find(col);
    return stored ? pointsOfStoredWidth(*stored, setup.characterWidth, fallback) : fallback;
}

double PdfSheetLayout::columnWidth(int col) const {
    return col >= 0 && size_t(col) < columnWidths.size() ? columnWidths[size_t(col)] : defaultColumnWidth;
}

double PdfSheetLayout::span(int from, int to) const {
    if (to < from)
        return -span(to, from);
    const auto prefix = [this](int c) {
        const int n = int(columnWidths.size());
        if (c <= n)
            return m_prefix[size_t(std::max(c, 0))];
        return m_prefix[size_t(n)] + double(c - n) * defaultColumnWidth;
    };
    return prefix(to) - prefix(from);
}

void PdfSheetLayout::setRowHeights(const QMap<int, double>& heights) {
    m_heightRows.assign(heights.keyBegin(), heights.keyEnd());
    m_heights.assign(heights.cbegin(), heights.cend());
    m_extra.assign(1, 0.0);
    m_extra.reserve(m_heights.size() + 1);
    m_tall.assign(1, 0);
    m_tall.reserve(m_heights.size() + 1);
    for (const double h : m_heights) {
        m_extra.push_back(m_extra.back() + (h - defaultRowHeight));
        m_tall.push_back(m_tall.back() + (h > 0 ? 1 : 0));
    }
}

qint64 PdfSheetLayout::shownRows(int from, int to) const {
    if (to <= from)
        return 0;
    const size_t a = firstHeightFrom(from), b = firstHeightFrom(to);
    const qint64 own = qint64(b - a);
    const qint64 plain = defaultRowHeight > 0 ? qint64(to - from) - own : 0;
    return plain + (m_tall[b] - m_tall[a]);
}

size_t PdfSheetLayout::firstHeightFrom(int row) const {
    return size_t(std::lower_bound(m_heightRows.begin(), m_heightRows.end(), row) - m_heightRows.begin());
}

double PdfSheetLayout::extraAbove(int row) const {
    return m_extra[firstHeightFrom(row)];
}

double PdfSheetLayout::rowHeight(int row) const {
    const size_t i = firstHeightFrom(row);
    return i < m_heightRows.size() && m_heightRows[i] == row ? m_heights[i] : defaultRowHeight;
}

double PdfSheetLayout::rowSpan(int from, int to) const {
    if (to < from)
        return -rowSpan(to, from);
    return double(to - from) * defaultRowHeight + extraAbove(to) - extraAbove(from);
}

int PdfSheetLayout::repeatedRowsThatFit(int most, int row, double y, double bottom) const {
    // The span of rows 0..r-1 grows with r: the largest r that leaves room
    // for the body row is found by halving.
    const double body = rowHeight(row);
    int low = 0, high = most;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (y - rowSpan(0, mid) - body < bottom)
            high = mid - 1;
        else
            low = mid;
    }
    return low;
}

int PdfSheetLayout::rowsThatFit(int first, int limit, double room) const {
    int row = first;
    bool placed = false;
    while (row < limit) {
        // Rows up to the next one of a height of its own all take the default.
        const size_t next = firstHeightFrom(row);
        const int runEnd = next == m_heightRows.size() ? limit : std::min(m_heightRows[next], limit);
        if (runEnd > row) {
            if (defaultRowHeight <= 0) {
                row = runEnd;
                continue;
            }
            int n = std::max(0, int(std::floor(room / defaultRowHeight + 1e-9)));
            if (!placed)
                n = std::max(n, 1);
            n = std::min(n, runEnd - row);
            row += n;
            room -= n * defaultRowHeight;
            placed = placed || n > 0;
            if (row < runEnd)
                break;
            continue;
        }
        const double h = m_heights[next];
        if (h > 0 && placed && h > room + 1e-9)
            break;
        room -= h;
        placed = placed || h > 0;
        ++row;
    }
    return std::max(row - first, 1);
}

std::vector<std::pair<int, int>> PdfSheetLayout::columnPages(const std::vector<double>& widths,
                                                             double usableWidth, double rowNumberWidth) {
    std::vector<std::pair<int, int>> pages;
    int first = -1;
    double running = rowNumberWidth;
    for (int c = 0; c < int(widths.size()); ++c) {
        running += widths[size_t(c)];
        if (running > usableWidth && first >= 0) {
            pages.emplace_back(first, c - 1);
            first = c;
            running = widths[size_t(c)] + rowNumberWidth;
        } else if (first < 0) {
            first = c;
        }
    }
    if (first >= 0)
        pages.emplace_back(first, int(widths.size()) - 1);
    return pages;
}

std::pair<int, int> PdfSheetLayout::printedExtent(const Sheet& sheet, const PdfPageSetup& setup) {
    const int rows = sheet.rowCount();
    const int columns = sheet.columnCount();
    if (rows <= 0 || columns <= 0)
        return {0, 0};
    const auto printable = [&](int col) { return printedColumnWidth(sheet, setup, col) > 0; };
    const ShownRows shown = ShownRows::ofSheet(sheet, rows);
    int lastRow = 0;
    int lastCol = 0;
    sheet.forEachStoredRunIn(0, 0, rows - 1, columns - 1,
                             [&](int row, int first, std::span<const Cell> cells) {
                                 for (size_t i = 0; i < cells.size(); ++i) {
                                     const Cell& cell = cells[i];
                                     if (cell.isEmpty())
                                         continue;
                                     const int col = first + int(i);
                                     if (col <= lastCol && row <= lastRow)
                                         continue;
                                     if (!printable(col) || shown.hidden(row))
                                         continue;
                                     lastRow = std::max(lastRow, row);
                                     lastCol = std::max(lastCol, col);
                                 }
                             });
    // A merged block prints whole when the cell it shows holds a value.
    for (const MergedRegion& m : sheet.mergedRegions) {
        const int top = std::min(m.startRow, m.endRow), left = std::min(m.startCol, m.endCol);
        if (top < 0 || left < 0 || top >= rows || left >= columns || sheet.cellAt(top, left).isEmpty() ||
            !printable(left))
            continue;
        lastRow = std::max(lastRow, std::min(std::max(m.startRow, m.endRow), rows - 1));
        lastCol = std::max(lastCol, std::min(std::max(m.startCol, m.endCol), columns - 1));
    }
    for (const ChartSpan& c : placeableCharts(sheet)) {
        lastRow = std::max<qint64>(lastRow, c.endRow - 1);
        lastCol = std::max<qint64>(lastCol, c.endCol - 1);
    }
    return {std::min(lastRow + 1, rows), std::min(lastCol + 1, columns)};
}

PdfSheetLayout PdfSheetLayout::paginate(const Sheet& sheet, const PdfPageSetup& setup) {
    PdfSheetLayout layout;
    layout.setup = setup;
    layout.pageSize = setup.pageSize();
    layout.rowNumberWidth = setup.showHeaders ? kRowNumberWidth : 0;
    layout.defaultColumnWidth = printedDefaultColumn(setup);
    layout.defaultRowHeight = printedSize(setup.defaultRowHeight, 1, kMaxRowHeight,
                                          SheetGeometry::kDefaultRowPoints, kMinPrintableSize);

    // A sheet of no rows or columns prints one blank page, as a blank sheet
    // does: a PDF of no pages is a document no reader opens.
    const auto [extentRows, extentColumns] = printedExtent(sheet, setup);
    const int rows = std::max(extentRows, 1);
    const int columns = std::max(extentColumns, 1);
    layout.columnWidths.reserve(size_t(columns));
    layout.m_prefix.reserve(size_t(columns) + 1);
    layout.m_prefix.assign(1, 0.0);
    for (int c = 0; c < columns; ++c) {
        const double w = printedColumnWidth(sheet, setup, c);
        layout.columnWidths.push_back(w);
        layout.m_prefix.push_back(layout.m_prefix.back() + w);
    }
    QMap<int, double> heights;
    for (auto it = sheet.rowHeights.cbegin(); it != sheet.rowHeights.cend() && it.key() < rows; ++it) {
        const double h = pointsOfStoredHeight(*it, layout.defaultRowHeight);
        if (it.key() >= 0 && h != layout.defaultRowHeight)
            heights.insert(it.key(), h);
    }
    // Rows the grid does not show print as rows of no height.
    for (const int r : ShownRows::ofSheet(sheet, rows).hiddenRows())
        heights.insert(r, 0.0);
    layout.setRowHeights(heights);
    const double usable = layout.pageSize.width() - setup.margins.left() - setup.margins.right();
    const double top = layout.topLine();
    const double bottom = setup.margins.bottom();
    const double band = setup.showHeaders ? kBandHeight : 0;
    const int repeat = setup.repeatFrozenRows ? std::clamp(sheet.frozenRows, 0, rows) : 0;
    const std::vector<ChartSpan> charts = placeableCharts(sheet);

    // Column pages of nothing but columns that take no room make no pages;
    // a sheet whose columns all print nothing still prints one page, as a
    // sheet of hidden rows does.
    const std::vector<std::pair<int, int>> allRanges =
        columnPages(layout.columnWidths, usable, layout.rowNumberWidth);
    std::vector<std::pair<int, int>> columnRanges;
    for (const auto& range : allRanges)
        if (layout.span(range.first, range.second + 1) > 0)
            columnRanges.push_back(range);
    if (columnRanges.empty() && !allRanges.empty())
        columnRanges.push_back(allRanges.front());

    int number = 1;
    qint64 printedRows = 0;
    for (const auto& [firstCol, lastCol] : columnRanges) {
        int row = 0;
        while (row < rows) {
            PdfPage page;
            page.number = number++;
            page.firstColumn = firstCol;
            page.lastColumn = lastCol;
            page.firstRow = row;
            double y = top;
            if (setup.title && row == 0) {
                page.showTitle = true;
                y -= kTitleBand;
            }
            page.bandTop = y;
            y -= band;
            if (row > 0) {
                // Below the band: rows already printed above are not repeated,
                // and the repeated rows leave room for one body row.
                const int r = layout.repeatedRowsThatFit(std::min(repeat, row), row, y, bottom);
                page.repeatedRows = r;
                y -= layout.rowSpan(0, r);
            }
            page.bodyTop = y;
            page.rowCount = layout.rowsThatFit(row, rows, y - bottom);
            const double bodyHeight = layout.rowSpan(row, row + page.rowCount);

            const QRectF clip(layout.cellLeft(), y - bodyHeight, layout.span(firstCol, lastCol + 1),
                              bodyHeight);
            for (const ChartSpan& c : charts) {
                if (c.firstRow >= row + page.rowCount || c.endRow <= row || c.firstCol > lastCol ||
                    c.endCol <= firstCol)
                    continue;
                const double height = layout.rowSpan(int(c.firstRow), int(c.endRow));
                const double chartTop = y - layout.rowSpan(row, int(c.firstRow));
                const QRectF rect(layout.columnX(firstCol, int(c.firstCol)), chartTop - height,
                                  layout.span(int(c.firstCol), int(c.endCol)), height);
                page.charts.push_back({c.index, rect, clip});
            }
            dropCoveredCharts(page.charts);
            if (int(layout.pages.size()) == kMaxPages) {
                layout.pages.clear();
                layout.tooManyPages = true;
                return layout;
            }
            // The sheet's rows count once: the column pages after the first
            // print the same rows again, and pages are capped of their own.
            if (firstCol == columnRanges.front().first)
                printedRows += layout.shownRows(row, row + page.rowCount);
            if (printedRows > kMaxPrintedRows) {
                layout.pages.clear();
                layout.tooManyRows = true;
                return layout;
            }
            layout.pages.push_back(std::move(page));
            row += layout.pages.back().rowCount;
        }
    }
    return layout;
}
