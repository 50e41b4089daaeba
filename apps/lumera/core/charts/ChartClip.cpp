/*
 * Copies a laid-out card or plot, leaving out what cannot show in a window. The card overload
 * hands its chart to the plot overload, which widens the window by kReach and then tests each kind
 * of mark in its own way: segments and polygons are cut geometrically, bars are intersected, and
 * symbols, texts and swatches are kept or dropped whole. Scales, slots and the plot rectangle are
 * copied uncut, so the surviving marks keep the coordinates of the full layout. The layouts passed
 * in are not changed.
 */
#include "charts/ChartClip.h"

#include <algorithm>
#include <optional>

namespace {

// Room around the window for strokes, symbols and dots that reach into it
// from a mark just outside.
constexpr double kReach = 8;

// Closed comparisons count touching edges, and also a rectangle of zero width or height, which
// QRectF::intersects would reject.
bool meets(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The part of the segment a-b inside `r` (Liang-Barsky), or none.
std::optional<QLineF> clipSegment(const QPointF& a, const QPointF& b, const QRectF& r) {
    // t0 and t1 bound the part still kept, as fractions of the way from a to b.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    // One entry per edge: left, right, top, bottom. A negative p means the segment enters across
    // that edge and can raise t0; a positive p means it leaves and can lower t1. From (0,5) to
    // (10,5) with x limited to 2..6, left gives -2/-10 = 0.2 and right gives 6/10 = 0.6, so
    // (2,5)-(6,5) remains.
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment is wholly outside it or not limited by it, and
        // dividing by p would be a division by zero.
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return std::nullopt;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return std::nullopt;
            t1 = std::min(t1, t);
        }
    }
    const QPointF d(dx, dy);
    // An uncut end is returned as the given point, not recomputed with rounding, so that
    // clipPolyline finds consecutive segments joined.
    return QLineF(t0 == 0 ? a : a + t0 * d, t1 == 1 ? b : a + t1 * d);
}

// A polyline cut into its runs inside `r`, each a path of the same look.
void clipPolyline(const ChartPath& path, const QRectF& r, std::vector<ChartPath>& out) {
    // Copying the path carries its colour, width, dash and opacity into each run; only the points
    // are replaced.
    ChartPath run = path;
    run.points.clear();
    const auto flush = [&] {
        if (run.points.size() >= 2)
            out.push_back(run);
        run.points.clear();
    };
    for (size_t i = 0; i + 1 < path.points.size(); ++i) {
        const std::optional<QLineF> seg = clipSegment(path.points[i], path.points[i + 1], r);
        if (!seg) {
            flush();
            continue;
        }
        // A line can leave the window in one segment and come back in the next at another place.
        // Joining those two points would draw a stroke along the window's edge, so a new run
        // starts instead.
        if (run.points.empty() || run.points.back() != seg->p1()) {
            flush();
            run.points.push_back(seg->p1());
        }
        run.points.push_back(seg->p2());
    }
    flush();
}

// A polygon cut to `r` (Sutherland-Hodgman, one edge of the window at a time).
std::vector<QPointF> clipPolygon(std::vector<QPointF> polygon, const QRectF& r) {
    enum Edge { Left, Right, Top, Bottom };
    const auto inside = [&r](const QPointF& p, Edge e) {
        switch (e) {
        case Left:
            return p.x() >= r.left();
        case Right:
            return p.x() <= r.right();
        case Top:
            return p.y() >= r.top();
        case Bottom:
            return p.y() <= r.bottom();
        }
        return true;
    };
    // Called only for a and b on opposite sides of the edge, so t lies between 0 and 1.
    const auto cross = [&r](const QPointF& a, const QPointF& b, Edge e) {
        const bool vertical = e == Left || e == Right;
        const double edge = e == Left ? r.left() : e == Right ? r.right() : e == Top ? r.top() : r.bottom();
        const double from = vertical ? a.x() : a.y(), to = vertical ? b.x() : b.y();
        const double t = to == from ? 0 : (edge - from) / (to - from);
        return a + t * (b - a);
    };
    for (Edge e : {Left, Right, Top, Bottom}) {
        if (polygon.empty())
            break;
        std::vector<QPointF> out;
        out.reserve(polygon.size() + 4);
        // Starting from the last point makes the closing edge of the polygon take part like the
        // others.
        QPointF prev = polygon.back();
        for (const QPointF& cur : polygon) {
            const bool in = inside(cur, e), prevIn = inside(prev, e);
            // The crossing goes in before the current point, which keeps the outline in drawing
            // order both on entering and on leaving.
            if (in != prevIn)
                out.push_back(cross(prev, cur, e));
            if (in)
                out.push_back(cur);
            prev = cur;
        }
        polygon = std::move(out);
    }
    return polygon;
}

