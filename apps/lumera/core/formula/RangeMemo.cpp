#include "formula/RangeMemo.h"

RangeMemo::Key RangeMemo::keyOf(const CellRange& range, Kind kind, const QString& detail) {
    return Key{range.left(), range.top(), range.right(), range.bottom(), range.sheet().toLower(),
               kind,         detail};
}

RangeMemo::RangeMemo(const RangeMemo& other) {
    *this = other;
}

RangeMemo& RangeMemo::operator=(const RangeMemo& other) {
    if (this == &other)
        return *this;
    QHash<Key, std::shared_ptr<const void>> entries;
    qint64 cells = 0;
    {
        QMutexLocker locker(&other.m_lock);
        entries = other.m_entries;
        cells = other.m_cells;
    }
    QMutexLocker locker(&m_lock);
    m_entries = std::move(entries);
    m_cells = cells;
    return *this;
}

std::shared_ptr<const void> RangeMemo::findData(const CellRange& range, Kind kind,
                                                const QString& detail) const {
    const Key key = keyOf(range, kind, detail);
    QMutexLocker locker(&m_lock);
    return m_entries.value(key);
}

bool RangeMemo::contains(const CellRange& range, Kind kind) const {
    const Key key = keyOf(range, kind);
    QMutexLocker locker(&m_lock);
    return m_entries.contains(key);
}

void RangeMemo::store(const CellRange& range, Kind kind, std::shared_ptr<const void> data,
                      const QString& detail) {
    const qint64 cells = kind == Kind::Unstable ? 0 : range.cellCount();
    Key key = keyOf(range, kind, detail);
    QMutexLocker locker(&m_lock);
    if (m_cells + cells > kMaxCells)
        return;
    m_cells += cells;
    m_entries.insert(std::move(key), std::move(data));
}

void RangeMemo::clear() {
    QMutexLocker locker(&m_lock);
    m_entries.clear();
    m_cells = 0;
}
