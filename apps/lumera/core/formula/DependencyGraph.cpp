/*
 * Keeps which cells and areas a sheet's formulas read, and answers which formulas read a cell and
 * in what order to evaluate them. A formula has a slot, found by position through m_ids; its cells
 * lie in m_cellPool or a shared list, and its areas are ids into m_areas, where equal rectangles
 * are one record. The reader index and the area blocks are built on the first question and kept up
 * to date from then on. A claim ties an origin cell to an area: reading a cell there counts as
 * reading the origin, unless the claim is blocked.
 */
#include "formula/DependencyGraph.h"

#include "model/Sheet.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

using Key = DependencyGraph::Key;

void sortUnique(QList<Key>& list) {
    // Lists gathered cell by cell are mostly a few sorted runs (the readers of
    // a column's cells): those are merged rather than sorted again.
    constexpr size_t kMaxRuns = 8;
    // The list 1, 5, 9, 2, 6 falls once, so its runs start at 0 and 3 and one merge sorts it.
    // Counting stops at the ninth run, and the whole list is then sorted instead.
    std::vector<qsizetype> runStarts{0};
    for (qsizetype i = 1; i < list.size() && runStarts.size() <= kMaxRuns; ++i) {
        if (list[i] < list[i - 1])
            runStarts.push_back(i);
    }
    if (runStarts.size() > kMaxRuns) {
        std::sort(list.begin(), list.end());
    } else {
        for (size_t r = 1; r < runStarts.size(); ++r) {
            // The part before run r is already sorted. Merging takes in the run up to where the
            // next one starts, or up to the list's end for the last.
            const qsizetype end = r + 1 < runStarts.size() ? runStarts[r + 1] : list.size();
            std::inplace_merge(list.begin(), list.begin() + runStarts[r], list.begin() + end);
        }
    }
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

// The first reader lies in the record itself, so a cell read by one formula needs no list. `more`
// is the number of a pooled list plus one, 0 meaning none. Duplicates are not looked for: callers
// pass each cell or area of a formula once, and removeReader() takes out one entry.
void DependencyGraph::addReader(MoreReaders& pool, Readers& readers, Key f) {
    if (readers.count++ == 0) {
        readers.first = f;
        return;
    }
    if (!readers.more) {
        if (!pool.free.empty()) {
            readers.more = pool.free.back();
            pool.free.pop_back();
        } else {
            pool.lists.emplace_back();
            readers.more = quint32(pool.lists.size());
        }
    }
    pool.lists[readers.more - 1].push_back(f);
}

// Takes out one entry for f and fills its place with the last of the list, so readers stand in no
// fixed order. When f is not found the count stays as it was.
void DependencyGraph::removeReader(MoreReaders& pool, Readers& readers, Key f) {
    if (readers.count == 0)
        return;
    std::vector<Key>* more = readers.more ? &pool.lists[readers.more - 1] : nullptr;
    if (readers.first == f) {
        // The inline place is refilled from the list, so `count` stays one more than the list's
        // length while a reader is left. With A inline and B, C in the list, removing A leaves C
        // inline and B in the list.
        if (more) {
            readers.first = more->back();
            more->pop_back();
        }
    } else {
        if (!more)
            return;
        auto it = std::find(more->begin(), more->end(), f);
        if (it == more->end())
            return;
        *it = more->back();
        more->pop_back();
    }
    --readers.count;
    if (more && more->empty()) {
        // The swap gives the vector's memory back, which clear() would not. The list's number is
        // then free for the next record that gets a second reader.
        std::vector<Key>().swap(*more);
        pool.free.push_back(readers.more);
        readers.more = 0;
    }
}

// A new graph replaces everything at once, the indexes and the cached order included. Only the
// density is carried over.
void DependencyGraph::clear() {
    *this = DependencyGraph(m_density);
}

// The cells come in slot order, which need not follow positions: a freed slot is taken by the next
// formula added.
QList<Key> DependencyGraph::formulaCells() const {
    QList<Key> out;
    out.reserve(m_formulaCount);
    for (const Slot& slot : m_slots) {
        if (slot.alive())
            out.append(slot.key());
    }
    return out;
}

// An Order holds slot numbers, so this must be asked before the graph changes; a slot freed and
// taken again would give another formula's key.
QList<Key> DependencyGraph::keysOf(const Order& order) const {
    QList<Key> out;
    out.reserve(qsizetype(order.ordered.size()));
    for (int slot : order.ordered)
        out.append(keyOf(slot));
    return out;
}

void DependencyGraph::reserve(qsizetype formulas) {
    m_slots.reserve(size_t(formulas));
}

// --- building ---------------------------------------------------------------

template <typename F> void DependencyGraph::forEachCell(const Slot& s, F&& fn) const {
    // `cells` is 0 for none, an offset into m_cellPool, or a shared list's id marked with
    // kSharedBit. Offset 0 can mean "none" because entry 0 of the pool is filler, which
    // compactPools() and move() keep. Whatever the form, the cells are handed over ascending and
    // once each; move() relies on that when it compares two lists position by position.
    if (s.cells == 0)
        return;
    if (!(s.cells & kSharedBit)) {
        // The first entry is the count: a list of three cells is stored as 3, k1, k2, k3.
        const Key* list = m_cellPool.data() + s.cells;
        for (Key i = 1; i <= list[0]; ++i)
            fn(list[i]);
        return;
    }
    const SharedList& shared = m_shared[s.cells & ~kSharedBit];
    const SharedCell* begin = m_sharedPool.data() + shared.begin;
    const int col = s.col, row = int(s.row);
    // A shared cell holds an offset in a relative part and a position in an absolute one. For a
    // formula at column 2, row 5, the relative entry (-1, 0) gives column 1, row 5. A place off
    // the sheet gives none.
    const auto place = [&](const SharedCell& c) -> std::optional<Key> {
        const qint64 pc = c.absCol ? c.col : qint64(col) + c.col;
        const qint64 pr = c.absRow ? c.row : qint64(row) + c.row;
        if (pc < 0 || pr < 0 || pc >= kMaxColumns || pr >= kMaxRows)
            return std::nullopt;
        return key(int(pc), int(pr));
    };
    if (shared.sortedOffsets) {
        // Offsets and positions are far from overflowing an int; off the
        // sheet either way is out of range as unsigned.
        for (quint32 i = 0; i < shared.count; ++i) {
            // As unsigned, -1 becomes 4294967295, so one comparison a part catches both edges.
            // Offsets in order stay in order when the same position is added to them, so nothing
            // is sorted here.
            const quint32 pc = quint32(col + begin[i].col), pr = quint32(row + begin[i].row);
            if (pc < quint32(kMaxColumns) && pr < quint32(kMaxRows))
                fn(key(int(pc), int(pr)));
        }
        return;
    }
    // Absolute parts mixed in: sorted here, as a list of the formula's own would be.
    constexpr quint32 kInline = 16;
    // Up to 16 cells are placed on the stack; only a longer list allocates.
    Key inlineKeys[kInline];
    std::vector<Key> heap;
    Key* keys = inlineKeys;
    if (shared.count > kInline) {
        heap.resize(shared.count);
        keys = heap.data();
    }
    quint32 n = 0;
    for (quint32 i = 0; i < shared.count; ++i) {
        if (const auto k = place(begin[i]))
            keys[n++] = *k;
    }
    // An absolute and a relative entry may fall on one cell for some formulas and on two for
    // others, so duplicates can only be dropped here, formula by formula.
    std::sort(keys, keys + n);
    for (quint32 i = 0; i < n; ++i) {
        if (i == 0 || keys[i] != keys[i - 1])
            fn(keys[i]);
    }
}

// Gives the id of a stored list equal to this one, adding it when there is none, so formulas of
// one relative shape share it. An id stays valid through later additions and through move();
// clear() drops the lists.
int DependencyGraph::sharedCells(const std::vector<SharedCell>& cells) {
    std::vector<SharedCell> list;
    list.reserve(cells.size());
    // Padding bytes would make equal lists differ as bytes.
    for (const SharedCell& c : cells)
        list.push_back(SharedCell{c.col, c.row, c.absCol, c.absRow});
    // Only a list without absolute parts can be sorted once for all its formulas: $B$2 lies before
    // some of them and after others.
    const bool relative =
        std::none_of(list.begin(), list.end(), [](const SharedCell& c) { return c.absCol || c.absRow; });
    if (relative) {
        const auto byOffset = [](const SharedCell& a, const SharedCell& b) {
            return std::pair(a.col, a.row) < std::pair(b.col, b.row);
        };
        std::sort(list.begin(), list.end(), byOffset);
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    // Ten bytes a cell: four for the column, four for the row and one for each flag. A list with
    // absolute parts is kept in the order given, so the same cells in another order make a second
    // list there.
    QByteArray bytes(list.size() * 10, Qt::Uninitialized);
    char* out = bytes.data();
    for (const SharedCell& c : list) {
        std::memcpy(out, &c.col, 4);
        std::memcpy(out + 4, &c.row, 4);
        out[8] = char(c.absCol);
        out[9] = char(c.absRow);
        out += 10;
    }
    if (const auto it = m_sharedIds.constFind(bytes); it != m_sharedIds.cend())
        return *it;
    const int id = int(m_shared.size());
    m_shared.push_back(SharedList{quint32(m_sharedPool.size()), quint32(list.size()), relative});
    m_sharedPool.insert(m_sharedPool.end(), list.begin(), list.end());
    m_sharedIds.insert(bytes, id);
    return id;
}

// Takes the formula out of the reader index and of its areas' users, then empties the slot's
// references. Both walks must come first, while the slot still points at its lists. The pool
// entries stay where they are and are only counted as garbage for compactPools().
void DependencyGraph::detach(Slot& slot) {
    if (m_readersBuilt) {
        forEachCell(slot, [&](Key p) {
            // find() is used rather than operator(), which would allocate a chunk for a cell
            // without an entry.
            if (Readers* readers = m_cellDependents.find(colOf(p), rowOf(p)))
                removeReader(m_moreReaders, *readers, slot.key());
        });
    }
    const Key k = slot.key();
    for (int id : areasOf(slot))
        releaseArea(id, k);
    if (const quint32 n = cellListSize(slot))
        m_poolGarbage += n + 1;
    // One more than the number of ids, because the count entry is left behind too.
    if (!(slot.flags & kOneArea) && slot.areas != 0)
        m_poolGarbage += size_t(m_areaPool[size_t(slot.areas)]) + 1;
    slot.flags &= quint16(~kOneArea);
    slot.areas = 0;
    slot.cells = 0;
}

// Copies the lists still in use to new pools and points their slots at the copies. Freed slots
// were emptied by detach() and copy nothing. Any offset into the old pools is void afterwards.
void DependencyGraph::compactPools() {
    std::vector<Key> cells{0};
    std::vector<int> areas{0};
    for (Slot& slot : m_slots) {
        if (const quint32 n = cellListSize(slot)) {
            const quint32 begin = quint32(cells.size());
            cells.insert(cells.end(), m_cellPool.begin() + slot.cells, m_cellPool.begin() + slot.cells + n + 1);
            slot.cells = begin;
        }
    }
    for (Slot& slot : m_slots) {
        if ((slot.flags & kOneArea) || slot.areas == 0)
            continue;
        const auto at = m_areaPool.begin() + slot.areas;
        const int begin = int(areas.size());
        // *at is the list's count, so this copies the count and the ids that follow it.
        areas.insert(areas.end(), at, at + *at + 1);
        slot.areas = begin;
    }
    m_cellPool = std::move(cells);
    m_areaPool = std::move(areas);
    m_poolGarbage = 0;
}

// Gives the formula a slot without precedents. A formula already known is detached and keeps its
// slot, and so its place in the full order; otherwise a freed or a new slot is taken. The
// reference points into m_slots and may dangle once another formula is added.
DependencyGraph::Slot& DependencyGraph::placeFormula(Key formula) {
    Q_ASSERT(colOf(formula) < kMaxColumns && rowOf(formula) < kMaxRows);
    m_fullOrder.reset();
    int& idAt = m_ids(colOf(formula), rowOf(formula));
    int id = idAt;
    if (id >= 0) {
        detach(m_slots[size_t(id)]);
    } else {
        if (!m_freeSlots.empty()) {
            id = m_freeSlots.back();
            m_freeSlots.pop_back();
        } else {
            id = int(m_slots.size());
            m_slots.emplace_back();
        }
        idAt = id;
        ++m_formulaCount;
        m_slots[size_t(id)] = slotFor(formula, 0);
    }
    // Compacting passes over all slots, so it waits for more than 4096 garbage entries that also
    // exceed half of the pools: 5000 of 9000 start it, 5000 of 12000 do not. Callers take their
    // pool offsets after this call, because the lists may have moved.
    if (m_poolGarbage > 4096 && m_poolGarbage > (m_cellPool.size() + m_areaPool.size()) / 2)
        compactPools();
    return m_slots[size_t(id)];
}

void DependencyGraph::addReaders(const Slot& slot) const {
    // Before the index is built there is nothing to update: ensureReaders() goes through all slots
    // then. Filling a graph nobody has asked yet so costs no indexing.
    if (m_readersBuilt)
        forEachCell(slot, [&](Key p) { addReader(m_moreReaders, m_cellDependents(colOf(p), rowOf(p)), slot.key()); });
}

void DependencyGraph::attachAreas(Slot& slot, const QList<Area>& areas) {
    if (areas.isEmpty())
        return;
    const Key k = slot.key();
    // A single area's id is held in the slot, marked by kOneArea, and takes no room in the pool.
    if (areas.size() == 1) {
        const int id = areaId(areas.front());
        addReader(m_areaUsers, m_areas[size_t(id)].users, k);
        slot.areas = id;
        slot.flags |= kOneArea;
        return;
    }
    const size_t begin = m_areaPool.size();
    m_areaPool.push_back(0);
    for (const Area& area : areas) {
        const int id = areaId(area);
        // Equal areas have equal ids. A formula naming A1:A9 twice must become its user once,
        // because detach() releases each listed id once.
        if (std::find(m_areaPool.begin() + begin + 1, m_areaPool.end(), id) != m_areaPool.end())
            continue;
        m_areaPool.push_back(id);
        addReader(m_areaUsers, m_areas[size_t(id)].users, k);
    }
    m_areaPool[begin] = int(m_areaPool.size() - begin - 1);
    slot.areas = int(begin);
}

// Replaces what the formula reads. The cells may come in any order and with duplicates; they are
// sorted at the end of the pool, because forEachCell() hands the list out as it lies.
void DependencyGraph::setPrecedents(Key formula, const QList<Key>& cells, const QList<Area>& areas) {
    Slot& slot = placeFormula(formula);
    if (!cells.isEmpty()) {
        const size_t begin = m_cellPool.size();
        m_cellPool.push_back(0);
        m_cellPool.insert(m_cellPool.end(), cells.begin(), cells.end());
        if (cells.size() > 1) {
            std::sort(m_cellPool.begin() + begin + 1, m_cellPool.end());
            m_cellPool.erase(std::unique(m_cellPool.begin() + begin + 1, m_cellPool.end()), m_cellPool.end());
        }
        // Filled in once duplicates are gone: C1, A1, C1 is stored as 2, A1, C1.
        m_cellPool[begin] = Key(m_cellPool.size() - begin - 1);
        slot.cells = quint32(begin);
    }
    addReaders(slot);
    attachAreas(slot, areas);
}

// Like setPrecedents(), with the cells given by an id from the method sharedCells(). The slot
// keeps only that id, and an empty list leaves `cells` at 0, which means none.
void DependencyGraph::setSharedPrecedents(Key formula, int sharedCells, const QList<Area>& areas) {
    Q_ASSERT(sharedCells >= 0 && size_t(sharedCells) < m_shared.size());
    Slot& slot = placeFormula(formula);
    if (m_shared[size_t(sharedCells)].count > 0)
        slot.cells = quint32(sharedCells) | kSharedBit;
    addReaders(slot);
    attachAreas(slot, areas);
}

// Frees the slot for a later formula and drops the cell's claim with it. A cell without a formula
// returns early, and nothing of it is changed.
void DependencyGraph::removeFormula(Key cell) {
    const int id = slotOf(cell);
    if (id < 0)
        return;
    m_fullOrder.reset();
    Slot& slot = m_slots[size_t(id)];
    detach(slot);
    // Cleared after detach(), which needs kOneArea to read the slot's areas.
    slot.flags = 0;
    m_freeSlots.push_back(id);
    m_ids(colOf(cell), rowOf(cell)) = -1;
    --m_formulaCount;
    removeClaim(cell);
}

size_t DependencyGraph::hashOf(const Area& a) {
    quint64 h = quint64(quint32(a.left)) * 0x9E3779B97F4A7C15ull;
    h = (h ^ quint32(a.top)) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ quint32(a.right)) * 0x165667B19E3779F9ull;
    h = (h ^ quint32(a.bottom)) * 0x9E3779B97F4A7C15ull;
    // The shift folds high bits into the low ones, which are the bits the table's mask keeps.
    return size_t(h ^ (h >> 29));
}

// Linear probing: starts at the hash's place and goes on, wrapping round, until it meets the area
// or an empty entry, which holds -1. The search ends because indexAreaId() keeps at least half of
// the table empty. The mask works because the table's size is a power of two.
int DependencyGraph::findAreaId(const Area& area) const {
    if (m_areaTable.empty())
        return -1;
    const size_t mask = m_areaTable.size() - 1;
    for (size_t i = hashOf(area) & mask;; i = (i + 1) & mask) {
        const int id = m_areaTable[i];
        if (id < 0 || m_areas[size_t(id)].area == area)
            return id;
    }
}

// The area must already stand in m_areas and must not be in the table yet. In a table of 64 the
// 33rd id doubles the size to 128. The old ids are then entered again, since their places depend
// on the mask.
void DependencyGraph::indexAreaId(int id) {
    if (2 * (m_areaTableUsed + 1) > m_areaTable.size()) {
        std::vector<int> old = std::exchange(m_areaTable, std::vector<int>(std::max<size_t>(64, 2 * m_areaTable.size()), -1));
        m_areaTableUsed = 0;
        // These calls don't grow the table again: doubled, it has room for all the old ids.
        for (int kept : old)
            if (kept >= 0)
                indexAreaId(kept);
    }
    const size_t mask = m_areaTable.size() - 1;
    size_t i = hashOf(m_areas[size_t(id)].area) & mask;
    while (m_areaTable[i] >= 0)
        i = (i + 1) & mask;
    m_areaTable[i] = id;
    ++m_areaTableUsed;
}

// Linear probing's deletion: the ids after the hole that would no longer be
// found past it move back into it.
void DependencyGraph::unindexAreaId(int id) {
    // The record must still hold the area, whose hash leads to the entry. Simply emptying the
    // entry would end the search for ids placed after it too early.
    const size_t mask = m_areaTable.size() - 1;
    size_t hole = hashOf(m_areas[size_t(id)].area) & mask;
    while (m_areaTable[hole] != id)
        hole = (hole + 1) & mask;
    for (size_t i = (hole + 1) & mask; m_areaTable[i] >= 0; i = (i + 1) & mask) {
        const size_t home = hashOf(m_areas[size_t(m_areaTable[i])].area) & mask;
        // Stays when its home lies cyclically in (hole, i].
        if (((i - home) & mask) < ((i - hole) & mask))
            continue;
        m_areaTable[hole] = m_areaTable[i];
        hole = i;
    }
    m_areaTable[hole] = -1;
    --m_areaTableUsed;
}

// Equal rectangles get one id, so they share a record and its users. A new id has no user yet, and
// the caller must add one: an area without users is treated as free.
int DependencyGraph::areaId(const Area& area) {
    if (const int found = findAreaId(area); found >= 0)
        return found;
    int id;
    if (!m_freeAreaIds.empty()) {
        id = m_freeAreaIds.back();
        m_freeAreaIds.pop_back();
        m_areas[size_t(id)] = AreaRecord{area, {}};
    } else {
        id = int(m_areas.size());
        m_areas.push_back(AreaRecord{area, {}});
    }
    indexAreaId(id);
    // Until the blocks are built this can wait, as ensureBlocks() takes in all areas in use.
    if (m_blocksBuilt)
        indexArea(id);
    return id;
}

// Drops one user and frees the id when it was the last. The blocks keep listing the freed id and
// are only marked dirty; rebuild() drops it before the next search there.
void DependencyGraph::releaseArea(int id, Key user) {
    AreaRecord& record = m_areas[size_t(id)];
    removeReader(m_areaUsers, record.users, user);
    if (!record.users.isEmpty())
        return;
    unindexAreaId(id);
    if (m_blocksBuilt) {
        for (int b = record.area.left / kBlockWidth; b <= record.area.right / kBlockWidth; ++b) {
            if (size_t(b) < m_blocks.size())
                m_blocks[size_t(b)].dirty = true;
        }
    }
    m_freeAreaIds.push_back(id);
}

// --- rows and columns moved ----------------------------------------------------

// Everything is laid out afresh in one pass over the slots, in their order
// (the order a full evaluation follows); the indexes for dependents are built
// again on the next question.
QList<Key> DependencyGraph::move(const GridShift& shift, bool formulaCells, bool namedCells) {
    // formulaCells moves the formulas' own positions, namedCells the cells and areas they read.
    // Returned are the formulas, at their new places, that named a deleted cell, or an area that
    // was cut or spans the sheet from edge to edge.
    const bool rows = shift.axis == GridShift::Axis::Rows;
    QList<Key> again;

    // The graph after the edit: its areas found by rectangle as they are
    // added, so areas the edit made equal become one.
    DependencyGraph out(m_density);
    // From old area ids to new ones; -1 for an area without users or one the edit leaves nothing
    // of.
    std::vector<int> newId(m_areas.size(), -1);
    std::vector<char> cut(m_areas.size(), 0);
    for (size_t id = 0; id < m_areas.size(); ++id) {
        if (m_areas[id].users.isEmpty())
            continue;
        Area area = m_areas[id].area;
        if (namedCells) {
            int& first = rows ? area.top : area.left;
            int& last = rows ? area.bottom : area.right;
            // Whole columns (or rows) read every row whatever moves: rows
            // inserted above the first stay in them, as the text B:B does,
            // and move the cells they hold, so what reads a position in them
            // (XMATCH, INDEX) reads again.
            const bool whole = first == 0 && last == (rows ? kMaxRows : kMaxColumns) - 1;
            cut[id] = whole || shift.cuts(first, last);
            if (!whole) {
                const auto span = shift.span(first, last);
                if (!span)
                    continue;
                std::tie(first, last) = *span;
            }
        }
        newId[id] = out.areaId(area);
    }

    std::vector<Slot> movedSlots;
    movedSlots.reserve(size_t(m_formulaCount));
    std::vector<Key> cellPool{0};
    cellPool.reserve(m_cellPool.size());
    std::vector<int>& areaPool = out.m_areaPool;
    areaPool.reserve(m_areaPool.size());
    DenseCellMap<int> ids(-1, m_ids.chunkShift());
    for (const Slot& slot : m_slots) {
        if (!slot.alive())
            continue;
        Key k = slot.key();
        if (formulaCells) {
            const auto to = moved(shift, k);
            // A formula without a new place was deleted. It is left out of the new graph and not
            // returned.
            if (!to)
                continue;
            k = *to;
        }
        bool attachAgain = false;
        Slot placed = slotFor(k, 0);
        // Moving keeps the cells in key order: rows move in step within a
        // column, columns in step among themselves.
        const size_t cellBegin = cellPool.size();
        // Room for the count. It is filled in below, or cut off again with the cells when the slot
        // needs no list of its own.
        cellPool.push_back(0);
        forEachCell(slot, [&](Key p) {
            if (namedCells) {
                const auto to = moved(shift, p);
                if (!to) {
                    attachAgain = true;
                    return;
                }
                p = *to;
            }
            cellPool.push_back(p);
        });
        const size_t cellCount = cellPool.size() - cellBegin - 1;
        // A shared list stays shared while it still gives the cells named
        // (the edit did not come between a formula and what it reads).
        bool stillShared = (slot.cells & kSharedBit) != 0;
        if (stillShared) {
            size_t i = cellBegin + 1;
            // Reads the shared list from the new position and compares it with the moved cells. A
            // formula in row 9 naming row 4 holds the offset -5. A row inserted above both keeps
            // it; one inserted between them makes it -6, and the formula gets its own list.
            forEachCell(slotFor(k, slot.cells), [&](Key p) {
                stillShared = stillShared && i < cellPool.size() && cellPool[i] == p;
                ++i;
            });
            stillShared = stillShared && i == cellPool.size();
        }
        if (stillShared || cellCount == 0) {
            cellPool.resize(cellBegin);
            placed.cells = stillShared ? slot.cells : 0;
        } else {
            cellPool[cellBegin] = Key(cellCount);
            placed.cells = quint32(cellBegin);
        }
        const size_t areaBegin = areaPool.size();
        areaPool.push_back(0);
        for (int id : areasOf(slot)) {
            attachAgain = attachAgain || cut[size_t(id)];
            const int n = newId[size_t(id)];
            // Areas that differed before the edit may have become one, so duplicates are looked
            // for again.
            if (n < 0 || std::find(areaPool.begin() + areaBegin + 1, areaPool.end(), n) != areaPool.end())
                continue;
            areaPool.push_back(n);
            addReader(out.m_areaUsers, out.m_areas[size_t(n)].users, k);
        }
        const size_t areaCount = areaPool.size() - areaBegin - 1;
        if (areaCount == 1) {
            placed.areas = areaPool.back();
            placed.flags |= kOneArea;
        } else if (areaCount > 1) {
            areaPool[areaBegin] = int(areaCount);
            placed.areas = int(areaBegin);
        }
        if (areaCount <= 1)
            areaPool.resize(areaBegin);
        ids(colOf(k), rowOf(k)) = int(movedSlots.size());
        movedSlots.push_back(placed);
        if (attachAgain)
            again.append(k);
    }

    QHash<Key, Area> claims;
    QSet<Key> blockedClaims;
    for (auto it = m_claims.cbegin(); it != m_claims.cend(); ++it) {
        const auto origin = formulaCells ? moved(shift, it.key()) : std::optional<Key>(it.key());
        Area area = *it;
        int& first = rows ? area.top : area.left;
        int& last = rows ? area.bottom : area.right;
        const auto span = shift.span(first, last);
        if (!origin || !span)
            continue;
        std::tie(first, last) = *span;
        claims.insert(*origin, area);
        // Asked by the old origin, since this graph keeps its claims until the assignment below.
        if (isBlockedClaim(it.key()))
            blockedClaims.insert(*origin);
    }

    // Areas whose every reader was deleted go.
    for (size_t id = 0; id < out.m_areas.size(); ++id) {
        if (out.m_areas[id].users.isEmpty()) {
            out.unindexAreaId(int(id));
            out.m_freeAreaIds.push_back(int(id));
        }
    }
    out.m_formulaCount = qsizetype(movedSlots.size());
    out.m_slots = std::move(movedSlots);
    out.m_ids = std::move(ids);
    out.m_cellPool = std::move(cellPool);
    // Taken over with their ids, since slots that kept a shared list were compared with it above.
    // This must wait until the loop is done, because forEachCell() reads these lists.
    out.m_shared = std::move(m_shared);
    out.m_sharedPool = std::move(m_sharedPool);
    out.m_sharedIds = std::move(m_sharedIds);
    out.m_claims = std::move(claims);
    out.m_blockedClaims = std::move(blockedClaims);
    *this = std::move(out);
    // The bands depend on the rows, so they are filled anew from the moved claims.
    for (auto it = m_claims.cbegin(); it != m_claims.cend(); ++it)
        indexClaim(it.key(), *it);
    return again;
}

// --- indexes for dependents ---------------------------------------------------

void DependencyGraph::buildIndexes() const {
    // Without this call the first question that needs an index builds it. The blocks' trees still
    // wait for the first search, as indexArea() only marks the blocks dirty.
    ensureReaders();
    ensureBlocks();
}

void DependencyGraph::ensureReaders() const {
    if (m_readersBuilt)
        return;
    // Set before the loop, because addReaders() does nothing while it is false.
    m_readersBuilt = true;
    for (const Slot& slot : m_slots) {
        if (slot.alive())
            addReaders(slot);
    }
}

// Blocks are bands of kBlockWidth columns, and an area is listed in every block it touches.
// Nothing is sorted here: many areas can be added one after another, and the next search rebuilds
// the block once.
void DependencyGraph::indexArea(int id) const {
    const Area& area = m_areas[size_t(id)].area;
    for (int b = area.left / kBlockWidth; b <= area.right / kBlockWidth; ++b) {
        if (size_t(b) >= m_blocks.size())
            m_blocks.resize(size_t(b) + 1);
        Block& block = m_blocks[size_t(b)];
        block.ids.push_back(id);
        block.dirty = true;
    }
}

void DependencyGraph::ensureBlocks() const {
    if (m_blocksBuilt)
        return;
    m_blocksBuilt = true;
    for (size_t id = 0; id < m_areas.size(); ++id) {
        if (!m_areas[id].users.isEmpty())
            indexArea(int(id));
    }
}

// Makes a segment tree over the block's areas, sorted by top row. Node 1 is the root, node i has
// the children 2i and 2i + 1, and the leaves start at `size`, a power of two. A node keeps the
// largest bottom, the smallest left and the largest right found below it. Three areas take four
// leaves, the last with bounds that no question meets.
void DependencyGraph::rebuild(int blockIndex, Block& block) const {
    // Keep the live areas that still reach this block (ids are reused).
    std::vector<int> live;
    for (int id : block.ids) {
        const AreaRecord& r = m_areas[size_t(id)];
        if (r.users.isEmpty())
            continue;
        if (r.area.right / kBlockWidth < blockIndex || r.area.left / kBlockWidth > blockIndex)
            continue;
        live.push_back(id);
    }
    std::sort(live.begin(), live.end());
    // An id freed and taken again in the same block is listed twice, and its users would be
    // visited twice.
    live.erase(std::unique(live.begin(), live.end()), live.end());
    block.ids = live;
    std::sort(live.begin(), live.end(),
              [this](int a, int b) { return m_areas[size_t(a)].area.top < m_areas[size_t(b)].area.top; });
    block.byTop = std::move(live);
    const size_t n = block.byTop.size();
    size_t size = 1;
    while (size < n)
        size <<= 1;
    block.maxBottom.assign(2 * size, -1);
    block.minLeft.assign(2 * size, std::numeric_limits<int>::max());
    block.maxRight.assign(2 * size, -1);
    for (size_t i = 0; i < n; ++i) {
        const Area& a = m_areas[size_t(block.byTop[i])].area;
        block.maxBottom[size + i] = a.bottom;
        block.minLeft[size + i] = a.left;
        block.maxRight[size + i] = a.right;
    }
    for (size_t i = size - 1; i >= 1; --i) {
        block.maxBottom[i] = std::max(block.maxBottom[2 * i], block.maxBottom[2 * i + 1]);
        block.minLeft[i] = std::min(block.minLeft[2 * i], block.minLeft[2 * i + 1]);
        block.maxRight[i] = std::max(block.maxRight[2 * i], block.maxRight[2 * i + 1]);
    }
    block.dirty = false;
}

template <typename F> void DependencyGraph::forAreasMeeting(const Area& area, F&& fn) const {
    // Calls fn once for each area in use that meets the rectangle. fn must not add or release
    // areas: that could move the blocks or change the records this walk is reading.
    ensureBlocks();
    const int first = std::max(area.left / kBlockWidth, 0);
    const int last = std::min(area.right / kBlockWidth, int(m_blocks.size()) - 1);
    for (int blockIndex = first; blockIndex <= last; ++blockIndex) {
        Block& block = m_blocks[size_t(blockIndex)];
        if (block.dirty)
            rebuild(blockIndex, block);
        // The whole block passed over at its tree's root (a running total's
        // areas down A, asked about the totals' own cells in B), before
        // searching its areas by top row.
        if (block.byTop.empty() || block.maxBottom[1] < area.top || block.maxRight[1] < area.left ||
            block.minLeft[1] > area.right)
            continue;
        // Areas with top <= area.bottom form a prefix; descend only where some bottom >= area.top.
        const auto firstAfter =
            std::upper_bound(block.byTop.begin(), block.byTop.end(), area.bottom,
                             [this](int r, int id) { return r < m_areas[size_t(id)].area.top; });
        // With tops 1, 4 and 9 and a question reaching down to row 5, the prefix is 2: the third
        // area starts too low to meet it.
        const size_t prefix = size_t(firstAfter - block.byTop.begin());
        if (prefix == 0)
            continue;
        const size_t size = block.maxBottom.size() / 2;
        // A tree node with the range of leaves [lo, hi) below it, as places in byTop.
        struct Node {
            size_t index, lo, hi;
        };
        std::vector<Node> stack{{1, 0, size}};
        while (!stack.empty()) {
            const Node node = stack.back();
            stack.pop_back();
            // An inner node's bounds may come from different areas, so getting past this test
            // means only that a leaf below may meet the rectangle.
            if (node.lo >= prefix || block.maxBottom[node.index] < area.top ||
                block.maxRight[node.index] < area.left || block.minLeft[node.index] > area.right)
                continue;
            if (node.hi - node.lo == 1) {
                const int id = block.byTop[node.lo];
                const Area& met = m_areas[size_t(id)].area;
                // An area in several blocks is reported by the first block both share.
                if (met.intersects(area) && std::max(met.left, area.left) / kBlockWidth == blockIndex)
                    fn(id);
                continue;
            }
            const size_t mid = (node.lo + node.hi) / 2;
            // Pushed first so that the left half, which holds the smaller tops, is walked first.
            stack.push_back({2 * node.index + 1, mid, node.hi});
            stack.push_back({2 * node.index, node.lo, mid});
        }
    }
}

template <typename F> void DependencyGraph::forAreasCovering(int col, int row, F&& fn) const {
    forAreasMeeting(Area{col, row, col, row}, std::forward<F>(fn));
}

std::optional<std::pair<int, DependencyGraph::Area>> DependencyGraph::innerArea(const Area& area) const {
    // Small areas cost little to walk whole, and columns without formulas
    // nothing.
    if ((qint64(area.right) - area.left + 1) * (qint64(area.bottom) - area.top + 1) < kMinChainedArea ||
        !m_ids.holdsAnyIn(area.left, area.right))
        return std::nullopt;
    // Gives the inner area's id with the strip it lacks. When A1:A99 is read as well, a large
    // enough A1:A100 becomes that area and the strip A100. The two together cover the whole, so it
    // does not matter which match is taken. The inner area is smaller than the outer one, so these
    // links can't form a cycle by themselves.
    const auto find = [&](const Area& inner, const Area& strip) -> std::optional<std::pair<int, Area>> {
        const int id = findAreaId(inner);
        if (id < 0)
            return std::nullopt;
        return std::pair{id, strip};
    };
    const Area& a = area;
    if (a.bottom > a.top) {
        if (auto found = find({a.left, a.top, a.right, a.bottom - 1}, {a.left, a.bottom, a.right, a.bottom}))
            return found;
        if (auto found = find({a.left, a.top + 1, a.right, a.bottom}, {a.left, a.top, a.right, a.top}))
            return found;
    }
    if (a.right > a.left) {
        if (auto found = find({a.left, a.top, a.right - 1, a.bottom}, {a.right, a.top, a.right, a.bottom}))
            return found;
        if (auto found = find({a.left + 1, a.top, a.right, a.bottom}, {a.left, a.top, a.left, a.bottom}))
            return found;
    }
    return std::nullopt;
}

// Appends without clearing, because order() stacks the precedents of several nodes in one vector.
// Callers wanting a fresh list clear it first.
void DependencyGraph::formulasIn(const Area& area, std::vector<int>& outSlots) const {
    // The slots by position, column by column, top down: only chunks where
    // formulas were placed are visited.
    m_ids.forEachIn(area.left, area.top, area.right, area.bottom, [&](int, int, int id) {
        // forEachIn() also visits the unused positions of a chunk, which hold -1.
        if (id >= 0)
            outSlots.push_back(id);
    });
}

// --- claims -------------------------------------------------------------------

void DependencyGraph::setClaim(Key origin, const Area& area, bool blocked) {
    // Setting the same claim again returns early, which keeps the cached full order.
    const auto it = m_claims.constFind(origin);
    if (it != m_claims.cend() && *it == area && isBlockedClaim(origin) == blocked)
        return;
    m_fullOrder.reset();
    // The old area leaves the index before insert() replaces it, because its bands are worked out
    // from that area.
    if (it != m_claims.cend())
        unindexClaim(origin, *it);
    m_claims.insert(origin, area);
    indexClaim(origin, area);
    if (blocked)
        m_blockedClaims.insert(origin);
    else
        m_blockedClaims.remove(origin);
}

void DependencyGraph::removeClaim(Key origin) {
    if (m_claims.isEmpty())
        return;
    const auto it = m_claims.constFind(origin);
    if (it == m_claims.cend())
        return;
    // Done before erase(), after which the area can no longer be read.
    unindexClaim(origin, *it);
    m_claims.erase(it);
    m_blockedClaims.remove(origin);
    m_fullOrder.reset();
}

// Claims are found by bands of rows; a claim over very many bands (a spill
// down a whole column) is kept in one list that every question looks through.
void DependencyGraph::indexClaim(Key origin, const Area& area) {
    const int first = area.top >> kClaimBandShift, last = area.bottom >> kClaimBandShift;
    if (last - first >= kWideClaimBands) {
        m_wideClaims.push_back(origin);
        return;
    }
    for (int band = first; band <= last; ++band)
        m_claimBands[band].push_back(origin);
}

// Chooses between the wide list and the bands by the same test as indexClaim(), so it must be
// given the area the claim was indexed with.
void DependencyGraph::unindexClaim(Key origin, const Area& area) {
    const auto drop = [origin](std::vector<Key>& keys) {
        keys.erase(std::remove(keys.begin(), keys.end(), origin), keys.end());
    };
    const int first = area.top >> kClaimBandShift, last = area.bottom >> kClaimBandShift;
    if (last - first >= kWideClaimBands) {
        drop(m_wideClaims);
        return;
    }
    for (int band = first; band <= last; ++band) {
        const auto it = m_claimBands.find(band);
        if (it == m_claimBands.end())
            continue;
        drop(*it);
        // Emptied bands go, because forClaimsMeeting() compares the number of bands with the
        // height of the question to pick the shorter walk.
        if (it->empty())
            m_claimBands.erase(it);
    }
}

template <typename F> void DependencyGraph::forClaimsMeeting(const Area& area, F&& fn) const {
    // Calls fn once for each claim meeting the area. Blocked claims are included, and callers
    // leave them out themselves where they must not count.
    for (Key origin : m_wideClaims)
        if (const Area claim = m_claims.value(origin); claim.intersects(area))
            fn(origin, claim);
    const int first = area.top >> kClaimBandShift, last = area.bottom >> kClaimBandShift;
    // A tall question against few bands: walk the bands there are.
    const auto visit = [&](int band, const std::vector<Key>& origins) {
        for (Key origin : origins) {
            const Area claim = m_claims.value(origin);
            // A claim in several bands is reported by the first band both share.
            if (claim.intersects(area) && std::max(claim.top, area.top) >> kClaimBandShift == band)
                fn(origin, claim);
        }
    };
    if (qint64(last) - first + 1 > m_claimBands.size()) {
        for (auto it = m_claimBands.cbegin(); it != m_claimBands.cend(); ++it)
            if (it.key() >= first && it.key() <= last)
                visit(it.key(), *it);
        return;
    }
    for (int band = first; band <= last; ++band)
        if (const auto it = m_claimBands.constFind(band); it != m_claimBands.cend())
            visit(band, *it);
}

std::optional<DependencyGraph::Area> DependencyGraph::claim(Key origin) const {
    if (m_claims.isEmpty())
        return std::nullopt;
    auto it = m_claims.find(origin);
    if (it == m_claims.end())
        return std::nullopt;
    return *it;
}

QList<Key> DependencyGraph::claimsCovering(Key cell) const {
    QList<Key> out;
    if (m_claims.isEmpty())
        return out;
    forClaimsMeeting(Area{colOf(cell), rowOf(cell), colOf(cell), rowOf(cell)}, [&](Key origin, const Area&) {
        // The cell's own claim is left out: order() and reads() already take the cell itself
        // through slotOf().
        if (origin != cell)
            out.append(origin);
    });
    return out;
}

QList<Key> DependencyGraph::claimsMeeting(const Area& area) const {
    QList<Key> out;
    if (!m_claims.isEmpty())
        forClaimsMeeting(area, [&](Key origin, const Area&) { out.append(origin); });
    return out;
}

// --- questions ------------------------------------------------------------------

template <typename F> void DependencyGraph::forEachDependent(Key cell, F&& fn, std::vector<char>* seenAreas) const {
    // Hands over the formulas that read the cell directly: those naming it, those reading an area
    // over it and, when it has an unblocked claim, the readers of what the claim covers. fn may
    // get one formula several times, so callers sort out duplicates or mark what they have seen.
    // seenAreas, when given, needs one entry for each area id.
    ensureReaders();
    // An area's readers are the same for every cell it covers: a walk that
    // marks areas visits them once, not once per covered cell.
    const auto firstVisit = [&](int id) {
        if (!seenAreas)
            return true;
        if ((*seenAreas)[size_t(id)])
            return false;
        (*seenAreas)[size_t(id)] = 1;
        return true;
    };
    const auto each = [&](const Readers& readers) { forEachReader(m_moreReaders, readers, fn); };
    if (const Readers* readers = m_cellDependents.find(colOf(cell), rowOf(cell)))
        each(*readers);
    forAreasCovering(colOf(cell), rowOf(cell), [&](int id) {
        if (!firstVisit(id))
            return;
        forEachUser(m_areas[size_t(id)], fn);
    });
    if (auto claimed = m_claims.find(cell); claimed != m_claims.end() && !isBlockedClaim(cell)) {
        const Area area = *claimed;
        // Readers of the claimed cells (only stored chunks are visited).
        m_cellDependents.forEachIn(area.left, area.top, area.right, area.bottom,
                                   [&](int c, int r, const Readers& readers) {
                                       // The origin's own readers were handed over above.
                                       if (key(c, r) != cell)
                                           each(readers);
                                   });
        forAreasMeeting(area, [&](int id) {
            if (firstVisit(id))
                forEachUser(m_areas[size_t(id)], fn);
        });
    }
}

QList<Key> DependencyGraph::dependents(Key cell) const {
    QList<Key> out;
    forEachDependent(cell, [&](Key k) { out.append(k); });
    sortUnique(out);
    return out;
}

QList<Key> DependencyGraph::dependentsOfAny(QList<Key> cells) const {
    QList<Key> out;
    // Claims, and areas outnumbering the cells, are looked up cell by cell.
    if (!m_claims.isEmpty() || qsizetype(m_areas.size()) > cells.size()) {
        std::vector<char> seenAreas(m_areas.size(), 0);
        for (Key cell : std::as_const(cells))
            forEachDependent(cell, [&](Key k) { out.append(k); }, &seenAreas);
        sortUnique(out);
        return out;
    }
    ensureReaders();
    if (!std::is_sorted(cells.cbegin(), cells.cend()))
        std::sort(cells.begin(), cells.end());
    for (Key cell : std::as_const(cells)) {
        if (const Readers* readers = m_cellDependents.find(colOf(cell), rowOf(cell)))
            forEachReader(m_moreReaders, *readers, [&](Key k) { out.append(k); });
    }
    // An area is read again when a cell of it changed: each column of it a
    // range of the sorted cells.
    if (!cells.isEmpty()) {
        // Keys sort by column first, so the first and the last one give the columns the cells
        // span.
        const int firstCol = colOf(cells.front()), lastCol = colOf(cells.back());
        for (const AreaRecord& record : m_areas) {
            if (record.users.isEmpty())
                continue;
            const Area& a = record.area;
            for (int col = std::max(a.left, firstCol); col <= std::min(a.right, lastCol); ++col) {
                // Finds the first changed cell at or below the area's top in this column. With
                // rows 3 and 20 changed, an area over rows 5 to 10 finds 20, which lies past its
                // bottom, so this column holds no change for it.
                const auto it = std::lower_bound(cells.cbegin(), cells.cend(), key(col, a.top));
                if (it != cells.cend() && *it <= key(col, a.bottom)) {
                    forEachUser(record, [&](Key k) { out.append(k); });
                    // One changed cell is enough, and going on would append the same users again.
                    break;
                }
            }
        }
    }
    sortUnique(out);
    return out;
}

// The formulas that name a cell of the area or an area meeting it. Claims are not followed here,
// unlike in dependents().
QList<Key> DependencyGraph::readersOf(const Area& area) const {
    ensureReaders();
    QList<Key> out;
    m_cellDependents.forEachIn(area.left, area.top, area.right, area.bottom, [&](int, int, const Readers& readers) {
        forEachReader(m_moreReaders, readers, [&](Key k) { out.append(k); });
    });
    forAreasMeeting(area, [&](int id) { forEachUser(m_areas[size_t(id)], [&](Key k) { out.append(k); }); });
    sortUnique(out);
    return out;
}

// Whether the formula reads the area, directly or through other formulas; false for a cell without
// a formula. Two walks take turns, forward from the area's readers and backward from the formula,
// so whichever has less to visit settles the answer. A formula with few precedents ends the search
// early even when very many formulas depend on the area.
bool DependencyGraph::reads(Key formula, const Area& area) const {
    const int target = slotOf(formula);
    if (target < 0)
        return false;
    // Forward: the readers of the area and what reads them.
    std::vector<char> seenForward(m_slots.size(), 0);
    std::vector<char> seenAreas(m_areas.size(), 0);
    std::vector<Key> forward;
    bool found = false;
    const auto visitForward = [&](Key k) {
        const int id = slotOf(k);
        if (id < 0 || seenForward[size_t(id)])
            return;
        seenForward[size_t(id)] = 1;
        // forEachDependent() can't be left halfway, so a hit is noted here and tested after the
        // call.
        found = found || id == target;
        forward.push_back(k);
    };
    for (Key k : readersOf(area))
        visitForward(k);
    if (found)
        return true;
    // Backward: what the formula reads, through cells, areas and claims.
    std::vector<char> seenBackward(m_slots.size(), 0);
    std::vector<int> backward{target};
    seenBackward[size_t(target)] = 1;
    const auto visitBackward = [&](int id) {
        if (id >= 0 && !seenBackward[size_t(id)]) {
            seenBackward[size_t(id)] = 1;
            backward.push_back(id);
        }
    };
    std::vector<int> inside;
    // One node of the backward walk: true when it names a cell of the area.
    const auto stepBackward = [&](int id) {
        const Slot& slot = m_slots[size_t(id)];
        bool hit = false;
        forEachCell(slot, [&](Key p) {
            if (hit || area.contains(colOf(p), rowOf(p))) {
                hit = true;
                return;
            }
            visitBackward(slotOf(p));
            // A cell under a claim gets its content through the claim's origin, so the origin
            // counts as read too. A blocked claim makes no such link.
            if (!m_claims.isEmpty())
                for (Key origin : claimsCovering(p))
                    if (!isBlockedClaim(origin))
                        visitBackward(slotOf(origin));
        });
        if (hit)
            return true;
        for (int areaId : areasOf(slot)) {
            const Area& named = m_areas[size_t(areaId)].area;
            if (named.intersects(area))
                return true;
            // One vector serves all steps, so what the previous area left must go first.
            inside.clear();
            formulasIn(named, inside);
            for (int in : inside)
                visitBackward(in);
            if (!m_claims.isEmpty())
                forClaimsMeeting(named, [&](Key origin, const Area&) {
                    if (!isBlockedClaim(origin))
                        visitBackward(slotOf(origin));
                });
        }
        return false;
    };
    size_t nextForward = 0;
    while (true) {
        // Either walk run out without meeting the other end: not read.
        if (nextForward == forward.size() || backward.empty())
            return false;
        forEachDependent(forward[nextForward++], visitForward, &seenAreas);
        if (found)
            return true;
        const int id = backward.back();
        backward.pop_back();
        if (stepBackward(id))
            return true;
    }
}

// Gives the starts, each once, followed by the formulas that read them directly or through others,
// nearest first. The starts are included even when they hold no formula.
QList<Key> DependencyGraph::reachableFrom(const QList<Key>& starts) const {
    // Formula cells are marked by slot; only starts may be other cells.
    std::vector<char> seenSlot(m_slots.size(), 0);
    QSet<Key> seenOther;
    QList<Key> out;
    const auto visit = [&](Key k) {
        const int id = slotOf(k);
        if (id >= 0) {
            if (seenSlot[size_t(id)])
                return;
            seenSlot[size_t(id)] = 1;
        } else if (seenOther.contains(k)) {
            return;
        } else {
            seenOther.insert(k);
        }
        out.append(k);
    };
    for (Key s : starts)
        visit(s);
    // Each cell's dependents are visited where they are found: no list of them is built.
    std::vector<char> seenAreas(m_areas.size(), 0);
    // `out` is the result and the queue in one, so the size is asked anew each round. The key is
    // passed by value, which allows visit() to grow the list during the call.
    for (qsizetype i = 0; i < out.size(); ++i)
        forEachDependent(out[i], visit, &seenAreas);
    return out;
}

// The order is kept until a formula or claim changes, and made again when asked with the other
// byLevel. A caller's pointer keeps an older order alive, but its slot numbers fit the graph only
// as it was then.
DependencyGraph::OrderPtr DependencyGraph::evaluationOrder(bool byLevel) const {
    // Formulas in the order they were added: a full recalculation adds them
    // row by row, so a row's formulas are evaluated together.
    if (!m_fullOrder || m_fullOrderByLevel != byLevel) {
        m_fullOrder = std::make_shared<const Order>(order(nullptr, nullptr, {}, byLevel));
        m_fullOrderByLevel = byLevel;
    }
    return m_fullOrder;
}

// Orders the given cells among themselves. Precedents outside the subset are not visited; one
// listed in knownCircular makes the formulas naming it circular. Duplicates and cells without a
// formula are dropped. The roots are taken by key, so the order the subset came in does not
// matter.
DependencyGraph::Order DependencyGraph::evaluationOrder(const QList<Key>& subset,
                                                        const QSet<Key>& knownCircular, bool byLevel) const {
    std::vector<bool> members(m_slots.size(), false);
    std::vector<int> roots;
    for (Key k : subset) {
        const int id = slotOf(k);
        if (id >= 0 && !members[size_t(id)]) {
            members[size_t(id)] = true;
            roots.push_back(id);
        }
    }
    const auto byKey = [this](int a, int b) { return m_slots[size_t(a)].key() < m_slots[size_t(b)].key(); };
    // A commit's subset mostly comes sorted already.
    if (!std::is_sorted(roots.begin(), roots.end(), byKey))
        std::sort(roots.begin(), roots.end(), byKey);
    return order(&roots, &members, knownCircular, byLevel);
}

// Tarjan's strongly connected components over precedents, without recursion.
// Nodes are formula slots and, after them, areas. A component is emitted after
// every component it names, which is the evaluation order; a component with a
// cycle, or naming a circular one, is circular.
DependencyGraph::Order DependencyGraph::order(const std::vector<int>* roots, const std::vector<bool>* subset,
                                              const QSet<Key>& knownCircular, bool byLevel) const {
    // OnStack marks a node whose component is still open. Behind marks one that names something
    // circular, and it turns into Circular when the component closes.
    enum Flag : quint8 { OnStack = 1, SelfLoop = 2, Behind = 4, Circular = 8, Done = 16 };
    const int slotCount = int(m_slots.size());
    // Area id 3 in a graph of 100 slots is node 103, so the same arrays serve formulas and areas.
    const size_t nodeCount = m_slots.size() + m_areas.size();
    std::vector<int> index(nodeCount, -1);
    std::vector<int> low(nodeCount, 0);
    // The level of a finished node: a formula one above the highest of what
    // it names, an area the highest of the formulas inside it.
    std::vector<int> level(nodeCount, -1);
    std::vector<quint8> flags(nodeCount, 0);
    // The evaluation order as slots.
    std::vector<int> ordered;
    // A chain of a million formulas opens a million frames: kept to 16 bytes.
    struct Frame {
        int node;
        quint32 begin; // this frame's precedents in `pending`: [begin, end)
        quint32 next;
        quint32 end;
    };
    Order result;
    ordered.reserve(roots ? roots->size() : size_t(m_formulaCount));
    std::vector<int> sccStack;
    std::vector<Frame> frames;
    std::vector<int> pending; // the precedents of every open frame, stacked
    // An area read by formulas stacks every formula inside it: room for as
    // many as the sheet holds is asked for once (and used only as needed),
    // not step by step.
    if (!roots)
        pending.reserve(size_t(m_formulaCount));
    int counter = 0;

    // Stacks what a node names at the end of `pending`. Entries may repeat, and one below 0 stands
    // for a claim origin without a formula, so the loops over `pending` skip those.
    const auto appendPrecedents = [&](int node) {
        if (node >= slotCount) {
            const Area& area = m_areas[size_t(node - slotCount)].area;
            // An area a row or column larger than one also read (a running
            // total's ranges) names that one and the formulas of what it
            // adds, so a column of them costs what each adds.
            if (const std::optional<std::pair<int, Area>> inner = innerArea(area)) {
                pending.push_back(slotCount + inner->first);
                formulasIn(inner->second, pending);
            } else {
                formulasIn(area, pending);
            }
            if (!m_claims.isEmpty())
                forClaimsMeeting(area, [&](Key origin, const Area&) {
                    if (!isBlockedClaim(origin))
                        pending.push_back(slotOf(origin));
                });
            return;
        }
        const Slot& slot = m_slots[size_t(node)];
        forEachCell(slot, [&](Key p) {
            const int id = slotOf(p);
            if (id >= 0)
                pending.push_back(id);
            if (!m_claims.isEmpty())
                for (Key origin : claimsCovering(p))
                    if (!isBlockedClaim(origin))
                        pending.push_back(slotOf(origin));
        });
        for (int id : areasOf(slot))
            pending.push_back(slotCount + id);
    };
    // Most nodes name only finished nodes (a sheet filled down reads what is
    // above or beside): such a node is finished at once, a component of its
    // own, without a frame. Else it opens a frame over the precedents found.
    const auto push = [&](int node) {
        // index is the visit number, -1 until the visit. low falls to the smallest number of an
        // open node reached from here; a node whose low still equals its index heads a component.
        index[size_t(node)] = low[size_t(node)] = counter++;
        const size_t begin = pending.size();
        appendPrecedents(node);
        int highest = -1;
        bool alone = true;
        for (size_t i = begin; i < pending.size() && alone; ++i) {
            const int w = pending[i];
            if (w < 0)
                continue;
            if (w < slotCount && subset && !(*subset)[size_t(w)]) {
                // A precedent outside the subset counts as finished. If it is known to be circular
                // the node gets a frame after all, where it is marked Behind.
                alone = !knownCircular.contains(m_slots[size_t(w)].key());
                continue;
            }
            // A precedent that is unvisited, open or circular needs the full walk. The node itself
            // must be tested for by name: its index is set already, while its OnStack flag is not.
            alone = w != node && index[size_t(w)] >= 0 && !(flags[size_t(w)] & (OnStack | Circular));
            highest = std::max(highest, level[size_t(w)]);
        }
        if (alone) {
            pending.resize(begin);
            // A formula naming others at levels 0 and 2 gets level 3, and one naming no formula
            // gets 0. An area passes the 2 on unchanged, and an area without formulas has -1.
            level[size_t(node)] = node < slotCount ? highest + 1 : highest;
            if (node < slotCount)
                ordered.push_back(node);
            return;
        }
        flags[size_t(node)] |= OnStack;
        sccStack.push_back(node);
        frames.push_back(Frame{node, quint32(begin), quint32(begin), quint32(pending.size())});
    };

    const size_t rootCount = roots ? roots->size() : m_slots.size();
    for (size_t r = 0; r < rootCount; ++r) {
        const int root = roots ? (*roots)[r] : int(r);
        if (index[size_t(root)] >= 0 || (!roots && !m_slots[r].alive()))
            continue;
        push(root);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const int v = frame.node;
            if (frame.next < frame.end) {
                const int w = pending[frame.next++];
                if (w < 0)
                    continue;
                if (w < slotCount && subset && !(*subset)[size_t(w)]) {
                    if (knownCircular.contains(m_slots[size_t(w)].key()))
                        flags[size_t(v)] |= Behind;
                    continue;
                }
                if (index[size_t(w)] < 0) {
                    // push() may move both vectors, so `frame` is not used again in this round. If
                    // w was finished at once it is neither open nor circular, and v has nothing to
                    // take from it; otherwise its frame reports to v when it closes.
                    push(w);
                    continue;
                }
                if (flags[size_t(w)] & OnStack) {
                    // w is still open, so a path leads from it back to v and both end in one
                    // component.
                    low[size_t(v)] = std::min(low[size_t(v)], index[size_t(w)]);
                    if (w == v)
                        flags[size_t(v)] |= SelfLoop;
                } else if (flags[size_t(w)] & Circular) {
                    flags[size_t(v)] |= Behind;
                }
                continue;
            }
            // Nothing older than v was reached, so v and all nodes above it on the stack form one
            // component.
            if (low[size_t(v)] == index[size_t(v)]) {
                // base() points one place past the node found, hence the - 1.
                const auto top = std::find(sccStack.rbegin(), sccStack.rend(), v).base() - 1;
                // A1 and B1 naming each other make a component of two, and =A1 in A1 one node with
                // SelfLoop. A formula in A5 reading A1:A9 forms a cycle with the area's node, so
                // it has at least two.
                bool circular = (sccStack.end() - top) > 1 || (flags[size_t(v)] & SelfLoop);
                for (auto m = top; m != sccStack.end(); ++m)
                    circular = circular || (flags[size_t(*m)] & Behind);
                if (!circular) {
                    // A single node: every precedent of it is finished.
                    int highest = -1;
                    for (size_t i = frame.begin; i < frame.end; ++i) {
                        const int w = pending[i];
                        if (w >= 0 && index[size_t(w)] >= 0)
                            highest = std::max(highest, level[size_t(w)]);
                    }
                    level[size_t(v)] = v < slotCount ? highest + 1 : highest;
                }
                for (auto m = top; m != sccStack.end(); ++m) {
                    // The members close together, so a node met later sees them as finished or as
                    // circular. When not circular, the single member joins the order here, after
                    // all it names.
                    flags[size_t(*m)] &= quint8(~OnStack);
                    if (circular)
                        flags[size_t(*m)] |= Circular;
                    if (*m >= slotCount)
                        continue;
                    if (circular)
                        result.circular.insert(m_slots[size_t(*m)].key());
                    else
                        ordered.push_back(*m);
                }
                sccStack.erase(top, sccStack.end());
            }
            // Frames opened after this one have closed and removed their parts, so its precedents
            // are the last in the vector.
            pending.resize(frame.begin);
            frames.pop_back();
            if (!frames.empty()) {
                const int parent = frames.back().node;
                // While v is open its component reaches back past it, and the parent must learn
                // how far. Once closed, only its being circular matters to the parent.
                if (flags[size_t(v)] & OnStack)
                    low[size_t(parent)] = std::min(low[size_t(parent)], low[size_t(v)]);
                else if (flags[size_t(v)] & Circular)
                    flags[size_t(parent)] |= Behind;
            }
        }
    }
    // Swapping with an empty vector releases the memory before the grouping starts, where clear()
    // would keep it.
    std::vector<quint8>().swap(flags);
    std::vector<int>().swap(sccStack);
    std::vector<Frame>().swap(frames);
    std::vector<int>().swap(pending);
    // The room of the indexes (as large as every node) takes the grouped
    // order and the levels' bounds: a sheet of millions asks no fresh memory
    // for them.
    if (byLevel)
        groupByLevel(ordered, level, result, std::move(index), std::move(low));
    else if (!ordered.empty())
        result.levelEnds = {quint32(ordered.size())};
    std::vector<int>().swap(index);
    std::vector<int>().swap(low);
    std::vector<int>().swap(level);
    result.ordered = std::move(ordered);
    return result;
}

