#pragma once

#include "formula/DenseCellMap.h"
#include "formula/GridShift.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Which formula cells of one sheet name which cells, and in what order to
// evaluate them. Ranges are kept as ranges (one record per distinct
// rectangle, shared by every formula naming it), never as one entry per cell,
// so SUM(A1:Z10000) in a thousand formulas costs a thousand links. An array
// formula's claim (the area its result covers, spilled or blocked) links the
// formulas that read that area to it. Knows nothing of evaluation.
class DependencyGraph {
public:
    // A sparse graph holds formulas far apart (those of a sheet that read one
    // of many other sheets): its per-position indexes take small chunks.
    enum class Density { Dense, Sparse };
    explicit DependencyGraph(Density density = Density::Dense)
        : m_density(density), m_ids(-1, chunkShiftFor(density)) {}

    // A cell of the sheet being calculated: column in the high half.
    using Key = quint64;
    static Key key(int col, int row) { return (Key(quint32(col)) << 32) | quint32(row); }
    static int colOf(Key k) { return int(k >> 32); }
    static int rowOf(Key k) { return int(quint32(k)); }

    struct Area {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Area&) const = default;
        bool contains(int col, int row) const {
            return col >= left && col <= right && row >= top && row <= bottom;
        }
        bool intersects(const Area& o) const {
            return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
        }
    };

    struct Order {
        // Formula slots (keyOf() gives each cell), each after every formula
        // cell it names: 4 bytes a formula. Grouped by level when asked: a
        // level holds cells that name no cell of their own level or a later
        // one, so the cells of one level may be evaluated in any order or at
        // once. Otherwise one level, in the order the walk finds them, which
        // keeps a row's formulas together when they were added row by row.
        // Slots stay valid until a formula is attached or removed.
        std::vector<int> ordered;
        std::vector<quint32> levelEnds; // level i is [levelEnds[i-1], levelEnds[i])
        QSet<Key> circular;         // on a cycle, or behind one
    };
    using OrderPtr = std::shared_ptr<const Order>;
    Key keyOf(int slot) const { return m_slots[size_t(slot)].key(); }
    QList<Key> keysOf(const Order& order) const;

    // A cell named by every formula of one parsed form: along a relative
    // axis at an offset from the formula's own cell, along an absolute one at
    // a fixed column or row. A formula whose offset lands off the sheet does
    // not name that cell.
    struct SharedCell {
        qint32 col = 0;
        qint32 row = 0;
        bool absCol = false;
        bool absRow = false;
        bool operator==(const SharedCell&) const = default;
    };
    // The id of a list of cells many formulas name alike, kept once however
    // many formulas name it (equal lists share one id). Ids stay valid until
    // clear().
    int sharedCells(const std::vector<SharedCell>& cells);

    // Makes `formula` a formula cell naming these cells and areas (replacing
    // what it named before).
    void setPrecedents(Key formula, const QList<Key>& cells, const QList<Area>& areas);
    // The same with the cells of a shared list (see sharedCells()), which
    // costs the formula nothing per cell.
    void setSharedPrecedents(Key formula, int sharedCells, const QList<Area>& areas);
    // `cell` no longer holds a formula (its claim goes too).
    void removeFormula(Key cell);
    void clear();

    bool hasFormula(Key cell) const { return slotOf(cell) >= 0; }
    qsizetype formulaCount() const { return m_formulaCount; }
    QList<Key> formulaCells() const;
    // Room for this many formulas (a full recalculation knows the count).
    void reserve(qsizetype formulas);

    // A blocked claim (an array whose result did not fit) holds none of its
    // origin's results: it is found by claimsCovering() and claimsMeeting(),
    // so the array tries again when the cells in its way change, but links no
    // reader of the area to the origin, nor the origin to itself.
    void setClaim(Key origin, const Area& area, bool blocked = false);
    void removeClaim(Key origin);
    bool isBlockedClaim(Key origin) const { return m_blockedClaims.contains(origin); }
    QList<Key> blockedOrigins() const { return m_blockedClaims.values(); }
    std::optional<Area> claim(Key origin) const;
    // Origins whose claim covers the cell (other than the cell itself).
    QList<Key> claimsCovering(Key cell) const;
    // Origins whose claim meets the area.
    QList<Key> claimsMeeting(const Area& area) const;
    bool hasClaims() const { return !m_claims.isEmpty(); }

    // The formula cells that name `cell`: directly, through an area, or through
    // the claim when `cell` is an origin.
    QList<Key> dependents(Key cell) const;
    // The formula cells that name any of `cells`, sorted, each once: what
    // dependents() of each gives, found in one pass when many cells changed
    // (a cleared or pasted block).
    QList<Key> dependentsOfAny(QList<Key> cells) const;
    // `starts` and every formula cell reachable from them through dependents,
    // each once.
    QList<Key> reachableFrom(const QList<Key>& starts) const;
    // The formula cells that name any cell of `area`, directly or through an
    // area they name, whether or not a claim covers it, sorted, each once.
    QList<Key> readersOf(const Area& area) const;
    // Whether `formula` is reachableFrom(readersOf(area)): it names a cell of
    // the area, directly or through other formulas and claims. Walks from
    // both ends by turns, so it costs about the smaller of what the area
    // feeds and what the formula reads.
    bool reads(Key formula, const Area& area) const;

    // Rows or columns were inserted or deleted: the formula cells move with
    // them when `formulaCells` (the graph's own sheet was edited), and the
    // cells and areas they name when `namedCells` (the sheet they read was).
    // Deleted formula cells leave the graph. Returns the formulas whose
    // precedents no longer follow from moving: those naming a deleted cell or
    // an area the edit cut (see GridShift::cuts); attach them again.
    QList<Key> move(const GridShift& shift, bool formulaCells, bool namedCells);
    // The cell `k` names after the edit; none when it was deleted.
    static std::optional<Key> moved(const GridShift& shift, Key k) {
        const int col = colOf(k), row = rowOf(k);
        if (shift.axis == GridShift::Axis::Rows) {
            const auto r = shift.index(row);
            return r ? std::optional<Key>(key(col, *r)) : std::nullopt;
        }
        const auto c = shift.index(col);
        return c ? std::optional<Key>(key(*c, row)) : std::nullopt;
    }

    // Builds now the indexes that finding dependents needs (else built on the
    // first question), so that question costs only its answer.
    void buildIndexes() const;

    // Every formula cell in evaluation order. Kept until a formula is
    // attached or removed or a claim changes, so a full recalculation of an
    // unchanged graph orders nothing again.
    OrderPtr evaluationOrder(bool byLevel = true) const;
    // The formula cells of `subset` in evaluation order. A precedent outside
    // the subset counts as evaluated; when it is in `knownCircular`, the cells
    // behind it are circular.
    Order evaluationOrder(const QList<Key>& subset, const QSet<Key>& knownCircular, bool byLevel = true) const;

