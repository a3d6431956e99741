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

using detail::kJobFailed;
using detail::PoolWait;

}  // namespace

struct SerialQueue::State {
    struct Entry {
        std::function<void()> job;
        bool done = false;
        bool failed = false;
        bool posted = false;  // by post(): nobody waits for it
        std::string error;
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
            std::string message;
            bool failed = false;
            try {
                entry->job();
            } catch (...) {
                failed = true;
                message = describe_exception(std::current_exception());
            }
            entry->job = nullptr;
            if (entry->posted) {
                if (failed) diag::report("runtime", "task failed", message);
                detail::queued_tasks().fetch_sub(1);
            }
            lock.lock();
            entry->done = true;
            entry->failed = failed;
            entry->error = std::move(message);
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
        waiting->failed = true;
        waiting->error = posted.error();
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
        try {
            job();
        } catch (...) {
            return Err{std::string(kJobFailed) + ": " + describe_exception(std::current_exception())};
        }
        return ok_status();
    }
    std::unique_lock lock(m_state->mutex);
    if (!m_state->draining) {
        // Nothing runs the queue, so nothing is before this job: the caller,
        // which would only wait, runs it, saving two thread switches. Jobs
        // queued meanwhile get a drain of the pool afterwards.
        m_state->draining = true;
        lock.unlock();
        Status result = ok_status();
        const State* outer = State::t_draining;
        State::t_draining = m_state.get();
        try {
            job();
        } catch (...) {
            result = Err{std::string(kJobFailed) + ": " + describe_exception(std::current_exception())};
        }
        State::t_draining = outer;
        lock.lock();
        m_state->draining = false;
        if (!m_state->queue.empty()) m_state->start_drain(lock, m_state);
        return result;
    }
    auto entry = std::make_shared<State::Entry>();
    entry->job = std::move(job);
    m_state->push(lock, entry, m_state);
    PoolWait wait;
    m_state->cv.wait(lock, [&] { return entry->done; });
    if (entry->failed) return Err{std::string(kJobFailed) + ": " + entry->error};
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
