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
constexpr qsizetype kSlots = 6; // chunks held at most: filled ahead or being read

// A ring of chunks the producer fills in place and hands out whole: the sink
// reads a chunk where it was inflated; a chunk is filled again once the sink
// is done with it.
class Ring {
public:
    Ring() {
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
        m_changed.wait(lock, [&] { return m_stopped || m_produced - m_consumed < kSlots; });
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
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_consumed < m_produced || m_finished; });
            if (m_consumed == m_produced)
                return true;
            const size_t slot = size_t(m_consumed % kSlots);
            const qsizetype size = m_sizes[slot];
            lock.unlock();
            const bool more = sink(m_slots[slot].get(), size);
            lock.lock();
            ++m_consumed;
            if (!more)
                m_stopped = true;
            m_changed.notify_all();
            if (!more)
                return false;
        }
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
    void publish() {
        m_sizes[size_t(m_produced % kSlots)] = m_filled;
        ++m_produced;
        m_filled = 0;
        m_changed.notify_all();
    }

    std::unique_ptr<char[]> m_slots[kSlots];
    qsizetype m_sizes[kSlots] = {};
    qsizetype m_filled = 0; // of the chunk being filled; the producer's own
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_produced = 0;
    qsizetype m_consumed = 0;
    bool m_finished = false;
    bool m_stopped = false;
    std::optional<FormatKitError> m_failure;
};

// Inflates a deflated part into the ring: the bytes go straight from the
// inflater to the chunks the sink reads. `crc` runs on over each chunk as it
// is inflated, while it is in the cache.
std::optional<FormatKitError> inflateInto(Ring& ring, const OOXMLArchive& archive, const QString& path,
                                          qint64 maxSize, uLong& crc) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return OOXMLArchive::damagedEntry(path, OOXMLArchive::Damage::BadData);
    std::optional<FormatKitError> failure;
    bool ended = false;
    const auto readFailure = archive.readDeflated(path, [&](const char* data, qsizetype n) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = uInt(n);
        while (stream.avail_in > 0) {
            char* const at = ring.room();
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
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(at), size_t(out));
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

    // A deflated part is inflated on a helper while the sink reads; the
    // helper works out its CRC-32 too: the sink, which cuts and parses, is
    // the busier of the two (the helper waited on it for most of a large
    // content's read), and a thread of its own would cost more in wake-ups.
    // Any other part is read (and checked) by the archive on the helper.
    const std::optional<OOXMLArchive::DeflatedPart> deflated = archive.deflatedPart(path);
    if (deflated && deflated->size > maxSize)
        return FormatKitError{FormatKitError::Kind::EntryTooLarge, path};
    Ring ring;
    uLong crc = crc32(0, nullptr, 0);
    std::thread producer([&] {
        ring.finish(deflated ? inflateInto(ring, archive, path, maxSize, crc)
                             : archive.readPart(
                                   path, [&](const char* data, qsizetype n) { return ring.append(data, n); },
                                   maxSize));
    });
    ring.consume(sink);
    producer.join();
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
