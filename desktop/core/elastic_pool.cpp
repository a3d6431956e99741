#include "core/async_pool.hpp"

#include <boost/asio/post.hpp>

#include "core/async.hpp"

namespace pb::async::detail {
namespace {

// The pool whose thread this is, for telling its blocking waits.
thread_local ElasticPool* t_pool = nullptr;

}  // namespace

ElasticPool::ElasticPool(std::string thread_name, std::size_t max_threads, std::size_t runnable)
    : m_name(std::move(thread_name)),
      m_max(max_threads),
      m_runnable(runnable),
      m_guard(m_context.get_executor()) {}

std::size_t ElasticPool::threads() {
    std::lock_guard lock(m_mutex);
    return m_threads;
}

Status ElasticPool::post(std::function<void()> job) {
    m_in_hand.fetch_add(1);
    if (Status st = ensure_threads(); !st.ok()) {
        m_in_hand.fetch_sub(1);
        return st;
    }
    boost::asio::post(m_context, [this, job = std::move(job)] {
        job();
        m_in_hand.fetch_sub(1);
    });
    return ok_status();
}

void ElasticPool::begin_wait() {
    {
        std::lock_guard lock(m_mutex);
        ++m_waiting;
    }
    (void)ensure_threads();
}

void ElasticPool::end_wait() {
    std::lock_guard lock(m_mutex);
    --m_waiting;
}

ElasticPool* ElasticPool::current() {
    return t_pool;
}

// Starts threads until there is one per job in hand, the running ones
// (those not in a blocking wait) at most m_runnable, all at most m_max.
// The counts are read under the lock, so posts racing each other cannot
// leave a job without a thread.
Status ElasticPool::ensure_threads() {
    std::lock_guard lock(m_mutex);
    while (m_threads < m_in_hand.load() && m_threads - m_waiting < m_runnable && m_threads < m_max) {
        auto started = start_thread(m_name, 0, Detach::Yes, [this] {
            t_pool = this;
            m_context.run();
        });
        if (!started.ok()) {
            // Existing threads will get to the job later.
            if (m_threads > 0) return ok_status();
            return Err{std::move(started).error()};
        }
        ++m_threads;
    }
    return ok_status();
}

std::atomic<std::size_t>& queued_tasks() {
    static std::atomic<std::size_t> count{0};
    return count;
}

}  // namespace pb::async::detail
