#pragma once

#include "formula/functions/CompensatedSum.h"
#include "model/SheetRecords.h"

#include <QtGlobal>
#include <algorithm>
#include <limits>

// Running figures of one list of numbers: enough for every aggregation the
// data tools offer. The average of no numbers is NaN: callers check count.
struct RunningFigures {
    CompensatedSum sum;
    qint64 count = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    void add(double v) {
        sum.add(v);
        ++count;
        min = std::min(min, v);
        max = std::max(max, v);
    }
    double result(AggregationType kind) const {
        switch (kind) {
        case AggregationType::Sum:
            return sum.result();
        case AggregationType::Count:
            return double(count);
        case AggregationType::Average:
            return sum.result() / double(count);
        case AggregationType::Min:
            return min;
        case AggregationType::Max:
            return max;
        }
        return sum.result();
    }
};
