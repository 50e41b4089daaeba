/*
 * Keeps data derived from cell ranges behind one mutex and drops the least recently used entries
 * when their bytes exceed the bound. A hash finds an entry by key and a list orders the same keys
 * by use; an entry holds its own place in the list, so the two have to change together. Callers
 * wanting a key that is being built wait until finishBuilding() wakes them.
 */
#include "formula/RangeMemo.h"

RangeMemo::Key RangeMemo::keyOf(const CellRange& range, Kind kind, const QString& detail) {
    // The sheet name is lowered so that spellings differing only in case share one entry.
    return Key{range.left(), range.top(), range.right(), range.bottom(), range.sheet().toLower(),
               kind,         detail};
}

RangeMemo::RangeMemo(const RangeMemo& other) {
    *this = other;
}

RangeMemo& RangeMemo::operator=(const RangeMemo& other) {
    if (this == &other)
        return *this;
    // Copied oldest first, so the copy keeps the order of use.
    std::vector<std::pair<Key, Sized>> entries;
    {
        std::lock_guard locker(other.m_lock);
        for (auto it = other.m_uses.rbegin(); it != other.m_uses.rend(); ++it)
            entries.emplace_back(*it, other.m_entries.value(*it).value);
    }
    // The other memo's lock is released by now, so two memos assigned to each other on two threads
    // cannot deadlock. clear() takes this memo's lock itself, so it has to run before the lock
    // below.
    clear();
    std::lock_guard locker(m_lock);
    for (auto& [key, value] : entries)
        insertLocked(std::move(key), std::move(value));
    return *this;
}

void RangeMemo::touchLocked(const Entry& entry) const {
    // Splicing relinks the list node without copying it, so the iterator in the entry stays valid.
    m_uses.splice(m_uses.begin(), m_uses, entry.use);
}

std::shared_ptr<const void> RangeMemo::findData(const CellRange& range, Kind kind,
                                                const QString& detail) const {
    const Key key = keyOf(range, kind, detail);
    std::unique_lock locker(m_lock);
    bool found = false;
    return waitAndTake(locker, key, found);
}

std::shared_ptr<const void> RangeMemo::waitAndTake(std::unique_lock<std::mutex>& locker, const Key& key,
                                                   bool& found) const {
    m_built.wait(locker, [&] { return !m_building.contains(key); });
    const auto it = m_entries.constFind(key);
    // Presence is reported apart from the data, because a held entry may carry null data.
    found = it != m_entries.cend();
    if (!found)
        return nullptr;
    touchLocked(*it);
    return it->value.data;
}

void RangeMemo::finishBuilding(const Key& key, const std::optional<Sized>& built) {
    std::lock_guard locker(m_lock);
    // The key leaves m_building and its data goes in under one lock, so a woken waiter sees both.
    // After a failed build nothing is stored, and a waiter in findOrBuildData() builds the key
    // itself.
    m_building.remove(key);
    if (built)
        insertLocked(key, *built);
    m_built.notify_all();
}

void RangeMemo::store(const CellRange& range, Kind kind, Sized data, const QString& detail) {
    Key key = keyOf(range, kind, detail);
    std::lock_guard locker(m_lock);
    insertLocked(std::move(key), std::move(data));
}

// The new entry is the most recently used; older ones go, least recently used
// first, until the memo is within its bound again.
void RangeMemo::insertLocked(Key key, Sized value) {
    // A negative estimate counts as zero, and the fixed overhead makes even an entry with null
    // data count towards the bound.
    value.bytes = std::max<qint64>(value.bytes, 0) + qint64(sizeof(Entry) + sizeof(Key));
    if (const auto it = m_entries.find(key); it != m_entries.end()) {
        m_bytes -= it->value.bytes;
        m_uses.erase(it->use);
        m_entries.erase(it);
    }
    m_bytes += value.bytes;
    m_uses.push_front(key);
    m_entries.insert(std::move(key), Entry{std::move(value), m_uses.begin()});
    // If 400 MiB are held and 200 MiB more come in, the total of 600 is over 512, so entries go
    // from the back until it fits. An entry larger than the bound stays, alone.
    while (m_bytes > kMaxBytes && m_uses.size() > 1) {
        const auto it = m_entries.find(m_uses.back());
        m_bytes -= it->value.bytes;
        m_entries.erase(it);
        m_uses.pop_back();
    }
}

void RangeMemo::clear() {
    std::lock_guard locker(m_lock);
    m_entries.clear();
    m_uses.clear();
    m_bytes = 0;
}

qint64 RangeMemo::bytes() const {
    std::lock_guard locker(m_lock);
    return m_bytes;
}