// A stable counting sort of the order (slots) by level: a cell still follows
// every cell it names, since those have lower levels.
void DependencyGraph::groupByLevel(std::vector<int>& ordered, const std::vector<int>& level, Order& order,
                                   std::vector<int> room, std::vector<int> start) {
    // Levels 0, 1, 0, 2 of a, b, c, d give the starts 0, 2, 3, the ends 2, 3, 4 and the result a,
    // c, b, d. Formulas of one level do not name one another. Circular formulas are not in
    // `ordered` and so belong to no level.
    int levels = 0;
    for (int id : ordered)
        levels = std::max(levels, level[size_t(id)] + 1);
    // Counts go one place up, so that adding them up turns start[l] into the number of formulas
    // below level l.
    start.assign(size_t(levels) + 1, 0); // counts up to the number of slots, an int
    for (int id : ordered)
        ++start[size_t(level[size_t(id)]) + 1];
    for (size_t l = 1; l < start.size(); ++l)
        start[l] += start[l - 1];
    order.levelEnds.resize(size_t(levels));
    // Read before the placing loop, which moves the starts on.
    for (int l = 0; l < levels; ++l)
        order.levelEnds[size_t(l)] = quint32(start[size_t(l) + 1]);
    room.resize(ordered.size());
    // start[l] is the next free place of level l. Going through the old order keeps that order
    // within a level.
    for (int id : ordered)
        room[size_t(start[size_t(level[size_t(id)])]++)] = id;
    ordered = std::move(room);
}
