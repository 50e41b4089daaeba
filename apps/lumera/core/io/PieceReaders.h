#pragma once

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

// Reads pieces of a part (rows cut apart) on helper threads and hands back
// what each gave, in the order the pieces were submitted, a few ahead at most.
// A reader may be told each piece's number in that order, from 0. A caller
// that waits for a piece may read pieces not yet started itself meanwhile.
template <typename Result> class PieceReaders {
public:
    PieceReaders(int threads, std::function<Result(const QByteArray&)> read)
        : PieceReaders(threads, [read = std::move(read)](const QByteArray& piece, qsizetype) { return read(piece); }) {}
    PieceReaders(int threads, std::function<Result(const QByteArray&, qsizetype)> read) : m_read(std::move(read)) {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { serve(); });
    }
    ~PieceReaders() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    void submit(QByteArray piece) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.emplace_back(m_submitted++, std::move(piece));
        }
        m_wake.notify_one();
    }

    // The next piece in order once it is read, while more than `keep` are
    // outstanding waiting for it; nothing when it is not read yet. With
    // `help`, the wait reads pieces no helper has started, rather than idle:
    // worth it where nothing else waits on the caller.
    std::optional<Result> next(qsizetype keep, bool help = false) {
        std::unique_lock lock(m_mutex);
        if (m_taken == m_submitted)
            return std::nullopt;
        if (m_submitted - m_taken > keep) {
            while (m_results.count(m_taken) == 0) {
                if (help && !m_queue.empty()) {
                    readFront(lock);
                    continue;
                }
                m_waiting = true;
                m_done.wait(lock);
                m_waiting = false;
            }
        }
        const auto it = m_results.find(m_taken);
        if (it == m_results.end())
            return std::nullopt;
        Result piece = std::move(it->second);
        m_results.erase(it);
        ++m_taken;
        return piece;
    }

private:
    void serve() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            readFront(lock);
        }
    }

    // Reads the first piece of the queue with the lock let go meanwhile.
    void readFront(std::unique_lock<std::mutex>& lock) {
        std::pair<qsizetype, QByteArray> job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        Result piece = m_read(job.second, job.first);
        job.second = QByteArray();
        lock.lock();
        m_results.emplace(job.first, std::move(piece));
        // Only the piece the caller waits for is worth waking it.
        if (m_waiting && job.first == m_taken)
            m_done.notify_one();
    }

    std::function<Result(const QByteArray&, qsizetype)> m_read;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::pair<qsizetype, QByteArray>> m_queue;
    std::unordered_map<qsizetype, Result> m_results;
    qsizetype m_submitted = 0;
    qsizetype m_taken = 0;
    bool m_waiting = false; // the caller waits for piece m_taken
    bool m_stopping = false;
};
