/*
 * Hands out picture bytes by part path, keeping recently used ones within a byte budget. A hash
 * holds the bytes, and a list orders the paths from newest to oldest use. Each hash entry stores
 * its place in that list, and both change together with the byte total under one mutex.
 */
#include "orvex/model/DocumentImageStore.h"

#include "formatkit/OOXMLArchive.h"

namespace orvex {

DocumentImageStore::DocumentImageStore(std::shared_ptr<const OOXMLArchive> archive, qint64 maxCachedBytes)
    : DocumentImageStore(
          [archive = std::move(archive)](const QString& path) -> std::optional<QByteArray> {
              // A missing archive or a failed read becomes "no picture", and the error itself is
              // dropped.
              if (!archive)
                  return std::nullopt;
              auto bytes = archive->readPart(path);
              if (!bytes.ok())
                  return std::nullopt;
              return bytes.take();
          },
          maxCachedBytes) {}

DocumentImageStore::DocumentImageStore(PartReader reader, qint64 maxCachedBytes)
    : m_reader(std::move(reader)), m_maxCachedBytes(maxCachedBytes) {}

std::optional<QByteArray> DocumentImageStore::imageData(const QString& path) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_cache.find(path); it != m_cache.end()) {
        // Splicing moves the node without copying it, so the iterator stored in the entry stays
        // valid.
        m_recency.splice(m_recency.begin(), m_recency, it->recency);
        return it->bytes;
    }
    // The lock is held during the read, so other callers wait. A failed read is not remembered and
    // is tried again next time.
    std::optional<QByteArray> bytes = m_reader ? m_reader(path) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    // A picture larger than the whole budget is handed out but not kept.
    if (bytes->size() > m_maxCachedBytes)
        return bytes;
    // Drops the oldest first: with a budget of 100, 40 and 50 cached and 30 arriving, the 40 goes
    // and 80 remain. The new picture fits the budget alone, so an empty cache is enough at worst.
    while (!m_recency.empty() && m_cachedBytes + bytes->size() > m_maxCachedBytes) {
        const auto victim = m_cache.find(m_recency.back());
        m_cachedBytes -= victim->bytes.size();
        m_cache.erase(victim);
        m_recency.pop_back();
    }
    // The path goes in first because the entry stores the iterator to it.
    m_recency.push_front(path);
    m_cache.insert(path, Entry{*bytes, m_recency.begin()});
    m_cachedBytes += bytes->size();
    return bytes;
}

void DocumentImageStore::evictCache() {
    std::lock_guard lock(m_mutex);
    m_cache.clear();
    m_recency.clear();
    m_cachedBytes = 0;
}

qint64 DocumentImageStore::cachedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_cachedBytes;
}

} // namespace orvex
