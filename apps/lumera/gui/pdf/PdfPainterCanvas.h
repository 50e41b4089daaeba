#pragma once

#include "io/pdf/PdfCanvas.h"
#include "model/SheetRecords.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <functional>
#include <memory>

class QPainter;
struct ChartCardLayout;

// The canvas on a QPainter whose device has one unit per point (a QPdfWriter
// at resolution 72, or an image for tests). The page's y is flipped here, and
// only here: rectangles arrive with their lower edge as y and are drawn with
// Qt's top-left origin. Fonts and their metrics are made once per (size,
// weight, italic, lines, family) and kept, with the texts laid out in them (a sheet repeats
// its numbers and every column page its row numbers): a text is shaped once
// and drawn as glyphs, placed by hand on its baseline. A chart is laid out
// once at its size for all the pages that show it (until chartDone), and each
// page draws only the part of it on the page, so a tall chart costs each page
// what the page shows.
class PdfPainterCanvas final : public PdfCanvas {
public:
    // `newPage` runs before every page but the first (QPdfWriter::newPage).
    PdfPainterCanvas(QPainter& painter, double pageHeight, std::function<void()> newPage = {});
    ~PdfPainterCanvas() override;

    void beginPage(const QSizeF& size) override;
    void endPage() override;
    void fillRect(const QRectF& rect, quint32 argb) override;
    void line(const QPointF& from, const QPointF& to, quint32 argb, double width) override;
    void text(const QRectF& box, const QString& text, const PdfTextStyle& style, Qt::Alignment align,
              bool elide) override;
    void wrappedText(const QRectF& box, const QRectF& cell, const QString& text, const PdfTextStyle& style,
                     Qt::Alignment align, bool wrapWords) override;
    double textWidth(const QString& text, const PdfTextStyle& style) override;
    double fitWidth(const QString& text, const PdfTextStyle& style) override;
    // The height of `text` broken into lines at word boundaries to `width`.
    double wrappedHeight(const QString& text, double width, const PdfTextStyle& style) override;
    void chart(const QRectF& rect, const QRectF& clip, const EmbeddedChart& chart,
               const ChartData& data) override;
    void chartDone(const EmbeddedChart& chart) override;
    // The charts laid out and kept for pages to come.
    int chartsKept() const { return int(m_charts.size()); }

    // The font a style is set in.
    QFont fontOf(const PdfTextStyle& style);
    int fontsMade() const { return int(m_fonts.size()); }

private:
    // A text laid out once: its glyphs, placed from the line's top-left corner.
    struct Line {
        QList<QGlyphRun> runs;
        double width = 0;
        double ascent = 0;
    };
    struct Font {
        QFont font;
        QFontMetricsF metrics;
        QHash<QString, std::shared_ptr<const Line>> lines; // texts laid out in this font
    };
    Font& fontFor(const PdfTextStyle& style);
    std::shared_ptr<const Line> lineOf(Font& font, const QString& text);
    QRectF flipped(const QRectF& rect) const;
    QPointF flipped(const QPointF& point) const;
    void setPen(quint32 argb, double width);

    // A chart laid out once at its size, in its own coordinates; every page
    // it reaches paints only its part of it.
    struct LaidOutChart {
        QSizeF size;
        const ChartData* data = nullptr;
        EmbeddedChart chart;
        std::shared_ptr<const ChartCardLayout> layout;
    };
    const ChartCardLayout& layoutOf(const QSizeF& size, const EmbeddedChart& chart, const ChartData& data);

    QPainter& m_painter;
    double m_height;
    QHash<const EmbeddedChart*, LaidOutChart> m_charts; // by the record drawn
    std::function<void()> m_newPage;
    int m_pages = 0;
    QHash<quint64, std::shared_ptr<Font>> m_fonts;
    QHash<QString, int> m_families;
    qsizetype m_measured = 0;
    const Font* m_currentFont = nullptr;
    std::optional<std::pair<quint32, double>> m_pen;
};
