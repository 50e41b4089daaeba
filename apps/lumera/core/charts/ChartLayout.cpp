#include "charts/ChartLayout.h"

#include "charts/ChartColor.h"
#include "charts/ChartTrendlines.h"
#include "formatkit/NumberText.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

// Decisions this renderer makes once, the same on screen, in images and on
// printed pages:
// - Value axis: always includes 0; ticks are nice steps (1, 2, 2.5 or 5 times a
//   power of ten) about 40 units apart, at most 6 intervals; the domain is
//   widened to whole steps. Labels sit at the leading (left) edge, and also at
//   the trailing edge for a combo chart with the secondary-axis flag and more
//   than one series; both label the one scale. Horizontal grid lines at
//   every tick.
// - Category axis: the distinct category texts in order of first appearance,
//   one equal slot each; points of equal category share their slot. Labels are
//   centred under their slot; when they would overlap only every k-th is
//   shown, and a label is cut with an ellipsis at its slot group's width (at
//   most 100). The waterfall gives every bar a slot of its own, "Total" last.
// - Bars: 70% of the slot, at most 80 wide. Stacking: at one category the
//   positive values of the series stack upward from 0 and the negative ones
//   downward from 0, in series order; a file's clustered bars stand side by
//   side in their slot instead. Areas stack by running sum in series order
//   (a file's standard areas each stand on the axis); each line runs along
//   its area's top edge.
// - Marks take the series colours of the chart's palette; trendlines are grey,
//   dashed 2/2, width 1, at 0.6.
// - Symbols: line marks carry a symbol per series position (circle, square,
//   triangle, diamond, plus, cross, then again), drawn only while points are
//   at least 10 apart; scatter points are circles.
// - Scatter: with several series, the first gives every point's x and the
//   others are plotted against it (palette colours from the first plotted);
//   a lone series is plotted against its positions from 0 in whole steps.
//   Ticks about 60 apart, vertical grid lines at them.
// - Legend: only the card's own row under the chart (no second legend), also
//   for a chart of one series.
// - Pie: sectors clockwise from twelve o'clock, 1.5 apart; a pie whose values
//   add to nothing draws no sectors but keeps its swatches.
// - Charts without series draw empty axes over 0..1; the waterfall says "No data".

namespace {

constexpr double kHeaderPadX = 12;
constexpr double kHeaderPadY = 8;
constexpr double kButtonSize = 16;
constexpr double kButtonSpacing = 8;
constexpr double kChartPadding = 12;
constexpr double kLegendDot = 8;
constexpr double kLegendGap = 4;
constexpr double kLegendSpacing = 12;
constexpr double kLegendBottom = 8;
constexpr double kAxisLabelGap = 6;
constexpr double kCategoryLabelGap = 4;
constexpr double kCategoryLabelMax = 100;
constexpr double kCategoryLabelPad = 8;
constexpr double kTickSpacing = 40;
constexpr int kMaxTickIntervals = 6;
constexpr double kScatterTickSpacing = 60;
constexpr double kBarRatio = 0.7;
constexpr double kBarMaxWidth = 80;
constexpr double kLineWidth = 2;
constexpr double kSymbolSize = 6;
constexpr double kSymbolMinSpacing = 10;
constexpr double kScatterDot = 7;
constexpr double kTrendWidth = 1;
constexpr float kTrendOpacity = 0.6f;
constexpr float kAreaOpacity = 0.3f;
constexpr float kWaterfallOpacity = 0.7f;
constexpr double kSectorGap = 1.5;
constexpr double kSwatchColumnMin = 100;
constexpr double kSwatchColumnSpacing = 8;
constexpr double kSwatchRowSpacing = 4;
constexpr double kSwatchTop = 4;
constexpr double kPieSpacing = 8;
constexpr double kSwatchDot = 8;
constexpr double kTooltipPad = 6;
constexpr double kTooltipSpacing = 2;
constexpr double kTooltipDot = 6;
constexpr double kTooltipDotGap = 4;
constexpr double kTooltipOffsetX = 12;
constexpr double kTooltipOffsetY = 20;
constexpr int kSymbolCount = 6;

bool nonEmpty(const QRectF& r) {
    return r.width() > 0 && r.height() > 0;
}

int tickIntervals(double length, double spacing, int most) {
    return std::clamp(int(length / spacing), 1, most);
}

// The distinct categories in order of first appearance, and the slot of each
// point position.
struct Slots {
    QStringList names;
    std::vector<int> ofPosition;
};

Slots categorySlots(const ChartData& data) {
    // A chart is laid out again for every page and paint it appears on, from
    // the same extracted data: the last list's slots are kept. The kept copy
    // shares the list's storage, so an equal pointer means the same texts (a
    // changed list would have detached from it).
    struct Memo {
        QStringList categories;
        Slots mapped;
    };
    static thread_local Memo memo;
    if (memo.categories.constData() == data.categories.constData() &&
        memo.categories.size() == data.categories.size() && !data.categories.isEmpty())
        return memo.mapped;
    Slots slotMap;
    QHash<QString, int> index;
    index.reserve(data.categories.size());
    slotMap.ofPosition.reserve(size_t(data.categories.size()));
    for (const QString& c : data.categories) {
        auto it = index.constFind(c);
        if (it == index.constEnd()) {
            it = index.insert(c, int(slotMap.names.size()));
            slotMap.names.append(c);
        }
        slotMap.ofPosition.push_back(*it);
    }
    // Only lists worth the keeping: small ones are cheap to map again.
    if (data.categories.size() >= 256)
        memo = {data.categories, slotMap};
    return slotMap;
}

// Thins a polyline denser than its pixels: of each run of consecutive points
// within one unit of x it keeps the first, the lowest, the highest and the
// last, which draw the same line. Layouts stay proportional to the width
// instead of the number of points.
void thinPolyline(std::vector<QPointF>& points, double width) {
    if (double(points.size()) <= 2 * std::max(1.0, width))
        return;
    std::vector<QPointF> out;
    out.reserve(size_t(4 * std::max(1.0, width)) + 4);
    size_t first = 0;
    const auto flush = [&](size_t begin, size_t end) {
        size_t low = begin, high = begin;
        for (size_t i = begin; i < end; ++i) {
            if (points[i].y() < points[low].y())
                low = i;
            if (points[i].y() > points[high].y())
                high = i;
        }
        size_t keep[] = {begin, std::min(low, high), std::max(low, high), end - 1};
        size_t last = size_t(-1);
        for (size_t i : keep)
            if (i != last) {
                out.push_back(points[i]);
                last = i;
            }
    };
    for (size_t i = 1; i <= points.size(); ++i)
        if (i == points.size() || std::floor(points[i].x()) != std::floor(points[first].x())) {
            flush(first, i);
            first = i;
        }
    points = std::move(out);
}

// The fill of an area denser than its pixels, as one strip per unit column
// of x from the highest to the lowest of its edges' points there: what the
// outline would fill, without the zigzag whose every crossing of a row costs
// a span when filled (a tall chart of many points crosses each row hundreds
// of times). None for an area its pixels show point by point: `top` runs left
// to right and `bottom` back, an outline drawn as it is.
std::vector<QRectF> areaStrips(const std::vector<QPointF>& top, const std::vector<QPointF>& bottom, double width) {
    if (double(top.size()) <= 2 * std::max(1.0, width))
        return {};
    struct Span {
        double left, right, high, low;
    };
    std::map<qint64, Span> columns;
    for (const std::vector<QPointF>* edge : {&top, &bottom})
        for (const QPointF& p : *edge) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                continue;
            const auto [it, fresh] = columns.try_emplace(qint64(std::floor(p.x())), Span{p.x(), p.x(), p.y(), p.y()});
            Span& s = it->second;
            s.left = std::min(s.left, p.x());
            s.right = std::max(s.right, p.x());
            s.high = std::min(s.high, p.y());
            s.low = std::max(s.low, p.y());
        }
    // Each strip reaches to the next one's left edge, so the strips tile
    // the width the outline spans.
    std::vector<QRectF> strips;
    strips.reserve(columns.size());
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        const auto next = std::next(it);
        const double right =
            next == columns.end() ? std::max(it->second.right, it->second.left + 1) : next->second.left;
        strips.emplace_back(QPointF(it->second.left, it->second.high), QPointF(right, it->second.low));
    }
    return strips;
}

