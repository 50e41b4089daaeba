#include "io/InflateAhead.h"

#include "formatkit/OOXMLArchive.h"

#include <QByteArray>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace InflateAhead {

namespace {

constexpr qsizetype kChunk = qsizetype(256) << 10;
constexpr size_t kDepth = 4; // chunks inflated ahead at most

} // namespace

std::optional<FormatKitError> readPart(const OOXMLArchive& archive, const QString& path,
                                       const std::function<bool(const char*, qsizetype)>& sink) {
    return readPart(archive, path, sink, archive.maxPartSize());
}

std::optional<FormatKitError> readPart(const OOXMLArchive& archive, const QString& path,
                                       const std::function<bool(const char*, qsizetype)>& sink, qint64 maxSize) {
    // Small parts are not worth a thread.
    if (const auto size = archive.partSize(path); size && *size <= qint64(kChunk))
        return archive.readPart(path, sink, maxSize);

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> chunks;
    bool finished = false; // the producer is done
    bool stopped = false;  // the sink wants no more
    std::optional<FormatKitError> failure;

    std::thread producer([&] {
        QByteArray pending;
        const auto push = [&](QByteArray chunk) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return chunks.size() < kDepth || stopped; });
            if (stopped)
                return false;
            chunks.push_back(std::move(chunk));
            changed.notify_all();
            return true;
        };
        std::optional<FormatKitError> result = archive.readPart(
            path,
            [&](const char* data, qsizetype n) {
                // A chunk is gathered in room made once: its bytes are copied once.
                if (pending.isEmpty())
                    pending.reserve(std::max(kChunk, n));
                pending.append(data, n);
                if (pending.size() < kChunk)
                    return true;
                return push(std::exchange(pending, QByteArray()));
            },
            maxSize);
        if (!result && !pending.isEmpty())
            push(std::move(pending));
        std::lock_guard lock(mutex);
        failure = std::move(result);
        finished = true;
        changed.notify_all();
    });

    for (;;) {
        QByteArray chunk;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !chunks.empty() || finished; });
            if (chunks.empty())
                break;
            chunk = std::move(chunks.front());
            chunks.pop_front();
            changed.notify_all();
        }
        if (!sink(chunk.constData(), chunk.size())) {
            std::lock_guard lock(mutex);
            stopped = true;
            changed.notify_all();
            break;
        }
    }
    producer.join();
    // A sink that stopped early gets no failure from the bytes it did not want.
    return stopped ? std::nullopt : failure;
}

} // namespace InflateAhead
