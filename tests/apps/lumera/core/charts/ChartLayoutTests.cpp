/*
 * Checks where ChartLayout places bars, lines, areas, pie sectors, symbols, legends and card
 * buttons, and which ticks and labels ChartScale picks. A test builds ChartData and an
 * EmbeddedChart, then calls layoutPlot for the plot alone or layoutCard for a card that holds the
 * plot in its chart member. The hover tests go on to hoverAt, whose result applyHover writes into
 * that same card. Expected positions come mostly from the returned scales and plot rectangle, so
 * the tests fix how marks relate to values and to one another, not absolute coordinates. Y grows
 * downward, so the scales map from plot.bottom() to plot.top().
 */
#include "charts/ChartLayout.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Six units a character, lines of 12.
class FixedMeasure final : public ChartTextMeasure {
public:
    // A width that depends only on the character count keeps the layouts the same on every
    // machine, whatever fonts it has.
    double width(ChartFont, const QString& text) const override { return 6.0 * double(text.size()); }
    double lineHeight(ChartFont) const override { return 12; }
    // The result is never wider than asked, because the ellipsis counts as one of the characters
    // that fit. At width 30 five characters fit, so "Category 1" becomes "Cate" and the ellipsis,
    // 30 units again.
    QString elided(ChartFont, const QString& text, double width) const override {
        const auto fits = qsizetype(width / 6);
        if (fits >= text.size())
            return text;
        // With room for one character or none the text goes altogether, since an ellipsis alone
        // would tell the reader nothing. A negative width ends here too.
        return fits < 2 ? QString() : text.left(fits - 1) + QChar(0x2026);
    }
};
const FixedMeasure kMeasure;

// Takes a name and one value per category for each series, but doesn't check that the counts
// agree.
ChartData dataOf(const QStringList& categories, const std::vector<std::pair<QString, std::vector<double>>>& series) {
    ChartData d;
    d.categories = categories;
    quint32 color = 0xFF000010;
    for (const auto& [name, values] : series) {
        ChartSeriesData s;
        s.name = name;
        s.values = values;
        // Consecutive colours make each series recognisable by its colour alone: the first gets
        // 0xFF000010, the second 0xFF000011. The scatter and legend tests rely on this.
        s.color = color++;
        d.series.push_back(std::move(s));
    }
    return d;
}

EmbeddedChart kindOf(ChartType type) {
    EmbeddedChart chart;
    chart.chartType = type;
    chart.title = QStringLiteral("Chart");
    return chart;
}

const QRectF kBounds(0, 0, 480, 320);

// Stacked, Q1 reaches 10 + 7.5 = 17.5 and Q2 reaches 12 + 8 = 20; side by side the highest bar is
// 12. The tests tell stacked from clustered bars by these numbers.
const ChartData kTwoQuarters = dataOf({"Q1", "Q2"}, {{"North", {10, 12}}, {"South", {7.5, 8}}});

// Matches the whole text, so looking for "x" doesn't find a longer label that contains it.
bool hasText(const ChartPlotLayout& l, const QString& text) {
    return std::any_of(l.texts.begin(), l.texts.end(), [&](const ChartText& t) { return t.text == text; });
}

} // namespace

