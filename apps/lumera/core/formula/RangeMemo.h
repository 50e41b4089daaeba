#pragma once

#include "formula/CellRange.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>

// Data that functions derive from a range whose cells cannot change while the
// memo is kept (its values, a lookup index), so a calculation with many
// formulas over the same table reads the table once. The resolver that owns
// the memo says which ranges qualify (CellResolver::isStable) and clears the
// memo whenever cells are edited or sheets are replaced. Formulas evaluated
// on several threads may share one memo: every call takes its lock.
class RangeMemo {
public:
    RangeMemo() = default;
    RangeMemo(const RangeMemo& other);
    RangeMemo& operator=(const RangeMemo& other);

    enum class Kind : quint8 {
        Unstable,      // a range found not to qualify (no data)
        Values,        // QList<FormulaValue>, row by row
        ExactIndex,    // QHash<QString, qsizetype>: display text -> first position
        CaselessIndex, // the same with case-folded texts
        CriteriaMatch, // std::vector<bool>: which values meet a criteria text
    };

    // The data stored under the range and kind, or null.
    // `detail` tells apart data of one kind that depends on more than the
    // range (the criteria text of a match).
    template <typename T>
    std::shared_ptr<const T> find(const CellRange& range, Kind kind, const QString& detail = {}) const {
        return std::static_pointer_cast<const T>(findData(range, kind, detail));
    }
    bool contains(const CellRange& range, Kind kind) const;
    // Keeps the data unless the memo already holds `kMaxCells` cells' worth.
    void store(const CellRange& range, Kind kind, std::shared_ptr<const void> data,
               const QString& detail = {});
    void clear();

    static constexpr qint64 kMaxCells = 8'000'000;

private:
    struct Key {
        int left, top, right, bottom;
        QString sheet;
        Kind kind;
        QString detail;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) {
        return qHashMulti(seed, k.left, k.top, k.right, k.bottom, k.sheet, quint8(k.kind), k.detail);
    }
    static Key keyOf(const CellRange& range, Kind kind, const QString& detail = {});
    std::shared_ptr<const void> findData(const CellRange& range, Kind kind, const QString& detail) const;

    mutable QMutex m_lock;
    QHash<Key, std::shared_ptr<const void>> m_entries;
    qint64 m_cells = 0;
};
