#pragma once

#include "charts/ChartSeriesData.h"
#include "model/Sheet.h"
#include "model/SheetRecords.h"

#include <QStringView>

// Turns a chart's cell range into its series: one series per column of
// values, one point per data row. The range's first row gives the series
// names when `hasHeaderRow`, its first column the category labels when
// `hasCategoryColumn`. Records from files are taken as they come: a negative
// start reads from 0, a range given end first reads from its smaller to its
// larger end, and the range is clipped to the sheet's grid. Never fails: a
// range without data gives no series.
ChartData extractChartData(const Sheet& sheet, const EmbeddedChart& chart);

// The number a chart reads from a cell's display text: every "," removed, then
// the project's number reader; any other text, and anything not finite, is 0.
double chartNumberFromText(QStringView text);
