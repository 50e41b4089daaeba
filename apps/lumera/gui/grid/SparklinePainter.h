#pragma once

#include "grid/GridPalette.h"
#include "model/Sheet.h"
#include "model/SheetRecords.h"

#include <QList>
#include <QRectF>

class QPainter;

// Draws a sparkline inside one cell from the numbers of its data range: a line
// (with optional first, last, high and low markers), bars around the middle, or
// win/loss blocks. Sizes are fixed pixels, not zoomed; nothing is drawn outside
// the cell.
class SparklinePainter {
public:
    // The numbers of the range, row by row, left to right. A range given end
    // first is walked from its smaller to its larger index and clipped to the
    // stored cells; texts that are no finite decimal number are skipped.
    static QList<double> values(const Sparkline& sparkline, const Sheet& sheet);

    // Draws the sparkline of `values` (as `values()` gathers them) in the cell.
    static void paintValues(QPainter& painter, const Sparkline& sparkline, const QRectF& cellRect,
                            const QList<double>& values, const GridPalette& palette);

    static constexpr double inset = 2;
    static constexpr double minimumInner = 4;
    static constexpr double markerDiameter = 2.4;
};
