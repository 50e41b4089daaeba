/*
 * Carries out page drawing calls on a QPainter, turning coordinates whose y counts upwards into
 * Qt's, whose y counts downwards. A single line of text goes through fontFor(), which finds or
 * makes the style's font, and lineOf(), which finds or makes the shaped line; charts go through
 * layoutOf() in the same way. The pen and font last set are remembered, so equal ones are not set
 * again. Code that sets either directly on the painter clears these records afterwards, as
 * wrappedText() and chart() do.
 */
#include "pdf/PdfPainterCanvas.h"

#include "charts/ChartClip.h"
#include "charts/ChartRenderer.h"
#include "grid/CellTextMeasure.h"
#include "model/SheetGeometry.h"
#include "model/TextUnits.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {
// How far, in points, an elided text may reach above and below its box before it is clipped.
constexpr double kClipMargin = 2;
// Laid-out texts kept before all are dropped: texts seen long ago rarely return.
constexpr qsizetype kMeasuredLimit = 50000;
} // namespace

PdfPainterCanvas::PdfPainterCanvas(QPainter& painter, double pageHeight, std::function<void()> newPage)
    : m_painter(painter), m_height(pageHeight), m_newPage(std::move(newPage)) {}

PdfPainterCanvas::~PdfPainterCanvas() = default;

