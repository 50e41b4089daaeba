#include "charts/ChartClip.h"

#include <gtest/gtest.h>

namespace {

class FixedMeasure final : public ChartTextMeasure {
public:
    double width(ChartFont, const QString& text) const override { return 6.0 * double(text.size()); }
    double lineHeight(ChartFont) const override { return 12; }
    QString elided(ChartFont, const QString& text, double) const override { return text; }
};
const FixedMeasure kMeasure;

// One series of `n` points rising steadily, and a second one above it.
ChartData rising(int n) {
    ChartData d;
    ChartSeriesData a, b;
    a.name = QStringLiteral("A");
    b.name = QStringLiteral("B");
    a.color = 0xFF0000FF;
    b.color = 0xFFFF0000;
    for (int i = 0; i < n; ++i) {
        d.categories.append(QString::number(i));
        a.values.push_back(i);
        b.values.push_back(i / 2.0);
    }
    d.series = {a, b};
    return d;
}

size_t points(const std::vector<ChartPath>& paths) {
    size_t n = 0;
    for (const ChartPath& p : paths)
        n += p.points.size();
    return n;
}

} // namespace

// A chart 16,000 rows tall seen through a window of one page: the part holds
// what the page shows (a short piece of each line and area), not the chart.
TEST(ChartClip, ATallChartsPartHoldsOnlyWhatItsWindowShows) {
    const QRectF card(0, 0, 480, 320000);
    const ChartData data = rising(20000);
    for (ChartType kind : {ChartType::Line, ChartType::Area, ChartType::Bar, ChartType::Scatter}) {
        SCOPED_TRACE(int(kind));
        EmbeddedChart chart;
        chart.chartType = kind;
        const ChartCardLayout whole = ChartLayout::layoutCard(chart, data, card, false, kMeasure);
        const QRectF page(0, 150000, 480, 700);
        const ChartCardLayout part = ChartClip::visiblePart(whole, page);
        const QRectF reach = page.adjusted(-20, -20, 20, 20);
        // The card's outline too: its fill and border cost the page, not the chart.
        EXPECT_TRUE(reach.contains(part.card)) << part.card.top() << "," << part.card.bottom();
        EXPECT_TRUE(part.card.contains(page));
        for (const ChartPath& path : part.chart.lines)
            for (const QPointF& p : path.points)
                EXPECT_TRUE(reach.contains(p)) << p.x() << "," << p.y();
        for (const ChartPath& path : part.chart.areas)
            for (const QPointF& p : path.points)
                EXPECT_TRUE(reach.contains(p)) << p.x() << "," << p.y();
        for (const ChartBar& bar : part.chart.bars)
            EXPECT_TRUE(reach.contains(bar.rect));
        for (const ChartSymbolMark& mark : part.chart.symbols)
            EXPECT_TRUE(reach.contains(mark.center));
        for (const QLineF& line : part.chart.gridLines)
            EXPECT_TRUE(reach.contains(line.p1()) && reach.contains(line.p2()));
        // A page's share of the points, with room for the cut ends (bars
        // rising through the page are all on it, each cut to it).
        const size_t wholeMarks =
            points(whole.chart.lines) + points(whole.chart.areas) + whole.chart.symbols.size();
        const size_t partMarks = points(part.chart.lines) + points(part.chart.areas) + part.chart.symbols.size();
        EXPECT_GT(partMarks + part.chart.bars.size(), 0u);
        EXPECT_LT(partMarks, wholeMarks / 50 + 40);
    }
}

// Cut lines keep their look and run on where they leave the window and
// come back; a filled area is cut to the window, corners included.
TEST(ChartClip, LinesSplitIntoRunsAndAreasAreCutToTheWindow) {
    ChartPlotLayout plot;
    ChartPath zigzag;
    zigzag.points = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 10}};
    zigzag.color = 0xFF123456;
    zigzag.dashed = true;
    zigzag.width = 3;
    plot.lines = {zigzag};
    ChartPath square;
    square.filled = true;
    square.points = {{-50, -50}, {150, -50}, {150, 150}, {-50, 150}};
    plot.areas = {square};
    // A window over the top edge's middle and beyond the frame's right side:
    // the top run and the right run are one piece; the rest is outside.
    const ChartPlotLayout part = ChartClip::visiblePart(plot, QRectF(50, -20, 200, 60));
    ASSERT_EQ(part.lines.size(), 1u);
    const ChartPath& run = part.lines[0];
    EXPECT_EQ(run.color, zigzag.color);
    EXPECT_TRUE(run.dashed);
    EXPECT_EQ(run.width, 3);
    ASSERT_EQ(run.points.size(), 3u);
    EXPECT_EQ(run.points[0], QPointF(42, 0)); // the window and its reach of 8
    EXPECT_EQ(run.points[1], QPointF(100, 0));
    EXPECT_EQ(run.points[2], QPointF(100, 48));
    ASSERT_EQ(part.areas.size(), 1u);
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const QPointF& p : part.areas[0].points) {
        left = std::min(left, p.x()), right = std::max(right, p.x());
        top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
    }
    EXPECT_EQ(QRectF(QPointF(left, top), QPointF(right, bottom)), QRectF(QPointF(42, -28), QPointF(150, 48)));

    // A window that misses everything keeps nothing.
    const ChartPlotLayout none = ChartClip::visiblePart(plot, QRectF(500, 500, 10, 10));
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(none.areas.empty());
}