TEST(ChartLayout, BarsStackAndHoverDimsOtherCategories) {
    ChartCardLayout card = ChartLayout::layoutCard(kindOf(ChartType::Bar), kTwoQuarters, kBounds, false, kMeasure);
    // A reference, not a copy: the later applyHover calls change card.chart, and the plot read
    // below stays that of the card.
    const ChartPlotLayout& plot = card.chart;
    ASSERT_EQ(plot.bars.size(), 4u); // North Q1, Q2, South Q1, Q2
    const ChartBar& northQ1 = plot.bars[0];
    const ChartBar& southQ1 = plot.bars[2];
    EXPECT_EQ(northQ1.slot, 0);
    EXPECT_EQ(southQ1.slot, 0);
    // Bars come series by series, so index 2 is South's Q1 and not North's second neighbour.
    // Touching edges mean that the lower bar's top is the upper bar's bottom.
    EXPECT_NEAR(southQ1.rect.bottom(), northQ1.rect.top(), 1e-9); // stacked on it
    EXPECT_NEAR(northQ1.rect.bottom(), plot.yScale.map(0, plot.plot.bottom(), plot.plot.top()), 1e-9);
    // The axis has to hold the highest stack, Q2 with 12 + 8, and not just the highest single
    // value.
    EXPECT_GE(plot.yScale.high(), 20);

    // The middle of the first slot. Slots start at slotLeft and are slotWidth wide, so slot i has
    // its middle at slotLeft + (i + 0.5) * slotWidth.
    const QPointF overQ1(plot.slotLeft + plot.slotWidth * 0.5, plot.plot.center().y());
    const ChartHover hover = ChartLayout::hoverAt(card, overQ1, {});
    ASSERT_EQ(hover.category, QStringLiteral("Q1"));
    // Works on the card in place: it sets the opacity of the bars and makes or removes the
    // tooltip. The same card can therefore take one hover after another without a new layout.
    ChartLayout::applyHover(card, kTwoQuarters, hover, kMeasure);
    for (const ChartBar& bar : card.chart.bars)
        EXPECT_FLOAT_EQ(bar.opacity, bar.slot == 0 ? 1.0f : 0.4f);
    ASSERT_TRUE(card.tooltip);
    ASSERT_EQ(card.tooltip->rows.size(), 2u);
    EXPECT_EQ(card.tooltip->title.text, "Q1");
    EXPECT_EQ(card.tooltip->rows[0].label.text, "North: 10.00");
    EXPECT_EQ(card.tooltip->rows[1].label.text, "South: 7.50");

    // Over no category (the axis labels) the hover stays; outside the chart it ends.
    const QPointF overLabels(plot.frame.left() + 1, plot.plot.center().y());
    EXPECT_EQ(ChartLayout::hoverAt(card, overLabels, hover), hover);
    const ChartHover left = ChartLayout::hoverAt(card, QPointF(-10, -10), hover);
    EXPECT_FALSE(left.category);
    // Leaving clears only the category; the last position is carried over from the hover passed
    // in.
    EXPECT_EQ(left.position, hover.position);
    ChartLayout::applyHover(card, kTwoQuarters, left, kMeasure);
    for (const ChartBar& bar : card.chart.bars)
        EXPECT_FLOAT_EQ(bar.opacity, 1.0f);
    EXPECT_FALSE(card.tooltip);
}

// Negative values have a stack of their own below zero, apart from the positive one. P goes up
// from 0 to 5, N goes down from 0 to -3, and M carries on from -3 to -5, as if P weren't there.
TEST(ChartLayout, NegativeValuesStackDownwardFromZero) {
    const ChartData d = dataOf({"a"}, {{"P", {5}}, {"N", {-3}}, {"M", {-2}}});
    const ChartPlotLayout l = ChartLayout::layoutPlot(kindOf(ChartType::Bar), d, kBounds, kMeasure);
    const auto y = [&](double v) { return l.yScale.map(v, l.plot.bottom(), l.plot.top()); };
    ASSERT_EQ(l.bars.size(), 3u);
    EXPECT_NEAR(l.bars[1].rect.top(), y(0), 1e-9);
    EXPECT_NEAR(l.bars[1].rect.bottom(), y(-3), 1e-9);
    EXPECT_NEAR(l.bars[2].rect.top(), y(-3), 1e-9);
    EXPECT_NEAR(l.bars[2].rect.bottom(), y(-5), 1e-9);
    // The lower end follows the sum of the negative values, -3 - 2 = -5, and not the lowest single
    // value, -3.
    EXPECT_LE(l.yScale.low(), -5);
}

TEST(ChartLayout, LineNeverDimsButShowsTheTooltipClampedAtTheTop) {
    const ChartData d = dataOf({"Jan", "Feb"}, {{"Sales", {234.5, 3}}});
    ChartCardLayout card = ChartLayout::layoutCard(kindOf(ChartType::Line), d, kBounds, false, kMeasure);
    ASSERT_EQ(card.chart.lines.size(), 1u);
    EXPECT_EQ(card.chart.lines[0].points.size(), 2u);
    EXPECT_EQ(card.chart.symbols.size(), 2u);
    const QRectF frame = card.chart.frame;
    // 5 below the chart's top: the tooltip's top sits at the top edge, 12 right of the pointer.
    const QPointF pointer(card.chart.slotLeft + 10, frame.top() + 5);
    const ChartHover hover = ChartLayout::hoverAt(card, pointer, {});
    ASSERT_EQ(hover.category, QStringLiteral("Jan"));
    // A hover keeps its position relative to the chart's frame, while hoverAt takes the pointer in
    // the card's coordinates.
    EXPECT_EQ(hover.position, pointer - frame.topLeft());
    ChartLayout::applyHover(card, d, hover, kMeasure);
    ASSERT_TRUE(card.tooltip);
    // Placed 20 above the pointer, the tooltip would start 15 above the frame, as the pointer is
    // only 5 below its top; it is held at the frame's edge instead.
    EXPECT_DOUBLE_EQ(card.tooltip->rect.top(), frame.top());
    EXPECT_DOUBLE_EQ(card.tooltip->rect.left(), pointer.x() + 12);
    ASSERT_EQ(card.tooltip->rows.size(), 1u);
    EXPECT_EQ(card.tooltip->rows[0].label.text, "Sales: 234.50");
    // Further down it sits 20 above the pointer.
    const QPointF lower(pointer.x(), frame.top() + 100);
    ChartLayout::applyHover(card, d, ChartLayout::hoverAt(card, lower, hover), kMeasure);
    // Here nothing is clamped: 100 below the frame's top less 20 puts the tooltip 80 below it.
    EXPECT_DOUBLE_EQ(card.tooltip->rect.top(), lower.y() - 20);
    EXPECT_TRUE(card.chart.bars.empty());
}

