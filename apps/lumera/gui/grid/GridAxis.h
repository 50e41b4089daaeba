#pragma once

#include <QMap>
#include <vector>

// One axis of the grid (the columns or the rows): `count` items laid end to end
// from `origin`, each `defaultSize` long except the few listed as exceptions
// (a custom size, or 0 for a hidden, filtered or collapsed item). Positions are
// kept as prefix sums over the exceptions only, so index <-> position costs
// O(log exceptions) and memory follows the exceptions, not the count.
class GridAxis {
public:
    GridAxis() = default;
    // `sizes` are exceptions by index (any index >= 0, also past `count`);
    // `zeroes` lists indexes of size 0 and wins over `sizes`; it need not be
    // sorted and may repeat.
    GridAxis(int count, double defaultSize, double origin, const QMap<int, double>& sizes,
             std::vector<int> zeroes);

    int count() const { return m_count; }
    double origin() const { return m_origin; }
    double defaultSize() const { return m_default; }

    // The size of item `index` (>= 0), also past the count.
    double size(int index) const;
    // Where item `index` starts (>= 0), also past the count.
    double position(int index) const;
    // The end of the last item: origin + the sum of all sizes.
    double end() const { return position(m_count); }
    // The visible item under `pos`, or -1 before the origin or at or past the end.
    // A position on the boundary of two items belongs to the later one.
    int indexAt(double pos) const;
    // The first item of non-zero size at or after `index` (the count when none).
    int nextVisible(int index) const;

    size_t exceptionCount() const { return m_index.size(); }
    size_t memoryBytes() const;

private:
    // The number of exceptions with an index below `index`.
    size_t exceptionsBefore(int index) const;

    int m_count = 0;
    double m_default = 0;
    double m_origin = 0;
    std::vector<int> m_index;    // ascending
    std::vector<double> m_size;  // of each exception
    std::vector<double> m_start; // where each exception starts
};
