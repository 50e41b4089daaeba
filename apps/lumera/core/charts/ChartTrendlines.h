#pragma once

#include "charts/ChartSeriesData.h"
#include "model/SheetRecords.h"

#include <QString>
#include <span>
#include <vector>

// Trendlines of one series, pure functions of its values. The x of a point is
// its position within the series (0, 1, 2, ...), never its category. A point
// whose value is not finite (an exponential fit can overflow) is dropped.
struct TrendlinePoint {
    int position = 0; // the series point it is drawn at (its category)
    int idNumber = 0; // the number its identifier ends with
    double value = 0;
};

struct Trendline {
    TrendlineType method = TrendlineType::Linear;
    QString baseName; // the series' name
    int window = 0;   // moving average only
    std::vector<TrendlinePoint> points;

    // "S (trend)", "S (exp)" or "S (MA3)".
    QString seriesName() const;
    // "trend-S-0", "trend-exp-S-0" or "trend-ma-S-2" for point k.
    QString pointId(size_t k) const;
};

// Least squares over (position, value) of the given positions (those past the
// series are skipped); one point per fitted position. Empty below 2 points.
// With `xs`, a point's x is xs[position] instead of its position (a scatter
// chart's horizontal values; positions past xs are skipped).
Trendline computeLinearTrendline(const ChartSeriesData& series, std::span<const int> indices,
                                 const std::vector<double>* xs = nullptr);
// y = e^(a + b x), fitted on the logarithms of the positive values only, then
// drawn at every given position. Empty below 2 positive values.
Trendline computeExponentialTrendline(const ChartSeriesData& series, std::span<const int> indices,
                                      const std::vector<double>* xs = nullptr);
// The mean of each `window` consecutive values, at the window's last point.
// Empty when the series is shorter than the window (or the window below 1).
Trendline computeMovingAverage(const ChartSeriesData& series, int window);

// The trendlines a chart draws: none unless it is a line or scatter chart with
// `showTrendline` set; then one per series in order (some may be empty), by
// the chart's method over all its positions, with a window of 3. A scatter
// chart of several series plots the later ones against the first (see
// scatterHasXValues): the first has no trendline, the others are fitted
// against its values.
std::vector<Trendline> chartTrendlines(const EmbeddedChart& chart, const ChartData& data);

// A scatter chart's first series gives the horizontal values of the others
// when there are others; a lone series is plotted against its positions.
bool scatterHasXValues(const EmbeddedChart& chart, const ChartData& data);

inline constexpr int kMovingAverageWindow = 3;
