#include "io/ods/OdsTableRows.h"

#include <algorithm>

void OdsTableRows::read(qint64 start, qint64 count, double height, bool hidden) {
    if (!hidden && std::isnan(height))
        return;
    // Rows of one look one after another are one run.
    if (!m_looks.isEmpty()) {
        Look& last = m_looks.last();
        if (last.start + last.count == start && last.hidden == hidden &&
            (last.height == height || (std::isnan(last.height) && std::isnan(height)))) {
            last.count += count;
            return;
        }
    }
    m_looks.append({start, count, height, hidden});
}

// An outline group of the rows read inside the group, its level its depth,
// summed up by the row below it.
void OdsTableRows::endGroup(qint64 end) {
    if (m_open.isEmpty())
        return;
    const Group group = m_open.takeLast();
    end = std::min<qint64>(end, kMaxRows);
    if (end <= group.start)
        return;
    OutlineGroup outline;
    outline.startRow = int(group.start);
    outline.endRow = int(end - 1);
    outline.level = int(m_open.size()) + 1;
    outline.isCollapsed = group.collapsed;
    outline.summaryRow = std::min(outline.endRow + 1, kMaxRows - 1);
    m_groups.append(outline);
}

void OdsTableRows::applyTo(Sheet& sheet, qint64 end, bool toGridEnd) const {
    const qint64 rows = sheet.rowCount();
    double sheetHeight = NAN;
    qint64 covered = 0;
    const Look* lastHeight = nullptr;
    for (const Look& run : m_looks) {
        if (std::isnan(run.height))
            continue;
        covered = run.start == covered ? run.start + run.count : -1;
        lastHeight = &run;
    }
    if (lastHeight && covered == end && toGridEnd) {
        sheetHeight = lastHeight->height;
        sheet.defaultRowHeight = sheetHeight;
    }
    for (const Look& run : m_looks) {
        const bool ownHeight = !std::isnan(run.height) && run.height != sheetHeight;
        if (!ownHeight && !run.hidden)
            continue;
        for (qint64 r = run.start; r < std::min(run.start + run.count, rows); ++r) {
            if (ownHeight)
                sheet.rowHeights.insert(int(r), run.height);
            if (run.hidden)
                sheet.hiddenRows.insert(int(r));
        }
    }
    // Rows under a collapsed group are the group's to show again, not
    // hidden on their own.
    for (OutlineGroup group : m_groups) {
        if (group.startRow >= rows)
            continue;
        group.endRow = std::min(group.endRow, int(rows) - 1);
        sheet.outlineGroups.append(group);
        if (group.isCollapsed)
            for (int r = group.startRow; r <= group.endRow; ++r)
                sheet.hiddenRows.remove(r);
    }
    std::stable_sort(sheet.outlineGroups.begin(), sheet.outlineGroups.end(),
                     [](const OutlineGroup& a, const OutlineGroup& b) { return a.startRow < b.startRow; });
}
