/*
 * Keeps the reads of a formula as one contiguous run in m_pool, owned by a slot that m_slotIds
 * finds from the formula's cell. set() and remove() first detach the old run: that takes the slot
 * out of the built indexes, lowers the read counts and leaves the run as garbage for
 * compactPool(). Indexes name slots, not pool positions, so the pool can be repacked under them. A
 * sheet id is a position in m_names, m_readCounts and m_indexes alike, so the three grow together.
 * The two move functions follow row and column edits, one for the formulas, the other for what
 * they read.
 */
#include "formula/ExternalReads.h"

#include <algorithm>

namespace {

using Key = ExternalReads::Key;

// The sort has to come first: std::unique drops a key only when its equal stands right before it.
void sortUnique(QList<Key>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

// Gives the sheet's id, making one for a name not met before. Ids are never taken back, even when
// the last read of a sheet goes, because pooled reads refer to sheets by id alone.
int ExternalReads::sheetId(const QString& sheet) {
    if (const int* known = m_idsByString.find(sheet))
        return *known;
    const auto found = m_ids.constFind(sheet);
    if (found != m_ids.cend()) {
        m_idsByString.insert(sheet, *found);
        return *found;
    }
    const int id = int(m_names.size());
    m_names.append(sheet);
    m_ids.insert(sheet, id);
    m_readCounts.push_back(0);
    m_indexes.emplace_back();
    return id;
}

// Unlike sheetId() this adds nothing: a name no formula has read gives -1, which callers must test
// before using it as a position.
int ExternalReads::findSheet(const QString& sheet) const {
    return m_ids.value(sheet, -1);
}

template <typename F> void ExternalReads::forIndexesOf(const Slot& slot, F&& fn) const {
    const Read* reads = m_pool.data() + slot.begin;
    for (quint32 i = 0; i < slot.count; ++i) {
        const int sheet = int(reads[i].sheet);
        // Looks back over the slot's earlier reads so that a sheet read several times is visited
        // once: reads of sheets 3, 5, 3 call fn for 3 and 5. Without it a slot would be indexed
        // twice and its links doubled.
        const bool seen = std::any_of(reads, reads + i, [&](const Read& r) { return int(r.sheet) == sheet; });
        if (!seen && m_indexes[size_t(sheet)])
            fn(sheet, *m_indexes[size_t(sheet)]);
    }
}

// Empties the slot but leaves it assigned: the caller clears m_slotIds and frees the slot, or
// fills it again as set() does. The slot must be an element of m_slots, since its id is worked out
// from its address.
void ExternalReads::detach(Slot& slot) {
    const quint32 id = quint32(&slot - m_slots.data());
    // Comes before the count is cleared, because unindex() finds the links to drop by going
    // through the slot's reads.
    forIndexesOf(slot, [&](int sheet, SheetIndex& index) { unindex(id, sheet, index); });
    const Read* reads = m_pool.data() + slot.begin;
    for (quint32 i = 0; i < slot.count; ++i)
        --m_readCounts[size_t(reads[i].sheet)];
    m_poolGarbage += slot.count;
    slot.count = 0;
}

// Copies the live runs into a new pool in slot order and points the slots at their new places.
// Free slots have a count of 0, so they copy nothing but still get a begin inside the new pool.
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

// Replaces a formula's reads in three steps: detach the old run, find or make a slot, then append
// the new run and enter it in the indexes already built. With both lists empty the slot is freed
// and nothing is stored.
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
            if (m_slots.empty() && m_expected > 0) {
                m_slots.reserve(size_t(m_expected));
                m_pool.reserve(size_t(m_expected));
            }
            id = int(m_slots.size());
            m_slots.emplace_back();
        }
        m_slotIds(col, row) = id;
    }
    // Must run before slot.begin is taken, as it moves the end of the pool. More than half has to
    // be garbage: of 10000 reads, 5001 dead ones start a repack, 5000 do not. The lower limit
    // spares small pools the copying.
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
    // The count is set once the whole run stands in the pool, and before the indexes are updated,
    // since both forIndexesOf() and index() go by it.
    slot.count = quint32(m_pool.size() - slot.begin);
    forIndexesOf(slot, [&](int sheet, SheetIndex& index) { this->index(quint32(id), sheet, index); });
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

// Names come in the order their ids were given. A sheet whose readers are all gone keeps its name
// and id but is left out by its zero count.
QStringList ExternalReads::sheets() const {
    QStringList out;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_readCounts[size_t(i)] > 0)
            out.append(m_names[i]);
    }
    return out;
}

// Goes through the slots without touching an index, so asking about a whole sheet builds none. A
// slot is added at most once, so sorting is enough.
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
    const SheetIndex& index = indexOf(id);
    for (Key cell : cells) {
        // Links are numbered from 1 and 0 ends the chain, which is also what a cell without
        // readers gives. A formula can turn up for several cells, through a chain and through an
        // area, hence sortUnique() at the end.
        for (quint32 l = index.heads.value(DependencyGraph::colOf(cell), DependencyGraph::rowOf(cell)); l;
             l = index.links[l - 1].next)
            out.append(m_slots[index.links[l - 1].slot].key);
        if (index.areas)
            out += index.areas->dependents(cell);
    }
    sortUnique(out);
    return out;
}