// With one series there is no column to take x values from, so its own values go on the y axis and
// the points start at x = 0, which is the plot's left edge.
TEST(ChartLayout, LoneScatterSeriesStartsAtZeroAndItsTrendlineFollows) {
    EmbeddedChart chart = kindOf(ChartType::Scatter);
    chart.showTrendline = true;
    const ChartData d = dataOf({"x", "y", "z"}, {{"A", {1, 2, 3}}});
    const ChartPlotLayout l = ChartLayout::layoutPlot(chart, d, kBounds, kMeasure);
    ASSERT_TRUE(l.xScale);
    EXPECT_EQ(l.xScale->low(), 0);
    ASSERT_EQ(l.symbols.size(), 3u);
    EXPECT_DOUBLE_EQ(l.symbols[0].center.x(), l.plot.left());
    // The x axis is a number scale here, so the category names have no slots to stand under.
    EXPECT_FALSE(hasText(l, "x")); // categories are not on the axis
    ASSERT_EQ(l.lines.size(), 1u); // the trendline, grey and dashed
    EXPECT_TRUE(l.lines[0].dashed);
    EXPECT_EQ(l.lines[0].ink, ChartInk::Trend);
    EXPECT_DOUBLE_EQ(l.lines[0].points[0].x(), l.plot.left());
    EXPECT_FALSE(l.tracksHover);
}

// The first column gives the horizontal values: X = North, Y = South and
// East, each point at its North value, in the colours of the first places.
TEST(ChartLayout, ScatterPlotsLaterSeriesAgainstTheFirst) {
    EmbeddedChart chart = kindOf(ChartType::Scatter);
    chart.showTrendline = true;
    // North's values are deliberately out of order, so that drawing in row order and drawing in x
    // order give different results. South is North / 10, which makes its fitted line exact.
    const ChartData d = dataOf({"a", "b", "c", "d"},
                               {{"North", {10, 40, 20, 30}}, {"South", {1, 4, 2, 3}}, {"East", {8, 2, 6, 4}}});
    const ChartPlotLayout l = ChartLayout::layoutPlot(chart, d, kBounds, kMeasure);
    ASSERT_TRUE(l.xScale);
    const auto x = [&](double v) { return l.xScale->map(v, l.plot.left(), l.plot.right()); };
    const auto y = [&](double v) { return l.yScale.map(v, l.plot.bottom(), l.plot.top()); };
    EXPECT_LE(l.xScale->low(), 10);
    EXPECT_GE(l.xScale->high(), 40);
    ASSERT_EQ(l.symbols.size(), 8u); // North itself is no point set
    const double north[] = {10, 40, 20, 30};
    // The first four symbols are South's and the next four East's, both in row order; k picks the
    // same row in each, so both share North's x value.
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(l.symbols[k].center.x(), x(north[k]), 1e-9);
        EXPECT_NEAR(l.symbols[4 + k].center.x(), x(north[k]), 1e-9);
        EXPECT_NEAR(l.symbols[4 + k].center.y(), y(d.series[2].values[k]), 1e-9);
    }
    // Colours go by place among the plotted series, so each is one behind the data: South takes
    // the first series' colour and East the second's.
    EXPECT_EQ(l.symbols[0].color, d.series[0].color);
    EXPECT_EQ(l.symbols[4].color, d.series[1].color);
    // The legend names the plotted series in their points' colours.
    const ChartCardLayout card = ChartLayout::layoutCard(chart, d, kBounds, false, kMeasure);
    ASSERT_EQ(card.legend.size(), 2u);
    EXPECT_EQ(card.legend[0].label.text, "South");
    EXPECT_EQ(card.legend[0].color, d.series[0].color);
    EXPECT_EQ(card.legend[1].label.text, "East");
    // South = North / 10 exactly: its trendline runs through its points, left to right.
    ASSERT_EQ(l.lines.size(), 2u);
    const std::vector<QPointF>& trend = l.lines[0].points;
    // One trend point for each data point, sorted by x: 10, 20, 30, 40. In row order the last
    // point would be at 30 and the line would double back.
    ASSERT_EQ(trend.size(), 4u);
    EXPECT_NEAR(trend.front().x(), x(10), 1e-9);
    // The fitted values get a wider tolerance than the x positions, since the fit adds rounding of
    // its own.
    EXPECT_NEAR(trend.front().y(), y(1), 1e-6);
    EXPECT_NEAR(trend.back().x(), x(40), 1e-9);
    EXPECT_NEAR(trend.back().y(), y(4), 1e-6);
}

