#pragma once
// Time zones and the Gregorian calendar on ICU.
//
// Instants are seconds since 1970-01-01 00:00 UTC as doubles, as the
// platform's dates are. The calendar is lenient like the platform's: a month
// of 13 or the 31st of a 30-day month roll into the following month or year.
// A wall time that a clock change skips resolves to the first instant after
// the gap, so a missing midnight gives the first instant of that day; a wall
// time that occurs twice resolves to its first occurrence. As in ICU's
// Gregorian calendar, dates before 1582-10-15 follow the Julian rules.
// Zone ids are case-sensitive, as the time-zone database spells them.
//
// The device zone is TZ (an IANA id, optionally after ':' or as a path under
// a zoneinfo directory), else the target of /etc/localtime, else the id in
// /etc/timezone, else UTC. POSIX rule strings such as "KST-9" are not IANA
// ids and are passed over.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/environment.hpp"

namespace pb::foundation {

class TimeZone {
public:
    // The zone of a known IANA id (as the time-zone database has it); nothing
    // for "" and unknown ids.
    static std::optional<TimeZone> named(std::string_view id);
    // named(id), else the device's zone.
    static TimeZone named_or_device(std::string_view id);
    static TimeZone utc();
    static TimeZone device();

    const std::string& id() const { return m_id; }
    // Offset from UTC in seconds at `instant` (daylight saving included).
    std::optional<double> offset_at(double instant) const;

    bool operator==(const TimeZone&) const = default;

private:
    explicit TimeZone(std::string id) : m_id(std::move(id)) {}
    std::string m_id;
};

// The device zone id read from the environment and the system files (see
// the file comment). Paths are parameters so tests can describe a machine.
std::string device_time_zone_id(const EnvLookup& env,
                                const std::filesystem::path& localtime = "/etc/localtime",
                                const std::filesystem::path& timezone_file = "/etc/timezone");

// Overrides the device zone for the process (tests, the headless driver);
// nothing goes back to reading it from the system at each use.
void install_device_time_zone(std::optional<std::string> id);

struct DateComponents {
    std::int64_t year = 0;
    std::int64_t month = 0;   // 1...12
    std::int64_t day = 0;     // 1...31
    std::int64_t hour = 0;    // 0...23
    std::int64_t minute = 0;  // 0...59
    std::int64_t second = 0;  // 0...60
    int weekday = 1;          // 1 = Sunday ... 7 = Saturday, as the platform counts

    bool operator==(const DateComponents&) const = default;
};

class GregorianCalendar {
public:
    explicit GregorianCalendar(TimeZone zone) : m_zone(std::move(zone)) {}
    static GregorianCalendar utc() { return GregorianCalendar(TimeZone::utc()); }
    // The device's current calendar and zone.
    static GregorianCalendar device() { return GregorianCalendar(TimeZone::device()); }

    const TimeZone& time_zone() const { return m_zone; }

    // Midnight that starts (year, month, day), components rolled over
    // leniently; nothing when a component leaves the 32-bit range or the
    // calendar cannot form the date.
    std::optional<double> date(std::int64_t year, std::int64_t month, std::int64_t day) const;
    // The components of an instant in this calendar's zone.
    std::optional<DateComponents> components(double instant) const;
    // The first instant of the day that contains `instant`.
    std::optional<double> start_of_day(double instant) const;
    // The same wall time `days` calendar days later (or earlier), so a day of
    // 23 or 25 hours is crossed to the real next midnight.
    std::optional<double> adding_days(double instant, std::int64_t days) const;
    // The number of days of the month that contains `instant`.
    std::optional<int> days_in_month(double instant) const;

private:
    TimeZone m_zone;
};

}  // namespace pb::foundation