// Where a mark falls: its unit cell of the plot and what it looks like.
struct MarkKey {
    qint64 x = 0, y = 0;
    quint32 look = 0, kind = 0;
    bool operator==(const MarkKey&) const = default;
};
size_t qHash(const MarkKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.x, k.y, k.look, k.kind);
}

// Thins bars narrower than their pixels: the bars of one series and ink that
// share a unit column of x become the one bar covering them all, which draws
// the same picture. A layout then holds at most a bar per column and series
// instead of one per point.
void thinBars(std::vector<ChartBar>& bars) {
    if (bars.size() < 2)
        return;
    double narrowest = bars.front().rect.width();
    for (const ChartBar& b : bars)
        narrowest = std::min(narrowest, b.rect.width());
    if (narrowest >= 1)
        return;
    std::vector<ChartBar> out;
    QHash<MarkKey, size_t> merged;
    for (const ChartBar& b : bars) {
        const MarkKey key{qint64(std::floor(b.rect.center().x())), 0, quint32(b.series), quint32(b.ink)};
        if (const auto it = merged.constFind(key); it != merged.constEnd()) {
            QRectF& r = out[*it].rect;
            r = r.united(b.rect);
            continue;
        }
        merged.insert(key, out.size());
        out.push_back(b);
    }
    bars = std::move(out);
}

// Symbols drawn on the same unit of the plot in one colour and shape cover
// each other: one of them stands for all.
void thinSymbols(std::vector<ChartSymbolMark>& symbols) {
    if (symbols.size() < 1024)
        return;
    QSet<MarkKey> seen;
    std::vector<ChartSymbolMark> out;
    for (const ChartSymbolMark& m : symbols) {
        const MarkKey key{qint64(std::floor(m.center.x())), qint64(std::floor(m.center.y())), m.color,
                          quint32(m.symbol)};
        if (!seen.contains(key)) {
            seen.insert(key);
            out.push_back(m);
        }
    }
    symbols = std::move(out);
}

class PlotBuilder {
public:
    PlotBuilder(const EmbeddedChart& chart, const ChartData& data, const QRectF& frame, const ChartTextMeasure& measure)
        : m_chart(chart), m_data(data), m_measure(measure) {
        m_out.kind = chart.chartType;
        m_out.frame = frame;
    }

