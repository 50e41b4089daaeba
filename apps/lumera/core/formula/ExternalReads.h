#pragma once

#include "formula/DependencyGraph.h"
#include "formula/GridShift.h"
#include "formula/StringCache.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What the formula cells of one sheet read of other sheets: one record per
// formula in shared pools, each read tagged with its sheet, so a sheet whose
// formulas read two hundred others keeps one list rather than two hundred
// graphs. Which formulas read a given cell of another sheet is answered by an
// index per sheet read: each cell read leads to a short chain of the formulas
// that read it (a few bytes per read), areas are indexed by a graph of their
// own. An index is built on the first such question (or all at once by
// buildIndexes()) and kept in step after; a calculation that never asks
// never builds one. Sheets are named lower-cased. Knows nothing of evaluation.
class ExternalReads {
public:
    using Key = DependencyGraph::Key;
    using Area = DependencyGraph::Area;

    // Makes these the cells and areas `formula` reads of other sheets
    // (replacing what it read before; none forgets it).
    void set(Key formula, const QList<std::pair<QString, Key>>& cells,
             const QList<std::pair<QString, Area>>& areas);
    void remove(Key formula);
    void clear() { *this = ExternalReads(); }
    // About `formulas` formulas are about to be set (a sheet read whole):
    // the first that reads another sheet makes room for that many at once,
    // not step by step. 0 when done.
    void expect(qsizetype formulas) { m_expected = formulas; }

    // The sheets some formula reads.
    QStringList sheets() const;
    // Every formula that reads the sheet.
    QList<Key> readersOf(const QString& sheet) const;
    // The formulas that read any of `cells` of the sheet, each once, in key order.
    QList<Key> readersOf(const QString& sheet, const QList<Key>& cells) const;
    // Builds now the index of every sheet read, so that no question builds one.
    void buildIndexes() const;

    // Rows or columns of this sheet were inserted or deleted: the formulas
    // move with their cells; deleted ones are forgotten.
    void moveFormulas(const GridShift& shift);
    // Rows or columns of `sheet` were inserted or deleted: what formulas read
    // there moves with its cells. Returns the formulas that read a deleted
    // cell or an area the edit cut (see GridShift::cuts): attach them again.
    QList<Key> moveReads(const QString& sheet, const GridShift& shift);

private:
    // One read: a cell (a one-cell area) or an area of the sheet `sheet`.
    struct Read {
        quint32 sheet : 31 = 0;
        quint32 isArea : 1 = 0;
        Area area;
    };
    struct Slot {
        Key key = 0;
        quint32 begin = 0;
        quint32 count = 0; // none: a free slot
    };

    // The readers of one sheet's cells: per cell the first link of a chain
    // of the formulas (slots) that read it; the areas read, by a graph.
    struct Link {
        quint32 slot = 0;
        quint32 next = 0; // 1 + the next link; none: 0
    };
    struct SheetIndex {
        DenseCellMap<quint32> heads{0}; // cell -> 1 + its first link
        std::vector<Link> links;
        std::vector<quint32> freeLinks;
        std::unique_ptr<DependencyGraph> areas;
    };

    int sheetId(const QString& sheet);
    int findSheet(const QString& sheet) const;
    void detach(Slot& slot);
    void compactPool();
    // Adds the slot's reads of `sheet` to that sheet's index, or takes them out.
    void index(quint32 slotId, int sheet, SheetIndex& index) const;
    void unindex(quint32 slotId, int sheet, SheetIndex& index) const;
    // Calls fn(sheet, index) for each sheet the slot reads whose index is built.
    template <typename F> void forIndexesOf(const Slot& slot, F&& fn) const;
    const SheetIndex& indexOf(int sheet) const;

    QStringList m_names;                  // by sheet id
    QHash<QString, int> m_ids;            // name -> sheet id
    // Sheet ids of the name strings met: a name string met again (references
    // share their sheet's) is not hashed again.
    StringCache<int> m_idsByString;
    std::vector<qsizetype> m_readCounts;  // reads per sheet id
    DenseCellMap<int> m_slotIds{-1};      // formula cell -> slot
    std::vector<Slot> m_slots;
    std::vector<int> m_freeSlots;
    std::vector<Read> m_pool;
    size_t m_poolGarbage = 0;
    qsizetype m_expected = 0;
    // Per sheet id: the formulas that read its cells, once built.
    mutable std::vector<std::unique_ptr<SheetIndex>> m_indexes;
};
