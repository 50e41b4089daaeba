/*
 * Turns a sheet and a page setup into positions in PDF points, without drawing anything. paginate
 * asks printedExtent how many rows and columns count, converts stored widths to points with
 * running sums, cuts the columns into ranges with columnPages and fills each range downward page
 * by page. span and columnX answer from those running sums, so they must be complete before a page
 * is built. A chart is placed on each page whose cells it overlaps.
 */
#include "io/PdfPagination.h"

#include "model/Sheet.h"

#include <QHash>
#include <algorithm>
#include <cmath>

// Infinity fails the first test and so gets the default, not the cap. Zero passes and stays 0
// points, which marks a hidden column; 10 gives 75, and 300 gives 255 × 7.5 = 1912.5.
double PdfSheetLayout::pointsOfStoredWidth(double stored) {
    if (!std::isfinite(stored) || stored < 0)
        return kDefaultColumnWidth;
    return std::min(stored, kMaxStoredWidth) * kWidthFactor;
}

double PdfSheetLayout::columnWidth(int col) const {
    return col >= 0 && size_t(col) < columnWidths.size() ? columnWidths[size_t(col)] : kDefaultColumnWidth;
}

// Subtracts two running sums, which needs m_prefix to hold one entry more than columnWidths.
// Widths {75, 0, 80} give sums {0, 75, 75, 155}, and span(1, 5) is 155 + 2 × 80 - 75 = 240.
double PdfSheetLayout::span(int from, int to) const {
    if (to < from)
        return -span(to, from);
    const auto prefix = [this](int c) {
        const int n = int(columnWidths.size());
        if (c <= n)
            return m_prefix[size_t(std::max(c, 0))];
        return m_prefix[size_t(n)] + double(c - n) * kDefaultColumnWidth;
    };
    return prefix(to) - prefix(from);
}

std::vector<std::pair<int, int>> PdfSheetLayout::columnPages(const std::vector<double>& widths,
                                                             double usableWidth, double rowNumberWidth) {
    std::vector<std::pair<int, int>> pages;
    int first = -1;
    double running = rowNumberWidth;
    for (int c = 0; c < int(widths.size()); ++c) {
        running += widths[size_t(c)];
        // A full range closes before column c, which opens the next one. With 200 usable, 30 for
        // row numbers and three columns of 80, the sums are 110, 190 and 270, giving (0, 1) and
        // (2, 2). The test on first keeps an oversized column 0 from closing an empty range.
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

namespace {

// The rows of a page from `bodyTop` down to the bottom margin; at least one.
int rowsThatFit(double bodyTop, double bottom) {
    const double room = (bodyTop - bottom) / PdfSheetLayout::kRowHeight;
    // The small addend keeps a quotient that rounding left just under a whole number from losing a
    // row. The minimum of one makes paginate's loop advance even when the margins leave no room.
    return std::max(1, int(std::floor(room + 1e-9)));
}

struct ChartSpan {
    int index;
    // 64-bit, so that adding a size to an anchor cannot overflow before it is cut to the grid's
    // limits.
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

std::pair<int, int> PdfSheetLayout::printedExtent(const Sheet& sheet) {
    const int rows = sheet.rowCount();
    const int columns = sheet.columnCount();
    if (rows <= 0 || columns <= 0)
        return {std::max(rows, 0), std::max(columns, 0)};
    const auto printable = [&sheet](int col) {
        const auto stored = sheet.columnWidths.constFind(col);
        return stored == sheet.columnWidths.constEnd() || pointsOfStoredWidth(*stored) > 0;
    };
    // A format prints on an empty cell when it fills or borders it; formats
    // are few and shared, so each is asked once.
    QHash<const CellFormat*, bool> marks;
    const auto formatMarks = [&marks](const CellFormat* format) {
        if (const auto it = marks.constFind(format); it != marks.constEnd())
            return *it;
        const bool m = format->fillColor || format->borderTop || format->borderBottom || format->borderLeft ||
                       format->borderRight || format->borderThickBottom;
        marks.insert(format, m);
        return m;
    };
    int lastRow = 0;
    int lastCol = 0;
    sheet.forEachStoredRunIn(0, 0, rows - 1, columns - 1, [&](int row, int first, std::span<const Cell> cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            if (cell.isDefault() || (cell.isEmpty() && !formatMarks(cell.formatPointer())))
                continue;
            const int col = first + int(i);
            // A cell inside the extent found so far cannot enlarge it, which saves the width
            // lookup. Row and column grow separately: cells at (0, 5) and (9, 1) give 10 rows and
            // 6 columns.
            if (col <= lastCol && row <= lastRow)
                continue;
            if (!printable(col))
                continue;
            lastRow = std::max(lastRow, row);
            lastCol = std::max(lastCol, col);
        }
    });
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

    const auto [rows, columns] = printedExtent(sheet);
    layout.columnWidths.reserve(size_t(std::max(columns, 0)));
    layout.m_prefix.reserve(size_t(std::max(columns, 0)) + 1);
    layout.m_prefix.assign(1, 0.0);
    for (int c = 0; c < columns; ++c) {
        const auto stored = sheet.columnWidths.constFind(c);
        const double w =
            stored == sheet.columnWidths.constEnd() ? kDefaultColumnWidth : pointsOfStoredWidth(*stored);
        layout.columnWidths.push_back(w);
        layout.m_prefix.push_back(layout.m_prefix.back() + w);
    }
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
            } else if (row > 0) {
                // Rows already printed above are not repeated, and the
                // repeated rows leave room for one body row.
                int r = std::min(repeat, row);
                // With top 742, bottom 50, a band of 16 and 40 frozen rows, an untitled first page
                // takes 33 rows, so r starts at 33 on the next. 742 - 660 - 16 - 20 = 46 lies
                // below 50, so r drops to 32 and one body row fits.
                while (r > 0 && top - r * kRowHeight - band - kRowHeight < bottom)
                    --r;
                page.repeatedRows = r;
                y -= r * kRowHeight;
            }
            y -= band;
            page.bodyTop = y;
            page.rowCount = std::min(rowsThatFit(y, bottom), rows - row);

            const QRectF clip(layout.cellLeft(), y - page.rowCount * kRowHeight,
                              layout.span(firstCol, lastCol + 1), page.rowCount * kRowHeight);
            for (const ChartSpan& c : charts) {
                if (c.firstRow >= row + page.rowCount || c.endRow <= row || c.firstCol > lastCol ||
                    c.endCol <= firstCol)
                    continue;
                const double height = double(c.endRow - c.firstRow) * kRowHeight;
                // A chart begun on an earlier page has a negative row offset and starts above y.
                // Rows 30 to 44 on a page from row 40 with y 700 give a top of 900 and a lower
                // edge of 600, of which the clip leaves 700 down to 600.
                const double chartTop = y - double(c.firstRow - row) * kRowHeight;
                const QRectF rect(layout.columnX(firstCol, int(c.firstCol)), chartTop - height,
                                  layout.span(int(c.firstCol), int(c.endCol)), height);
                page.charts.push_back({c.index, rect, clip});
            }
            // Tested before the push, so exactly kMaxPages pages are still accepted and one more
            // empties the list.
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