    ChartPlotLayout build() {
        if (!nonEmpty(m_out.frame))
            return std::move(m_out);
        switch (m_chart.chartType) {
        case ChartType::Bar:
            buildBar();
            break;
        case ChartType::Line:
            buildLine();
            break;
        case ChartType::Area:
            buildArea();
            break;
        case ChartType::Scatter:
            buildScatter();
            break;
        case ChartType::Pie:
            buildPie();
            break;
        case ChartType::Combo:
            buildCombo();
            break;
        case ChartType::Waterfall:
            buildWaterfall();
            break;
        }
        thinBars(m_out.bars);
        thinSymbols(m_out.symbols);
        return std::move(m_out);
    }

private:
    // --- Axes -----------------------------------------------------------

    // Lays out the value axis over [low, high] (widened to include 0) and the
    // category axis of `names`; sets the plot rectangle.
    void categoryAxes(double low, double high, const QStringList& names, bool trailingLabels) {
        const QRectF& f = m_out.frame;
        const double axisHeight = m_measure.lineHeight(ChartFont::Axis);
        const double top = f.top() + axisHeight / 2;
        const double bottom = f.bottom() - axisHeight - kCategoryLabelGap;
        valueAxis(low, high, top, bottom, trailingLabels);
        m_out.slotNames = names;
        m_out.slotLeft = m_out.plot.left();
        m_out.slotWidth = names.isEmpty() ? 0 : m_out.plot.width() / names.size();
        categoryLabels();
    }

    void valueAxis(double low, double high, double top, double bottom, bool trailingLabels) {
        const QRectF& f = m_out.frame;
        m_out.hasAxes = true;
        m_out.yScale = ChartScale(std::min(low, 0.0), std::max(high, 0.0),
                                  tickIntervals(bottom - top, kTickSpacing, kMaxTickIntervals));
        QStringList labels;
        double labelWidth = 0;
        for (double t : m_out.yScale.ticks()) {
            labels.append(m_out.yScale.label(t));
            labelWidth = std::max(labelWidth, m_measure.width(ChartFont::Axis, labels.back()));
        }
        double left = f.left() + labelWidth + kAxisLabelGap;
        double right = trailingLabels ? f.right() - labelWidth - kAxisLabelGap : f.right();
        if (right < left)
            right = left;
        m_out.plot = QRectF(QPointF(left, top), QPointF(right, std::max(top, bottom)));
        const double lineHeight = m_measure.lineHeight(ChartFont::Axis);
        const auto& ticks = m_out.yScale.ticks();
        for (size_t i = 0; i < ticks.size(); ++i) {
            const double y = yOf(ticks[i]);
            m_out.gridLines.emplace_back(m_out.plot.left(), y, m_out.plot.right(), y);
            const QRectF leading(f.left(), y - lineHeight / 2, labelWidth, lineHeight);
            m_out.texts.push_back({leading, labels[qsizetype(i)], ChartFont::Axis, Qt::AlignRight | Qt::AlignVCenter,
                                   ChartInk::Secondary});
            if (trailingLabels) {
                const QRectF trailing(f.right() - labelWidth, y - lineHeight / 2, labelWidth, lineHeight);
                m_out.texts.push_back({trailing, labels[qsizetype(i)], ChartFont::Axis,
                                       Qt::AlignLeft | Qt::AlignVCenter, ChartInk::Secondary});
            }
        }
    }

    // Every k-th category label, k as small as keeps them apart.
    void categoryLabels() {
        const qsizetype n = m_out.slotNames.size();
        const double b = m_out.slotWidth;
        if (n == 0 || b <= 0)
            return;
        qsizetype k = std::max<qsizetype>(1, qsizetype(std::ceil(n * 24.0 / m_out.plot.width())));
        for (int attempt = 0; attempt < 4; ++attempt) {
            double widest = 0;
            for (qsizetype i = 0; i < n; i += k)
                widest = std::max(widest, std::min(kCategoryLabelMax, m_measure.width(ChartFont::Axis, m_out.slotNames[i])));
            const double need = widest + kCategoryLabelPad;
            if (need <= k * b)
                break;
            k = std::max(k + 1, qsizetype(std::ceil(need / b)));
        }
        const double room = std::min(kCategoryLabelMax, k * b - kCategoryLabelPad);
        if (room < 6)
            return;
        const double height = m_measure.lineHeight(ChartFont::Axis);
        const double y = m_out.plot.bottom() + kCategoryLabelGap;
        const QRectF& f = m_out.frame;
        double lastRight = f.left();
        for (qsizetype i = 0; i < n; i += k) {
            const QString text = m_measure.elided(ChartFont::Axis, m_out.slotNames[i], room);
            if (text.isEmpty())
                continue;
            const double w = std::min(room, m_measure.width(ChartFont::Axis, text));
            double x = slotCenter(int(i)) - w / 2;
            x = std::clamp(x, f.left(), std::max(f.left(), f.right() - w));
            if (x < lastRight)
                continue; // pushed into its neighbour at the edge
            lastRight = x + w + kCategoryLabelPad;
            m_out.texts.push_back({QRectF(x, y, w, height), text, ChartFont::Axis, Qt::AlignCenter, ChartInk::Secondary});
        }
    }

    double yOf(double value) const {
        return m_out.yScale.map(value, m_out.plot.bottom(), m_out.plot.top());
    }
    double slotCenter(int slot) const {
        return m_out.slotLeft + (slot + 0.5) * m_out.slotWidth;
    }
    double barWidth() const {
        return std::min(m_out.slotWidth * kBarRatio, kBarMaxWidth);
    }
    QRectF barRect(int slot, double from, double to) const {
        const double w = barWidth();
        const double y1 = yOf(from), y2 = yOf(to);
        return QRectF(slotCenter(slot) - w / 2, std::min(y1, y2), w, std::abs(y2 - y1));
    }

