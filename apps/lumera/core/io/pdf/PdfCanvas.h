#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtCore/qnamespace.h>

struct ChartData;
struct EmbeddedChart;

// How a text is set: size in points, weight (400 regular, 500 medium, 600
// semibold, 700 bold), italic, colour as 0xAARRGGBB, lines through or under
// it, and a family (the application's font when empty or not installed).
struct PdfTextStyle {
    PdfTextStyle(double size = 10, int weight = 400, bool italic = false, quint32 color = 0xFF000000)
        : size(size), weight(weight), italic(italic), color(color) {}

    double size = 10;
    int weight = 400;
    bool italic = false;
    quint32 color = 0xFF000000;
    bool underline = false;
    bool strikeOut = false;
    QString family;
    bool operator==(const PdfTextStyle&) const = default;
};

// What a printed sheet is drawn through: a few primitives in PDF points, with
// the origin at the page's lower-left corner and y upward (a rectangle's y is
// its lower edge). The PDF backend flips y once; a recording backend keeps
// the calls for tests.
class PdfCanvas {
public:
    virtual ~PdfCanvas() = default;

    virtual void beginPage(const QSizeF& size) = 0;
    virtual void endPage() = 0;

    virtual void fillRect(const QRectF& rect, quint32 argb) = 0;
    virtual void line(const QPointF& from, const QPointF& to, quint32 argb, double width) = 0;
    // One line of `text` inside `box`, placed by `align` (left, centre or right;
    // top or bottom). With `elide`, a text wider than the box is cut with an
    // ellipsis at the box's right, and nothing is drawn beyond the box grown
    // by 2 above and below (a cell's edges, for a cell's text box).
    virtual void text(const QRectF& box, const QString& text, const PdfTextStyle& style, Qt::Alignment align,
                      bool elide) = 0;
    // `text` broken into lines at its line breaks and, with `wrapWords`, at
    // word boundaries to the width of `box`, placed as the grid places wrapped
    // text in a cell of `cell` (centred vertically, or from 2 below its top
    // when taller), clipped to `cell`.
    virtual void wrappedText(const QRectF& box, const QRectF& cell, const QString& text,
                             const PdfTextStyle& style, Qt::Alignment align, bool wrapWords) = 0;
    // The width of `text` as one line in `style`.
    virtual double textWidth(const QString& text, const PdfTextStyle& style) = 0;
    // The height of `text` broken into lines to `width`; 0 where the canvas
    // does not lay out text (then a wrapped text is handed over whole).
    virtual double wrappedHeight(const QString& text, double width, const PdfTextStyle& style) {
        Q_UNUSED(text);
        Q_UNUSED(width);
        Q_UNUSED(style);
        return 0;
    }
    // The width a cell's text is fitted to its cell by: the grid's measure
    // where the canvas has it, so page and grid show the same text.
    virtual double fitWidth(const QString& text, const PdfTextStyle& style) { return textWidth(text, style); }
    // A chart card filling `rect`, drawn by the chart renderer, clipped to `clip`.
    // A canvas may keep what it made of the chart for the chart's next pages.
    virtual void chart(const QRectF& rect, const QRectF& clip, const EmbeddedChart& chart,
                       const ChartData& data) = 0;
    // No later page shows `chart`: what was kept of it can go.
    virtual void chartDone(const EmbeddedChart& chart) { Q_UNUSED(chart); }
};
