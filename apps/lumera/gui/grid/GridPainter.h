#pragma once

#include "model/ConditionalFormatEvaluator.h"
#include "grid/GridGeometry.h"
#include "grid/GridPalette.h"
#include "grid/GridRecord.h"
#include "grid/GridSelection.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRectF>
#include <optional>
#include <QRegion>
#include <QStaticText>
#include <memory>
#include <utility>
#include <vector>

struct CellLook;
class CellTextFormatter;
class QPainter;

// Paints the grid's viewport: the cells of up to four panes (body, frozen rows,
// frozen columns and their corner), each clipped to its own area and shifted by
// its own offset, with the selection, highlights and copy outline over them;
// then the column and row headers, the separators of frozen panes and the
// corner box. A frozen cell is painted exactly as it would be unfrozen. Each
// cell is drawn from its CellLook, as the printed page draws it, with its text
// fitted by CellTextFit: a number is never cut at its tail.
//
// The painter keeps, per sheet revision, the conditional-format evaluator and
// indexes of merged regions, sparklines and outline groups, and per interned
// cell format its fonts; the picture is the same as if all were
// made anew for every paint.
class GridPainter {
public:
    // Width of the auto filter's button at the right of a header cell, unzoomed.
    static constexpr double filterButtonWidth = 16;
    // The font family a cell of this format is drawn in: its own, else the
    // workbook's `defaultFamily` (none: the application's), as the system
    // has it or puts in its place.
    static QString drawnFamily(const CellFormat& format, const std::optional<QString>& defaultFamily);
    // The exact size in pixels of a cell's font, unrounded: what texts are
    // fitted to their cells at.
    static double cellPixels(const CellFormat& format, double defaultPoints, double zoom);
    // The one font cell text is drawn and measured in: the format's family
    // (else `defaultFamily`), its size in points (else `defaultPoints`) at
    // 96/72 pixels a point, times `zoom`. Pixel sizes are whole, and rounded
    // up: text on the grid is never narrower than on the printed page, so
    // what shows whole here prints whole.
    static QFont cellFont(const CellFormat& format, const std::optional<QString>& defaultFamily,
                          double defaultPoints, double zoom, bool bold, bool italic);
    // The height of one line of text in that font, unzoomed: what a row needs
    // for a font larger than the default (RowAutoHeight).
    static double lineHeight(const CellFormat& format, const std::optional<QString>& defaultFamily,
                             double defaultPoints);

    struct Frame {
        const GridRecord& record;
        const Sheet& sheet;
        const GridGeometry& geometry;
        const GridPalette& palette;
        GridSelection selection;
        QPointF scroll;  // the body's offset into the content
        QSizeF viewport; // the painted area, from (0, 0)
        bool date1904 = false; // the workbook counts dates from 1904
    };

    // A part of the viewport showing content: content = viewport point + offset.
    struct Pane {
        QRectF view;
        QPointF offset;
        bool frozenRows = false; // shows rows 0..frozenRows-1 only
        bool frozenColumns = false;
    };

    GridPainter();
    ~GridPainter();
    GridPainter(const GridPainter&) = delete;
    GridPainter& operator=(const GridPainter&) = delete;

    void paint(QPainter& painter, const Frame& frame);
    // The width of a cell's text as painted (number format, font, bold and
    // italic at the frame's zoom); 0 for a cell that shows nothing.
    double textWidth(const Frame& frame, const Cell& cell);

    // Rows whose wrapped text did not fit, seen since the last call: (row,
    // unzoomed height needed). A row is listed once per height.
    std::vector<std::pair<int, double>> takeRowGrowth();

    static std::vector<Pane> panes(const Frame& frame);
    // The viewport area the copy outline covers, in every pane that shows it.
    static QRegion copyOutlineBand(const Frame& frame);

    // The needed unzoomed row height for wrapped text measuring `textHeight`
    // zoomed pixels, or none when the row (of unzoomed `rowHeight`) already fits.
    static std::optional<double> wrapGrowth(double textHeight, double zoom, double rowHeight);

private:
    struct FontEntry {
        QFont font;
        QFontMetricsF metrics;
        QHash<QString, QStaticText> lines; // single lines laid out in this font
    };
    struct SheetIndex;

    void prepare(const Frame& frame);
    void paintPane(QPainter& p, const Frame& f, const Pane& pane);
    void paintCell(QPainter& p, const Frame& f, int col, int row, const QRectF& rect);
    QString shownText(const Frame& f, const Cell& cell) const;
    void paintText(QPainter& p, const Frame& f, const Cell& cell, const CellLook& look, int row,
                   const QRectF& rect);
    void paintOverlays(QPainter& p, const Frame& f);
    void paintColumnHeaders(QPainter& p, const Frame& f, const Pane& pane);
    void paintRowHeaders(QPainter& p, const Frame& f, const Pane& pane);
    FontEntry& fontFor(const CellFormat* format, bool bold, bool italic, double zoom);
    const QStaticText& cachedLine(FontEntry& font, const QString& text);
    const MergedRegion* mergedRegionAt(int col, int row) const;

    std::unique_ptr<SheetIndex> m_index;
    std::unique_ptr<CellTextFormatter> m_formatter; // the user's locale
    QHash<quint64, std::shared_ptr<FontEntry>> m_fonts;
    QHash<const CellFormat*, int> m_formatIds;
    double m_fontZoom = 0;
    double m_defaultFontSize = 0; // of the cells without a size of their own
    std::optional<QString> m_defaultFontName; // of the cells without a font of their own
    qsizetype m_cachedLines = 0;
    QFont m_headerFont;
    std::vector<int> m_passMerged;     // merged regions crossing the pane being painted
    std::vector<int> m_passValidation; // list rules crossing it
    // Cell borders of the pane, drawn after every cell: a neighbour's fill or
    // grid line would otherwise cover a right or bottom edge.
    struct BorderLine {
        QPointF from;
        QPointF to;
        double width;
    };
    std::vector<BorderLine> m_passBorders;
    std::optional<QRectF> m_passActiveCell; // its outline, above the borders
    std::vector<int> m_drawnMerged;
    QHash<int, double> m_requestedGrowth;
    std::vector<std::pair<int, double>> m_growth;
};
