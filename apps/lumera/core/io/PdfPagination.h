#pragma once

#include "io/PdfPageSetup.h"

#include <QRectF>
#include <QSizeF>
#include <vector>

class Sheet;

// A chart on one page: the whole chart's rectangle placed from the page's own
// first row and column (it may reach past the page), and the page's cell area
// it is clipped to.
struct PdfChartPlacement {
    int chart = 0; // index in the sheet's charts
    QRectF rect;
    QRectF clip;
};

// One printed page. Rectangles are PDF points with the origin at the page's
// lower-left corner and y upward; a rectangle's y is its lower edge.
struct PdfPage {
    int number = 1;      // 1-based, in printing order
    int firstColumn = 0; // the column page, inclusive
    int lastColumn = 0;
    int firstRow = 0;       // the first body row
    int rowCount = 0;       // body rows, at least one
    bool showTitle = false; // the column page's first page, with a title
    int repeatedRows = 0;   // rows 0..repeatedRows-1 printed above the band
    double bodyTop = 0;     // the upper edge of the first body row
    std::vector<PdfChartPlacement> charts;
};

// Where everything of a sheet goes on paper, as plain data: the pure first
// half of a PDF export (PdfSheetPainter draws it). The sheet's columns are cut
// into column pages that fit the paper's width, and each column page is
// paginated downward (down, then across). Every page advances at least one
// row; repeated frozen rows always leave room for one body row.
struct PdfSheetLayout {
    static constexpr double kDefaultColumnWidth = 80;
    static constexpr double kRowHeight = 20;
    static constexpr double kRowNumberWidth = 30;
    static constexpr double kBandHeight = 16; // the column letters
    static constexpr double kTitleBand = 28;
    static constexpr double kTitleBaseline = 16;   // title box's lower edge below the top margin
    static constexpr double kWidthFactor = 7.5;    // stored character width -> points
    static constexpr double kMaxStoredWidth = 255; // characters
    // More pages than this are not laid out (a sheet of a million rows and
    // thousands of columns would print for hours): the export says so instead.
    static constexpr int kMaxPages = 10000;

    PdfPageSetup setup;
    QSizeF pageSize;
    double rowNumberWidth = 0; // 30 with headers, else 0
    std::vector<double> columnWidths;
    std::vector<PdfPage> pages;
    bool tooManyPages = false; // then `pages` is empty

    double topLine() const { return pageSize.height() - setup.margins.top(); }
    double cellLeft() const { return setup.margins.left() + rowNumberWidth; }
    // The x of column `col`'s left edge on a page starting at `firstColumn`.
    double columnX(int firstColumn, int col) const { return cellLeft() + span(firstColumn, col); }
    double columnWidth(int col) const;
    // The summed width of columns from..to-1 (negative when to < from);
    // columns past the sheet count at the default width.
    double span(int from, int to) const;

    // Lays out the sheet's printed extent (see printedExtent).
    static PdfSheetLayout paginate(const Sheet& sheet, const PdfPageSetup& setup);

    // The rows and columns that print: from the first up to the last that
    // holds a value, a fill, a border or a chart, in a column that has width;
    // at least one of each on a sheet that has any. Blank grid beyond what the
    // sheet holds prints no pages.
    static std::pair<int, int> printedExtent(const Sheet& sheet);

    // A stored width as points: × 7.5, capped at 255 characters; a negative or
    // non-finite width gives the default.
    static double pointsOfStoredWidth(double stored);
    // Consecutive column ranges (first, last) that fit `usableWidth` together
    // with the row-number column; a column wider than that stands alone.
    static std::vector<std::pair<int, int>> columnPages(const std::vector<double>& widths, double usableWidth,
                                                        double rowNumberWidth);

private:
    std::vector<double> m_prefix{0.0}; // m_prefix[c] = width of columns 0..c-1
};
