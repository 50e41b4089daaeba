/*
 * Turns the outline levels, hidden flags and collapsed flags read from row elements into a sheet's
 * outline groups and its set of hidden rows. fill replaces both on the sheet: it builds the groups
 * with groupsOf first, because which rows count as hidden on their own depends on which groups are
 * collapsed.
 */
#include "io/xlsx/XlsxRowOutlines.h"

#include "model/Sheet.h"

#include <QSet>
#include <algorithm>

namespace XlsxRowOutlines {

using RowOutlines = XlsxRowPiece::RowOutlines;

QList<OutlineGroup> groupsOf(RowOutlines rows) {
    // By row, the last of each row kept.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    RowOutlines byRow;
    byRow.reserve(rows.size());
    for (const auto& row : rows) {
        if (!byRow.empty() && byRow.back().first == row.first)
            byRow.back() = row;
        else
            byRow.push_back(row);
    }
    QList<OutlineGroup> groups;
    int depth = 0;
    for (const auto& [row, r] : byRow)
        depth = std::max(depth, r.level);
    // One pass per level, so a deeper row belongs to a group at each level up to its own. Rows 2
    // and 3 at level 1 and row 4 at level 2 give a level 1 group 2..4 and a level 2 group 4..4,
    // both with summary row 5.
    for (int level = 1; level <= depth; ++level) {
        int start = -1;
        int last = -1;
        size_t lastAt = 0; // where the last row of the run stands in byRow
        bool allHidden = true;
        const auto close = [&] {
            if (start < 0)
                return;
            OutlineGroup g;
            g.startRow = start;
            g.endRow = last;
            g.level = level;
            g.summaryRow = last + 1;
            // The next entry may be a row further down, so its number must be last + 1 before its
            // flag counts.
            const size_t next = lastAt + 1;
            const bool summaryCollapsed =
                next < byRow.size() && byRow[next].first == last + 1 && byRow[next].second.collapsed;
            g.isCollapsed = allHidden || summaryCollapsed;
            groups.append(g);
            start = -1;
        };
        for (size_t i = 0; i < byRow.size(); ++i) {
            const auto& [row, r] = byRow[i];
            if (r.level < level)
                continue;
            if (start >= 0 && row != last + 1)
                close();
            if (start < 0) {
                start = row;
                allHidden = true;
            }
            last = row;
            lastAt = i;
            allHidden = allHidden && r.hidden;
        }
        close();
    }
    // Groups were appended level by level; a stable sort keeps the outer group ahead of an inner
    // one that starts on the same row.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const OutlineGroup& a, const OutlineGroup& b) { return a.startRow < b.startRow; });
    return groups;
}

void fill(Sheet& sheet, const RowOutlines& rows, const std::vector<int>& hiddenRows) {
    sheet.outlineGroups = groupsOf(rows);
    QSet<int> underCollapsed;
    for (const OutlineGroup& g : std::as_const(sheet.outlineGroups))
        if (g.isCollapsed && g.level > 0)
            for (int r = g.startRow; r <= g.endRow; ++r)
                underCollapsed.insert(r);
    sheet.hiddenRows.clear();
    for (const int r : hiddenRows)
        if (!underCollapsed.contains(r))
            sheet.hiddenRows.insert(r);
}

} // namespace XlsxRowOutlines
