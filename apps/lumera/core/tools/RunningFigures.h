#pragma once

#include "model/SheetRecords.h"

#include <QtGlobal>
#include <algorithm>
#include <limits>

// Running figures of one list of numbers: enough for every aggregation the
// data tools offer. The average of no numbers is NaN: callers check count.
struct RunningFigures {
    double sum = 0;
    qint64 count = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    void add(double v) {
        sum += v;
        ++count;
        min = std::min(min, v);
        max = std::max(max, v);
    }
    double result(AggregationType kind) const {
        switch (kind) {
        case AggregationType::Sum:
            return sum;
        case AggregationType::Count:
            return double(count);
        case AggregationType::Average:
            return sum / double(count);
        case AggregationType::Min:
            return min;
        case AggregationType::Max:
            return max;
        }
        return sum;
    }
};
