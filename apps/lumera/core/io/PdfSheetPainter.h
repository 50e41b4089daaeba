#pragma once

#include "charts/ChartSeriesData.h"
#include "io/PdfCanvas.h"
#include "io/PdfPagination.h"
#include "model/CellFormat.h"
#include "model/CellTextFormatter.h"

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

class Cell;
class Sheet;

// Draws the pages of a PdfSheetLayout into a canvas: on each page the title
// (a column page's first page) or the repeated frozen rows, the column-letter
// band, the rows with their numbers, the charts over the cells, and the
// footer "Page N". Cells print their display text under their number format,
// as the grid shows it, in their alignment (numbers to the right under
// general alignment), size (clamped to 1-409 pt), weight and colours; a bold
// cell prints upright. Charts go through the chart renderer via the canvas.
class PdfSheetPainter {
public:
    static constexpr quint32 kGridColor = 0xFFC7C7C7;        // white level 0.78
    static constexpr quint32 kHeaderBackground = 0xFFF0F0F0; // 0.94
    static constexpr quint32 kHeaderText = 0xFF555555;       // dark gray
    static constexpr quint32 kFooterText = 0xFF808080;       // gray
    static constexpr quint32 kSeparator = 0x4D0000FF;        // blue at 0.3
    // A cell without a size of its own prints in the grid's standard size, so
    // that it looks like its neighbours that name that size.
    static constexpr double kDefaultFontSize = CellFormat::standardFontSize;
    static constexpr double kMinFontSize = 1;
    static constexpr double kMaxFontSize = 409;

    PdfSheetPainter(const Sheet& sheet, const PdfSheetLayout& layout);

    void paint(PdfCanvas& canvas);
    void paintPage(PdfCanvas& canvas, const PdfPage& page);

    static PdfTextStyle cellStyle(const CellFormat& format);
    // The horizontal alignment of a cell's text, as on the grid.
    static Qt::Alignment cellAlignment(const Cell& cell);

private:
    struct FormatLook {
        std::optional<quint32> fill;
        PdfTextStyle style;
    };
    void drawBand(PdfCanvas& canvas, const PdfPage& page, double y);
    void drawRows(PdfCanvas& canvas, const PdfPage& page, int first, int count, double top);
    void drawRow(PdfCanvas& canvas, const PdfPage& page, int row, double y);
    static void drawLattice(PdfCanvas& canvas, const std::vector<double>& xs, double top, int rows,
                            double height, double width);
    std::vector<double> columnEdges(const PdfPage& page) const;
    const FormatLook& lookOf(const CellFormat* format);
    const ChartData& chartData(int index);

    const Sheet& m_sheet;
    const PdfSheetLayout& m_layout;
    CellTextFormatter m_formatter;
    QHash<const CellFormat*, FormatLook> m_looks;
    // Each chart's series while pages still show it: extracted once, shared by
    // charts of the same data, and let go after the chart's last page.
    std::vector<std::shared_ptr<const ChartData>> m_chartData;
    std::vector<size_t> m_chartLastPage;
};
