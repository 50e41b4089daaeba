#pragma once

#include "formula/CellRange.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <list>
#include <mutex>
#include <memory>
#include <optional>

// Data that functions derive from a range whose cells cannot change while the
// memo is kept (its values, a lookup index), so a calculation with many
// formulas over the same table reads the table once. The resolver that owns
// the memo says which ranges qualify (CellResolver::isStable) and clears the
// memo whenever cells are edited or sheets are replaced.
//
// The memo bounds itself by bytes: past kMaxBytes it drops what was used
// least recently, never the entry just stored or found, so a calculation that
// keeps asking for one index keeps it whatever the size of the workbook.
// Formulas evaluated on several threads may share one memo: every call takes
// its lock, and data wanted by several threads at once is built by one of them
// while the others wait for it.
class RangeMemo {
public:
    RangeMemo() = default;
    RangeMemo(const RangeMemo& other);
    RangeMemo& operator=(const RangeMemo& other);

    enum class Kind : quint8 {
        Stable,        // a marker: the range is stable (null: it is not)
        Values,        // QList<FormulaValue>, row by row
        ExactIndex,    // ExactKeyIndex of display texts
        CaselessIndex, // the same ignoring case
        NumberOrder,   // NumberOrder of the values' numbers (detail: its form)
        Approximate,   // ApproximateMatch of one kind of value (detail: the kind)
        Asked,         // a marker: criteria were asked of the range once
        Running,       // RunningPrefix from the range's first row (detail: the aggregate, its other lines)
        Window,        // WindowSums of the columns (the range: their first row)
    };

    // Data and what it takes in memory (an estimate in bytes).
    struct Sized {
        std::shared_ptr<const void> data;
        qint64 bytes = 0;
    };

    // The data stored under the range and kind, or null. `detail` tells apart
    // data of one kind that depends on more than the range (a criteria text).
    template <typename T>
    std::shared_ptr<const T> find(const CellRange& range, Kind kind, const QString& detail = {}) const {
        return std::static_pointer_cast<const T>(findData(range, kind, detail));
    }
    // The data stored under the key, or what `build()` makes of it (a Sized,
    // whose data may be null: nothing to keep, and the key answers null until
    // the memo is cleared); built once however many threads ask at once.
    template <typename T, typename Build>
    std::shared_ptr<const T> findOrBuild(const CellRange& range, Kind kind, const QString& detail, Build&& build) {
        return std::static_pointer_cast<const T>(findOrBuildData(keyOf(range, kind, detail), build));
    }
    void store(const CellRange& range, Kind kind, Sized data, const QString& detail = {});
    void clear();

    // Bytes held now.
    qint64 bytes() const;

    static constexpr qint64 kMaxBytes = qint64(512) << 20;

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
    struct Entry {
        Sized value;
        std::list<Key>::iterator use; // its place in m_uses
    };
    static Key keyOf(const CellRange& range, Kind kind, const QString& detail = {});
    std::shared_ptr<const void> findData(const CellRange& range, Kind kind, const QString& detail) const;
    template <typename Build> std::shared_ptr<const void> findOrBuildData(const Key& key, Build& build) {
        {
            std::unique_lock locker(m_lock);
            bool found = false;
            if (auto data = waitAndTake(locker, key, found); found)
                return data;
            m_building.insert(key);
        }
        Sized built;
        try {
            built = build();
        } catch (...) {
            finishBuilding(key, std::nullopt);
            throw;
        }
        finishBuilding(key, built);
        return built.data;
    }
    // Under the lock: waits while another thread builds the key, then its data
    // (marked most recently used) and whether the key is held.
    std::shared_ptr<const void> waitAndTake(std::unique_lock<std::mutex>& locker, const Key& key, bool& found) const;
    void finishBuilding(const Key& key, const std::optional<Sized>& built);
    void insertLocked(Key key, Sized value);
    void touchLocked(const Entry& entry) const;

    // Standard primitives rather than Qt's, so the thread checker sees the
    // condition's wait release and retake the lock.
    mutable std::mutex m_lock;
    mutable std::condition_variable m_built;
    QHash<Key, Entry> m_entries;
    mutable std::list<Key> m_uses; // most recently used first
    QSet<Key> m_building;
    qint64 m_bytes = 0;
};
