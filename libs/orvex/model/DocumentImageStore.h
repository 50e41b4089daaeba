#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

class OOXMLArchive;

namespace orvex {

// The picture bytes of one opened package, read on demand and cached. One
// store is made per package by the reader that opens it; the document and its
// picture runs share it, and it keeps the package open while any of them
// lives. The cache holds at most `maxCachedBytes`: the least recently used
// pictures leave first and are read again when asked for. A failed read is not
// remembered. Safe to call from any thread: one lock covers the cache and the
// package read, so two threads asking for one new path cause one read.
class DocumentImageStore {
public:
    static constexpr qint64 kDefaultMaxCachedBytes = 80'000'000;

    // Reads one part; none when it cannot be read.
    using PartReader = std::function<std::optional<QByteArray>(const QString& path)>;

    explicit DocumentImageStore(std::shared_ptr<const OOXMLArchive> archive,
                                qint64 maxCachedBytes = kDefaultMaxCachedBytes);
    // Over any source of parts (another container, a test's counting fake).
    explicit DocumentImageStore(PartReader reader, qint64 maxCachedBytes = kDefaultMaxCachedBytes);

    DocumentImageStore(const DocumentImageStore&) = delete;
    DocumentImageStore& operator=(const DocumentImageStore&) = delete;

    // The bytes of the part at `path`, exactly as named; none when the package
    // has no such part or it cannot be read.
    std::optional<QByteArray> imageData(const QString& path);
    // Forgets every cached picture.
    void evictCache();

    qint64 cachedBytes() const;
    qint64 maxCachedBytes() const { return m_maxCachedBytes; }

private:
    struct Entry {
        QByteArray bytes;
        std::list<QString>::iterator recency;
    };

    PartReader m_reader;
    qint64 m_maxCachedBytes;
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_cache;
    std::list<QString> m_recency; // most recently used first
    qint64 m_cachedBytes = 0;
};

} // namespace orvex
