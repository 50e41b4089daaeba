#pragma once

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// Reads pieces of a part (rows cut apart) on helper threads and places what
// each gave, in the order the pieces were submitted. A reader may be told
// each piece's number in that order, from 0.
//
// Placing is done by whichever thread finished the piece next in order, one
// at a time: no thread waits to place a piece another has just read, and the
// thread that submits is left free to cut the next ones. Whoever places has
// the placing to itself; the submitting thread may touch what placing touches
// only once drain() returned.
template <typename Result> class PieceReaders {
public:
    using Read = std::function<Result(const QByteArray& piece, qsizetype index)>;
    // Places a piece read; false stops the placing for good.
    using Place = std::function<bool(Result& piece)>;

    PieceReaders(int threads, Read read, Place place) : m_read(std::move(read)), m_place(std::move(place)) {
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

    // Hands a piece to the readers once no more than `keep` are outstanding
    // (not placed yet). False once placing failed.
    bool submit(QByteArray piece, qsizetype keep) {
        {
            std::unique_lock lock(m_mutex);
            waitFor(lock, [&] { return m_failed || m_submitted - m_placed <= keep; });
            if (m_failed)
                return false;
            m_queue.emplace_back(m_submitted++, std::move(piece));
        }
        m_wake.notify_one();
        return true;
    }

    // Waits until every piece submitted is placed, reading pieces no helper
    // has started meanwhile. False when placing failed.
    bool drain() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_failed)
                return false;
            if (m_placed == m_submitted)
                return true;
            if (!m_queue.empty())
                readFront(lock);
            else
                waitFor(lock, [&] { return m_failed || m_placed == m_submitted || !m_queue.empty(); });
        }
    }

private:
    template <typename Ready> void waitFor(std::unique_lock<std::mutex>& lock, Ready ready) {
        while (!ready()) {
            m_waiting = true;
            m_done.wait(lock);
            m_waiting = false;
        }
    }

    void serve() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            readFront(lock);
        }
    }

    // Reads the first piece of the queue with the lock let go meanwhile, then
    // places what is next in order unless another thread is placing.
    void readFront(std::unique_lock<std::mutex>& lock) {
        std::pair<qsizetype, QByteArray> job = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_failed)
            return; // nothing more is placed: not worth reading
        lock.unlock();
        Result piece = m_read(job.second, job.first);
        job.second = QByteArray();
        lock.lock();
        m_results.emplace(job.first, std::move(piece));
        if (m_placing)
            return;
        m_placing = true;
        for (auto it = m_results.find(m_placed); it != m_results.end(); it = m_results.find(m_placed)) {
            Result next = std::move(it->second);
            m_results.erase(it);
            bool placed = false;
            if (!m_failed) {
                lock.unlock();
                placed = m_place(next);
                next = Result(); // freed outside the lock
                lock.lock();
            }
            m_failed = m_failed || !placed;
            ++m_placed;
        }
        m_placing = false;
        if (m_waiting)
            m_done.notify_one();
    }

    Read m_read;
    Place m_place;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::pair<qsizetype, QByteArray>> m_queue;
    std::unordered_map<qsizetype, Result> m_results;
    qsizetype m_submitted = 0;
    qsizetype m_placed = 0;
    bool m_placing = false; // a thread is placing pieces
    bool m_waiting = false; // the submitting thread waits for pieces to be placed
    bool m_failed = false;  // placing failed: nothing more is placed
    bool m_stopping = false;
};
