/*
 * Keeps one extraction per chart id and repeats it when the revision, sheet or source fields
 * differ. Each lookup advances a clock that stamps the entry it uses, and the smallest stamp is
 * evicted when room is needed. Results are shared pointers, so data a caller holds outlives its
 * entry.
 */
#include "charts/ChartDataCache.h"

#include "charts/ChartExtraction.h"

bool ChartDataCache::sameSource(const EmbeddedChart& a, const EmbeddedChart& b) {
    return a.dataStartCol == b.dataStartCol && a.dataStartRow == b.dataStartRow && a.dataEndCol == b.dataEndCol &&
           a.dataEndRow == b.dataEndRow && a.hasHeaderRow == b.hasHeaderRow &&
           a.hasCategoryColumn == b.hasCategoryColumn && a.colorPalette == b.colorPalette;
}

std::shared_ptr<const ChartData> ChartDataCache::data(const Sheet& sheet, const EmbeddedChart& chart,
                                                      quint64 revision) {
    ++m_clock;
    auto it = m_entries.find(chart.id);
    if (it != m_entries.end() && it->revision == revision && it->sheetId == sheet.id &&
        sameSource(it->source, chart)) {
        it->lastUse = m_clock;
        return it->data;
    }
    // A stale entry under the same id is replaced by the insert below, so only a new id needs
    // room.
    if (it == m_entries.end() && m_entries.size() >= m_capacity)
        evictOne();
    ++m_extractions;
    Entry entry{revision, sheet.id, chart, std::make_shared<const ChartData>(extractChartData(sheet, chart)), m_clock};
    // Taken before the entry is moved from.
    std::shared_ptr<const ChartData> result = entry.data;
    m_entries.insert(chart.id, std::move(entry));
    return result;
}

void ChartDataCache::evictOne() {
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->lastUse < oldest->lastUse)
            oldest = it;
    if (oldest != m_entries.end())
        m_entries.erase(oldest);
}
