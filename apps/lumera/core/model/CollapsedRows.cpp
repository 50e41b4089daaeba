/*
 * Gathers hidden rows into a set, so rows shared by nested groups count once; another collapsed
 * group can still hide a group's summary row.
 */
#include "model/CollapsedRows.h"

#include "model/Sheet.h"

#include <algorithm>

QSet<int> collapsedRows(const Sheet& sheet, int rows) {
    QSet<int> out;
    for (const OutlineGroup& g : sheet.outlineGroups) {
        if (!g.isCollapsed || g.level <= 0)
            continue;
        const int last = qMin(g.endRow, rows - 1);
        for (int r = std::max(g.startRow, 0); r <= last; ++r)
            if (r != g.summaryRow)
                out.insert(r);
    }
    return out;
}