    // --- Stacked bars ---------------------------------------------------

    struct Stack {
        std::vector<double> up, down;
    };

    // The stacked extents per slot of the given series (positives up, negatives down).
    Stack stackBars(const Slots& slotMap, size_t firstSeries, size_t endSeries) const {
        Stack stack;
        stack.up.assign(size_t(slotMap.names.size()), 0.0);
        stack.down.assign(size_t(slotMap.names.size()), 0.0);
        for (size_t s = firstSeries; s < endSeries; ++s)
            for (qsizetype k = 0; k < m_data.pointCount(s); ++k) {
                const double v = m_data.series[s].values[size_t(k)];
                const size_t slot = size_t(slotMap.ofPosition[size_t(k)]);
                (v >= 0 ? stack.up[slot] : stack.down[slot]) += v;
            }
        return stack;
    }

    void addStackedBars(const Slots& slotMap, size_t firstSeries, size_t endSeries) {
        std::vector<double> up(size_t(slotMap.names.size()), 0.0), down(up);
        for (size_t s = firstSeries; s < endSeries; ++s) {
            const ChartSeriesData& series = m_data.series[s];
            for (qsizetype k = 0; k < m_data.pointCount(s); ++k) {
                const double v = series.values[size_t(k)];
                const int slot = slotMap.ofPosition[size_t(k)];
                double& base = v >= 0 ? up[size_t(slot)] : down[size_t(slot)];
                m_out.bars.push_back({barRect(slot, base, base + v), series.color, ChartInk::Series, 1.0f, int(s), slot});
                base += v;
            }
        }
    }

    static std::pair<double, double> extent(const Stack& stack) {
        double low = 0, high = 0;
        for (double v : stack.up)
            high = std::max(high, v);
        for (double v : stack.down)
            low = std::min(low, v);
        return {low, high};
    }

    std::pair<double, double> valueExtent(size_t firstSeries, size_t endSeries) const {
        double low = 0, high = 0;
        for (size_t s = firstSeries; s < endSeries; ++s)
            for (qsizetype k = 0; k < m_data.pointCount(s); ++k) {
                low = std::min(low, m_data.series[s].values[size_t(k)]);
                high = std::max(high, m_data.series[s].values[size_t(k)]);
            }
        return {low, high};
    }

    // --- Lines ----------------------------------------------------------

    // With `levels`, the line runs at those heights instead of the series' values.
    void addSeriesLine(size_t s, const Slots& slotMap, bool withSymbols, const std::vector<double>* levels = nullptr) {
        const ChartSeriesData& series = m_data.series[s];
        ChartPath path;
        path.color = series.color;
        path.width = kLineWidth;
        path.points.reserve(size_t(m_data.pointCount(s)));
        const bool symbols = withSymbols && m_out.slotWidth >= kSymbolMinSpacing;
        const auto symbol = ChartSymbol(int(s % kSymbolCount));
        for (qsizetype k = 0; k < m_data.pointCount(s); ++k) {
            const QPointF p(slotCenter(slotMap.ofPosition[size_t(k)]),
                            yOf(levels ? (*levels)[size_t(k)] : series.values[size_t(k)]));
            path.points.push_back(p);
            if (symbols)
                m_out.symbols.push_back({p, series.color, symbol});
        }
        if (symbols)
            m_out.symbolSize = kSymbolSize;
        thinPolyline(path.points, m_out.plot.width());
        m_out.lines.push_back(std::move(path));
    }

