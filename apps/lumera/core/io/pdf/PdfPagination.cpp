#include "io/pdf/PdfPagination.h"

#include "model/Sheet.h"
#include "model/SheetGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored size as points: `scale` per unit, capped at `cap`; what is not a
// size gives the fallback, and what is too small to print gives 0.
double printedSize(double stored, double scale, double cap, double fallback) {
    if (!std::isfinite(stored) || stored < 0)
        return fallback;
    const double points = std::min(stored * scale, cap);
    return points < PdfSheetLayout::kMinPrintableSize ? 0 : points;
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

} // namespace

double PdfSheetLayout::pointsOfStoredWidth(double stored, double fallback) {
    return printedSize(stored, kWidthFactor, kMaxStoredWidth * kWidthFactor, fallback);
}

double PdfSheetLayout::pointsOfStoredHeight(double stored, double fallback) {
    // A stored height counts points, which the grid draws at 96 pixels to the inch.
    return printedSize(stored, SheetGeometry::pixelsOfPoints(1), kMaxRowHeight, fallback);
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

double PdfSheetLayout::rowHeight(int row) const {
    return m_rowHeights.value(row, defaultRowHeight);
}

double PdfSheetLayout::rowSpan(int from, int to) const {
    if (to < from)
        return -rowSpan(to, from);
    double total = double(to - from) * defaultRowHeight;
    for (auto it = m_rowHeights.lowerBound(from); it != m_rowHeights.constEnd() && it.key() < to; ++it)
        total += *it - defaultRowHeight;
    return total;
}

int PdfSheetLayout::rowsThatFit(int first, int limit, double room) const {
    int row = first;
    bool placed = false;
    while (row < limit) {
        // Rows up to the next one of a height of its own all take the default.
        const auto next = m_rowHeights.lowerBound(row);
        const int runEnd = next == m_rowHeights.constEnd() ? limit : std::min(next.key(), limit);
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
        const double h = *next;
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

std::pair<int, int> PdfSheetLayout::printedExtent(const Sheet& sheet) {
    const int rows = sheet.rowCount();
    const int columns = sheet.columnCount();
    if (rows <= 0 || columns <= 0)
        return {std::max(rows, 0), std::max(columns, 0)};
    const auto printable = [&sheet](int col) {
        const double* stored = sheet.columnWidths.find(col);
        return !sheet.hiddenColumns.contains(col) && (!stored || pointsOfStoredWidth(*stored) > 0);
    };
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
                                     if (!printable(col) || sheet.hiddenRows.contains(row))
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
    layout.defaultColumnWidth = printedSize(setup.defaultColumnWidth, 1, kMaxStoredWidth * kWidthFactor,
                                            SheetGeometry::kPrintedDefaultColumn);
    layout.defaultRowHeight =
        printedSize(setup.defaultRowHeight, 1, kMaxRowHeight, SheetGeometry::kPrintedDefaultRow);

    const auto [rows, columns] = printedExtent(sheet);
    layout.columnWidths.reserve(size_t(std::max(columns, 0)));
    layout.m_prefix.reserve(size_t(std::max(columns, 0)) + 1);
    layout.m_prefix.assign(1, 0.0);
    for (int c = 0; c < columns; ++c) {
        const double* stored = sheet.columnWidths.find(c);
        const double w = sheet.hiddenColumns.contains(c) ? 0.0
                         : !stored                       ? layout.defaultColumnWidth
                                                         : pointsOfStoredWidth(*stored, layout.defaultColumnWidth);
        layout.columnWidths.push_back(w);
        layout.m_prefix.push_back(layout.m_prefix.back() + w);
    }
    for (auto it = sheet.rowHeights.cbegin(); it != sheet.rowHeights.cend() && it.key() < rows; ++it) {
        const double h = pointsOfStoredHeight(*it, layout.defaultRowHeight);
        if (it.key() >= 0 && h != layout.defaultRowHeight)
            layout.m_rowHeights.insert(it.key(), h);
    }
    // Hidden rows print as rows of no height.
    for (const int r : sheet.hiddenRows)
        if (r >= 0 && r < rows)
            layout.m_rowHeights.insert(r, 0.0);
    if (rows <= 0)
        return layout;

    const double usable = layout.pageSize.width() - setup.margins.left() - setup.margins.right();
    const double top = layout.topLine();
    const double bottom = setup.margins.bottom();
    const double band = setup.showHeaders ? kBandHeight : 0;
    const int repeat = setup.repeatFrozenRows ? std::clamp(sheet.frozenRows, 0, rows) : 0;
    const std::vector<ChartSpan> charts = placeableCharts(sheet);

    int number = 1;
    for (const auto& [firstCol, lastCol] : columnPages(layout.columnWidths, usable, layout.rowNumberWidth)) {
        // Columns too narrow to print make no pages.
        if (layout.span(firstCol, lastCol + 1) <= 0)
            continue;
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
                int r = std::min(repeat, row);
                while (r > 0 && y - layout.rowSpan(0, r) - layout.rowHeight(row) < bottom)
                    --r;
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
            if (int(layout.pages.size()) == kMaxPages) {
                layout.pages.clear();
                layout.tooManyPages = true;
                return layout;
            }
            layout.pages.push_back(std::move(page));
            row += layout.pages.back().rowCount;
        }
    }
    return layout;
}
