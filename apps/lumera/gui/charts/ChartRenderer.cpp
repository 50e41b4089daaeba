#include "charts/ChartRenderer.h"

#include "charts/ChartClip.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

QColor faded(QColor c, double opacity) {
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

void drawText(QPainter& p, const ChartText& text, const ChartTheme& theme, const ChartFonts& fonts) {
    if (text.text.isEmpty())
        return;
    p.setFont(fonts.font(text.font));
    p.setPen(theme.ink(text.ink));
    p.drawText(text.rect, int(text.align) | Qt::TextDontClip | Qt::TextSingleLine, text.text);
}

void drawSwatch(QPainter& p, const ChartSwatch& swatch, const ChartTheme& theme, const ChartFonts& fonts) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(swatch.color));
    const double r = swatch.diameter / 2;
    p.drawEllipse(swatch.center, r, r);
    drawText(p, swatch.label, theme, fonts);
}

void drawSymbol(QPainter& p, const ChartSymbolMark& mark, double size) {
    const QColor color = QColor::fromRgba(mark.color);
    const double h = size / 2;
    const QPointF c = mark.center;
    switch (mark.symbol) {
    case ChartSymbol::Circle:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(c, h, h);
        break;
    case ChartSymbol::Square:
        p.fillRect(QRectF(c.x() - h * 0.9, c.y() - h * 0.9, size * 0.9, size * 0.9), color);
        break;
    case ChartSymbol::Triangle: {
        const QPointF pts[] = {{c.x(), c.y() - h * 1.1}, {c.x() + h * 1.1, c.y() + h * 0.8}, {c.x() - h * 1.1, c.y() + h * 0.8}};
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(pts, 3);
        break;
    }
    case ChartSymbol::Diamond: {
        const QPointF pts[] = {{c.x(), c.y() - h * 1.2}, {c.x() + h * 1.2, c.y()}, {c.x(), c.y() + h * 1.2}, {c.x() - h * 1.2, c.y()}};
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(pts, 4);
        break;
    }
    case ChartSymbol::Plus:
        p.setPen(QPen(color, size / 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(c.x() - h, c.y()), QPointF(c.x() + h, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
        break;
    case ChartSymbol::Cross:
        p.setPen(QPen(color, size / 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(c.x() - h, c.y() - h), QPointF(c.x() + h, c.y() + h));
        p.drawLine(QPointF(c.x() - h, c.y() + h), QPointF(c.x() + h, c.y() - h));
        break;
    }
}

// A rise (in units) past which a segment under a unit across is drawn as a strip.
constexpr double kSteepRise = 8;

void drawPath(QPainter& p, const ChartPath& path, const ChartTheme& theme) {
    if (path.points.empty())
        return;
    const QColor color = faded(theme.ink(path.ink, path.color), path.opacity);
    if (path.filled) {
        p.save();
        // A long jagged outline is slow to fill smoothed; its edges are
        // under the lines anyway.
        if (path.points.size() > 256)
            p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(path.points.data(), int(path.points.size()));
        p.restore();
        return;
    }
    QPen pen(color, path.width);
    if (path.dashed) {
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern({2 / path.width, 2 / path.width});
    } else {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Short runs: a long jagged polyline is slow to stroke as one outline, and
    // its round joins are what the round caps of the runs draw anyway.
    const size_t kRun = path.dashed ? path.points.size() : 16;
    const auto stroke = [&](size_t from, size_t to) { // points [from, to]
        for (size_t i = from; i < to; i += kRun)
            p.drawPolyline(path.points.data() + i, int(std::min(kRun, to - i) + 1));
    };
    if (path.dashed) {
        stroke(0, path.points.size() - 1);
        return;
    }
    // A line denser than its pixels rises and falls within a unit of x: each
    // such column is one strip of the pen's width, filled crisp, since a
    // smoothed stroke of a tall rise costs every row it spans many times over.
    const auto steep = [&](size_t i) {
        const QPointF& a = path.points[i];
        const QPointF& b = path.points[i + 1];
        return std::abs(b.x() - a.x()) < 1 && std::abs(b.y() - a.y()) > kSteepRise;
    };
    const double half = path.width / 2;
    size_t runStart = 0;
    for (size_t i = 0; i + 1 < path.points.size();) {
        if (!steep(i)) {
            ++i;
            continue;
        }
        if (i > runStart)
            stroke(runStart, i);
        QRectF strip = QRectF(path.points[i], path.points[i + 1]).normalized();
        size_t j = i + 1;
        for (; j + 1 < path.points.size() && steep(j); ++j) {
            const QRectF next = strip.united(QRectF(path.points[j], path.points[j + 1]).normalized());
            if (next.width() >= 1)
                break;
            strip = next;
        }
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        ChartRenderer::fillStrip(p, strip.adjusted(-half, -half, half, half), color);
        p.restore();
        runStart = i = j;
    }
    if (runStart + 1 < path.points.size())
        stroke(runStart, path.points.size() - 1);
}

void drawPie(QPainter& p, const ChartPlotLayout& l, const ChartTheme& theme, const ChartFonts& fonts) {
    const double r = l.pieRadius;
    const QRectF box(l.pieCenter.x() - r, l.pieCenter.y() - r, 2 * r, 2 * r);
    for (const ChartSector& sector : l.sectors) {
        if (sector.spanAngle == 0)
            continue;
        QPainterPath path(l.pieCenter);
        path.arcTo(box, sector.startAngle, sector.spanAngle);
        path.closeSubpath();
        p.setPen(l.sectorGap > 0 ? QPen(theme.background, l.sectorGap, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin)
                                 : QPen(Qt::NoPen));
        p.setBrush(QColor::fromRgba(sector.color));
        p.drawPath(path);
    }
    for (const ChartSwatch& swatch : l.pieSwatches)
        drawSwatch(p, swatch, theme, fonts);
}

void drawShadow(QPainter& p, const QRectF& card, double radius) {
    // A soft black shadow 2 below the card, about 4 wide.
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 6));
        p.drawRoundedRect(card.translated(0, 2).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5), radius + i * 0.5,
                          radius + i * 0.5);
    }
}

void drawTooltip(QPainter& p, const ChartTooltip& tip, const ChartTheme& theme, const ChartFonts& fonts) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(tip.rect.adjusted(-1, -0.5, 1, 1.5), 5, 5);
    p.setBrush(faded(theme.dark ? QColor(0x2C2C2E) : QColor(0xF7F7F8), 0.96));
    p.drawRoundedRect(tip.rect, 4, 4);
    drawText(p, tip.title, theme, fonts);
    for (const ChartSwatch& row : tip.rows)
        drawSwatch(p, row, theme, fonts);
}

} // namespace