TEST(ChartLayout, AreasStackAndEachLineRunsOnItsTopEdge) {
    const ChartData d = dataOf({"a", "b"}, {{"S", {2, 2}}, {"T", {3, 3}}});
    EmbeddedChart chart = kindOf(ChartType::Area);
    const ChartPlotLayout l = ChartLayout::layoutPlot(chart, d, kBounds, kMeasure);
    const auto y = [&](double v) { return l.yScale.map(v, l.plot.bottom(), l.plot.top()); };
    ASSERT_EQ(l.areas.size(), 2u);
    EXPECT_NEAR(l.areas[1].points[0].y(), y(5), 1e-9); // T's top: 2 + 3
    // An area's outline runs along its top edge first and then back along its lower edge, so the
    // last point lies on what is below it: S's top at 2 for T.
    EXPECT_NEAR(l.areas[1].points.back().y(), y(2), 1e-9);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_NEAR(l.lines[0].points[0].y(), y(2), 1e-9);
    EXPECT_NEAR(l.lines[1].points[0].y(), y(5), 1e-9); // where T's fill ends
    EXPECT_FLOAT_EQ(l.areas[0].opacity, 0.3f);
    EXPECT_TRUE(l.symbols.empty());

    // A file's standard areas each stand on the axis, their lines at their values.
    chart.grouping = ChartGrouping::Standard;
    const ChartPlotLayout standard = ChartLayout::layoutPlot(chart, d, kBounds, kMeasure);
    // A separate mapping is needed because this layout has its own scale: the highest value is now
    // 3, where the stack reached 5. Mapping with y would compare positions from two different
    // axes.
    const auto ys = [&](double v) { return standard.yScale.map(v, standard.plot.bottom(), standard.plot.top()); };
    EXPECT_NEAR(standard.areas[1].points[0].y(), ys(3), 1e-9);
    EXPECT_NEAR(standard.areas[1].points.back().y(), ys(0), 1e-9);
    EXPECT_NEAR(standard.lines[1].points[0].y(), ys(3), 1e-9);
}

// A file's clustered bars stand side by side, each from 0, in series order.
TEST(ChartLayout, ClusteredBarsStandSideBySide) {
    EmbeddedChart chart = kindOf(ChartType::Bar);
    chart.grouping = ChartGrouping::Clustered;
    const ChartPlotLayout l = ChartLayout::layoutPlot(chart, kTwoQuarters, kBounds, kMeasure);
    ASSERT_EQ(l.bars.size(), 4u); // North Q1, Q2, South Q1, Q2
    const auto y = [&](double v) { return l.yScale.map(v, l.plot.bottom(), l.plot.top()); };
    const ChartBar& northQ1 = l.bars[0];
    const ChartBar& southQ1 = l.bars[2];
    EXPECT_NEAR(northQ1.rect.bottom(), y(0), 1e-9);
    EXPECT_NEAR(southQ1.rect.bottom(), y(0), 1e-9);
    EXPECT_NEAR(southQ1.rect.top(), y(7.5), 1e-9);
    // The bars of one category touch without a gap, so South starts exactly where North ends, and
    // both keep the same slot.
    EXPECT_NEAR(southQ1.rect.left(), northQ1.rect.right(), 1e-9);
    EXPECT_EQ(northQ1.slot, southQ1.slot);
    EXPECT_LT(l.yScale.high(), 20); // no sums: 12 is the highest bar
}