private:
    // One formula cell; its precedents live in shared pools, so a formula
    // costs no allocation of its own. Kept to 16 bytes: a sheet may hold
    // millions.
    struct Slot {
        quint32 row = 0;
        quint16 col = 0;
        quint16 flags = 0;
        // A list in m_cellPool (its count first; 0 for none), or with
        // kSharedBit the id of a shared list.
        quint32 cells = 0;
        // With kOneArea the id of the one area it names, else a list in
        // m_areaPool (its count first; 0 for none). A running total names
        // one area a formula, so most such lists stay in the slot.
        qint32 areas = 0;
        Key key() const { return DependencyGraph::key(col, int(row)); }
        bool alive() const { return flags & kAlive; }
    };
    static_assert(sizeof(Slot) == 16);
    static Slot slotFor(Key k, quint32 cells) { return Slot{quint32(rowOf(k)), quint16(colOf(k)), kAlive, cells, 0}; }
    static constexpr quint16 kAlive = 1;
    static constexpr quint16 kOneArea = 2;
    static constexpr quint32 kSharedBit = 0x80000000u;
    struct SharedList {
        quint32 begin = 0; // in m_sharedPool
        quint32 count = 0;
        // Every cell relative and the offsets sorted and distinct: the
        // cells a formula names come out sorted without sorting them.
        bool sortedOffsets = false;
    };
    // Lists of the second and further readers of cells or areas, reused
    // once emptied.
    struct MoreReaders {
        std::vector<std::vector<Key>> lists;
        std::vector<quint32> free;
    };
    // The formulas that name one cell or area: the first inline, the others
    // in a list of a MoreReaders. Kept to 16 bytes: most have one reader.
    struct Readers {
        Key first = 0;
        quint32 count = 0;
        quint32 more = 0; // 1 + the index of the others' list; 0 for none
        bool isEmpty() const { return count == 0; }
    };
    static_assert(sizeof(Readers) == 16);
    static void addReader(MoreReaders& pool, Readers& readers, Key f);
    static void removeReader(MoreReaders& pool, Readers& readers, Key f);
    template <typename F> static void forEachReader(const MoreReaders& pool, const Readers& readers, F&& fn) {
        if (readers.count == 0)
            return;
        fn(readers.first);
        if (readers.more)
            for (Key k : pool.lists[readers.more - 1])
                fn(k);
    }
    // One distinct area and the formulas naming it, each once: 32 bytes and
    // no allocation of its own for a single reader, so a million running
    // totals (a million distinct areas) cost no million small lists.
    struct AreaRecord {
        Area area;
        Readers users;
    };
    static_assert(sizeof(AreaRecord) == 32);
    template <typename F> void forEachUser(const AreaRecord& record, F&& fn) const {
        forEachReader(m_areaUsers, record.users, fn);
    }
    // Distinct areas indexed by blocks of columns, for finding the areas that
    // cover one cell.
    struct Block {
        std::vector<int> ids;
        bool dirty = false;
        std::vector<int> byTop;     // live ids sorted by top row
        std::vector<int> maxBottom; // segment tree over byTop
        // The columns each node of that tree spans, so a question about one
        // column passes over areas of the others (running totals down A,
        // asked about their own cells in B).
        std::vector<int> minLeft;
        std::vector<int> maxRight;
    };
    static constexpr int kBlockWidth = 64;

    // Calls fn(Key) with each cell the slot names, sorted, each once.
    template <typename F> void forEachCell(const Slot& s, F&& fn) const;
    std::span<const int> areasOf(const Slot& s) const {
        if (s.flags & kOneArea)
            return {&s.areas, 1};
        if (s.areas == 0)
            return {};
        return {m_areaPool.data() + s.areas + 1, size_t(m_areaPool[size_t(s.areas)])};
    }
    quint32 cellListSize(const Slot& s) const {
        return s.cells == 0 || (s.cells & kSharedBit) ? 0 : quint32(m_cellPool[s.cells]);
    }
    // The slot of `formula`, made when new, its former precedents dropped.
    Slot& placeFormula(Key formula);
    void attachAreas(Slot& slot, const QList<Area>& areas);
    void addReaders(const Slot& slot) const;
    int slotOf(Key cell) const { return m_ids.value(colOf(cell), rowOf(cell)); }
    void compactPools();
    int areaId(const Area& area);
    // The distinct areas by their rectangle: an open table of ids (linear
    // probing, -1 empty), 4 bytes a slot, at most half full.
    static size_t hashOf(const Area& area);
    int findAreaId(const Area& area) const;
    void indexAreaId(int id);
    void unindexAreaId(int id);
    void releaseArea(int id, Key user);
    void detach(Slot& slot);
    void indexArea(int id) const;
    void rebuild(int blockIndex, Block& block) const;
    template <typename F> void forAreasCovering(int col, int row, F&& fn) const;
    // Calls fn(id) with each live area that meets `area`, each once.
    template <typename F> void forAreasMeeting(const Area& area, F&& fn) const;
    void indexClaim(Key origin, const Area& area);
    void unindexClaim(Key origin, const Area& area);
    // Calls fn(origin, claim) with each claim that meets `area`, each once.
    template <typename F> void forClaimsMeeting(const Area& area, F&& fn) const;
    // Calls fn(Key) with each formula that reads `cell`, some more than once.
    template <typename F> void forEachDependent(Key cell, F&& fn, std::vector<char>* seenAreas = nullptr) const;
    void formulasIn(const Area& area, std::vector<int>& outSlots) const;
    // A read area one row or column smaller than `area` at one of its edges,
    // with the row or column between them; none for small areas.
    std::optional<std::pair<int, Area>> innerArea(const Area& area) const;
    static constexpr qint64 kMinChainedArea = 64;
    void ensureReaders() const;
    void ensureBlocks() const;
    // `room` is taken for the grouped order, `start` for counting levels.
    static void groupByLevel(std::vector<int>& ordered, const std::vector<int>& level, Order& order,
                             std::vector<int> room, std::vector<int> start);
    // No roots: every formula, in the order they were added.
    Order order(const std::vector<int>* roots, const std::vector<bool>* subset,
                const QSet<Key>& knownCircular, bool byLevel) const;

    static int chunkShiftFor(Density d) {
        return d == Density::Sparse ? DenseCellMap<int>::kSparseChunkShift : DenseCellMap<int>::kChunkShift;
    }
    Density m_density = Density::Dense;
    DenseCellMap<int> m_ids;
    qsizetype m_formulaCount = 0;
    std::vector<Slot> m_slots;
    std::vector<int> m_freeSlots;
    std::vector<Key> m_cellPool{0}; // entry 0 unused: 0 is no list
    std::vector<int> m_areaPool{0};
    std::vector<SharedList> m_shared;
    std::vector<SharedCell> m_sharedPool;
    QHash<QByteArray, int> m_sharedIds; // a list's bytes -> its id
    size_t m_poolGarbage = 0;
    std::vector<AreaRecord> m_areas;
    std::vector<int> m_freeAreaIds;
    MoreReaders m_areaUsers;
    std::vector<int> m_areaTable; // see findAreaId()
    size_t m_areaTableUsed = 0;
    QHash<Key, Area> m_claims;
    QSet<Key> m_blockedClaims; // origins of m_claims whose array did not fit
    // Claims by bands of rows (band = row >> kClaimBandShift), the tallest apart.
    static constexpr int kClaimBandShift = 6;
    static constexpr int kWideClaimBands = 256;
    QHash<int, std::vector<Key>> m_claimBands;
    std::vector<Key> m_wideClaims;

    // Indexes for finding dependents, built on first use and kept up to date
    // after: a full recalculation never needs them.
    mutable bool m_readersBuilt = false;
    mutable DenseCellMap<Readers> m_cellDependents;
    mutable MoreReaders m_moreReaders;
    mutable bool m_blocksBuilt = false;
    mutable std::vector<Block> m_blocks; // by column / kBlockWidth
    // The order of every formula, as last asked for; dropped on any change.
    mutable OrderPtr m_fullOrder;
    mutable bool m_fullOrderByLevel = false;
};

inline size_t qHash(const DependencyGraph::Area& a, size_t seed = 0) {
    return qHashMulti(seed, a.left, a.top, a.right, a.bottom);
}
