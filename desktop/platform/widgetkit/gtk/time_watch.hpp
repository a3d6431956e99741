#pragma once
// What moves every widget's timeline at once besides a new snapshot: the
// desktop's time zone (the zone link replaced or pointed elsewhere, seen by
// a file monitor) and the wall clock set to another time (its distance to
// the monotonic clock, compared every second). GTK thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/clock.hpp"

namespace pb::widgetkit::gtk {

struct TimeWatchOptions {
    // The link that names the desktop's zone. Another link than the
    // system's stands in for it: the zone it names is installed as the
    // device zone, at start and at each change.
    std::filesystem::path zone_link = "/etc/localtime";
    // A wall clock jump smaller than this is noise (timers' own slack).
    double jump_seconds = 1.0;
};

class TimeWatch {
public:
    enum class Change { zone, clock };
    using Handler = std::function<void(Change)>;

    TimeWatch(TimeWatchOptions options, Handler changed);
    ~TimeWatch();
    TimeWatch(const TimeWatch&) = delete;
    TimeWatch& operator=(const TimeWatch&) = delete;

    // Compares the clocks now; reports a jump once.
    void check_clock();
    const std::string& zone() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A wall clock read from a file: the file holds the time (seconds since
// 1970) at the moment it is written, and the clock runs on from there;
// writing the file again sets the clock, as a person setting the system's
// clock would. For tests of the host.
class FileClock final : public foundation::Clock {
public:
    static std::shared_ptr<FileClock> open(const std::filesystem::path& file, std::string& error);
    ~FileClock() override;
    double now() const override;
    double uptime() const override;

private:
    struct Impl;
    explicit FileClock(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pb::widgetkit::gtk