// Cell reads are pushed at the front of their cell's chain; the areas are gathered first and
// handed to the graph in one call under the formula's key.
void ExternalReads::index(quint32 slotId, int sheet, SheetIndex& index) const {
    const Slot& slot = m_slots[slotId];
    QList<Area> areas;
    const Read* reads = m_pool.data() + slot.begin;
    for (quint32 i = 0; i < slot.count; ++i) {
        if (int(reads[i].sheet) != sheet)
            continue;
        if (reads[i].isArea) {
            areas.append(reads[i].area);
            continue;
        }
        quint32& head = index.heads(reads[i].area.left, reads[i].area.top);
        quint32 link;
        if (!index.freeLinks.empty()) {
            link = index.freeLinks.back();
            index.freeLinks.pop_back();
        } else {
            link = quint32(index.links.size());
            index.links.emplace_back();
        }
        // The new link takes the old head as its next before the head is replaced. The first
        // reader of a cell gets link 0 and head 1; a second one gets link 1 with next 1, and head
        // 2.
        index.links[link] = Link{slotId, head};
        head = link + 1;
    }
    if (areas.isEmpty())
        return;
    if (!index.areas)
        index.areas = std::make_unique<DependencyGraph>(DependencyGraph::Density::Sparse);
    index.areas->setPrecedents(slot.key, {}, areas);
}

// Needs the slot's reads and key as they were when it was indexed, so it runs before either
// changes.
void ExternalReads::unindex(quint32 slotId, int sheet, SheetIndex& index) const {
    const Slot& slot = m_slots[slotId];
    const Read* reads = m_pool.data() + slot.begin;
    bool areas = false;
    for (quint32 i = 0; i < slot.count; ++i) {
        if (int(reads[i].sheet) != sheet)
            continue;
        if (reads[i].isArea) {
            areas = true;
            continue;
        }
        // Every link of the slot at the cell (a formula may read it twice).
        quint32* at = index.heads.find(reads[i].area.left, reads[i].area.top);
        while (at && *at) {
            Link& link = index.links[*at - 1];
            if (link.slot != slotId) {
                at = &link.next;
                continue;
            }
            // `at` points at the head or at the next field of the link before, so both cases
            // unlink alike. The position is saved to freeLinks before *at is overwritten, and `at`
            // stays put to examine the link that moved up.
            index.freeLinks.push_back(*at - 1);
            *at = link.next;
        }
    }
    if (areas && index.areas)
        index.areas->removeFormula(slot.key);
}

const ExternalReads::SheetIndex& ExternalReads::indexOf(int sheet) const {
    std::unique_ptr<SheetIndex>& index = m_indexes[size_t(sheet)];
    if (!index) {
        index = std::make_unique<SheetIndex>();
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].count > 0)
                this->index(quint32(i), sheet, *index);
        }
        if (index->areas)
            index->areas->buildIndexes();
    }
    return *index;
}

void ExternalReads::buildIndexes() const {
    // Marks the indexes made in this call. forIndexesOf() also visits those built earlier, and
    // filling them again would double their links.
    std::vector<char> building(m_indexes.size(), 0);
    for (size_t s = 0; s < m_indexes.size(); ++s) {
        if (!m_indexes[s] && m_readCounts[s] > 0) {
            m_indexes[s] = std::make_unique<SheetIndex>();
            building[s] = 1;
        }
    }
    // One pass over the formulas fills every new index.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        forIndexesOf(m_slots[i], [&](int sheet, SheetIndex& index) {
            if (building[size_t(sheet)])
                this->index(quint32(i), sheet, index);
        });
    }
    for (size_t s = 0; s < m_indexes.size(); ++s) {
        if (building[s] && m_indexes[s]->areas)
            m_indexes[s]->areas->buildIndexes();
    }
}

// Slots stay in place; their keys change and the cell map is built anew, so entries of deleted or
// moved cells vanish with the old one.
void ExternalReads::moveFormulas(const GridShift& shift) {
    DenseCellMap<int> ids(-1);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        if (slot.count == 0)
            continue;
        const auto to = DependencyGraph::moved(shift, slot.key);
        if (!to) {
            // Runs while the slot still has its old key and before the area graphs are moved
            // below, since the graphs know the formula by that key until then.
            detach(slot);
            m_freeSlots.push_back(int(i));
            continue;
        }
        slot.key = *to;
        ids(DependencyGraph::colOf(slot.key), DependencyGraph::rowOf(slot.key)) = int(i);
    }
    m_slotIds = std::move(ids);
    // The chains name slots, which stay; areas are read by cells that move.
    for (const std::unique_ptr<SheetIndex>& index : m_indexes) {
        if (index && index->areas)
            index->areas->move(shift, true, false);
    }
}

// Rewrites the reads in place. Slot ids and formula keys do not change, so the indexes of other
// sheets stay valid.
QList<Key> ExternalReads::moveReads(const QString& sheet, const GridShift& shift) {
    QList<Key> again;
    const int id = findSheet(sheet);
    if (id < 0 || m_readCounts[size_t(id)] == 0)
        return again;
    // The sheet's index names cells that move: made again after, if it was made.
    const bool indexed = bool(m_indexes[size_t(id)]);
    m_indexes[size_t(id)].reset();
    const bool rows = shift.axis == GridShift::Axis::Rows;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        Read* reads = m_pool.data() + slot.begin;
        quint32 kept = 0;
        bool read = false, cut = false;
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
            }
            // Kept reads close up toward the front of the run, those of other sheets included;
            // what is left over at its end becomes garbage.
            reads[kept++] = one;
        }
        m_poolGarbage += slot.count - kept;
        slot.count = kept;
        if (cut)
            again.append(slot.key);
        // A slot left with no reads is given back here. `read` tells it from one that was free
        // already, which must not enter m_freeSlots twice.
        if (read && kept == 0) {
            m_slotIds(DependencyGraph::colOf(slot.key), DependencyGraph::rowOf(slot.key)) = -1;
            m_freeSlots.push_back(int(i));
        }
    }
    if (indexed && m_readCounts[size_t(id)] > 0)
        indexOf(id);
    return again;
}
