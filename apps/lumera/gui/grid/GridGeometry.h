#pragma once

#include "grid/GridAxis.h"
#include "grid/GridRecord.h"
#include "model/LumeraDocument.h"

#include <QPointF>
#include <QRectF>
#include <optional>

// The layout of the active sheet in the grid's content space: a row-header strip
// on the left and a column-header strip on top, then the columns and rows at
// their zoomed sizes. Column 0 starts at x = row-header width and row 0 at
// y = header height. Hidden columns, and hidden, filtered-out and collapsed rows
// (rows inside a collapsed outline group, its summary row excepted) have size 0,
// so cells, overlays, panes and hits agree.
//
// Built from a record and a sheet, and rebuilt only when those inputs change;
// every query is O(log n) in the number of rows and columns whose size differs
// from the default. Every user of positions goes through it.
class GridGeometry {
public:
    GridGeometry() = default;
    GridGeometry(const GridRecord& record, const Sheet& sheet);

    double zoom() const { return m_zoom; }
    double rowHeaderWidth() const { return m_columns.origin(); }
    double headerHeight() const { return m_rows.origin(); }
    int columnCount() const { return m_columns.count(); }
    int rowCount() const { return m_rows.count(); }

    double columnWidth(int col) const { return m_columns.size(col); }
    double rowHeight(int row) const { return m_rows.size(row); }
    double columnX(int col) const { return m_columns.position(col); }
    double rowY(int row) const { return m_rows.position(row); }
    double contentWidth() const { return m_columns.end(); }
    double contentHeight() const { return m_rows.end(); }

    // The cell's rectangle; a hidden column or row gives width or height 0 at
    // the position where the next visible one starts.
    QRectF cellRect(int col, int row) const;
    // The rectangle of columns c0..c1 and rows r0..r1, in either order.
    QRectF rangeRect(int c0, int r0, int c1, int r1) const;
    // The visible cell under `point`, or none over the header strips or past the
    // last column or row.
    std::optional<CellPosition> cellAt(QPointF point) const;
    // The visible column or row under a content x or y, or -1.
    int columnAt(double x) const { return m_columns.indexAt(x); }
    int rowAt(double y) const { return m_rows.indexAt(y); }

    const GridAxis& columns() const { return m_columns; }
    const GridAxis& rows() const { return m_rows; }
    size_t memoryBytes() const { return m_columns.memoryBytes() + m_rows.memoryBytes(); }

    // The number of rows and columns laid out for `sheet`.
    static int sheetRows(const Sheet& sheet);
    static int sheetColumns(const Sheet& sheet);

private:
    double m_zoom = 1;
    GridAxis m_columns;
    GridAxis m_rows;
};
