#include "io/ods/OdsTableRows.h"

#include "model/SheetGeometry.h"

#include <QHash>
#include <algorithm>

void OdsTableRows::read(qint64 start, qint64 count, double height, bool optimal, bool hidden) {
    if (!hidden && std::isnan(height))
        return;
    // Rows of one look one after another are one run.
    if (!m_looks.isEmpty()) {
        Look& last = m_looks.last();
        if (last.start + last.count == start && last.hidden == hidden && last.optimal == optimal &&
            (last.height == height || (std::isnan(last.height) && std::isnan(height)))) {
            last.count += count;
            return;
        }
    }
    m_looks.append({start, count, height, optimal, hidden});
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
    double sheetHeight = NAN;
    qint64 covered = 0;
    const Look* lastHeight = nullptr;
    QHash<double, qint64> optimalRows; // shown rows by worked-out height
    for (const Look& run : m_looks) {
        if (std::isnan(run.height))
            continue;
        covered = run.start == covered ? run.start + run.count : -1;
        lastHeight = &run;
        if (run.optimal && !run.hidden)
            optimalRows[run.height] += run.count;
    }
    if (lastHeight && covered == end && toGridEnd) {
        sheetHeight = lastHeight->height;
    } else {
        qint64 most = 0;
        for (auto it = optimalRows.cbegin(); it != optimalRows.cend(); ++it)
            if (it.value() > most || (it.value() == most && it.key() < sheetHeight)) {
                most = it.value();
                sheetHeight = it.key();
            }
    }
    if (!std::isnan(sheetHeight))
        sheet.defaultRowHeight = sheetHeight;
    // Rows hidden from some row to the grid's end: the sheet's rows are
    // hidden unless they have a height, and every shown row above has one.
    const Look* hiddenTail = !m_looks.isEmpty() && m_looks.last().hidden && toGridEnd &&
                                     m_looks.last().start + m_looks.last().count == end
                                 ? &m_looks.last()
                                 : nullptr;
    if (hiddenTail) {
        if (hiddenTail->start > sheet.rowCount())
            sheet.resize(int(hiddenTail->start), sheet.columnCount());
        const double shown = SheetGeometry::defaultRowPoints(sheet);
        for (int r = 0; r < int(hiddenTail->start); ++r)
            sheet.rowHeights.insert(r, shown);
        sheet.defaultRowHeight = 0;
    }
    const qint64 rows = sheet.rowCount();
    for (const Look& run : m_looks) {
        if (&run == hiddenTail)
            continue;
        const bool ownHeight = !std::isnan(run.height) && (run.height != sheetHeight || hiddenTail);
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
