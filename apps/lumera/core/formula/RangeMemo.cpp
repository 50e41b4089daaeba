#include "RangeMemo.h"

RangeMemo::Key RangeMemo::keyOf(const CellRange& range, Kind kind, const QString& detail) {
    return Key{range.left(), range.top(), range.right(), range.bottom(), range.sheet().toLower(),
               kind,         detail};
}

std::shared_ptr<const void> RangeMemo::findData(const CellRange& range, Kind kind,
                                                const QString& detail) const {
    return m_entries.value(keyOf(range, kind, detail));
}

bool RangeMemo::contains(const CellRange& range, Kind kind) const {
    return m_entries.contains(keyOf(range, kind));
}

void RangeMemo::store(const CellRange& range, Kind kind, std::shared_ptr<const void> data,
                      const QString& detail) {
    const qint64 cells = kind == Kind::Unstable ? 0 : range.cellCount();
    if (m_cells + cells > kMaxCells)
        return;
    m_cells += cells;
    m_entries.insert(keyOf(range, kind, detail), std::move(data));
}

void RangeMemo::clear() {
    m_entries.clear();
    m_cells = 0;
}
