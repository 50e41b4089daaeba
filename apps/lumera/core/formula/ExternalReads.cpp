#include "formula/ExternalReads.h"

#include <algorithm>

namespace {

using Key = ExternalReads::Key;

void sortUnique(QList<Key>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

int ExternalReads::sheetId(const QString& sheet) {
    const auto found = m_ids.constFind(sheet);
    if (found != m_ids.cend())
        return *found;
    const int id = int(m_names.size());
    m_names.append(sheet);
    m_ids.insert(sheet, id);
    m_readCounts.push_back(0);
    m_indexes.emplace_back();
    return id;
}

int ExternalReads::findSheet(const QString& sheet) const {
    return m_ids.value(sheet, -1);
}

void ExternalReads::detach(Slot& slot) {
    const Read* reads = m_pool.data() + slot.begin;
    for (quint32 i = 0; i < slot.count; ++i) {
        const int sheet = int(reads[i].sheet);
        --m_readCounts[size_t(sheet)];
        const bool seen = std::any_of(reads, reads + i, [&](const Read& r) { return int(r.sheet) == sheet; });
        if (!seen && m_indexes[size_t(sheet)])
            m_indexes[size_t(sheet)]->removeFormula(slot.key);
    }
    m_poolGarbage += slot.count;
    slot.count = 0;
}

void ExternalReads::compactPool() {
    std::vector<Read> pool;
    pool.reserve(m_pool.size() - m_poolGarbage);
    for (Slot& slot : m_slots) {
        const quint32 begin = quint32(pool.size());
        pool.insert(pool.end(), m_pool.begin() + slot.begin, m_pool.begin() + slot.begin + slot.count);
        slot.begin = begin;
    }
    m_pool = std::move(pool);
    m_poolGarbage = 0;
}

void ExternalReads::set(Key formula, const QList<std::pair<QString, Key>>& cells,
                        const QList<std::pair<QString, Area>>& areas) {
    const int col = DependencyGraph::colOf(formula), row = DependencyGraph::rowOf(formula);
    int id = m_slotIds.value(col, row);
    if (id >= 0)
        detach(m_slots[size_t(id)]);
    if (cells.isEmpty() && areas.isEmpty()) {
        if (id >= 0) {
            m_slotIds(col, row) = -1;
            m_freeSlots.push_back(id);
        }
        return;
    }
    if (id < 0) {
        if (!m_freeSlots.empty()) {
            id = m_freeSlots.back();
            m_freeSlots.pop_back();
        } else {
            id = int(m_slots.size());
            m_slots.emplace_back();
        }
        m_slotIds(col, row) = id;
    }
    if (m_poolGarbage > 4096 && m_poolGarbage > m_pool.size() / 2)
        compactPool();
    Slot& slot = m_slots[size_t(id)];
    slot.key = formula;
    slot.begin = quint32(m_pool.size());
    const auto add = [&](const QString& sheet, const Area& area, bool isArea) {
        const int s = sheetId(sheet);
        ++m_readCounts[size_t(s)];
        Read read;
        read.sheet = quint32(s);
        read.isArea = isArea;
        read.area = area;
        m_pool.push_back(read);
    };
    for (const auto& [sheet, cell] : cells) {
        const int c = DependencyGraph::colOf(cell), r = DependencyGraph::rowOf(cell);
        add(sheet, Area{c, r, c, r}, false);
    }
    for (const auto& [sheet, area] : areas)
        add(sheet, area, true);
    slot.count = quint32(m_pool.size() - slot.begin);
    const Read* reads = m_pool.data() + slot.begin;
    for (quint32 i = 0; i < slot.count; ++i) {
        const int sheet = int(reads[i].sheet);
        const bool seen = std::any_of(reads, reads + i, [&](const Read& r) { return int(r.sheet) == sheet; });
        if (!seen && m_indexes[size_t(sheet)])
            index(slot, sheet, *m_indexes[size_t(sheet)]);
    }
}

void ExternalReads::remove(Key formula) {
    const int col = DependencyGraph::colOf(formula), row = DependencyGraph::rowOf(formula);
    const int id = m_slotIds.value(col, row);
    if (id < 0)
        return;
    detach(m_slots[size_t(id)]);
    m_slotIds(col, row) = -1;
    m_freeSlots.push_back(id);
}

QStringList ExternalReads::sheets() const {
    QStringList out;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_readCounts[size_t(i)] > 0)
            out.append(m_names[i]);
    }
    return out;
}

