#pragma once

#include "charts/ChartSeriesData.h"
#include "model/Sheet.h"
#include "model/SheetRecords.h"

#include <QHash>
#include <QUuid>
#include <memory>

// Extracted chart data kept per chart, so repainting a chart or moving the
// pointer over it does not read its cells again. An entry is reused while the
// caller's document revision, the sheet and the chart's range, flags and
// palette are those it was extracted for; anything else extracts afresh. The
// cache bounds itself: past `capacity` entries it drops the one used least
// recently.
class ChartDataCache {
public:
    explicit ChartDataCache(int capacity = 256) : m_capacity(std::max(1, capacity)) {}

    // The series of `chart` on `sheet` as of `revision` (any number the caller
    // raises whenever cells may have changed). The data stays valid while held.
    std::shared_ptr<const ChartData> data(const Sheet& sheet, const EmbeddedChart& chart, quint64 revision);

    void clear() { m_entries.clear(); }
    int size() const { return int(m_entries.size()); }
    // How many extractions the cache has run since it was made.
    quint64 extractions() const { return m_extractions; }

    // True when the two charts read the same data the same way (range, flags,
    // palette): their extracted series are equal.
    static bool sameSource(const EmbeddedChart& a, const EmbeddedChart& b);

private:
    struct Entry {
        quint64 revision = 0;
        QUuid sheetId;
        EmbeddedChart source; // the fields extraction reads are compared
        std::shared_ptr<const ChartData> data;
        quint64 lastUse = 0;
    };
    void evictOne();

    QHash<QUuid, Entry> m_entries;
    int m_capacity;
    quint64 m_clock = 0;
    quint64 m_extractions = 0;
};