namespace ChartRenderer {

void fillStrip(QPainter& p, const QRectF& rect, const QColor& ink) {
    constexpr double kBand = 32; // rows; under the raster engine's threshold at twice the pixel density
    // Only the rows near the clip are filled (a row more on each side: the clip cuts them as before).
    const QRectF r =
        p.hasClipping() ? rect.intersected(QRectF(p.clipBoundingRect().toAlignedRect().adjusted(-1, -1, 1, 1))) : rect;
    if (r.isEmpty())
        return;
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster) {
        p.fillRect(r, ink); // a printed page holds the strip as one rectangle
        return;
    }
    // Cut at whole rows, so that the bands cover the rows the whole fill would.
    for (double y = r.top(); y < r.bottom();) {
        const double next = std::min(r.bottom(), (std::floor(y / kBand) + 1) * kBand);
        p.fillRect(QRectF(r.left(), y, r.width(), next - y), ink);
        y = next;
    }
}

bool coversPlainly(const ChartCardLayout& l, const QRectF& window) {
    const QRectF& card = l.card;
    if (window.isEmpty() || !card.contains(window))
        return false;
    const double r = l.cornerRadius + 1;
    for (const QPointF& corner : {card.topLeft(), QPointF(card.right() - r, card.top()),
                                  QPointF(card.left(), card.bottom() - r), QPointF(card.right() - r, card.bottom() - r)})
        if (QRectF(corner, QSizeF(r, r)).intersects(window))
            return false;
    return true;
}

ChartCardLayout layoutCard(const EmbeddedChart& chart, const ChartData& data, const QRectF& rect, bool selected,
                           const ChartFonts& fonts) {
    return ChartLayout::layoutCard(chart, data, rect, selected, fonts);
}

