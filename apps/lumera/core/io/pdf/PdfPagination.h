#pragma once

#include "io/pdf/PdfPageSetup.h"
#include "model/SheetGeometry.h"

#include <QMap>
#include <QRectF>
#include <QSet>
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
    int rowCount = 0;       // body rows, at least one (rows of no height count)
    bool showTitle = false; // the column page's first page, with a title
    int repeatedRows = 0;   // rows 0..repeatedRows-1 printed below the band
    double bandTop = 0;     // the upper edge of the column-letter band (of the rows when none)
    double bodyTop = 0;     // the upper edge of the first body row
    std::vector<PdfChartPlacement> charts;
};

// Where everything of a sheet goes on paper, as plain data: the pure first
// half of a PDF export (PdfSheetPainter draws it). Columns and rows print at
// true size: the grid's pixel is 0.75 point. Only what the grid shows prints:
// hidden columns and rows, and the rows of collapsed outline groups, take no
// room, nor do the rows the sheet's auto filter hides. The sheet's columns
// are cut into column pages that fit the paper's width, and each column page is
// paginated downward (down, then across). Every page advances at least one
// row; repeated frozen rows always leave room for one body row.
struct PdfSheetLayout {
    static constexpr double kMaxRowHeight = 409; // the tallest row
    // A row lower than this prints nothing and takes no room.
    static constexpr double kMinPrintableSize = 0.5;
    // A column narrower than one character (`setup.characterWidth`) cannot
    // show a character of its text between its insets, nor its letters: it
    // prints nothing and takes no room, so thousands of them make no pages.
    static constexpr double kRowNumberWidth = 30;
    static constexpr double kBandHeight = 16; // the column letters
    static constexpr double kTitleBand = 28;
    static constexpr double kTitleBaseline = 16; // title box's lower edge below the top margin
    static constexpr double kMaxStoredWidth = 255;                                // characters
    // More pages than this are not laid out (a sheet of a million rows and
    // thousands of columns would print for hours): the export says so instead.
    static constexpr int kMaxPages = 10000;
    // A sheet printing more of its rows than this is not laid out either:
    // rows a point high fit a million on few pages, and each printed row
    // costs its drawing. Each row counts once, however many column pages
    // or repeats print it.
    static constexpr qint64 kMaxPrintedRows = 500000;

    PdfPageSetup setup;
    QSizeF pageSize;
    double rowNumberWidth = 0; // 30 with headers, else 0
    double defaultColumnWidth = SheetGeometry::kDefaultColumnPoints;
    double defaultRowHeight = SheetGeometry::kDefaultRowPoints;
    std::vector<double> columnWidths;
    std::vector<PdfPage> pages;
    bool tooManyPages = false; // then `pages` is empty
    bool tooManyRows = false;  // likewise

    double topLine() const { return pageSize.height() - setup.margins.top(); }
    double cellLeft() const { return setup.margins.left() + rowNumberWidth; }
    // The x of column `col`'s left edge on a page starting at `firstColumn`.
    double columnX(int firstColumn, int col) const { return cellLeft() + span(firstColumn, col); }
    double columnWidth(int col) const;
    // The summed width of columns from..to-1 (negative when to < from);
    // columns past the sheet count at the default width.
    double span(int from, int to) const;
    double rowHeight(int row) const;
    // The summed height of rows from..to-1 (negative when to < from).
    double rowSpan(int from, int to) const;
    // How many rows from `first` (below `limit`) fit in `room`: at least one
    // that has height, and every row of no height on the way.
    int rowsThatFit(int first, int limit, double room) const;
    // How many of rows from..to-1 have height.
    qint64 shownRows(int from, int to) const;

    // Lays out the sheet's printed extent (see printedExtent).
    static PdfSheetLayout paginate(const Sheet& sheet, const PdfPageSetup& setup);

    // The rows and columns that print: from the first up to the last that
    // holds a value (the whole of a merged block that starts at one) or a
    // chart, in a column and row that show; at least one of each on a sheet
    // that has any. Fills and borders print inside that extent but do not
    // widen it: a formatted but empty grid beyond the values prints no pages.
    static std::pair<int, int> printedExtent(const Sheet& sheet, const PdfPageSetup& setup);

    // A column's printed width in `sheet` under `setup`: its stored width
    // (characters, capped at 255) or the default, 0 when hidden or too narrow
    // to print.
    static double printedColumnWidth(const Sheet& sheet, const PdfPageSetup& setup, int col);
    // A stored width as points: × `character`, the points of a character, capped at 255 characters;
    // a negative or non-finite width gives `fallback`, one narrower than a character 0.
    static double pointsOfStoredWidth(double stored, double character,
                                      double fallback = SheetGeometry::kDefaultColumnPoints);
    // A stored height (points) capped at 409; a negative or non-finite height
    // gives `fallback`, one lower than the printable size 0.
    static double pointsOfStoredHeight(double stored, double fallback = SheetGeometry::kDefaultRowPoints);
    // Consecutive column ranges (first, last) that fit `usableWidth` together
    // with the row-number column; a column wider than that stands alone.
    static std::vector<std::pair<int, int>> columnPages(const std::vector<double>& widths, double usableWidth,
                                                        double rowNumberWidth);

private:
    // Keeps `heights` (the rows whose height is not the default) with the
    // running sum of their difference from the default, so a span of rows
    // costs a search, not a walk over the rows between.
    void setRowHeights(const QMap<int, double>& heights);
    // The summed difference from the default of the rows of a height of
    // their own above `row`.
    double extraAbove(int row) const;
    // The index of the first row of a height of its own at or below `row`.
    size_t firstHeightFrom(int row) const;
    // The most of rows 0..`most`-1 that fit above a body row `row` between
    // `y` and `bottom`.
    int repeatedRowsThatFit(int most, int row, double y, double bottom) const;

    std::vector<double> m_prefix{0.0}; // m_prefix[c] = width of columns 0..c-1
    std::vector<int> m_heightRows;      // the rows whose height is not the default, ascending
    std::vector<double> m_heights;      // their heights
    std::vector<double> m_extra{0.0};   // m_extra[i]: the summed difference of rows 0..i-1 of the list
    std::vector<qint64> m_tall{0};      // m_tall[i]: how many of rows 0..i-1 of the list have height
};
