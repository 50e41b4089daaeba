/*
 * Reads a rectangle of cells into category labels and numeric series. The range is ordered and
 * clipped first, then the header row and category column are split off; labels and zero-filled
 * series are built before a second pass fills in the values through chartNumberFromText. Each
 * series ends with as many values as there are labels.
 */
#include "charts/ChartExtraction.h"

#include "charts/ChartColor.h"
#include "formatkit/NumberText.h"

#include <algorithm>
#include <cmath>

double chartNumberFromText(QStringView text) {
    if (text.isEmpty())
        return 0;
    std::optional<double> value;
    // Only a text with a comma pays for a copy; "1,234" reaches the parser as "1234".
    if (text.contains(u',')) {
        QString stripped = text.toString();
        stripped.remove(u',');
        value = NumberText::parse(QStringView(stripped));
    } else {
        value = NumberText::parse(text);
    }
    return value && std::isfinite(*value) ? *value : 0;
}

ChartData extractChartData(const Sheet& sheet, const EmbeddedChart& chart) {
    ChartData data;
    // Ordering comes before clipping: rows 5 to -2 become 0 to 5. A range wholly off the grid ends
    // with last below first and returns empty.
    const int firstRow = std::max(0, std::min(chart.dataStartRow, chart.dataEndRow));
    const int firstCol = std::max(0, std::min(chart.dataStartCol, chart.dataEndCol));
    const int lastRow = std::min(std::max(chart.dataStartRow, chart.dataEndRow), sheet.rowCount() - 1);
    const int lastCol = std::min(std::max(chart.dataStartCol, chart.dataEndCol), sheet.columnCount() - 1);
    if (lastRow < firstRow || lastCol < firstCol)
        return data;
    const int firstDataRow = chart.hasHeaderRow ? firstRow + 1 : firstRow;
    const int firstSeriesCol = chart.hasCategoryColumn ? firstCol + 1 : firstCol;
    // A range of nothing but its header row or category column also gives no data.
    if (lastRow < firstDataRow || lastCol < firstSeriesCol)
        return data;

    const int rows = lastRow - firstDataRow + 1;
    data.categories.reserve(rows);
    for (int k = 0; k < rows; ++k) {
        QString label;
        if (chart.hasCategoryColumn)
            label = sheet.cellAt(firstDataRow + k, firstCol).displayValue();
        // Numbered by data row from 1, not by the sheet's own row.
        if (label.isEmpty())
            label = QStringLiteral("Row ") + QString::number(k + 1);
        data.categories.append(label);
    }

    data.series.reserve(size_t(lastCol - firstSeriesCol + 1));
    for (int c = firstSeriesCol; c <= lastCol; ++c) {
        const int s = c - firstSeriesCol;
        ChartSeriesData series;
        // The id is new at each extraction, so it cannot identify a series across two of them.
        series.id = QUuid::createUuid();
        if (chart.hasHeaderRow)
            series.name = sheet.cellAt(firstRow, c).displayValue();
        if (series.name.isEmpty())
            series.name = QStringLiteral("Series ") + QString::number(s + 1);
        // The colour follows the series' position, so a category column uses up no palette entry.
        series.color = chartPaletteColor(chart.colorPalette, s);
        series.values.resize(size_t(rows));
        data.series.push_back(std::move(series));
    }
    // Row by row: each row's cells are read once, in storage order.
    for (int k = 0; k < rows; ++k) {
        const int r = firstDataRow + k;
        for (int c = firstSeriesCol; c <= lastCol; ++c)
            data.series[size_t(c - firstSeriesCol)].values[size_t(k)] =
                chartNumberFromText(sheet.cellAt(r, c).displayValue());
    }
    return data;
}