    void addTrendlines(const std::function<QPointF(size_t series, const TrendlinePoint&)>& place,
                       bool sortByX = false) {
        const std::vector<Trendline> trends = chartTrendlines(m_chart, m_data);
        for (size_t s = 0; s < trends.size(); ++s) {
            ChartPath path;
            path.ink = ChartInk::Trend;
            path.width = kTrendWidth;
            path.dashed = true;
            path.opacity = kTrendOpacity;
            for (const TrendlinePoint& p : trends[s].points)
                if (p.position < m_data.pointCount(s))
                    path.points.push_back(place(s, p));
            if (sortByX)
                std::stable_sort(path.points.begin(), path.points.end(),
                                 [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
            thinPolyline(path.points, m_out.plot.width());
            if (path.points.size() >= 2)
                m_out.lines.push_back(std::move(path));
        }
    }

    std::pair<double, double> trendExtent() const {
        double low = 0, high = 0;
        for (const Trendline& t : chartTrendlines(m_chart, m_data))
            for (const TrendlinePoint& p : t.points) {
                low = std::min(low, p.value);
                high = std::max(high, p.value);
            }
        return {low, high};
    }

    // --- Kinds ----------------------------------------------------------

    void buildBar() {
        const Slots slotMap = categorySlots(m_data);
        const bool beside = m_chart.grouping == ChartGrouping::Clustered || m_chart.grouping == ChartGrouping::Standard;
        if (beside) {
            const auto [low, high] = valueExtent(0, m_data.series.size());
            categoryAxes(low, high, slotMap.names, false);
            addClusteredBars(slotMap, m_data.series.size());
        } else {
            const auto [low, high] = extent(stackBars(slotMap, 0, m_data.series.size()));
            categoryAxes(low, high, slotMap.names, false);
            addStackedBars(slotMap, 0, m_data.series.size());
        }
        m_out.tracksHover = m_out.dimsOnHover = !m_data.isEmpty();
    }

    // The bars of a category side by side in series order, each from 0; the
    // group takes the room one stacked bar takes, each bar at most as wide.
    void addClusteredBars(const Slots& slotMap, size_t count) {
        if (count == 0)
            return;
        const double group = std::min(m_out.slotWidth * kBarRatio, kBarMaxWidth * double(count));
        const double w = group / double(count);
        for (size_t s = 0; s < count; ++s) {
            const ChartSeriesData& series = m_data.series[s];
            for (qsizetype k = 0; k < m_data.pointCount(s); ++k) {
                const int slot = slotMap.ofPosition[size_t(k)];
                const double y1 = yOf(0), y2 = yOf(series.values[size_t(k)]);
                const QRectF rect(slotCenter(slot) - group / 2 + double(s) * w, std::min(y1, y2), w, std::abs(y2 - y1));
                m_out.bars.push_back({rect, series.color, ChartInk::Series, 1.0f, int(s), slot});
            }
        }
    }

    void buildLine() {
        const Slots slotMap = categorySlots(m_data);
        auto [low, high] = valueExtent(0, m_data.series.size());
        const auto [tLow, tHigh] = trendExtent();
        categoryAxes(std::min(low, tLow), std::max(high, tHigh), slotMap.names, false);
        for (size_t s = 0; s < m_data.series.size(); ++s)
            addSeriesLine(s, slotMap, true);
        addTrendlines([&](size_t, const TrendlinePoint& p) {
            return QPointF(slotCenter(slotMap.ofPosition[size_t(p.position)]), yOf(p.value));
        });
        m_out.tracksHover = !m_data.isEmpty();
    }

    void buildArea() {
        const Slots slotMap = categorySlots(m_data);
        // Running sums per slot, series by series; a file's standard areas
        // each stand on the axis.
        const bool stacked = m_chart.grouping != ChartGrouping::Standard;
        std::vector<double> sum(size_t(slotMap.names.size()), 0.0);
        std::vector<std::vector<double>> lower(m_data.series.size()), upper(m_data.series.size());
        double low = 0, high = 0;
        for (size_t s = 0; s < m_data.series.size(); ++s) {
            for (qsizetype k = 0; k < m_data.pointCount(s); ++k) {
                const double v = m_data.series[s].values[size_t(k)];
                double base = 0;
                double& cum = stacked ? sum[size_t(slotMap.ofPosition[size_t(k)])] : base;
                lower[s].push_back(cum);
                cum += v;
                upper[s].push_back(cum);
                low = std::min({low, cum, v});
                high = std::max({high, cum, v});
            }
        }
        categoryAxes(low, high, slotMap.names, false);
        for (size_t s = 0; s < m_data.series.size(); ++s) {
            ChartPath area;
            area.filled = true;
            area.color = m_data.series[s].color;
            area.opacity = kAreaOpacity;
            const qsizetype n = m_data.pointCount(s);
            std::vector<QPointF> bottom;
            for (qsizetype k = 0; k < n; ++k)
                area.points.emplace_back(slotCenter(slotMap.ofPosition[size_t(k)]), yOf(upper[s][size_t(k)]));
            for (qsizetype k = n - 1; k >= 0; --k)
                bottom.emplace_back(slotCenter(slotMap.ofPosition[size_t(k)]), yOf(lower[s][size_t(k)]));
            const std::vector<QRectF> strips = areaStrips(area.points, bottom, m_out.plot.width());
            for (const QRectF& strip : strips)
                m_out.bars.push_back({strip, area.color, ChartInk::Series, area.opacity, int(s), -1});
            area.points.insert(area.points.end(), bottom.begin(), bottom.end());
            if (n > 0 && strips.empty())
                m_out.areas.push_back(std::move(area));
        }
        // Each line runs along its area's top edge, where its fill ends.
        for (size_t s = 0; s < m_data.series.size(); ++s)
            addSeriesLine(s, slotMap, false, &upper[s]);
    }

    // With several series the first gives the horizontal values and the
    // others are plotted against them, each in the colour of its place among
    // the plotted series; a lone series is plotted against its positions.
    void buildScatter() {
        const QRectF& f = m_out.frame;
        const bool hasX = scatterHasXValues(m_chart, m_data);
        const size_t firstPlotted = hasX ? 1 : 0;
        const std::vector<double>* xs = hasX ? &m_data.series.front().values : nullptr;
        // The points of series s: positions below both its length and the x values'.
        const auto points = [&](size_t s) {
            return hasX ? std::min(m_data.pointCount(s), m_data.pointCount(0)) : m_data.pointCount(s);
        };
        double low = 0, high = 0;
        for (size_t s = firstPlotted; s < m_data.series.size(); ++s)
            for (qsizetype k = 0; k < points(s); ++k) {
                low = std::min(low, m_data.series[s].values[size_t(k)]);
                high = std::max(high, m_data.series[s].values[size_t(k)]);
            }
        const auto [tLow, tHigh] = trendExtent();
        double xLow = 0, xHigh = 1;
        if (hasX && m_data.pointCount(0) > 0) {
            const auto first = xs->begin(), last = first + m_data.pointCount(0);
            xLow = *std::min_element(first, last);
            xHigh = *std::max_element(first, last);
        } else {
            qsizetype longest = 0;
            for (size_t s = 0; s < m_data.series.size(); ++s)
                longest = std::max(longest, m_data.pointCount(s));
            xHigh = double(std::max<qsizetype>(1, longest - 1));
        }
        const double axisHeight = m_measure.lineHeight(ChartFont::Axis);
        valueAxis(std::min(low, tLow), std::max(high, tHigh), f.top() + axisHeight / 2,
                  f.bottom() - axisHeight - kCategoryLabelGap, false);
        const QRectF plot = m_out.plot;
        const ChartScale x(xLow, xHigh, tickIntervals(plot.width(), kScatterTickSpacing, 10), !hasX);
        const auto xOf = [&](double v) { return x.map(v, plot.left(), plot.right()); };
        const auto xAt = [&](qsizetype k) { return xOf(hasX ? (*xs)[size_t(k)] : double(k)); };
        double lastRight = f.left();
        for (double t : x.ticks()) {
            const double px = xOf(t);
            m_out.gridLines.emplace_back(px, plot.top(), px, plot.bottom());
            const QString text = x.label(t);
            const double w = m_measure.width(ChartFont::Axis, text);
            const double left = std::clamp(px - w / 2, f.left(), std::max(f.left(), f.right() - w));
            if (left < lastRight)
                continue; // pushed into its neighbour at the edge
            lastRight = left + w + kCategoryLabelPad;
            m_out.texts.push_back({QRectF(left, plot.bottom() + kCategoryLabelGap, w, axisHeight), text, ChartFont::Axis,
                                   Qt::AlignCenter, ChartInk::Secondary});
        }
        m_out.xScale = x;
        for (size_t s = firstPlotted; s < m_data.series.size(); ++s) {
            const quint32 color = m_data.series[s - firstPlotted].color;
            for (qsizetype k = 0; k < points(s); ++k)
                m_out.symbols.push_back(
                    {QPointF(xAt(k), yOf(m_data.series[s].values[size_t(k)])), color, ChartSymbol::Circle});
        }
        if (!m_out.symbols.empty())
            m_out.symbolSize = kScatterDot;
        if (hasX) {
            // A trend point sits at its point's x; the line runs left to right.
            addTrendlines([&](size_t, const TrendlinePoint& p) {
                return QPointF(xAt(p.position), yOf(p.value));
            }, true);
            return;
        }
        // A trend point sits at the first position of its series with its category.
        const Slots slotMap = categorySlots(m_data);
        std::vector<int> firstOfSlot(size_t(slotMap.names.size()), -1);
        for (size_t k = 0; k < slotMap.ofPosition.size(); ++k)
            if (firstOfSlot[size_t(slotMap.ofPosition[k])] < 0)
                firstOfSlot[size_t(slotMap.ofPosition[k])] = int(k);
        addTrendlines([&](size_t, const TrendlinePoint& p) {
            const int first = firstOfSlot[size_t(slotMap.ofPosition[size_t(p.position)])];
            return QPointF(xOf(double(first)), yOf(p.value));
        });
    }

    void buildPie() {
        const QRectF& f = m_out.frame;
        if (m_data.isEmpty())
            return;
        const ChartSeriesData& first = m_data.series.front();
        const qsizetype n = m_data.pointCount(0);
        // The swatch grid: as many columns of at least 100 as fit.
        const int columns =
            std::max(1, int((f.width() + kSwatchColumnSpacing) / (kSwatchColumnMin + kSwatchColumnSpacing)));
        const double columnWidth = (f.width() - (columns - 1) * kSwatchColumnSpacing) / columns;
        const double rowHeight = std::max(kSwatchDot, m_measure.lineHeight(ChartFont::Legend));
        const qsizetype rows = (n + columns - 1) / columns;
        const double gridHeight = rows > 0 ? rows * rowHeight + (rows - 1) * kSwatchRowSpacing : 0;
        const double gridTop = f.bottom() - gridHeight;
        for (qsizetype i = 0; i < n; ++i) {
            const int col = int(i % columns);
            const double rowTop = gridTop + double(i / columns) * (rowHeight + kSwatchRowSpacing);
            const QString text =
                m_measure.elided(ChartFont::Legend, m_data.categories[i], columnWidth - kSwatchDot - kLegendGap);
            const double textWidth = m_measure.width(ChartFont::Legend, text);
            const double itemWidth = kSwatchDot + kLegendGap + textWidth;
            const double left = f.left() + col * (columnWidth + kSwatchColumnSpacing) + (columnWidth - itemWidth) / 2;
            ChartSwatch swatch;
            swatch.center = QPointF(left + kSwatchDot / 2, rowTop + rowHeight / 2);
            swatch.diameter = kSwatchDot;
            swatch.color = pieColor(i);
            swatch.label = {QRectF(left + kSwatchDot + kLegendGap, rowTop, textWidth, rowHeight), text, ChartFont::Legend,
                            Qt::AlignLeft | Qt::AlignVCenter, ChartInk::Secondary};
            m_out.pieSwatches.push_back(std::move(swatch));
        }
        const QRectF pieArea(f.left(), f.top(), f.width(), gridTop - kSwatchTop - kPieSpacing - f.top());
        m_out.pieCenter = pieArea.center();
        m_out.pieRadius = std::max(0.0, std::min(pieArea.width(), pieArea.height()) / 2);
        double total = 0;
        for (qsizetype i = 0; i < n; ++i)
            total += std::abs(first.values[size_t(i)]);
        if (!(total > 0) || !std::isfinite(total) || m_out.pieRadius <= 0)
            return;
        double start = 90;
        int drawn = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const double span = -std::abs(first.values[size_t(i)]) / total * 360.0;
            m_out.sectors.push_back({start, span, pieColor(i)});
            start += span;
            drawn += span != 0;
        }
        m_out.sectorGap = drawn > 1 ? kSectorGap : 0;
    }

    // Pie slices take the palette by point, not by series.
    quint32 pieColor(qsizetype i) const { return chartPaletteColor(m_chart.colorPalette, i); }

    void buildCombo() {
        const Slots slotMap = categorySlots(m_data);
        const size_t count = m_data.series.size();
        const size_t bars = std::min<size_t>(size_t(std::max(m_chart.comboBarSeries, 0)), count);
        // A file's bars beside one another stand side by side, as in a bar chart.
        const bool beside = bars > 1 && (m_chart.grouping == ChartGrouping::Clustered ||
                                         m_chart.grouping == ChartGrouping::Standard);
        const auto [barLow, barHigh] = beside ? valueExtent(0, bars) : extent(stackBars(slotMap, 0, bars));
        const auto [lineLow, lineHigh] = valueExtent(bars, count);
        categoryAxes(std::min(barLow, lineLow), std::max(barHigh, lineHigh), slotMap.names,
                     m_chart.useSecondaryYAxis && count > bars);
        if (beside)
            addClusteredBars(slotMap, bars);
        else
            addStackedBars(slotMap, 0, bars);
        for (size_t s = bars; s < count; ++s)
            addSeriesLine(s, slotMap, true);
    }

    void buildWaterfall() {
        const QRectF& f = m_out.frame;
        if (m_data.isEmpty() || m_data.pointCount(0) == 0) {
            m_out.texts.push_back({f, QStringLiteral("No data"), ChartFont::Message, Qt::AlignCenter, ChartInk::Secondary});
            return;
        }
        const ChartSeriesData& first = m_data.series.front();
        struct Step {
            double start, height;
            bool positive;
        };
        std::vector<Step> steps;
        QStringList names;
        double running = 0, low = 0, high = 0;
        for (qsizetype k = 0; k < m_data.pointCount(0); ++k) {
            const double v = first.values[size_t(k)];
            steps.push_back({running, v, v >= 0});
            names.append(m_data.categories[k]);
            running += v;
            low = std::min(low, running);
            high = std::max(high, running);
        }
        steps.push_back({0, running, true});
        names.append(QStringLiteral("Total"));
        if (!std::isfinite(running))
            low = high = 0;
        categoryAxes(low, high, names, false);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            m_out.bars.push_back({barRect(int(i), step.start, step.start + step.height), 0,
                                  step.positive ? ChartInk::Positive : ChartInk::Negative, kWaterfallOpacity, 0, int(i)});
        }
    }

