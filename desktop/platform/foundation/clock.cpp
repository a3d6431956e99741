/*
 * Reads the system clocks, and supplies a clock moved by hand and one shifted to a chosen start.
 * SystemClock is the default behind the process-wide clock.
 */
#include "platform/foundation/clock.hpp"

#include <ctime>
#include <utility>

#include "core/process_service.hpp"

namespace pb::foundation {

namespace {

double read_clock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

double SystemClock::now() const {
    return read_clock(CLOCK_REALTIME);
}
double SystemClock::uptime() const {
    return read_clock(CLOCK_MONOTONIC);
}

double ManualClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

double ManualClock::uptime() const {
    std::lock_guard lock(m_mutex);
    return m_uptime;
}

void ManualClock::set_now(double now) {
    std::lock_guard lock(m_mutex);
    m_now = now;
}

void ManualClock::set_uptime(double uptime) {
    std::lock_guard lock(m_mutex);
    m_uptime = uptime;
}

void ManualClock::advance(double seconds) {
    // One lock spans both additions, so a concurrent set cannot fall between them.
    std::lock_guard lock(m_mutex);
    m_now += seconds;
    m_uptime += seconds;
}

RunningClock::RunningClock(double start, std::shared_ptr<const Clock> base)
    : m_base(std::move(base)), m_start(start) {}

double RunningClock::now() const {
    // The offset is fixed at the first reading, once even when threads race. With start 1000 and a
    // base at 5000 it is -4000, so a base of 5010 reads 1010.
    std::call_once(m_once, [this] { m_offset = m_start - m_base->now(); });
    return m_base->now() + m_offset;
}

double RunningClock::uptime() const {
    return m_base->uptime();
}

PB_SHARED_SERVICE(Clock, clock, [] { return std::make_shared<SystemClock>(); });

}  // namespace pb::foundation
