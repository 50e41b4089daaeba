#include "platform/ParallelFor.h"

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Set while a thread runs a loop body: a loop started there runs serially.
thread_local bool t_inLoop = false;
// The threads running the loop this thread works on (sharers()).
thread_local int t_sharers = 1;

struct InLoop {
    InLoop() { t_inLoop = true; }
    ~InLoop() { t_inLoop = false; }
};

// Helper threads that sleep until a loop is posted. Built on the standard
// library's threads and locks, which the thread sanitizer understands.
class Helpers {
public:
    Helpers() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 1; i < cores; ++i)
            m_threads.emplace_back([this] { serve(); });
    }
    ~Helpers() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    int size() const { return int(m_threads.size()); }

    // Runs `work` on `helpers` helper threads and the caller; false (nothing
    // run) when another loop holds the helpers.
    bool run(int helpers, const std::function<void()>& work) {
        std::unique_lock busy(m_busy, std::try_to_lock);
        if (!busy.owns_lock())
            return false;
        {
            std::lock_guard lock(m_mutex);
            m_work = &work;
            m_wanted = helpers;
            m_running = helpers;
            ++m_generation;
        }
        m_wake.notify_all();
        {
            InLoop inLoop;
            work();
        }
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_running == 0; });
        m_work = nullptr;
        return true;
    }

private:
    void serve() {
        quint64 seen = 0;
        for (;;) {
            const std::function<void()>* work = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || (m_generation != seen && m_wanted > 0); });
                if (m_stopping)
                    return;
                seen = m_generation;
                --m_wanted;
                work = m_work;
            }
            {
                InLoop inLoop;
                (*work)();
            }
            {
                std::lock_guard lock(m_mutex);
                --m_running;
            }
            m_done.notify_one();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_busy; // held by the loop that uses the helpers
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void()>* m_work = nullptr;
    quint64 m_generation = 0;
    int m_wanted = 0;
    int m_running = 0;
    bool m_stopping = false;
};

Helpers& helpers() {
    static Helpers h;
    return h;
}

} // namespace

namespace ParallelFor {

int threadCount() {
    return helpers().size() + 1;
}

int sharers() {
    return t_sharers;
}

void run(qsizetype count, qsizetype minChunk, const std::function<void(qsizetype, qsizetype)>& body) {
    if (count <= 0)
        return;
    minChunk = std::max<qsizetype>(minChunk, 1);
    const qsizetype wanted = std::min<qsizetype>(threadCount(), count / minChunk);
    if (wanted <= 1 || t_inLoop) {
        body(0, count);
        return;
    }
    // A few chunks per thread even out cells of unequal cost.
    const qsizetype chunk = std::max(minChunk, count / (wanted * 4));
    std::atomic<qsizetype> next{0};
    const std::function<void()> work = [&] {
        t_sharers = int(wanted);
        const auto alone = qScopeGuard([] { t_sharers = 1; });
        for (;;) {
            const qsizetype begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= count)
                return;
            body(begin, std::min(count, begin + chunk));
        }
    };
    if (!helpers().run(int(wanted - 1), work))
        body(0, count);
}

} // namespace ParallelFor
