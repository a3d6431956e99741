// A serial queue runs its jobs one at a time on the blocking pool; one job of
// the pool drains the queue, so a queued job holds no thread while it waits.

#include <deque>
#include <exception>

#include "core/async.hpp"
#include "core/async_pool.hpp"
#include "core/boundary.hpp"
#include "core/diagnostics.hpp"

namespace pb::async {
namespace {

using detail::job_failed;
using detail::PoolWait;

}  // namespace

struct SerialQueue::State {
    struct Entry {
        std::function<void()> job;
        bool done = false;
        bool posted = false;  // by post(): nobody waits for it
        Status result;
    };
    mutable std::mutex mutex;
    std::condition_variable cv;  // an entry is done
    std::deque<std::shared_ptr<Entry>> queue;
    bool draining = false;

    // Runs the queue until it is empty; the one job of the pool it holds.
    void drain() {
        const State* outer = t_draining;
        t_draining = this;
        std::unique_lock lock(mutex);
        while (!queue.empty()) {
            auto entry = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            Status result = job_call(entry->job);
            entry->job = nullptr;
            if (entry->posted) {
                if (!result.ok()) diag::report("runtime", "task failed", result.error());
                detail::queued_tasks().fetch_sub(1);
            }
            lock.lock();
            entry->done = true;
            entry->result = std::move(result);
            cv.notify_all();
        }
        draining = false;
        lock.unlock();
        t_draining = outer;
    }

    // Queues `entry`, starting a drain when none runs. A drain that cannot
    // start fails every entry still queued.
    void push(std::unique_lock<std::mutex>& lock, std::shared_ptr<Entry> entry,
              const std::shared_ptr<State>& self);
    void start_drain(std::unique_lock<std::mutex>& lock, const std::shared_ptr<State>& self);

    // The queue whose drain runs on this thread.
    static thread_local const State* t_draining;
};

thread_local const SerialQueue::State* SerialQueue::State::t_draining = nullptr;

void SerialQueue::State::push(std::unique_lock<std::mutex>& lock, std::shared_ptr<Entry> entry,
                              const std::shared_ptr<State>& self) {
    queue.push_back(std::move(entry));
    if (!draining) start_drain(lock, self);
}

void SerialQueue::State::start_drain(std::unique_lock<std::mutex>& lock, const std::shared_ptr<State>& self) {
    draining = true;
    lock.unlock();
    // The state outlives the queue object while a drain runs.
    Status posted = Runtime::shared().spawn_blocking([state = self] { state->drain(); });
    lock.lock();
    if (posted.ok()) return;
    // Nothing runs the queue: fail every job still in it.
    draining = false;
    for (auto& waiting : queue) {
        waiting->done = true;
        waiting->result = Err{posted.error()};
        if (waiting->posted) {
            waiting->job = nullptr;
            diag::report("runtime", "cannot start task", posted.error());
            detail::queued_tasks().fetch_sub(1);
        }
    }
    queue.clear();
    cv.notify_all();
}

SerialQueue::SerialQueue() : m_state(std::make_shared<State>()) {}
SerialQueue::~SerialQueue() = default;

Status SerialQueue::run(std::function<void()> job) {
    if (State::t_draining == m_state.get()) {
        // A job of this queue: the jobs before it are done, so it runs now.
        if (Status st = job_call(job); !st.ok()) return job_failed(st.error());
        return ok_status();
    }
    std::unique_lock lock(m_state->mutex);
    if (!m_state->draining) {
        // Nothing runs the queue, so nothing is before this job: the caller,
        // which would only wait, runs it, saving two thread switches. Jobs
        // queued meanwhile get a drain of the pool afterwards.
        m_state->draining = true;
        lock.unlock();
        const State* outer = State::t_draining;
        State::t_draining = m_state.get();
        Status result = job_call(job);
        State::t_draining = outer;
        lock.lock();
        m_state->draining = false;
        if (!m_state->queue.empty()) m_state->start_drain(lock, m_state);
        if (!result.ok()) return job_failed(result.error());
        return ok_status();
    }
    auto entry = std::make_shared<State::Entry>();
    entry->job = std::move(job);
    m_state->push(lock, entry, m_state);
    PoolWait wait;
    m_state->cv.wait(lock, [&] { return entry->done; });
    if (!entry->result.ok()) return job_failed(entry->result.error());
    return ok_status();
}

void SerialQueue::post(std::function<void()> job) {
    auto entry = std::make_shared<State::Entry>();
    entry->job = std::move(job);
    entry->posted = true;
    detail::queued_tasks().fetch_add(1);
    std::unique_lock lock(m_state->mutex);
    m_state->push(lock, std::move(entry), m_state);
}

std::size_t SerialQueue::waiting() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->queue.size();
}

}  // namespace pb::async
