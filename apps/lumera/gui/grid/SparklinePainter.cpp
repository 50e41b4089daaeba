/*
 * Turns the numbers of a cell range into a small drawing inside one cell. values() gathers the
 * numbers, and paintValues() takes such a list, shrinks the cell by the inset, sets clip and
 * antialiasing, and passes on to one of three painters by the sparkline's type. Those painters
 * count on a list that is not empty and an area of positive size, which paintValues() checks
 * first. They change pen and brush freely, because paintValues() saves and restores the painter
 * around them.
 */
#include "grid/SparklinePainter.h"

#include "grid/GridGeometry.h"
#include "formatkit/NumberText.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

QColor chartColor(const Sparkline& s) {
    if (const std::optional<QColor> c = gridColorFromHex(s.colorHex))
        return *c;
    // Used when the record's text gives no colour.
    return QColor(0x42, 0x85, 0xF4);
}

void paintLine(QPainter& p, const Sparkline& s, const QRectF& r, const QList<double>& v, const QColor& color) {
    // One value makes no line, and pointAt() divides by n - 1, which would be zero. Such a
    // sparkline gets no markers either.
    const qsizetype n = v.size();
    if (n < 2)
        return;
    // The first of equal extremes carries the marker (minmax_element would give the last largest).
    const auto lo = std::min_element(v.begin(), v.end());
    const auto hi = std::max_element(v.begin(), v.end());
    // Halved, a span wider than the largest double still scales.
    const double range = *hi / 2 - *lo / 2 == 0 ? 1 : *hi / 2 - *lo / 2;
    const auto pointAt = [&](qsizetype i) {
        return QPointF(r.left() + double(i) * r.width() / double(n - 1),
                       r.bottom() - (v[i] / 2 - *lo / 2) / range * r.height());
    };
    // More points than pixel columns: each column keeps its lowest and highest
    // point in their order, which draws the same line as every point would.
    QList<QPointF> points;
    const qsizetype columns = std::max<qsizetype>(1, qsizetype(std::ceil(r.width())));
    // An area 96 wide has 96 columns: up to 384 values are drawn as they are, while more are
    // thinned to at most 2 * 96 + 2 = 194 points.
    if (n <= 4 * columns) {
        points.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            points.append(pointAt(i));
    } else {
        points.reserve(2 * columns + 2);
        qsizetype i = 0;
        for (qsizetype c = 0; c < columns && i < n; ++c) {
            // With 1000 values in 96 columns the first ends at 10 and the second at 20. The last
            // column takes whatever remains, so rounding drops no value, and i + 1 keeps a column
            // from being empty, which the dereferenced results below need.
            const qsizetype end = c + 1 == columns ? n : std::max(i + 1, (c + 1) * n / columns);
            const auto [a, b] = std::minmax_element(v.begin() + i, v.begin() + end);
            // Iterators compare by position, so this puts the two extremes in the order they occur
            // in the list, whichever of them is the lower.
            const qsizetype first = std::min(a, b) - v.begin();
            const qsizetype second = std::max(a, b) - v.begin();
            points.append(pointAt(first));
            if (second != first)
                points.append(pointAt(second));
            i = end;
        }
        // The first and last values need not be extremes of their columns; adding them keeps the
        // line running from the left edge to the right.
        if (points.front() != pointAt(0))
            points.prepend(pointAt(0));
        if (points.back() != pointAt(n - 1))
            points.append(pointAt(n - 1));
    }
    // A width from outside that is no sensible length draws a hairline.
    const double width = std::isfinite(s.lineWidth) ? std::clamp(s.lineWidth, 0.0, 100.0) : 0.0;
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points.constData(), int(points.size()));

    // Markers come after the line and so lie over it. Among themselves the later one wins: a first
    // point that is also the highest ends up green.
    p.setPen(Qt::NoPen);
    const auto marker = [&](qsizetype i, const QColor& c) {
        const double d = SparklinePainter::markerDiameter;
        p.setBrush(c);
        const QPointF at = pointAt(i);
        p.drawEllipse(QRectF(at.x() - d / 2, at.y() - d / 2, d, d));
    };
    if (s.showFirstPoint)
        marker(0, color);
    if (s.showLastPoint)
        marker(n - 1, color);
    if (s.showHighPoint)
        marker(hi - v.begin(), QColor(0, 255, 0));
    if (s.showLowPoint)
        marker(lo - v.begin(), QColor(255, 0, 0));
}

