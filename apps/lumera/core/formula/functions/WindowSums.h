#pragma once

#include "formula/CellRange.h"
#include "formula/CellResolver.h"
#include "formula/FormulaError.h"

#include <optional>
#include <vector>

// The totals of windows of one block of columns read down its rows, whatever
// rows they start and end on: a total that shrinks down the rows
// (SUM(A2:A$100000) filled down), a window that slides (SUM(A10:A40)), one
// growing from a fixed row. Kept for the columns in the resolver's memo as
// exact sums up to each row, so a window costs the same whatever its height.
//
// Every answer is the one a direct reading gives, to the bit. The direct
// reading adds the window's numbers in order through CompensatedSum, whose
// result is the exact total rounded once, unless the rounding of its running
// error carried it across the middle between two doubles. The largest error
// that rounding can leave is bounded by the count and size of the numbers
// (CompensatedSum's fold: each step's own error is exact, the error's running
// total rounds at most by half a unit each step), so a total farther from
// every such middle than that bound is the exact total rounded; one nearer,
// a rare case, is left to the direct reading. Numbers that add without any
// rounding (whole numbers, or few digits) need no margin at all.
//
// Only cells that cannot change during the calculation are answered (stable
// values, and blanks nothing will spill into); a window over a formula is
// read directly. Columns asked about once are read directly too.
class WindowSums {
public:
    struct Totals {
        std::optional<FormulaError> error; // the window's first error, row by row
        double sum = 0;                    // its numbers' compensated total (with `withSum`)
        qint64 numbers = 0;                // its numbers, logical values included
    };

    // The totals of the range, or none to read it directly.
    static std::optional<Totals> of(const CellResolver& cells, const CellRange& range, bool withSum);

    // The sum of the numbers `units` times 2^scale, rounded once to the
    // nearest double (ties to even).
    static double rounded(__int128 units, int scale);
    // Whether every number within `margin` of `units` times 2^scale rounds
    // to the same double: none of the middles between two doubles is nearer.
    static bool roundsAlike(__int128 units, int scale, double margin);

    // Windows of fewer cells are read directly: cheaper than kept.
    static constexpr qint64 kMinimumCells = 512;

private:
    WindowSums() = default;
    // The columns' steps (rows) [0, extent) as read through the resolver;
    // false when nothing is worth keeping.
    bool build(const CellResolver& cells, const QString& sheet, int left, int width, int extent);
    std::optional<Totals> totals(int top, int bottom, bool withSum) const;

    int m_width = 1;
    int m_extent = 0;
    int m_scale = 0;                   // every number is a whole multiple of 2^m_scale
    std::vector<__int128> m_sums;      // exact sums of the steps before each, in units of 2^m_scale
    std::vector<__int128> m_magnitudes; // the same of the numbers' magnitudes
    std::vector<qint32> m_numbers;     // numbers before each step
    std::vector<qint32> m_nonzero;     // numbers other than zero before each step
    std::vector<qint32> m_lastStep;    // the step of the last number other than zero up to each, or -1
    std::vector<double> m_lastValue;   // that number
    // How far the partial sums of a window can stray from 0: the spread of
    // the exact sums over its steps, from doubles near them (a tighter bound
    // than the magnitudes' sum where numbers of both signs cancel).
    double spread(int from, int to) const;
    std::vector<double> m_near;               // m_sums as doubles, rounded once
    std::vector<std::vector<double>> m_highs; // per level k: the highest of m_near over 2^k blocks from each
    std::vector<std::vector<double>> m_lows;
    double m_largest = 0;                     // the largest magnitude among m_sums
    std::vector<qint32> m_unstable;    // steps that may change (formulas), ascending
    std::vector<qint64> m_errorCells;  // cells (row by row from the first) holding errors, ascending
    std::vector<FormulaError> m_errors; // beside them
};
