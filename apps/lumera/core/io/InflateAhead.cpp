#include "io/InflateAhead.h"

#include "formatkit/OOXMLArchive.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace InflateAhead {

namespace {

constexpr qsizetype kChunk = qsizetype(256) << 10;
constexpr qsizetype kSlots = 6; // chunks held at most: filled ahead, being read or being checked

// A ring of chunks the producer fills in place and hands out whole: the sink
// reads a chunk where it was inflated, and a checker (when there is one)
// reads it beside the sink; a chunk is filled again once both are done.
class Ring {
public:
    explicit Ring(bool checked) : m_checked(checked) {
        for (auto& slot : m_slots)
            slot = std::make_unique_for_overwrite<char[]>(size_t(kChunk));
    }

    // Producer: the free room of the chunk being filled.
    char* room() { return m_slots[size_t(m_produced % kSlots)].get() + m_filled; }
    qsizetype roomSize() const { return kChunk - m_filled; }
    // Producer: `n` more bytes are in the room; a full chunk is handed out and
    // the next free one waited for. False once the sink wants no more.
    bool filled(qsizetype n) {
        m_filled += n;
        if (m_filled < kChunk)
            return true;
        std::unique_lock lock(m_mutex);
        publish();
        m_changed.wait(lock, [&] { return m_stopped || m_produced - std::min(m_consumed, done()) < kSlots; });
        return !m_stopped;
    }
    // Producer: copies bytes in, chunk by chunk.
    bool append(const char* data, qsizetype n) {
        while (n > 0) {
            const qsizetype part = std::min(n, roomSize());
            std::memcpy(room(), data, size_t(part));
            data += part;
            n -= part;
            if (!filled(part))
                return false;
        }
        return true;
    }
    // Producer: hands out what is held and ends, with the producer's failure.
    void finish(std::optional<FormatKitError> failure) {
        std::lock_guard lock(m_mutex);
        if (m_filled > 0)
            publish();
        m_failure = std::move(failure);
        m_finished = true;
        m_changed.notify_all();
    }

    // Sink: each chunk in order; false when the sink stopped early.
    bool consume(const std::function<bool(const char*, qsizetype)>& sink) {
        return take(m_consumed, [&](const char* data, qsizetype n) {
            if (sink(data, n))
                return true;
            std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_changed.notify_all();
            return false;
        });
    }
    // Checker: each chunk in order, until the producer finished or the sink stopped.
    void check(const std::function<void(const char*, qsizetype)>& checker) {
        take(m_checkedCount, [&](const char* data, qsizetype n) {
            checker(data, n);
            return true;
        });
    }

    bool stopped() {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }
    std::optional<FormatKitError> failure() {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    qsizetype done() const { return m_checked ? m_checkedCount : m_consumed; }
    void publish() {
        m_sizes[size_t(m_produced % kSlots)] = m_filled;
        ++m_produced;
        m_filled = 0;
        m_changed.notify_all();
    }
    // Reads the chunks `count` has not passed, in order; false when `reader` stopped.
    bool take(qsizetype& count, const std::function<bool(const char*, qsizetype)>& reader) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return count < m_produced || m_finished || m_stopped; });
            if (count == m_produced || m_stopped)
                return !m_stopped;
            const size_t slot = size_t(count % kSlots);
            const qsizetype size = m_sizes[slot];
            lock.unlock();
            const bool more = reader(m_slots[slot].get(), size);
            lock.lock();
            ++count;
            m_changed.notify_all();
            if (!more)
                return false;
        }
    }

    const bool m_checked;
    std::unique_ptr<char[]> m_slots[kSlots];
    qsizetype m_sizes[kSlots] = {};
    qsizetype m_filled = 0; // of the chunk being filled; the producer's own
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_produced = 0;
    qsizetype m_consumed = 0;
    qsizetype m_checkedCount = 0;
    bool m_finished = false;
    bool m_stopped = false;
    std::optional<FormatKitError> m_failure;
};

// Inflates a deflated part into the ring: the bytes go straight from the
// inflater to the chunks the sink reads.
std::optional<FormatKitError> inflateInto(Ring& ring, const OOXMLArchive& archive, const QString& path,
                                          qint64 maxSize) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return OOXMLArchive::damagedEntry(path, OOXMLArchive::Damage::BadData);
    std::optional<FormatKitError> failure;
    bool ended = false;
    const auto readFailure = archive.readDeflated(path, [&](const char* data, qsizetype n) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = uInt(n);
        while (stream.avail_in > 0) {
            stream.next_out = reinterpret_cast<Bytef*>(ring.room());
            stream.avail_out = uInt(ring.roomSize());
            const int result = inflate(&stream, Z_NO_FLUSH);
            const qsizetype out = ring.roomSize() - qsizetype(stream.avail_out);
            // The declared size may lie: count what really inflates.
            if (qint64(stream.total_out) > maxSize) {
                failure = FormatKitError{FormatKitError::Kind::EntryTooLarge, path};
                return false;
            }
            if (result != Z_OK && result != Z_STREAM_END) {
                failure = OOXMLArchive::damagedEntry(path, OOXMLArchive::Damage::BadData);
                return false;
            }
            if (!ring.filled(out))
                return false;
            if (result == Z_STREAM_END) {
                ended = true;
                return false;
            }
        }
        return true;
    });
    inflateEnd(&stream);
    if (failure || readFailure)
        return failure ? failure : readFailure;
    if (!ended && !ring.stopped())
        return OOXMLArchive::damagedEntry(path, OOXMLArchive::Damage::EndsEarly);
    return std::nullopt;
}

} // namespace

std::optional<FormatKitError> readPart(const OOXMLArchive& archive, const QString& path,
                                       const std::function<bool(const char*, qsizetype)>& sink) {
    return readPart(archive, path, sink, archive.maxPartSize());
}

std::optional<FormatKitError> readPart(const OOXMLArchive& archive, const QString& path,
                                       const std::function<bool(const char*, qsizetype)>& sink,
                                       qint64 maxSize) {
    // Small parts are not worth a thread.
    if (const auto size = archive.partSize(path); size && *size <= qint64(kChunk))
        return archive.readPart(path, sink, maxSize);

    // A deflated part is inflated on one helper and its CRC-32 worked out on
    // another, while the sink reads: the sink waits for neither. Any other
    // part is read (and checked) by the archive on the one helper.
    const std::optional<OOXMLArchive::DeflatedPart> deflated = archive.deflatedPart(path);
    if (deflated && deflated->size > maxSize)
        return FormatKitError{FormatKitError::Kind::EntryTooLarge, path};
    Ring ring(deflated.has_value());
    std::thread producer([&] {
        ring.finish(deflated ? inflateInto(ring, archive, path, maxSize)
                             : archive.readPart(
                                   path, [&](const char* data, qsizetype n) { return ring.append(data, n); },
                                   maxSize));
    });
    uLong crc = crc32(0, nullptr, 0);
    std::thread checker;
    if (deflated)
        checker = std::thread([&] {
            ring.check([&](const char* data, qsizetype n) {
                crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size_t(n));
            });
        });
    ring.consume(sink);
    producer.join();
    if (checker.joinable())
        checker.join();
    // A sink that stopped early gets no failure from the bytes it did not want.
    if (ring.stopped())
        return std::nullopt;
    if (auto failure = ring.failure())
        return failure;
    if (deflated && quint32(crc) != deflated->crc)
        return OOXMLArchive::damagedEntry(path, OOXMLArchive::Damage::CrcMismatch);
    return std::nullopt;
}

} // namespace InflateAhead
