#pragma once
// Wall clock (seconds since 1970 as a double, as the platform's dates are)
// and system uptime (seconds since boot), injectable: tests use a manual
// clock that moves only when told to.

#include <memory>
#include <mutex>

namespace pb::foundation {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual double now() const = 0;
    // Seconds of system uptime; never goes back.
    virtual double uptime() const = 0;
};

// CLOCK_REALTIME and CLOCK_MONOTONIC of the machine.
class SystemClock final : public Clock {
public:
    double now() const override;
    double uptime() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double now = 0.0, double uptime = 0.0) : m_now(now), m_uptime(uptime) {}
    double now() const override;
    double uptime() const override;
    void set_now(double now);
    void set_uptime(double uptime);
    // Moves both clocks forward.
    void advance(double seconds);

private:
    mutable std::mutex m_mutex;
    double m_now;
    double m_uptime;
};

// A clock set to `start`: it reads `start` when it is first read and runs on
// from there with `base` (moves of the base's wall clock included); its
// uptime is the base's. For a program started at a given time.
class RunningClock final : public Clock {
public:
    explicit RunningClock(double start, std::shared_ptr<const Clock> base = std::make_shared<SystemClock>());
    double now() const override;
    double uptime() const override;

private:
    std::shared_ptr<const Clock> m_base;
    double m_start;
    mutable std::once_flag m_once;
    mutable double m_offset = 0;
};

// The process-wide clock: the system clock until another is installed.
void install_clock(std::shared_ptr<Clock> clock);
std::shared_ptr<Clock> clock();

}  // namespace pb::foundation
