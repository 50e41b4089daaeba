#pragma once

#include "model/SheetRecords.h"

// An outline group of rows start..end whose summary row is `summary`.
inline OutlineGroup outlineGroup(int start, int end, int summary, bool collapsed = true, int level = 1) {
    OutlineGroup g;
    g.startRow = start;
    g.endRow = end;
    g.summaryRow = summary;
    g.isCollapsed = collapsed;
    g.level = level;
    return g;
}