TEST(ChartLayout, PieTakesMagnitudesOfTheFirstSeries) {
    EmbeddedChart chart = kindOf(ChartType::Pie);
    chart.colorPalette = {QStringLiteral("FF0000"), QStringLiteral("00FF00")};
    // Shares are taken from absolute values: 3 and -1 count as 3 and 1 out of 4, giving 270 and 90
    // degrees. T is far larger, so it would change the angles at once if it were counted.
    const ChartData d = dataOf({"a", "b"}, {{"S", {3, -1}}, {"T", {100, 100}}});
    const ChartPlotLayout l = ChartLayout::layoutPlot(chart, d, kBounds, kMeasure);
    ASSERT_EQ(l.sectors.size(), 2u);
    // In Qt's angles 90 is twelve o'clock and a negative span turns clockwise.
    EXPECT_DOUBLE_EQ(l.sectors[0].startAngle, 90);
    EXPECT_DOUBLE_EQ(l.sectors[0].spanAngle, -270); // three quarters, clockwise
    EXPECT_DOUBLE_EQ(l.sectors[1].spanAngle, -90);
    // The palette strings carry no alpha; the sectors come out fully opaque, hence the leading FF.
    EXPECT_EQ(l.sectors[0].color, 0xFFFF0000u);
    EXPECT_EQ(l.sectors[1].color, 0xFF00FF00u);
    ASSERT_EQ(l.pieSwatches.size(), 2u);
    EXPECT_EQ(l.pieSwatches[1].label.text, "b");
    EXPECT_GT(l.pieRadius, 50);

    // Nothing to share: no sectors, the swatches stay.
    const ChartData zero = dataOf({"a", "b", "c"}, {{"S", {0, 0, 0}}});
    const ChartPlotLayout z = ChartLayout::layoutPlot(chart, zero, kBounds, kMeasure);
    EXPECT_TRUE(z.sectors.empty());
    EXPECT_EQ(z.pieSwatches.size(), 3u);
    EXPECT_EQ(z.pieSwatches[2].color, 0xFFFF0000u); // the palette repeats
}

// Each bar starts where the one before it ended: 0 to 10, 10 to 7, 7 to 12. A last bar, for the
// total, starts again from 0 and goes to 12, so three values give four bars. Only the first series
// counts.
TEST(ChartLayout, WaterfallRunsFromTheRunningTotal) {
    const ChartData d = dataOf({"a", "b", "c"}, {{"S", {10, -3, 5}}, {"ignored", {1, 1, 1}}});
    const ChartPlotLayout l = ChartLayout::layoutPlot(kindOf(ChartType::Waterfall), d, kBounds, kMeasure);
    const auto y = [&](double v) { return l.yScale.map(v, l.plot.bottom(), l.plot.top()); };
    struct Expect {
        double from, to;
        ChartInk ink;
    };
    const Expect expected[] = {{0, 10, ChartInk::Positive}, {10, 7, ChartInk::Negative}, {7, 12, ChartInk::Positive},
                               {0, 12, ChartInk::Positive}};
    ASSERT_EQ(l.bars.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A falling step has its start above its end, so the larger of the two values gives the
        // top edge. For the second bar that is 10, with 7 at the bottom.
        EXPECT_NEAR(l.bars[i].rect.top(), y(std::max(expected[i].from, expected[i].to)), 1e-9);
        EXPECT_NEAR(l.bars[i].rect.bottom(), y(std::min(expected[i].from, expected[i].to)), 1e-9);
        EXPECT_EQ(l.bars[i].ink, expected[i].ink);
        EXPECT_FLOAT_EQ(l.bars[i].opacity, 0.7f);
    }
    EXPECT_EQ(l.slotNames.back(), "Total");
    EXPECT_TRUE(hasText(l, "Total"));

    // Data without any category gives a message in place of bars, not even a total bar of 0.
    const ChartPlotLayout none = ChartLayout::layoutPlot(kindOf(ChartType::Waterfall), ChartData(), kBounds, kMeasure);
    EXPECT_TRUE(none.bars.empty());
    EXPECT_TRUE(hasText(none, "No data"));
}

