/*
 * Turns a sheet's outline groups into nested row-group tags. The constructor clips, sorts and
 * nests them once, noting their edges and the rows they hide. Writing then walks that list
 * forward, so rows must come in ascending order, open before a row and close after it.
 */
#include "io/ods/OdsRowGroups.h"

#include <algorithm>

OdsRowGroups::OdsRowGroups(const Sheet& sheet, int rows) {
    QList<OutlineGroup> groups;
    for (OutlineGroup g : sheet.outlineGroups) {
        g.startRow = std::max(g.startRow, 0);
        g.endRow = std::min(g.endRow, rows - 1);
        if (g.startRow <= g.endRow)
            groups.append(g);
    }
    // Outer groups first: by start, then the longer, then the lower level.
    std::stable_sort(groups.begin(), groups.end(), [](const OutlineGroup& a, const OutlineGroup& b) {
        if (a.startRow != b.startRow)
            return a.startRow < b.startRow;
        if (a.endRow != b.endRow)
            return a.endRow > b.endRow;
        return a.level < b.level;
    });
    std::vector<int> around; // the last rows of the groups around the one placed
    for (OutlineGroup g : std::as_const(groups)) {
        while (!around.empty() && around.back() < g.startRow)
            around.pop_back();
        // XML elements cannot overlap, so 2–10 and 5–14 become 2–10 and 5–10. The groups left here
        // reach the start row, so the cut never empties one.
        if (!around.empty())
            g.endRow = std::min(g.endRow, around.back());
        around.push_back(g.endRow);
        m_groups.append(g);
        m_edges.insert(g.startRow);
        m_edges.insert(g.endRow + 1);
        // Flags are only ever set: a row hidden by an outer group stays hidden even as an inner
        // one's summary.
        if (g.isCollapsed) {
            if (m_collapsed.size() <= size_t(g.endRow))
                m_collapsed.resize(size_t(g.endRow) + 1, false);
            // Its summary row, where it lies inside, stays shown as in the grid.
            for (int r = g.startRow; r <= g.endRow; ++r)
                if (r != g.summaryRow)
                    m_collapsed[size_t(r)] = true;
        }
    }
}

void OdsRowGroups::open(QByteArray& out, int r) {
    // Only the next group is checked, so skipping a start row would leave it and all later groups
    // unwritten.
    while (m_next < m_groups.size() && m_groups[m_next].startRow == r) {
        const OutlineGroup& g = m_groups[m_next++];
        out += g.isCollapsed ? R"(<table:table-row-group table:display="false">)" : "<table:table-row-group>";
        m_open.push_back(g.endRow);
    }
}

void OdsRowGroups::close(QByteArray& out, int r) {
    // Nesting puts the earliest end last, so checking the back suffices.
    while (!m_open.empty() && m_open.back() == r) {
        out += "</table:table-row-group>";
        m_open.pop_back();
    }
}