void paintPlot(QPainter& p, const ChartPlotLayout& l, const ChartTheme& theme, const ChartFonts& fonts) {
    if (l.frame.width() <= 0 || l.frame.height() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (!l.gridLines.empty()) {
        p.setPen(QPen(theme.grid, 1));
        p.drawLines(l.gridLines.data(), int(l.gridLines.size()));
    }
    for (const ChartPath& area : l.areas)
        drawPath(p, area, theme);
    if (!l.bars.empty()) {
        // Thin bars would blur into each other: draw them crisp.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const ChartBar& bar : l.bars)
            if (bar.rect.height() > 0)
                fillStrip(p, bar.rect, faded(theme.ink(bar.ink, bar.color), bar.opacity));
        p.setRenderHint(QPainter::Antialiasing, true);
    }
    for (const ChartPath& line : l.lines)
        drawPath(p, line, theme);
    for (const ChartSymbolMark& mark : l.symbols)
        drawSymbol(p, mark, l.symbolSize);
    if (l.kind == ChartType::Pie)
        drawPie(p, l, theme, fonts);
    for (const ChartText& text : l.texts)
        drawText(p, text, theme, fonts);
    p.restore();
}

namespace {

// The card of a layout as one piece (see paintCard, which cuts a long card's
// window into bands and hands each band here, never back to itself).
void paintCardPiece(QPainter& p, const ChartCardLayout& l, const ChartTheme& theme, const ChartFonts& fonts) {
    if (l.card.width() <= 0 || l.card.height() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // A plain rectangle where no corner shows: filled, clipped and outlined
    // at the cost of what shows, not of a rounded outline's every row.
    const bool plain = p.hasClipping() && coversPlainly(l, p.clipBoundingRect());
    if (theme.shadow && !plain)
        drawShadow(p, l.card, l.cornerRadius);
    if (plain) {
        p.fillRect(l.card, theme.background);
        p.save();
        p.setClipRect(l.card, Qt::IntersectClip);
    } else {
        QPainterPath shape;
        shape.addRoundedRect(l.card, l.cornerRadius, l.cornerRadius);
        p.fillPath(shape, theme.background);
        p.save();
        p.setClipPath(shape, Qt::IntersectClip);
    }

    drawText(p, l.title, theme, fonts);
    p.setPen(QPen(theme.grid, 1));
    p.drawLine(l.divider);
    paintPlot(p, l.chart, theme, fonts);
    if (!l.legend.empty()) {
        p.save();
        p.setClipRect(l.legendClip, Qt::IntersectClip);
        for (const ChartSwatch& item : l.legend)
            drawSwatch(p, item, theme, fonts);
        p.restore();
    }
    if (l.tooltip)
        drawTooltip(p, *l.tooltip, theme, fonts);
    // Back to the caller's clip (a printed page clips a chart to its cells).
    p.restore();

    const double width = l.selected ? 2 : 1;
    p.setPen(QPen(l.selected ? theme.accent : theme.border, width));
    p.setBrush(Qt::NoBrush);
    if (plain) {
        // The border's sides as strips inside the card's edges.
        const QColor ink = p.pen().color();
        const QRectF& c = l.card;
        p.fillRect(QRectF(c.left(), c.top(), c.width(), width), ink);
        p.fillRect(QRectF(c.left(), c.bottom() - width, c.width(), width), ink);
        fillStrip(p, QRectF(c.left(), c.top() + width, width, c.height() - 2 * width), ink);
        fillStrip(p, QRectF(c.right() - width, c.top() + width, width, c.height() - 2 * width), ink);
    } else {
        const double inset = width / 2;
        p.drawRoundedRect(l.card.adjusted(inset, inset, -inset, -inset), l.cornerRadius - inset,
                          l.cornerRadius - inset);
    }
    p.restore();
}

} // namespace

void paintCard(QPainter& p, const ChartCardLayout& l, const ChartTheme& theme, const ChartFonts& fonts) {
    if (l.card.width() <= 0 || l.card.height() <= 0)
        return;
    // A window over a long card's middle and one of its ends (a chart many
    // rows tall) is painted in bands: each end as the small part it is, the
    // middle as a plain rectangle. A rounded outline costs every row it
    // spans, however little of it shows. The bands are cut once: a clip that
    // is a region of whole pixels bounds each band a little past its cut, so
    // a band cut again would be cut again without end.
    if (p.hasClipping()) {
        const QRectF clip = p.clipBoundingRect();
        const double band = l.cornerRadius + 8; // a corner and the shadow under it
        const double top = l.card.top() + band, bottom = l.card.bottom() - band;
        if (clip.height() > 4 * band && clip.top() < bottom && clip.bottom() > top &&
            (clip.top() < top || clip.bottom() > bottom)) {
            const double cuts[] = {clip.top(), std::max(clip.top(), top), std::min(clip.bottom(), bottom), clip.bottom()};
            for (int i = 0; i < 3; ++i) {
                if (cuts[i + 1] <= cuts[i])
                    continue;
                const QRectF part(clip.left(), cuts[i], clip.width(), cuts[i + 1] - cuts[i]);
                p.save();
                p.setClipRect(part, Qt::IntersectClip);
                paintCardPiece(p, ChartClip::visiblePart(l, part), theme, fonts);
                p.restore();
            }
            return;
        }
    }
    paintCardPiece(p, l, theme, fonts);
}

void drawCard(QPainter& painter, const QRectF& rect, const EmbeddedChart& chart, const ChartData& data,
              const ChartTheme& theme) {
    paintCard(painter, layoutCard(chart, data, rect, false), theme);
}

void drawPlot(QPainter& painter, const QRectF& rect, const EmbeddedChart& chart, const ChartData& data,
              const ChartTheme& theme) {
    paintPlot(painter, ChartLayout::layoutPlot(chart, data, rect, ChartFonts::standard()), theme);
}

QImage renderImage(const EmbeddedChart& chart, const ChartData& data, const QSize& size, const ChartTheme& theme,
                   qreal devicePixelRatio) {
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawCard(painter, QRectF(QPointF(0, 0), QSizeF(size)), chart, data, theme);
    return image;
}

} // namespace ChartRenderer