template <typename T, typename Keep> void keepIf(std::vector<T>& items, Keep keep) {
    items.erase(std::remove_if(items.begin(), items.end(), [&](const T& item) { return !keep(item); }), items.end());
}

// Either the dot or the label is enough to keep the swatch, and it is then kept whole.
bool swatchMeets(const ChartSwatch& s, const QRectF& r) {
    const double d = s.diameter;
    return meets(QRectF(s.center.x() - d / 2, s.center.y() - d / 2, d, d), r) || meets(s.label.rect, r);
}

} // namespace

namespace ChartClip {

ChartPlotLayout visiblePart(const ChartPlotLayout& plot, const QRectF& visible) {
    const QRectF r = visible.adjusted(-kReach, -kReach, kReach, kReach);
    ChartPlotLayout out;
    // Everything but the marks, which are cut below.
    out.kind = plot.kind;
    out.frame = plot.frame;
    out.plot = plot.plot;
    out.hasAxes = plot.hasAxes;
    out.yScale = plot.yScale;
    out.xScale = plot.xScale;
    out.symbolSize = plot.symbolSize;
    out.pieCenter = plot.pieCenter;
    out.pieRadius = plot.pieRadius;
    out.sectorGap = plot.sectorGap;
    out.slotNames = plot.slotNames;
    out.slotLeft = plot.slotLeft;
    out.slotWidth = plot.slotWidth;
    out.tracksHover = plot.tracksHover;
    out.dimsOnHover = plot.dimsOnHover;

    for (const QLineF& line : plot.gridLines)
        if (const auto part = clipSegment(line.p1(), line.p2(), r))
            out.gridLines.push_back(*part);
    for (const ChartText& text : plot.texts)
        if (meets(text.rect, r))
            out.texts.push_back(text);
    for (const ChartPath& area : plot.areas) {
        ChartPath part = area;
        part.points = clipPolygon(area.points, r);
        // Fewer than three points enclose nothing to fill.
        if (part.points.size() >= 3)
            out.areas.push_back(std::move(part));
    }
    for (const ChartBar& bar : plot.bars)
        if (meets(bar.rect, r)) {
            out.bars.push_back(bar);
            // Only the rectangle is cut; series and slot stay, so the bar can still be matched to
            // its category.
            out.bars.back().rect = bar.rect.intersected(r);
        }
    for (const ChartPath& line : plot.lines)
        clipPolyline(line, r, out.lines);
    // Symbols are tested by their centre alone, so the window grows by a further symbol size: at
    // size 6 a centre up to 8 + 6 = 14 outside still counts.
    const QRectF dots = r.adjusted(-plot.symbolSize, -plot.symbolSize, plot.symbolSize, plot.symbolSize);
    for (const ChartSymbolMark& mark : plot.symbols)
        if (dots.contains(mark.center))
            out.symbols.push_back(mark);
    // Sectors are kept all or none, by the square around the whole pie, since they hold angles and
    // not rectangles.
    const double radius = plot.pieRadius;
    if (meets(QRectF(plot.pieCenter.x() - radius, plot.pieCenter.y() - radius, 2 * radius, 2 * radius), r))
        out.sectors = plot.sectors;
    for (const ChartSwatch& swatch : plot.pieSwatches)
        if (swatchMeets(swatch, r))
            out.pieSwatches.push_back(swatch);
    return out;
}

ChartCardLayout visiblePart(const ChartCardLayout& card, const QRectF& visible) {
    ChartCardLayout out;
    // The outline cut to the window and a corner's reach past it: a card of
    // millions of points is filled, clipped and stroked as what shows.
    const double reach = card.cornerRadius + kReach;
    // Rounded corners and strokes made at a cut edge must fall outside the window. With a corner
    // radius of 10 the cut lies 18 beyond it.
    out.card = card.card.intersected(visible.adjusted(-reach, -reach, reach, reach));
    out.cornerRadius = card.cornerRadius;
    out.selected = card.selected;
    out.title = card.title;
    out.editButton = card.editButton;
    out.deleteButton = card.deleteButton;
    out.divider = card.divider;
    // Passes the window as given, because the plot overload adds kReach itself.
    out.chart = visiblePart(card.chart, visible);
    out.legendClip = card.legendClip;
    out.legend = card.legend;
    keepIf(out.legend, [&](const ChartSwatch& s) { return swatchMeets(s, visible); });
    out.hover = card.hover;
    out.tooltip = card.tooltip;
    return out;
}

} // namespace ChartClip
