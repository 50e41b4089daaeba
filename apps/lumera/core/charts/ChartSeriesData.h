#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <vector>

// One data series of a chart: its name, its colour and one value per category
// of the chart's data (see ChartData). A value type; the values sit in one flat
// array.
struct ChartSeriesData {
    QUuid id;           // new at every extraction; identity for list views only
    QString name;       // the header text, or "Series N"; names may repeat
    quint32 color = 0;  // 0xAARRGGBB, opaque
    std::vector<double> values; // finite, one per category, top to bottom

    // The value at `k`, 0 past the end (a hand-built series may be shorter).
    double valueAt(qsizetype k) const { return k >= 0 && size_t(k) < values.size() ? values[size_t(k)] : 0; }
};

// What a chart draws: the category labels of its data rows, shared by every
// series, and the series in column order. Point k of series s is the pair
// (categories[k], series[s].values[k]).
struct ChartData {
    QStringList categories;
    std::vector<ChartSeriesData> series;

    bool isEmpty() const { return series.empty(); }
    // The number of points of series `s`: its values, at most one per category.
    qsizetype pointCount(size_t s) const {
        return std::min(qsizetype(series[s].values.size()), categories.size());
    }
};
