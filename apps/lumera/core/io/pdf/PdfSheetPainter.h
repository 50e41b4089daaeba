#pragma once

#include "charts/ChartSeriesData.h"
#include "io/pdf/PdfCanvas.h"
#include "io/pdf/PdfPagination.h"
#include "model/CellLook.h"
#include "model/CellTextFormatter.h"
#include "model/RowAutoHeight.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ConditionalFormatEvaluator;
class Sheet;

// Draws the pages of a PdfSheetLayout into a canvas: on each page the title
// (a column page's first page), the column-letter band, the repeated frozen
// rows (later pages), the rows with their numbers, the charts over the cells,
// and the footer "Page N". Each cell prints as the grid draws it, from the
// same CellLook: its fill and conditional format, its text under its number
// format fitted to the cell as on screen (a number is never cut), in its
// alignment, font, colour, underline and wrap, its borders, and a merged
// block as one cell. Charts go through the chart renderer via the canvas.
class PdfSheetPainter {
public:
    static constexpr quint32 kGridColor = 0xFFC7C7C7;        // white level 0.78
    static constexpr quint32 kHeaderBackground = 0xFFF0F0F0; // 0.94
    static constexpr quint32 kHeaderText = 0xFF555555;       // dark gray
    static constexpr quint32 kFooterText = 0xFF808080;       // gray
    static constexpr quint32 kSeparator = 0x4D0000FF;        // blue at 0.3
    static constexpr quint32 kBorderColor = 0xFF000000;
    static constexpr double kTextInset = 3; // left and right: the grid's 4 pixels
    // A number wider than the text box may use the cell to this inset, as
    // other programs fit numbers: 1 point, the grid's 4/3 pixels.
    static constexpr double kNumberInset = 1;
    // A wrapped text taller than its cell less kWrapPadding grows the row to
    // the text and kWrapGrowth, as the grid grows it (RowAutoHeight).
    static constexpr double kWrapPadding = SheetGeometry::pointsOfPixels(RowAutoHeight::kPadding);
    static constexpr double kWrapGrowth = SheetGeometry::pointsOfPixels(RowAutoHeight::kGrowth);
    static constexpr double kMinFontSize = 1;
    static constexpr double kMaxFontSize = 409;

    PdfSheetPainter(const Sheet& sheet, const PdfSheetLayout& layout);
    ~PdfSheetPainter();

    void paint(PdfCanvas& canvas);
    void paintPage(PdfCanvas& canvas, const PdfPage& page);

    // The style a cell's text prints in: its own font and size, else the
    // workbook's default ones in `setup`, the size clamped to 1-409 pt.
    static PdfTextStyle textStyle(const CellLook& look, const PdfPageSetup& setup);

    // The height a text wrapped to `width` takes in `style`.
    using WrapMeasure = std::function<double(const QString& text, double width, const PdfTextStyle& style)>;
    // Grows the rows whose text does not fit, as the grid grows them: a
    // wrapped text to its height and 4.5 more, at most 409, a merged block's
    // wrapped text, measured across the block, growing the block's first
    // row; and a row without a stored height for the fonts of its cells
    // larger than the default, each line measured by `line` as the grid
    // measures it. Hidden rows stay hidden.
    static void growRowsForText(Sheet& sheet, const PdfPageSetup& setup, const WrapMeasure& height,
                                const RowAutoHeight::LineHeight& line);

private:
    struct Block; // rows of one page drawn together
    void drawBand(PdfCanvas& canvas, const PdfPage& page, double y);
    void drawRows(PdfCanvas& canvas, const PdfPage& page, int first, int count, double top);
    void drawCell(PdfCanvas& canvas, int row, int col, const QRectF& rect,
                  std::vector<CellLook::BorderLine>& borders, bool withText = true);
    void drawLattice(PdfCanvas& canvas, const Block& block, const std::vector<double>& xs, int firstColumn,
                     const std::vector<int>& merged, double width);
    std::vector<double> columnEdges(const PdfPage& page) const;
    const ChartData& chartData(int index);

    const Sheet& m_sheet;
    const PdfSheetLayout& m_layout;
    CellTextFormatter m_formatter;
    std::unique_ptr<ConditionalFormatEvaluator> m_conditional; // only for a sheet with rules
    // Each chart's series while pages still show it: extracted once, shared by
    // charts of the same data, and let go after the chart's last page.
    std::vector<std::shared_ptr<const ChartData>> m_chartData;
    std::vector<size_t> m_chartLastPage;
};