QList<Key> ExternalReads::readersOf(const QString& sheet) const {
    QList<Key> out;
    const int id = findSheet(sheet);
    if (id < 0 || m_readCounts[size_t(id)] == 0)
        return out;
    for (const Slot& slot : m_slots) {
        const Read* reads = m_pool.data() + slot.begin;
        if (std::any_of(reads, reads + slot.count, [&](const Read& r) { return int(r.sheet) == id; }))
            out.append(slot.key);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QList<Key> ExternalReads::readersOf(const QString& sheet, const QList<Key>& cells) const {
    QList<Key> out;
    const int id = findSheet(sheet);
    if (id < 0 || m_readCounts[size_t(id)] == 0)
        return out;
    const DependencyGraph& graph = indexOf(id);
    for (Key cell : cells)
        out += graph.dependents(cell);
    sortUnique(out);
    return out;
}

void ExternalReads::index(const Slot& slot, int sheet, DependencyGraph& graph) const {
    QList<Key> cells;
    QList<Area> areas;
    const Read* reads = m_pool.data() + slot.begin;
    for (quint32 i = 0; i < slot.count; ++i) {
        if (int(reads[i].sheet) != sheet)
            continue;
        if (reads[i].isArea)
            areas.append(reads[i].area);
        else
            cells.append(DependencyGraph::key(reads[i].area.left, reads[i].area.top));
    }
    if (!cells.isEmpty() || !areas.isEmpty())
        graph.setPrecedents(slot.key, cells, areas);
}

const DependencyGraph& ExternalReads::indexOf(int sheet) const {
    std::unique_ptr<DependencyGraph>& graph = m_indexes[size_t(sheet)];
    if (!graph) {
        // The formulas of a sheet that read one of many others lie far apart.
        graph = std::make_unique<DependencyGraph>(DependencyGraph::Density::Sparse);
        for (const Slot& slot : m_slots) {
            if (slot.count > 0)
                index(slot, sheet, *graph);
        }
        graph->buildIndexes();
    }
    return *graph;
}

void ExternalReads::buildIndexes() const {
    std::vector<char> building(m_indexes.size(), 0);
    for (size_t s = 0; s < m_indexes.size(); ++s) {
        if (!m_indexes[s] && m_readCounts[s] > 0) {
            m_indexes[s] = std::make_unique<DependencyGraph>(DependencyGraph::Density::Sparse);
            building[s] = 1;
        }
    }
    // One pass over the formulas fills every new index.
    for (const Slot& slot : m_slots) {
        const Read* reads = m_pool.data() + slot.begin;
        for (quint32 i = 0; i < slot.count; ++i) {
            const int sheet = int(reads[i].sheet);
            const bool seen = std::any_of(reads, reads + i, [&](const Read& r) { return int(r.sheet) == sheet; });
            if (!seen && building[size_t(sheet)])
                index(slot, sheet, *m_indexes[size_t(sheet)]);
        }
    }
    for (size_t s = 0; s < m_indexes.size(); ++s) {
        if (building[s])
            m_indexes[s]->buildIndexes();
    }
}

void ExternalReads::moveFormulas(const GridShift& shift) {
    DenseCellMap<int> ids(-1);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        if (slot.count == 0)
            continue;
        const auto to = DependencyGraph::moved(shift, slot.key);
        if (!to) {
            // The indexes forget it as they move.
            const Read* reads = m_pool.data() + slot.begin;
            for (quint32 r = 0; r < slot.count; ++r)
                --m_readCounts[size_t(reads[r].sheet)];
            m_poolGarbage += slot.count;
            slot.count = 0;
            m_freeSlots.push_back(int(i));
            continue;
        }
        slot.key = *to;
        ids(DependencyGraph::colOf(slot.key), DependencyGraph::rowOf(slot.key)) = int(i);
    }
    m_slotIds = std::move(ids);
    for (const std::unique_ptr<DependencyGraph>& graph : m_indexes) {
        if (graph)
            graph->move(shift, true, false);
    }
}

QList<Key> ExternalReads::moveReads(const QString& sheet, const GridShift& shift) {
    QList<Key> again;
    const int id = findSheet(sheet);
    if (id < 0 || m_readCounts[size_t(id)] == 0)
        return again;
    const bool rows = shift.axis == GridShift::Axis::Rows;
    // Formulas that read nothing of the sheet any more leave its index.
    QList<Key> gone;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        Read* reads = m_pool.data() + slot.begin;
        quint32 kept = 0;
        bool read = false, stillRead = false, cut = false;
        for (quint32 r = 0; r < slot.count; ++r) {
            Read one = reads[r];
            if (int(one.sheet) == id) {
                read = true;
                int& first = rows ? one.area.top : one.area.left;
                int& last = rows ? one.area.bottom : one.area.right;
                // A deleted cell, or an area the edit cut, reads other cells
                // now: the formula is attached again.
                std::optional<std::pair<int, int>> span;
                if (one.isArea) {
                    cut = cut || shift.cuts(first, last);
                    span = shift.span(first, last);
                } else if (const auto to = shift.index(first)) {
                    span = std::pair(*to, *to);
                } else {
                    cut = true;
                }
                if (!span) {
                    --m_readCounts[size_t(id)];
                    continue;
                }
                std::tie(first, last) = *span;
                stillRead = true;
            }
            reads[kept++] = one;
        }
        m_poolGarbage += slot.count - kept;
        slot.count = kept;
        if (cut)
            again.append(slot.key);
        if (read && !stillRead)
            gone.append(slot.key);
        if (read && kept == 0) {
            m_slotIds(DependencyGraph::colOf(slot.key), DependencyGraph::rowOf(slot.key)) = -1;
            m_freeSlots.push_back(int(i));
        }
    }
    if (DependencyGraph* index = m_indexes[size_t(id)].get()) {
        again += index->move(shift, false, true);
        for (Key k : std::as_const(gone))
            index->removeFormula(k);
    }
    sortUnique(again);
    return again;
}