TEST(ChartLayout, ComboDrawsTheFirstSeriesAsBarsAndLabelsBothSides) {
    EmbeddedChart chart = kindOf(ChartType::Combo);
    chart.useSecondaryYAxis = true;
    // S becomes the bars, T and U become lines of two points each, which makes two lines and four
    // symbols.
    const ChartData three = dataOf({"a", "b"}, {{"S", {1, 2}}, {"T", {3, 4}}, {"U", {5, 6}}});
    const ChartPlotLayout l = ChartLayout::layoutPlot(chart, three, kBounds, kMeasure);
    ASSERT_EQ(l.bars.size(), 2u);
    EXPECT_EQ(l.bars[0].series, 0);
    EXPECT_EQ(l.bars[1].series, 0);
    EXPECT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.symbols.size(), 4u);
    // Symbols 0 and 2 are the first points of the two lines, which differ in shape and not only in
    // colour.
    EXPECT_NE(l.symbols[0].symbol, l.symbols[2].symbol);
    // Counts the texts that start at or beyond the plot's right edge, which is where the labels of
    // a second y axis stand.
    const auto labelsRightOf = [&](const ChartPlotLayout& p) {
        return std::count_if(p.texts.begin(), p.texts.end(),
                             [&](const ChartText& t) { return t.rect.left() >= p.plot.right(); });
    };
    const auto ticks = qsizetype(l.yScale.ticks().size());
    EXPECT_EQ(labelsRightOf(l), ticks);

    const ChartData one = dataOf({"a", "b"}, {{"S", {1, 2}}});
    // The flag alone isn't enough: with a single series there is no line to read against a second
    // axis, so its labels are left out.
    EXPECT_EQ(labelsRightOf(ChartLayout::layoutPlot(chart, one, kBounds, kMeasure)), 0);

    // A file's combo of two clustered bar series and a line: bars side by side, one line.
    chart.comboBarSeries = 2;
    chart.grouping = ChartGrouping::Clustered;
    const ChartPlotLayout two = ChartLayout::layoutPlot(chart, three, kBounds, kMeasure);
    ASSERT_EQ(two.bars.size(), 4u);
    EXPECT_EQ(two.bars[2].series, 1);
    EXPECT_NEAR(two.bars[0].rect.bottom(), two.bars[2].rect.bottom(), 1e-9) << "each bar from the axis";
    // The small allowance lets the two bars touch, as clustered bars do, while still catching an
    // overlap.
    EXPECT_LT(two.bars[0].rect.right(), two.bars[2].rect.left() + 1e-9);
    EXPECT_EQ(two.lines.size(), 1u);
}

// The legend follows the showLegend flag, even for a single series. A pie is the exception: it has
// its own swatches in the plot, so the card's legend stays empty.
TEST(ChartLayout, CardLegendWhereShownOutsidePies) {
    struct Case {
        const char* name;
        ChartType type;
        bool showLegend;
        const ChartData* data;
        bool legend;
    };
    const ChartData one = dataOf({"a"}, {{"S", {1}}});
    const Case cases[] = {
        {"bar, two series", ChartType::Bar, true, &kTwoQuarters, true},
        {"legend off", ChartType::Bar, false, &kTwoQuarters, false},
        {"one series", ChartType::Line, true, &one, true},
        {"one series, legend off", ChartType::Line, false, &one, false},
        {"pie", ChartType::Pie, true, &kTwoQuarters, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmbeddedChart chart = kindOf(c.type);
        chart.showLegend = c.showLegend;
        const ChartCardLayout card = ChartLayout::layoutCard(chart, *c.data, kBounds, false, kMeasure);
        EXPECT_EQ(!card.legend.empty(), c.legend);
        // The address tells which data the case uses, and so which names the legend must hold; the
        // two data sets aren't compared by content.
        if (c.legend && c.data == &one) {
            ASSERT_EQ(card.legend.size(), 1u);
            EXPECT_EQ(card.legend[0].label.text, "S");
        } else if (c.legend) {
            EXPECT_EQ(card.legend[1].label.text, "South");
            EXPECT_EQ(card.legend[1].color, kTwoQuarters.series[1].color);
            // The legend takes its room from the chart, so the frame has to end above it.
            EXPECT_LE(card.chart.frame.bottom(), card.legendClip.top());
        }
    }
}

TEST(ChartLayout, SelectionAddsTheButtons) {
    const ChartCardLayout plain = ChartLayout::layoutCard(kindOf(ChartType::Bar), kTwoQuarters, kBounds, false, kMeasure);
    EXPECT_TRUE(plain.editButton.isEmpty());
    const ChartCardLayout selected = ChartLayout::layoutCard(kindOf(ChartType::Bar), kTwoQuarters, kBounds, true, kMeasure);
    EXPECT_FALSE(selected.editButton.isEmpty());
    EXPECT_LT(selected.editButton.right(), selected.deleteButton.left());
    // From left to right come the title, the edit button and the delete button. The title has to
    // give way, or a long one would run under the buttons.
    EXPECT_LE(selected.title.rect.right(), selected.editButton.left());
    EXPECT_DOUBLE_EQ(selected.deleteButton.right(), kBounds.right() - 12);
}

// Many categories, many series and no room at all: labels never overlap and nothing crashes.
TEST(ChartLayout, CrowdedAndEmptyRectangles) {
    QStringList categories;
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) {
        categories.append(QStringLiteral("Category %1").arg(i));
        // Runs through -3 to 3 again and again, so there are stacks on both sides of zero and some
        // values of 0.
        values.push_back(i % 7 - 3);
    }
    std::vector<std::pair<QString, std::vector<double>>> series(300, {QStringLiteral("S"), values});
    const ChartData crowded = dataOf(categories, series);
    for (ChartType type : {ChartType::Bar, ChartType::Line, ChartType::Pie, ChartType::Area, ChartType::Scatter,
                           ChartType::Combo, ChartType::Waterfall}) {
        SCOPED_TRACE(int(type));
        const ChartCardLayout card = ChartLayout::layoutCard(kindOf(type), crowded, kBounds, true, kMeasure);
        // Collects the texts under the plot in the order in which they were laid out. The overlap
        // check compares neighbours only, so it also requires that order to run from left to
        // right.
        std::vector<QRectF> below;
        for (const ChartText& t : card.chart.texts)
            if (t.rect.top() >= card.chart.plot.bottom())
                below.push_back(t.rect);
        for (size_t i = 1; i < below.size(); ++i)
            EXPECT_LE(below[i - 1].right(), below[i].left());
        // A null rectangle, one unit, less than a title and buttons need, and negative sizes.
        // Subtracting margins from these could give a frame of negative width or height, which
        // must not come out.
        for (const QRectF& r : {QRectF(), QRectF(0, 0, 1, 1), QRectF(0, 0, 40, 30), QRectF(5, 5, -10, -10)}) {
            const ChartCardLayout tiny = ChartLayout::layoutCard(kindOf(type), crowded, r, true, kMeasure);
            EXPECT_GE(tiny.chart.frame.width(), 0);
            EXPECT_GE(tiny.chart.frame.height(), 0);
        }
    }
    // No series: empty axes, no marks.
    const ChartPlotLayout empty = ChartLayout::layoutPlot(kindOf(ChartType::Bar), ChartData(), kBounds, kMeasure);
    EXPECT_TRUE(empty.bars.empty());
    EXPECT_TRUE(empty.hasAxes);
    EXPECT_FALSE(empty.tracksHover);
}

