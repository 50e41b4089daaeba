/*
 * Computes the trendlines of a chart's series and the names and identifiers they are shown under.
 * chartTrendlines decides whether the chart has any, works out the horizontal values and the
 * positions to use, and hands each series to the linear, exponential or moving average method. The
 * two fits share one least squares routine, the exponential one by working on logarithms. Their
 * points pass through a single filter that drops non-finite values, so a line may hold fewer
 * points than its series.
 */
#include "charts/ChartTrendlines.h"

#include <cmath>
#include <numeric>

namespace {

struct Fit {
    double slope = 0;
    double intercept = 0;
};

// slope = (m Sxy - Sx Sy) / (m Sxx - Sx Sx), intercept = (Sy - Sx slope) / m
Fit leastSquares(const std::vector<std::pair<double, double>>& pairs) {
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (const auto& [x, y] : pairs) {
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    const double m = double(pairs.size());
    Fit fit;
    fit.slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
    fit.intercept = (sy - sx * fit.slope) / m;
    return fit;
}

// The number is given by the caller and not taken from the list's length, so a dropped point
// leaves a gap and the later identifiers stay the same.
void addPoint(Trendline& line, int position, int idNumber, double value) {
    if (std::isfinite(value))
        line.points.push_back({position, idNumber, value});
}

double xOf(const std::vector<double>* xs, int position) {
    return xs ? (*xs)[size_t(position)] : double(position);
}

// Counts values only, unlike ChartData::pointCount, which also stops at the categories;
// chartTrendlines brings that limit in through the indices it passes to the fits.
qsizetype pointCount(const ChartSeriesData& series) {
    return qsizetype(series.values.size());
}

} // namespace

QString Trendline::seriesName() const {
    switch (method) {
    case TrendlineType::Linear:
        return baseName + QStringLiteral(" (trend)");
    case TrendlineType::Exponential:
        return baseName + QStringLiteral(" (exp)");
    case TrendlineType::MovingAverage:
        return baseName + QStringLiteral(" (MA") + QString::number(window) + u')';
    }
    return baseName;
}

QString Trendline::pointId(size_t k) const {
    // Indexed by the numeric value of the method, so the order here must follow the order of the
    // enumerators.
    static const QString prefixes[] = {QStringLiteral("trend-"), QStringLiteral("trend-exp-"),
                                       QStringLiteral("trend-ma-")};
    const QString& prefix = prefixes[int(method)];
    // Past the last point the number falls back to k itself.
    return prefix + baseName + u'-' + QString::number(k < points.size() ? points[k].idNumber : int(k));
}

Trendline computeLinearTrendline(const ChartSeriesData& series, std::span<const int> indices,
                                 const std::vector<double>* xs) {
    Trendline line{TrendlineType::Linear, series.name, 0, {}};
    if (indices.size() < 2)
        return line;
    std::vector<std::pair<double, double>> pairs;
    std::vector<int> positions;
    for (int i : indices)
        if (i >= 0 && i < pointCount(series) && (!xs || size_t(i) < xs->size())) {
            pairs.emplace_back(xOf(xs, i), series.values[size_t(i)]);
            positions.push_back(i);
        }
    // Checked again because skipped positions may leave fewer pairs than there were indices.
    if (pairs.size() < 2)
        return line;
    const Fit fit = leastSquares(pairs);
    // Points are numbered among the fitted positions: for indices 0, 9, 2 on a series of five
    // values, positions 0 and 2 get the numbers 0 and 1.
    for (size_t k = 0; k < pairs.size(); ++k)
        addPoint(line, positions[k], int(k), pairs[k].first * fit.slope + fit.intercept);
    return line;
}

Trendline computeExponentialTrendline(const ChartSeriesData& series, std::span<const int> indices,
                                      const std::vector<double>* xs) {
    Trendline line{TrendlineType::Exponential, series.name, 0, {}};
    if (indices.size() < 2)
        return line;
    const auto drawn = [&](int i) { return i >= 0 && i < pointCount(series) && (!xs || size_t(i) < xs->size()); };
    std::vector<std::pair<double, double>> pairs;
    // The logarithm needs a positive value, so zeros and negatives take no part in the fit, though
    // they still get a point below. Values 1, 0, 4 are fitted through positions 0 and 2 and drawn
    // as about 1, 2, 4.
    for (int i : indices)
        if (drawn(i) && series.values[size_t(i)] > 0)
            pairs.emplace_back(xOf(xs, i), std::log(series.values[size_t(i)]));
    if (pairs.size() < 2)
        return line;
    const Fit fit = leastSquares(pairs);
    int k = 0;
    for (int i : indices) {
        // Only positions of the series have a category to be drawn at.
        if (drawn(i))
            addPoint(line, i, k, std::exp(xOf(xs, i) * fit.slope + fit.intercept));
        // Counts skipped indices too, unlike the linear fit: indices 0, 9, 2 on five values give
        // the numbers 0 and 2.
        ++k;
    }
    return line;
}

Trendline computeMovingAverage(const ChartSeriesData& series, int window) {
    Trendline line{TrendlineType::MovingAverage, series.name, window, {}};
    const qsizetype n = pointCount(series);
    if (window < 1 || n < window)
        return line;
    // e is the last position of each window and also the point's number, so with window 3 the
    // values 3, 6, 9, 12 give 6 at position 2 and 9 at position 3.
    for (qsizetype e = window - 1; e < n; ++e) {
        const auto first = series.values.begin() + (e - window + 1);
        const double sum = std::accumulate(first, first + window, 0.0);
        addPoint(line, int(e), int(e), sum / window);
    }
    return line;
}

std::vector<Trendline> chartTrendlines(const EmbeddedChart& chart, const ChartData& data) {
    std::vector<Trendline> lines;
    if (!chart.showTrendline || (chart.chartType != ChartType::Line && chart.chartType != ChartType::Scatter))
        return lines;
    lines.reserve(data.series.size());
    const bool hasX = scatterHasXValues(chart, data);
    // Points into data, which must stay unchanged while the fits run.
    const std::vector<double>* xs = hasX ? &data.series.front().values : nullptr;
    std::vector<int> indices;
    for (size_t s = 0; s < data.series.size(); ++s) {
        const ChartSeriesData& series = data.series[s];
        if (hasX && s == 0) {
            // An empty line holds the place of the series that supplies the x values, so that
            // lines[s] still belongs to series s.
            lines.push_back(Trendline{chart.trendlineType, series.name, 0, {}});
            continue;
        }
        // The vector is reused between series; iota rewrites it whole after the resize.
        indices.resize(size_t(data.pointCount(s)));
        std::iota(indices.begin(), indices.end(), 0);
        switch (chart.trendlineType) {
        case TrendlineType::Linear:
            lines.push_back(computeLinearTrendline(series, indices, xs));
            break;
        case TrendlineType::Exponential:
            lines.push_back(computeExponentialTrendline(series, indices, xs));
            break;
        case TrendlineType::MovingAverage:
            // Averages run over neighbouring values in series order, whatever their horizontal
            // values are.
            lines.push_back(computeMovingAverage(series, kMovingAverageWindow));
            break;
        }
    }
    return lines;
}

bool scatterHasXValues(const EmbeddedChart& chart, const ChartData& data) {
    return chart.chartType == ChartType::Scatter && data.series.size() >= 2;
}
