#include "grid/GridGeometry.h"

#include "model/ShownRows.h"

#include <algorithm>

namespace {

QMap<int, double> zoomed(const QMap<int, double>& sizes, double zoom) {
    QMap<int, double> out;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        out.insert(it.key(), it.value() * zoom);
    return out;
}

} // namespace

int GridGeometry::sheetRows(const Sheet& sheet) {
    return sheet.rowCount();
}

int GridGeometry::sheetColumns(const Sheet& sheet) {
    return sheet.columnCount();
}

GridGeometry::GridGeometry(const GridRecord& record, const Sheet& sheet) : m_zoom(record.zoomLevel) {
    const double z = record.zoomLevel;
    const int cols = sheetColumns(sheet);
    const int rows = sheetRows(sheet);

    std::vector<int> hiddenCols(record.hiddenColumns.cbegin(), record.hiddenColumns.cend());
    // Hidden headers take no room: the cells start at the corner.
    const double headers = record.showHeaders ? z : 0.0;
    m_columns = GridAxis(cols, record.defaultColumnWidth * z, record.baseRowHeaderWidth * headers,
                         zoomed(record.columnWidths, z), std::move(hiddenCols));

    // Rows of no height keep their size here; the rest that hide take none.
    std::vector<int> zeroRows;
    if (record.shownRows) {
        zeroRows = record.shownRows->hiddenRows();
    } else {
        std::optional<RowFilter::Active> filter;
        if (record.autoFilterEnabled && record.autoFilterRange)
            filter = RowFilter::Active{&sheet, *record.autoFilterRange, record.autoFilterValues,
                                       record.autoFilterShownRows};
        zeroRows = ShownRows(sheet, rows, record.hiddenRows, filter, ShownRows::Heights{}).hiddenRows();
    }
    m_rows = GridAxis(rows, record.defaultRowHeight * z, record.baseCellHeight * headers,
                      zoomed(record.rowHeights, z), std::move(zeroRows));
}

QRectF GridGeometry::cellRect(int col, int row) const {
    return QRectF(columnX(col), rowY(row), columnWidth(col), rowHeight(row));
}

QRectF GridGeometry::rangeRect(int c0, int r0, int c1, int r1) const {
    if (c1 < c0)
        std::swap(c0, c1);
    if (r1 < r0)
        std::swap(r0, r1);
    const double x = columnX(c0);
    const double y = rowY(r0);
    return QRectF(x, y, columnX(c1 + 1) - x, rowY(r1 + 1) - y);
}

std::optional<CellPosition> GridGeometry::cellAt(QPointF point) const {
    const int col = columnAt(point.x());
    const int row = rowAt(point.y());
    if (col < 0 || row < 0)
        return std::nullopt;
    return CellPosition{col, row};
}
