#pragma once
// What the runtime's pieces share inside core: the elastic pool that both of
// the runtime's pools are, the mark of a pool thread's blocking wait, and the
// count of jobs posted to serial queues. Not for use outside core/async.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "core/result.hpp"

namespace pb::async::detail {

// A pool of threads added on demand: it starts a thread whenever it has more
// jobs in hand than threads, up to its cap. Tasks here block (a native
// request waits up to 120 s), so a fixed-size pool would make later requests
// queue behind earlier ones and time out late.
class ElasticPool {
public:
    // At most `runnable` threads run jobs that are not in a blocking wait;
    // a job's wait lets another thread start in its place, up to `max_threads`.
    ElasticPool(std::string thread_name, std::size_t max_threads, std::size_t runnable);

    // Jobs posted and not yet finished.
    std::size_t in_hand() const { return m_in_hand.load(); }

    std::size_t threads();

    // Queues `job`; fails only when no thread exists and none can start.
    Status post(std::function<void()> job);

    // Brackets a blocking wait of a job on this pool's thread; the wait
    // counts as no running thread, so a queued job gets one meanwhile.
    void begin_wait();
    void end_wait();

    // The pool whose thread calls this, or null.
    static ElasticPool* current();

private:
    Status ensure_threads();

    std::string m_name;
    std::size_t m_max;
    std::size_t m_runnable;
    boost::asio::io_context m_context;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_guard;
    std::mutex m_mutex;
    std::size_t m_threads = 0;
    std::size_t m_waiting = 0;  // guarded by m_mutex
    std::atomic<std::size_t> m_in_hand{0};
};

// Marks the calling thread's wait when it belongs to a pool.
class PoolWait {
public:
    PoolWait() : m_pool(ElasticPool::current()) {
        if (m_pool) m_pool->begin_wait();
    }
    ~PoolWait() {
        if (m_pool) m_pool->end_wait();
    }
    PoolWait(const PoolWait&) = delete;
    PoolWait& operator=(const PoolWait&) = delete;

private:
    ElasticPool* m_pool;
};

// Jobs posted to serial queues and not yet finished; they are tasks in hand.
std::atomic<std::size_t>& queued_tasks();

// The error of a job that failed with `why`, as the runtime's callers see it.
inline Err job_failed(const std::string& why) {
    return Err{"the job ended with a fatal error or was cancelled: " + why};
}

}  // namespace pb::async::detail
