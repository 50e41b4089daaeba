#pragma once

#include <QSet>

class Sheet;

// The rows that collapsed outline groups of the sheet hide: for each collapsed
// group of a level above 0, its rows from the first through its last (within
// the sheet's `rows`), except its summary row, which stays to open it again.
QSet<int> collapsedRows(const Sheet& sheet, int rows);