    const EmbeddedChart& m_chart;
    const ChartData& m_data;
    const ChartTextMeasure& m_measure;
    ChartPlotLayout m_out;
};

} // namespace

namespace ChartLayout {

QString tooltipRowText(const QString& seriesName, double value) {
    return seriesName + QStringLiteral(": ") + NumberText::formatFixed(value, 2).value_or(QStringLiteral("0.00"));
}

ChartPlotLayout layoutPlot(const EmbeddedChart& chart, const ChartData& data, const QRectF& frame,
                           const ChartTextMeasure& measure) {
    return PlotBuilder(chart, data, frame, measure).build();
}

ChartCardLayout layoutCard(const EmbeddedChart& chart, const ChartData& data, const QRectF& bounds, bool selected,
                           const ChartTextMeasure& measure) {
    ChartCardLayout card;
    card.card = bounds;
    card.selected = selected;
    const double titleHeight = measure.lineHeight(ChartFont::Title);
    const double rowHeight = std::max(titleHeight, selected ? kButtonSize : 0.0);
    const double headerBottom = bounds.top() + kHeaderPadY + rowHeight + kHeaderPadY;
    double titleRight = bounds.right() - kHeaderPadX;
    if (selected) {
        const double y = bounds.top() + kHeaderPadY + (rowHeight - kButtonSize) / 2;
        card.deleteButton = QRectF(bounds.right() - kHeaderPadX - kButtonSize, y, kButtonSize, kButtonSize);
        card.editButton = card.deleteButton.translated(-(kButtonSize + kButtonSpacing), 0);
        titleRight = card.editButton.left() - kButtonSpacing;
    }
    const QRectF titleRect(QPointF(bounds.left() + kHeaderPadX, bounds.top() + kHeaderPadY),
                           QPointF(std::max(bounds.left() + kHeaderPadX, titleRight), headerBottom - kHeaderPadY));
    card.title = {titleRect, measure.elided(ChartFont::Title, chart.title, titleRect.width()), ChartFont::Title,
                  Qt::AlignLeft | Qt::AlignVCenter, ChartInk::Primary};
    card.divider = QLineF(bounds.left(), headerBottom + 0.5, bounds.right(), headerBottom + 0.5);

    // A scatter chart's legend names the series plotted against its x values,
    // in the colours their points take; a lone series is named too.
    const size_t firstNamed = scatterHasXValues(chart, data) ? 1 : 0;
    const bool legend =
        chart.showLegend && data.series.size() >= 1 + firstNamed && chart.chartType != ChartType::Pie;
    const double legendText = measure.lineHeight(ChartFont::Legend);
    const double legendHeight = legend ? std::max(kLegendDot, legendText) + kLegendBottom : 0;
    QRectF area(QPointF(bounds.left() + kChartPadding, headerBottom + 1 + kChartPadding),
                QPointF(bounds.right() - kChartPadding, bounds.bottom() - legendHeight - kChartPadding));
    if (area.width() < 0)
        area.setWidth(0);
    if (area.height() < 0)
        area.setHeight(0);
    card.chart = layoutPlot(chart, data, area, measure);

    if (legend) {
        const double rowTop = bounds.bottom() - legendHeight;
        const double row = legendHeight - kLegendBottom;
        card.legendClip = QRectF(bounds.left() + kHeaderPadX, rowTop, std::max(0.0, bounds.width() - 2 * kHeaderPadX), row);
        double x = card.legendClip.left();
        card.legend.reserve(data.series.size());
        for (size_t s = firstNamed; s < data.series.size(); ++s) {
            const ChartSeriesData& series = data.series[s];
            if (x > card.legendClip.right())
                break; // the rest is cut off
            const double w = measure.width(ChartFont::Legend, series.name);
            ChartSwatch item;
            item.center = QPointF(x + kLegendDot / 2, rowTop + row / 2);
            item.diameter = kLegendDot;
            item.color = data.series[s - firstNamed].color;
            item.label = {QRectF(x + kLegendDot + kLegendGap, rowTop, w, row), series.name, ChartFont::Legend,
                          Qt::AlignLeft | Qt::AlignVCenter, ChartInk::Secondary};
            card.legend.push_back(std::move(item));
            x += kLegendDot + kLegendGap + w + kLegendSpacing;
        }
    }
    return card;
}

ChartHover hoverAt(const ChartCardLayout& layout, const QPointF& pos, const ChartHover& current) {
    const ChartPlotLayout& chart = layout.chart;
    if (!chart.tracksHover)
        return {};
    if (!chart.frame.contains(pos))
        return {std::nullopt, current.position};
    const std::optional<QString> category = chart.categoryAt(pos.x());
    if (!category)
        return current;
    return {category, pos - chart.frame.topLeft()};
}

void applyHover(ChartCardLayout& layout, const ChartData& data, const ChartHover& hover,
                const ChartTextMeasure& measure) {
    layout.hover = hover;
    layout.tooltip.reset();
    ChartPlotLayout& chart = layout.chart;
    const int hovered = hover.category ? int(chart.slotNames.indexOf(*hover.category)) : -1;
    if (chart.dimsOnHover)
        for (ChartBar& bar : chart.bars)
            bar.opacity = hovered < 0 || bar.slot == hovered ? 1.0f : float(kDimmedOpacity);
    if (!chart.tracksHover || !hover.category)
        return;

    ChartTooltip tip;
    const double titleHeight = measure.lineHeight(ChartFont::TooltipTitle);
    const double rowHeight = std::max(kTooltipDot, measure.lineHeight(ChartFont::TooltipRow));
    double width = measure.width(ChartFont::TooltipTitle, *hover.category);
    tip.title = {QRectF(kTooltipPad, kTooltipPad, width, titleHeight), *hover.category, ChartFont::TooltipTitle,
                 Qt::AlignLeft | Qt::AlignVCenter, ChartInk::Primary};
    double y = kTooltipPad + titleHeight;
    for (size_t s = 0; s < data.series.size(); ++s)
        for (qsizetype k = 0; k < data.pointCount(s); ++k) {
            if (data.categories[k] != *hover.category)
                continue;
            const QString text = tooltipRowText(data.series[s].name, data.series[s].values[size_t(k)]);
            const double w = measure.width(ChartFont::TooltipRow, text);
            y += kTooltipSpacing;
            ChartSwatch row;
            row.center = QPointF(kTooltipPad + kTooltipDot / 2, y + rowHeight / 2);
            row.diameter = kTooltipDot;
            row.color = data.series[s].color;
            row.label = {QRectF(kTooltipPad + kTooltipDot + kTooltipDotGap, y, w, rowHeight), text,
                         ChartFont::TooltipRow, Qt::AlignLeft | Qt::AlignVCenter, ChartInk::Secondary};
            tip.rows.push_back(std::move(row));
            width = std::max(width, kTooltipDot + kTooltipDotGap + w);
            y += rowHeight;
        }
    const QSizeF size(width + 2 * kTooltipPad, y + kTooltipPad);
    // 12 right of the pointer and 20 above it, never above the chart's top;
    // flipped to the pointer's left where it would leave the card.
    double x = hover.position.x() + kTooltipOffsetX;
    const double top = std::max(hover.position.y() - kTooltipOffsetY, 0.0);
    const QPointF origin = chart.frame.topLeft();
    if (origin.x() + x + size.width() > layout.card.right() && hover.position.x() - kTooltipOffsetX - size.width() >= 0)
        x = hover.position.x() - kTooltipOffsetX - size.width();
    tip.rect = QRectF(origin + QPointF(x, top), size);
    const QPointF shift = tip.rect.topLeft();
    tip.title.rect.translate(shift);
    for (ChartSwatch& row : tip.rows) {
        row.center += shift;
        row.label.rect.translate(shift);
    }
    layout.tooltip = std::move(tip);
}

} // namespace ChartLayout

std::optional<QString> ChartPlotLayout::categoryAt(double x) const {
    if (slotNames.isEmpty() || slotWidth <= 0 || x < slotLeft)
        return std::nullopt;
    const auto slot = qsizetype((x - slotLeft) / slotWidth);
    if (slot >= slotNames.size())
        return std::nullopt;
    return slotNames[slot];
}