// On a page 800 high, a rectangle at y 700 with height 20 gets its top at 800 - 700 - 20 = 80.
QRectF PdfPainterCanvas::flipped(const QRectF& rect) const {
    return QRectF(rect.x(), m_height - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF PdfPainterCanvas::flipped(const QPointF& point) const {
    return QPointF(point.x(), m_height - point.y());
}

// The device starts with its first page open, so the callback is left out for that one; it may
// also be missing altogether, as when only measuring.
void PdfPainterCanvas::beginPage(const QSizeF&) {
    if (m_pages++ > 0 && m_newPage)
        m_newPage();
}

// Nothing to do: a page ends when the next one begins or when the owner ends the painter.
void PdfPainterCanvas::endPage() {}

void PdfPainterCanvas::setPen(quint32 argb, double width) {
    const std::pair<quint32, double> pen(argb, width);
    if (m_pen == pen)
        return;
    m_pen = pen;
    m_painter.setPen(QPen(QColor::fromRgba(argb), width));
}

// The colour goes with the call, so the painter's pen and the record of it stay as they are.
void PdfPainterCanvas::fillRect(const QRectF& rect, quint32 argb) {
    m_painter.fillRect(flipped(rect), QColor::fromRgba(argb));
}

void PdfPainterCanvas::line(const QPointF& from, const QPointF& to, quint32 argb, double width) {
    setPen(argb, width);
    m_painter.drawLine(flipped(from), flipped(to));
}

PdfPainterCanvas::Font& PdfPainterCanvas::fontFor(const PdfTextStyle& style) {
    // Families are numbered in the order they are first met, so the key can hold a small number in
    // place of a name.
    int family = m_families.value(style.family, -1);
    if (family < 0) {
        family = int(m_families.size());
        m_families.insert(style.family, family);
    }
    const quint64 key = (quint64(std::lround(style.size * 100)) << 24) | (quint64(family & 0xFFF) << 12) |
                        (quint64(style.weight & 0x3FF) << 2) | (quint64(style.underline) << 1) |
                        quint64(style.italic) | (quint64(style.strikeOut) << 23);
    if (const auto it = m_fonts.constFind(key); it != m_fonts.constEnd())
        return **it;
    QFont font = QGuiApplication::font();
    // The family the grid draws the cell's font in.
    font.setFamily(CellTextMeasure::drawnFamily(style.family));
    font.setPointSizeF(style.size);
    font.setWeight(QFont::Weight(style.weight));
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    // One glyph for each character: a ligature ("ti", "ft" in Carlito) has no
    // character of its own in the page's text, which search and copy read.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    // Metrics of the device drawn on: on a page of 72 units per inch a point is a unit.
    auto made = std::make_shared<Font>(Font{font, QFontMetricsF(font, m_painter.device()), {}});
    // The hash holds pointers, so the returned reference stays good when later fonts make the hash
    // grow. text() relies on this when it compares font addresses.
    return **m_fonts.insert(key, std::move(made));
}

std::shared_ptr<const PdfPainterCanvas::Line> PdfPainterCanvas::lineOf(Font& font, const QString& text) {
    if (const auto it = font.lines.constFind(text); it != font.lines.constEnd())
        return *it;
    // The count runs over the lines of all fonts together. The line after the 50000th empties
    // every font's store and counts as the first of the new one. Callers hold a shared pointer, so
    // a line they are still using survives this.
    if (++m_measured > kMeasuredLimit) {
        for (const std::shared_ptr<Font>& f : std::as_const(m_fonts))
            f->lines.clear();
        m_measured = 1;
    }
    // Shaped for the painter's device, so that widths come out in the units used for drawing.
    QTextLayout layout(text, font.font, m_painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    auto made = std::make_shared<Line>();
    // If no line could be made, the record stays empty with width 0, and drawing it does nothing.
    if (line.isValid()) {
        made->runs = line.glyphRuns();
        // Drawn glyph by glyph, the lines under and through the text go with the runs.
        for (QGlyphRun& run : made->runs) {
            run.setUnderline(font.font.underline());
            run.setStrikeOut(font.font.strikeOut());
        }
        made->width = line.horizontalAdvance();
        made->ascent = line.ascent();
    }
    font.lines.insert(text, made);
    return made;
}

QFont PdfPainterCanvas::fontOf(const PdfTextStyle& style) {
    return fontFor(style).font;
}

void PdfPainterCanvas::text(const QRectF& box, const QString& whole, const PdfTextStyle& style,
                            Qt::Alignment align, bool elide) {
    if (whole.isEmpty())
        return;
    // An elided line shows what fits its box: a longer text is never measured whole.
    const QStringView fits = elide ? TextUnits::prefixThatCanShow(whole, box.width(), style.size) : QStringView(whole);
    // The cut text, not the whole, is what gets shaped and kept.
    const QString text = fits.size() == whole.size() ? whole : fits.toString();
    Font& font = fontFor(style);
    const QRectF r = flipped(box);
    std::shared_ptr<const Line> line = lineOf(font, text);
    // What is left may still be too wide. The shortened text with its ellipsis is then laid out
    // and kept like any other, so a repeat of it is not shaped again.
    if (elide && line->width > r.width()) {
        const QString shown = font.metrics.elidedText(text, Qt::ElideRight, r.width());
        // A box too narrow for even the ellipsis shows nothing.
        if (shown.isEmpty())
            return;
        line = lineOf(font, shown);
    }
    const double width = line->width;
    // A text that is not elided may be wider than its box and then spills over: centred, a width
    // of 60 in a box of 40 starts 10 to the left of it.
    double x = r.left();
    if (align & Qt::AlignRight)
        x = r.right() - width;
    else if (align & Qt::AlignHCenter)
        x = r.left() + (r.width() - width) / 2;
    // Centring sets the middle of the font's height on the middle of the box. With ascent 9 and
    // descent 3 the baseline lies 3 below the centre, and the line reaches 6 to either side.
    double baseline = r.top() + font.metrics.ascent();
    if (align & Qt::AlignBottom)
        baseline = r.bottom() - font.metrics.descent();
    else if (align & Qt::AlignVCenter)
        baseline = r.center().y() + (font.metrics.ascent() - font.metrics.descent()) / 2;

    if (m_currentFont != &font) {
        m_painter.setFont(font.font);
        m_currentFont = &font;
    }
    // Glyph runs take their colour from the pen.
    setPen(style.color, 1);
    const QRectF area = r.adjusted(0, -kClipMargin, 0, kClipMargin);
    // Clipping is kept for lines that need it: a box 8 high gives an area of 12, so a font 14 high
    // is clipped and one 11 high is not.
    const bool clip = elide && font.metrics.height() > area.height();
    if (clip) {
        // Pen and font were set before this save, so the restore brings back the same ones and the
        // records stay true.
        m_painter.save();
        m_painter.setClipRect(area, Qt::IntersectClip);
    }
    // The runs are placed from the line's top-left corner, so the line's ascent is taken off to
    // land on the baseline.
    for (const QGlyphRun& run : line->runs)
        m_painter.drawGlyphRun(QPointF(x, baseline - line->ascent), run);
    if (clip)
        m_painter.restore();
}

// Uses the same kept lines as text(), so a text measured first and drawn later in the same style
// is shaped once.
double PdfPainterCanvas::textWidth(const QString& text, const PdfTextStyle& style) {
    if (text.isEmpty())
        return 0;
    return lineOf(fontFor(style), text)->width;
}

// Measured as the grid does, in pixels and with the grid's family, then turned back into points;
// it can differ from textWidth(). Weights from 600 up count as bold.
double PdfPainterCanvas::fitWidth(const QString& text, const PdfTextStyle& style) {
    const double pixels = CellTextMeasure::width(text, CellTextMeasure::drawnFamily(style.family),
                                                 SheetGeometry::pixelsOfPoints(style.size), style.weight >= 600,
                                                 style.italic);
    return SheetGeometry::pointsOfPixels(pixels);
}

namespace {
constexpr int kWrapFlags = int(Qt::AlignTop | Qt::TextWordWrap);
} // namespace

double PdfPainterCanvas::wrappedHeight(const QString& text, double width, const PdfTextStyle& style) {
    if (text.isEmpty() || width <= 0)
        return 0;
    // The height of 1e9 stands for no limit, so only the width breaks lines.
    return fontFor(style).metrics.boundingRect(QRectF(0, 0, width, 1e9), kWrapFlags, text).height();
}

void PdfPainterCanvas::wrappedText(const QRectF& box, const QRectF& cell, const QString& text,
                                   const PdfTextStyle& style, Qt::Alignment align, bool wrapWords) {
    if (text.isEmpty() || box.width() <= 0)
        return;
    Font& font = fontFor(style);
    const QRectF r = flipped(box);
    const QRectF area = flipped(cell);
    // Without wrapping, lines end at the text's line breaks alone.
    const int flags = int(align & Qt::AlignHorizontal_Mask) | (wrapWords ? kWrapFlags : int(Qt::AlignTop));
    // Measured with the flags and width used for drawing, so both break lines alike. The height
    // decides where the text starts: in a cell 40 high, a text of 20 begins 10 below the top and
    // one of 38 begins 2 below it.
    const double height = font.metrics.boundingRect(QRectF(0, 0, r.width(), 1e9), flags, text).height();
    // As on the grid: centred in the cell, or from 2 below its top when taller.
    const double top = height > area.height() - 4 ? area.top() + 2
                                                   : area.top() + std::max(0.0, (area.height() - height) / 2);
    m_painter.save();
    m_painter.setClipRect(area, Qt::IntersectClip);
    m_painter.setFont(font.font);
    m_painter.setPen(QColor::fromRgba(style.color));
    m_painter.drawText(QRectF(r.left(), top, r.width(), height), flags, text);
    m_painter.restore();
    // Font and pen were set here without going through the records, so these are cleared and the
    // next text or line sets its own.
    m_currentFont = nullptr;
    m_pen.reset();
}

const ChartCardLayout& PdfPainterCanvas::layoutOf(const QSizeF& size, const EmbeddedChart& chart,
                                                  const ChartData& data) {
    // The address alone does not identify a chart, as its record may have changed since, so a copy
    // is compared too. The data are compared by address only and must stay unchanged while the
    // layout is kept. The returned reference holds until the chart is laid out anew or chartDone()
    // drops it.
    LaidOutChart& laid = m_charts[&chart];
    if (!laid.layout || laid.size != size || laid.data != &data || laid.chart != chart) {
        laid.size = size;
        laid.data = &data;
        laid.chart = chart;
        // Laid out from the origin, not from its place on a page, so one layout serves pages that
        // show the card at different offsets.
        laid.layout = std::make_shared<const ChartCardLayout>(
            ChartRenderer::layoutCard(chart, data, QRectF(QPointF(0, 0), size), false));
    }
    return *laid.layout;
}

void PdfPainterCanvas::chartDone(const EmbeddedChart& chart) {
    m_charts.remove(&chart);
}

void PdfPainterCanvas::chart(const QRectF& rect, const QRectF& clip, const EmbeddedChart& chart,
                             const ChartData& data) {
    const QRectF card = flipped(rect);
    const QRectF shown = flipped(clip).intersected(card);
    // Leaving before layoutOf() means a chart that is out of view here is neither laid out nor
    // kept.
    if (shown.isEmpty())
        return;
    const ChartCardLayout& layout = layoutOf(card.size(), chart, data);
    m_painter.save();
    // The clip is in page coordinates and so must be set before the move to the card's corner.
    m_painter.setClipRect(shown, Qt::IntersectClip);
    m_painter.translate(card.topLeft());
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    // The visible area is given in the card's own coordinates: a card whose top lies 50 above the
    // page is asked for its part from 50 down.
    ChartRenderer::paintCard(m_painter, ChartClip::visiblePart(layout, shown.translated(-card.topLeft())),
                             ChartTheme::print());
    m_painter.restore();
    // The renderer leaves its own font and pen; set ours again on the next use.
    m_currentFont = nullptr;
    m_pen.reset();
}