// Bars share one scale, the largest magnitude, so each sign has half the height. In a height of
// 20, the values 5 and -10 give a bar 5 up and one 10 down.
void paintBars(QPainter& p, const QRectF& r, const QList<double>& v, const QColor& color) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double m = std::max(std::abs(*lo), std::abs(*hi));
    // Zeros alone would divide by zero below and have no bar to show.
    if (!(m > 0))
        return;
    const double slot = std::max(r.width() / double(v.size()), 1.0);
    const double y0 = r.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Slots are at least a pixel wide: those past the cell are never seen.
    for (qsizetype i = 0; i < v.size() && double(i) * slot < r.width(); ++i) {
        // The sign of h carries the direction; a zero value matches neither branch and leaves its
        // slot empty. Bars are 0.5 narrower than the slot, which leaves a gap between neighbours.
        const double h = r.height() * (v[i] / m) * 0.5;
        const double x = r.left() + double(i) * slot;
        if (h > 0)
            p.drawRect(QRectF(x, y0 - h, slot - 0.5, h));
        else if (h < 0)
            p.drawRect(QRectF(x, y0, slot - 0.5, -h));
    }
}

// Only the sign of a value counts here: a win fills the upper half of its slot and a loss the
// lower half, whatever their size.
void paintWinLoss(QPainter& p, const QRectF& r, const QList<double>& v, const QColor& color,
                  const GridPalette& palette) {
    const double slot = std::max(r.width() / double(v.size()), 1.0);
    const double y0 = r.center().y();
    const double half = r.height() * 0.5;
    for (qsizetype i = 0; i < v.size() && double(i) * slot < r.width(); ++i) {
        const double x = r.left() + double(i) * slot;
        if (v[i] > 0) {
            p.fillRect(QRectF(x, y0 - half, slot - 0.5, half), color);
        } else if (v[i] < 0) {
            p.fillRect(QRectF(x, y0, slot - 0.5, half), QColor(255, 0, 0));
        } else {
            // A zero still shows as a thin stroke on the middle line, so its slot is not mistaken
            // for a missing value.
            p.setPen(QPen(palette.zeroLine, 0.5));
            p.drawLine(QPointF(x, y0), QPointF(x + slot - 0.5, y0));
        }
    }
}

} // namespace

QList<double> SparklinePainter::values(const Sparkline& s, const Sheet& sheet) {
    // Ends may come in either order and may lie outside the sheet: rows 9 to -1 are read as 0 to
    // 9, or up to the last row if that comes sooner.
    const int r0 = std::max(std::min(s.dataStartRow, s.dataEndRow), 0);
    const int r1 = std::min(std::max(s.dataStartRow, s.dataEndRow), GridGeometry::sheetRows(sheet) - 1);
    const int c0 = std::max(std::min(s.dataStartCol, s.dataEndCol), 0);
    const int c1 = std::min(std::max(s.dataStartCol, s.dataEndCol), GridGeometry::sheetColumns(sheet) - 1);
    QList<double> out;
    if (r0 > r1 || c0 > c1)
        return out;
    // Blank cells hold no number: only the stored part of a range is read,
    // so a range over whole columns costs what the sheet holds.
    sheet.forEachStoredRunIn(r0, c0, r1, c1, [&out](int, int, std::span<const Cell> cells) {
        // A skipped cell leaves no gap: 1, a word and 3 come out as two neighbouring values.
        for (const Cell& cell : cells)
            if (!cell.isEmpty())
                if (const std::optional<double> v = NumberText::parse(cell.displayValue()))
                    out.append(*v);
    });
    return out;
}

void SparklinePainter::paintValues(QPainter& painter, const Sparkline& s, const QRectF& cellRect,
                                   const QList<double>& v, const GridPalette& palette) {
    const QRectF inner = cellRect.adjusted(inset, inset, -inset, -inset);
    // Written as negated comparisons so that a size that is not a number is turned away too. With
    // an inset of 2 on each side, a cell 8 wide leaves 4 and draws nothing, while one 9 wide
    // leaves 5 and draws.
    if (!(inner.width() > minimumInner) || !(inner.height() > minimumInner) || v.isEmpty())
        return;
    painter.save();
    // The clip is the whole cell, not the inner area: a marker centred on the inner edge reaches
    // 1.2 beyond it and would be cut in half.
    painter.setClipRect(cellRect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor color = chartColor(s);
    switch (s.type) {
    case SparklineType::Line:
        paintLine(painter, s, inner, v, color);
        break;
    case SparklineType::Bar:
        paintBars(painter, inner, v, color);
        break;
    case SparklineType::WinLoss:
        paintWinLoss(painter, inner, v, color, palette);
        break;
    }
    painter.restore();
}