// The range divided by the intervals is rounded up to a round step, and the top is then the next
// multiple of that step. For 0 to 12 in 5 intervals, 2.4 becomes 2.5 and the top 12.5; for 0 to
// 2.4 million in 4, 600,000 becomes 1 million and the top 3 million. A range of 0 to 0 is treated
// like 0 to 1.
TEST(ChartScale, NiceTicksAndLabels) {
    struct Case {
        double low, high;
        int intervals;
        double step, top;
        const char* topLabel;
    };
    const Case cases[] = {
        {0, 20, 5, 5, 20, "20"},          {0, 12, 5, 2.5, 12.5, "12.5"}, {0, 0.9, 5, 0.2, 1, "1.0"},
        {-5, 5, 5, 2, 6, "6"},            {0, 0, 5, 0.2, 1, "1.0"},      {0, 48000, 5, 10000, 50000, "50k"},
        {0, 2.4e6, 4, 1e6, 3e6, "3M"},    {0, 0.3, 1, 0.5, 0.5, "0.5"}, {0, 1, 4, 0.25, 1, "1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.high);
        const ChartScale s(c.low, c.high, c.intervals);
        EXPECT_DOUBLE_EQ(s.step(), c.step);
        EXPECT_DOUBLE_EQ(s.high(), c.top);
        // Labels have as many decimals as the step needs: "1.0" for a step of 0.2 but "1.00" for
        // 0.25. Large values are shortened with k or M.
        EXPECT_EQ(s.label(s.ticks().back()), c.topLabel);
    }
    const ChartScale negative(-1, 0, 2);
    // Zero at the end of a negative range must not read "-0.0"; its one decimal comes from the
    // step of 0.5.
    EXPECT_EQ(negative.label(0), "0.0");
    EXPECT_EQ(ChartScale(0, 7, 10, true).step(), 1);
}

TEST(ChartLayout, MarksDenserThanTheirUnitsAreThinnedToThePlotsResolution) {
    // 20,000 points in a plot a few hundred units wide.
    QStringList categories;
    std::vector<double> values, squares;
    for (int i = 0; i < 20000; ++i) {
        categories.append(QString::number(i));
        values.push_back(i % 2 ? 100 : 10); // every unit column reaches both 10 and 100
        squares.push_back(double(i % 7));
    }
    const ChartData d = dataOf(categories, {{"A", values}, {"B", squares}});
    for (const ChartType type : {ChartType::Bar, ChartType::Waterfall, ChartType::Combo}) {
        SCOPED_TRACE(int(type));
        const ChartPlotLayout l = ChartLayout::layoutPlot(kindOf(type), d, kBounds, kMeasure);
        ASSERT_FALSE(l.bars.empty());
        // The limit depends on the plot's width and not on the number of points: a plot 400 wide
        // may have at most 1608 bars, for 20,000 values in each series. The 2 allows for columns
        // cut by the edges.
        EXPECT_LE(l.bars.size(), size_t(4 * (l.plot.width() + 2)));
    }
    // The thinned bars of one series still cover what the bars covered.
    const ChartPlotLayout bars = ChartLayout::layoutPlot(kindOf(ChartType::Bar), dataOf(categories, {{"A", values}}),
                                                         kBounds, kMeasure);
    // Gathers the outer edges of all the bars together. The smallest y is the highest point, so
    // top is a minimum too.
    double left = bars.bars.front().rect.left(), right = left, top = bars.bars.front().rect.top();
    for (const ChartBar& b : bars.bars) {
        left = std::min(left, b.rect.left());
        right = std::max(right, b.rect.right());
        top = std::min(top, b.rect.top());
    }
    EXPECT_NEAR(top, bars.yScale.map(100, bars.plot.bottom(), bars.plot.top()), 1e-6);
    // A unit of slack at both ends, since the first and last bars needn't begin exactly at the
    // plot's edges.
    EXPECT_LT(left, bars.plot.left() + 1);
    EXPECT_GT(right, bars.plot.right() - 1);

    // An area as dense is filled as one strip a unit column, from its top to
    // the axis, tiling the width it spans; its line still runs on top.
    const ChartPlotLayout area = ChartLayout::layoutPlot(kindOf(ChartType::Area), dataOf(categories, {{"A", values}}),
                                                         kBounds, kMeasure);
    EXPECT_TRUE(area.areas.empty());
    ASSERT_FALSE(area.bars.empty());
    // Stricter than for the bars above: one strip for each unit column, with the same allowance
    // for the edges.
    EXPECT_LE(area.bars.size(), size_t(area.plot.width() + 2));
    const auto ya = [&](double v) { return area.yScale.map(v, area.plot.bottom(), area.plot.top()); };
    for (size_t i = 0; i < area.bars.size(); ++i) {
        EXPECT_NEAR(area.bars[i].rect.top(), ya(100), 1e-6);
        EXPECT_NEAR(area.bars[i].rect.bottom(), ya(0), 1e-6);
        EXPECT_FLOAT_EQ(area.bars[i].opacity, 0.3f);
        if (i > 0) {
            // Shared edges have to match exactly. The strips are see-through, so an overlap would
            // show as a darker seam and a gap as a light one.
            EXPECT_DOUBLE_EQ(area.bars[i].rect.left(), area.bars[i - 1].rect.right());
        }
    }
    EXPECT_LT(area.bars.front().rect.left(), area.plot.left() + 1);
    EXPECT_GT(area.bars.back().rect.right(), area.plot.right() - 1);
    ASSERT_EQ(area.lines.size(), 1u);

    // A few bars wide enough to see stay one a point.
    const ChartPlotLayout wide = ChartLayout::layoutPlot(kindOf(ChartType::Bar), kTwoQuarters, kBounds, kMeasure);
    EXPECT_EQ(wide.bars.size(), 4u);

    // Scatter symbols on the same unit of the plot are drawn once.
    std::vector<double> xs(20000), ys(20000);
    // The pair of values repeats every 200 points, the least common multiple of 50 and 40, so the
    // 20,000 points fall on only 200 different places.
    for (int i = 0; i < 20000; ++i) {
        xs[size_t(i)] = double(i % 50);
        ys[size_t(i)] = double(i % 40);
    }
    EmbeddedChart scatter = kindOf(ChartType::Scatter);
    const ChartPlotLayout dots = ChartLayout::layoutPlot(scatter, dataOf(categories, {{"X", xs}, {"Y", ys}}),
                                                         kBounds, kMeasure);
    EXPECT_LT(dots.symbols.size(), 40000u);
    QSet<std::pair<qint64, qint64>> units;
    for (const ChartSymbolMark& m : dots.symbols) {
        // Thinning is checked within one colour, as marks of different series may share a unit.
        if (m.color != dots.symbols.front().color)
            continue;
        // Rounding down names the unit square that holds the symbol's centre; a second symbol of
        // this colour in the same square fails the check.
        const std::pair<qint64, qint64> unit(qint64(std::floor(m.center.x())), qint64(std::floor(m.center.y())));
        EXPECT_FALSE(units.contains(unit));
        units.insert(unit);
    }
}
