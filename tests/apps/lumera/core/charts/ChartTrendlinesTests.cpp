/*
 * Checks the linear, exponential and moving average trendlines computed for a chart series, and
 * which charts get them. The compute functions take one series, and the fitted ones also the
 * positions to use; chartTrendlines works on a whole chart and returns one entry per series. A
 * trendline's points carry both a value and a position in the series, and the two can differ from
 * the point's index when points are left out.
 */
#include "charts/ChartTrendlines.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

ChartSeriesData seriesOf(const QString& name, std::vector<double> values) {
    ChartSeriesData s;
    s.name = name;
    s.values = std::move(values);
    return s;
}

// The positions 0 to n - 1, for a fit over the whole series.
std::vector<int> allIndices(const ChartSeriesData& s) {
    std::vector<int> indices(s.values.size());
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

std::vector<double> valuesOf(const Trendline& t) {
    std::vector<double> v;
    for (const TrendlinePoint& p : t.points)
        v.push_back(p.value);
    return v;
}

std::vector<int> positionsOf(const Trendline& t) {
    std::vector<int> v;
    for (const TrendlinePoint& p : t.points)
        v.push_back(p.position);
    return v;
}

} // namespace

TEST(ChartTrendlines, LinearAndMovingAverageOverTwoFourSix) {
    const ChartSeriesData s = seriesOf(QStringLiteral("S"), {2, 4, 6});
    const Trendline linear = computeLinearTrendline(s, allIndices(s));
    ASSERT_EQ(linear.points.size(), 3u);
    // The fitted line is 2 + 2x with x counted from 0, so it passes through 2, 4 and 6 exactly.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(linear.points[k].value, 2.0 * double(k + 1), 1e-12);
    EXPECT_EQ(linear.pointId(0), "trend-S-0");
    EXPECT_EQ(linear.pointId(2), "trend-S-2");
    EXPECT_EQ(linear.seriesName(), "S (trend)");

    const Trendline ma = computeMovingAverage(s, 3);
    ASSERT_EQ(ma.points.size(), 1u);
    EXPECT_EQ(ma.points[0].position, 2); // at the third category
    EXPECT_DOUBLE_EQ(ma.points[0].value, 4);
    // The argument is the index among the trendline's points, but the id ends in the point's
    // position: the only average, (2 + 4 + 6) / 3, stands at position 2.
    EXPECT_EQ(ma.pointId(0), "trend-ma-S-2");
    EXPECT_EQ(ma.seriesName(), "S (MA3)");
}

TEST(ChartTrendlines, ShortSeries) {
    // A fit needs two points; with one the result is empty.
    const ChartSeriesData one = seriesOf(QStringLiteral("A"), {5});
    EXPECT_TRUE(computeLinearTrendline(one, allIndices(one)).points.empty());
    EXPECT_TRUE(computeExponentialTrendline(one, allIndices(one)).points.empty());
    const ChartSeriesData two = seriesOf(QStringLiteral("B"), {1, 7});
    EXPECT_EQ(valuesOf(computeLinearTrendline(two, allIndices(two))), std::vector<double>({1, 7}));
    EXPECT_TRUE(computeMovingAverage(two, 3).points.empty());
    // Positions past the series are skipped, not read.
    const std::vector<int> wild = {0, 9, -1, 1};
    EXPECT_EQ(positionsOf(computeLinearTrendline(two, wild)), std::vector<int>({0, 1}));
}

TEST(ChartTrendlines, ExponentialFitsPositiveValuesAndDrawsEveryPosition) {
    // Only positive values have a logarithm, so the fit uses 2 at position 1 and 8 at position 2,
    // a factor of 4 a step. Going back one step gives 2 / 4 = 0.5 at position 0, which is drawn
    // although its value was left out.
    const ChartSeriesData s = seriesOf(QStringLiteral("E"), {-1, 2, 8});
    const Trendline exp = computeExponentialTrendline(s, allIndices(s));
    ASSERT_EQ(exp.points.size(), 3u);
    EXPECT_NEAR(exp.points[0].value, 0.5, 1e-12);
    EXPECT_NEAR(exp.points[1].value, 2, 1e-12);
    EXPECT_NEAR(exp.points[2].value, 8, 1e-12);
    EXPECT_EQ(exp.pointId(0), "trend-exp-E-0");
    EXPECT_EQ(exp.seriesName(), "E (exp)");

    // One positive value is left, too few for a fit.
    const ChartSeriesData one = seriesOf(QStringLiteral("Z"), {0, 0, 5});
    EXPECT_TRUE(computeExponentialTrendline(one, allIndices(one)).points.empty());
}

TEST(ChartTrendlines, PointsThatOverflowAreDropped) {
    // e^(a + b x) runs past the largest double at the far end of the curve.
    std::vector<double> values = {1e-300, 1, 1e300};
    values.resize(10, 0); // zero values are left out of the fit but still drawn
    const ChartSeriesData s = seriesOf(QStringLiteral("X"), values);
    const Trendline exp = computeExponentialTrendline(s, allIndices(s));
    EXPECT_LT(exp.points.size(), 10u);
    for (const TrendlinePoint& p : exp.points)
        EXPECT_TRUE(std::isfinite(p.value));
    // The values are finite, but the difference between two of them isn't, so the fit itself can
    // overflow.
    const ChartSeriesData huge = seriesOf(QStringLiteral("H"), {1.7e308, -1.7e308, 1.7e308});
    for (const TrendlinePoint& p : computeLinearTrendline(huge, allIndices(huge)).points)
        EXPECT_TRUE(std::isfinite(p.value));
}

TEST(ChartTrendlines, OnlyLineAndScatterChartsWithTheFlagDrawThem) {
    ChartData data;
    data.categories = {"a", "b", "c"};
    data.series.push_back(seriesOf(QStringLiteral("S"), {2, 4, 6}));
    data.series.push_back(seriesOf(QStringLiteral("T"), {1, 1}));
    EmbeddedChart chart;
    chart.showTrendline = true;
    for (ChartType kind : {ChartType::Bar, ChartType::Area, ChartType::Pie, ChartType::Combo, ChartType::Waterfall}) {
        chart.chartType = kind;
        EXPECT_TRUE(chartTrendlines(chart, data).empty()) << int(kind);
    }
    chart.chartType = ChartType::Line;
    chart.trendlineType = TrendlineType::MovingAverage;
    const std::vector<Trendline> lines = chartTrendlines(chart, data);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.size(), 1u);
    // T's two values are too few for an average over three. Its entry stays, empty, so that the
    // entries keep matching the series by index.
    EXPECT_TRUE(lines[1].points.empty());
    // A scatter chart's first series holds the x values: no trendline of its own.
    chart.chartType = ChartType::Scatter;
    const std::vector<Trendline> scatter = chartTrendlines(chart, data);
    ASSERT_EQ(scatter.size(), 2u);
    // S has enough values for one average, as the line chart showed, so this is empty because of
    // the chart type alone.
    EXPECT_TRUE(scatter[0].points.empty());
    chart.chartType = ChartType::Line;
    chart.showTrendline = false;
    EXPECT_TRUE(chartTrendlines(chart, data).empty());
}
