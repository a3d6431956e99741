// A waiter never holds its own mutex and the clock's together: it registers
// and unregisters with its mutex released. advance() holds the clock's mutex
// while it locks each registered waiter's mutex to notify it, so a waiter
// that has checked the time but not yet slept cannot miss the wake-up, and a
// waiter cannot go away while advance() is touching it.

#include <atomic>
#include <list>

#include "core/async.hpp"

namespace pb::async {

struct ManualWaitClock::Impl {
    struct Waiter {
        std::mutex* mutex;
        std::condition_variable* cv;
    };
    mutable std::mutex mutex;
    std::list<Waiter> waiters;
    std::atomic<double> now{0.0};
};

ManualWaitClock::ManualWaitClock() : m_impl(std::make_unique<Impl>()) {}
ManualWaitClock::~ManualWaitClock() = default;

double ManualWaitClock::now() const {
    return m_impl->now.load();
}

bool ManualWaitClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                 double deadline, const std::function<bool()>& ready) {
    if (ready()) return true;
    std::list<Impl::Waiter>::iterator self;
    lock.unlock();
    {
        std::lock_guard clock_lock(m_impl->mutex);
        self = m_impl->waiters.insert(m_impl->waiters.end(), Impl::Waiter{lock.mutex(), &cv});
    }
    lock.lock();
    while (!ready() && m_impl->now.load() < deadline) cv.wait(lock);
    lock.unlock();
    {
        std::lock_guard clock_lock(m_impl->mutex);
        m_impl->waiters.erase(self);
    }
    lock.lock();
    return ready();
}

void ManualWaitClock::advance(double seconds) {
    if (!(seconds > 0)) return;
    m_impl->now.store(m_impl->now.load() + seconds);
    std::lock_guard clock_lock(m_impl->mutex);
    for (const auto& waiter : m_impl->waiters) {
        { std::lock_guard waiter_lock(*waiter.mutex); }
        waiter.cv->notify_all();
    }
}

std::size_t ManualWaitClock::waiters() const {
    std::lock_guard clock_lock(m_impl->mutex);
    return m_impl->waiters.size();
}

}  // namespace pb::async
