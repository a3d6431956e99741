/*
 * Checks time zone lookup, the choice of the device's zone, and conversion between instants and
 * calendar dates. Instants are seconds since 1970 in UTC, written out as literals, so the expected
 * values do not depend on the code under test. Most lookups and conversions return an optional,
 * and comparing one directly with a value also fails when it is empty. Tests that need a certain
 * device zone install it through a guard, because that setting is shared by the process.
 */
#include "platform/foundation/calendar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/files.hpp"
#include "support/temp_dir.hpp"

namespace pb::foundation {
namespace {

GregorianCalendar in_zone(std::string_view id) {
    auto zone = TimeZone::named(id);
    // A failed lookup is recorded without stopping, as ASSERT_TRUE cannot be used in a function
    // that returns a value; UTC then lets the caller go on.
    EXPECT_TRUE(zone.has_value()) << id;
    return GregorianCalendar(zone.value_or(TimeZone::utc()));
}

// Puts a device time zone in force for one scope. The destructor clears the override instead of
// restoring an earlier one, so two guards must not overlap.
class DeviceZoneGuard {
public:
    explicit DeviceZoneGuard(std::string id) { install_device_time_zone(std::move(id)); }
    ~DeviceZoneGuard() { install_device_time_zone(std::nullopt); }
};

TEST(TimeZone, KnownIdsOnlyAndFallbackToTheDevice) {
    for (std::string_view id : {"Asia/Seoul", "America/New_York", "UTC", "Etc/UTC", "Europe/Berlin"}) {
        SCOPED_TRACE(std::string(id));
        auto zone = TimeZone::named(id);
        ASSERT_TRUE(zone.has_value());
        EXPECT_EQ(zone->id(), id);
    }
    // Kept in a named variable because the list below holds a view into it. The trace cuts ids to
    // 20 characters so that a failure with this one stays readable.
    const std::string long_id = "Asia/" + std::string(100000, 'x');
    for (std::string_view id :
         {std::string_view(""), std::string_view("Mars/Base"), std::string_view("GMT+09:00"),
          std::string_view("asia/seoul "), std::string_view("KST-9"), std::string_view(long_id)}) {
        SCOPED_TRACE(std::string(id.substr(0, 20)));
        EXPECT_FALSE(TimeZone::named(id).has_value());
    }
    DeviceZoneGuard device("America/New_York");
    EXPECT_EQ(TimeZone::named_or_device("Mars/Base").id(), "America/New_York");
    EXPECT_EQ(TimeZone::named_or_device("").id(), "America/New_York");
    EXPECT_EQ(TimeZone::named_or_device("Asia/Seoul").id(), "Asia/Seoul");
    EXPECT_EQ(GregorianCalendar::device().time_zone().id(), "America/New_York");
}

TEST(TimeZone, AnInstalledUnknownDeviceZoneMeansUtc) {
    DeviceZoneGuard device("Nowhere/Land");
    EXPECT_EQ(TimeZone::device().id(), "UTC");
}

TEST(TimeZone, OffsetsIncludeDaylightSaving) {
    auto ny = TimeZone::named("America/New_York");
    ASSERT_TRUE(ny.has_value());
    EXPECT_EQ(ny->offset_at(1772946000.0), -5 * 3600.0);  // 2026-03-08 00:00 EST
    EXPECT_EQ(ny->offset_at(1772985600.0), -4 * 3600.0);  // 2026-03-08 12:00 EDT
    EXPECT_EQ(TimeZone::named("Asia/Seoul")->offset_at(0.0), 9 * 3600.0);
    EXPECT_FALSE(ny->offset_at(std::nan("")).has_value());
}

TEST(DeviceTimeZone, FromTzThenLocaltimeThenTimezoneFileThenUtc) {
    testing::TempDir tmp;
    const auto localtime = tmp.path() / "localtime";
    const auto timezone_file = tmp.path() / "timezone";
    const auto none = tmp.path() / "absent";
    // The expected id is the part of the link's target after zoneinfo/.
    std::filesystem::create_symlink("../usr/share/zoneinfo/Europe/Berlin", localtime);
    ASSERT_TRUE(files::replace_atomically(timezone_file, "Asia/Tokyo\n").ok());

    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> vars;
        std::filesystem::path localtime;
        std::filesystem::path timezone_file;
        const char* id;
    };
    // TZ comes first, then the link, then the file. KST-9 is a rule and not a zone id, so that
    // case moves on to the link's Europe/Berlin instead of ending at UTC.
    const Case cases[] = {
        {"TZ id", {{"TZ", "Asia/Seoul"}}, localtime, timezone_file, "Asia/Seoul"},
        {"TZ with colon", {{"TZ", ":America/New_York"}}, localtime, timezone_file, "America/New_York"},
        {"TZ as a zoneinfo path",
         {{"TZ", "/usr/share/zoneinfo/Asia/Seoul"}},
         localtime,
         timezone_file,
         "Asia/Seoul"},
        {"TZ rule string passed over", {{"TZ", "KST-9"}}, localtime, timezone_file, "Europe/Berlin"},
        {"no TZ: the localtime link", {}, localtime, timezone_file, "Europe/Berlin"},
        {"no link: the timezone file", {}, none, timezone_file, "Asia/Tokyo"},
        {"nothing: UTC", {}, none, none, "UTC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device_time_zone_id(fixed_environment(c.vars), c.localtime, c.timezone_file), c.id);
    }
}

TEST(GregorianCalendar, LenientMidnightsRollOver) {
    struct Case {
        const char* zone;
        std::int64_t y, m, d;
        double expected;
    };
    // Parts out of range carry into the next larger one. In the last row day 91 counts from
    // December 1: December, January and February use up 31 + 31 + 28 = 90 days, which leaves March
    // 1.
    const Case cases[] = {
        {"Asia/Seoul", 2026, 9, 10, 1788966000.0},          // 2026-09-09 15:00 UTC
        {"Asia/Seoul", 2026, 13, 1, 1798729200.0},          // month 13 -> 2027-01-01
        {"America/New_York", 2026, 4, 31, 1777608000.0},    // April 31 -> May 1
        {"UTC", 2026, 2, 29, 1772323200.0},                 // 2026 is no leap year -> March 1
        {"UTC", 2026, 0, 1, 1764547200.0},                  // month 0 -> 2025-12-01
        {"UTC", 2026, 3, 0, 1772236800.0},                  // day 0 -> 2026-02-28
        {"UTC", 2025, 12, 31 + 31 + 28 + 1, 1772323200.0},  // days run on across months
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.y) + "-" + std::to_string(c.m) + "-" +
                     std::to_string(c.d));
        EXPECT_EQ(in_zone(c.zone).date(c.y, c.m, c.d), c.expected);
    }
}

TEST(GregorianCalendar, ComponentsOutsideThirtyTwoBitsGiveNoDate) {
    const auto utc = GregorianCalendar::utc();
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    EXPECT_FALSE(utc.date(big, 1, 1).has_value());
    EXPECT_FALSE(utc.date(2026, big, 1).has_value());
    EXPECT_FALSE(utc.date(2026, 1, -big).has_value());
    // This month fits in 32 bits, but the same month counted from zero is one lower and does not.
    EXPECT_FALSE(utc.date(2026, std::numeric_limits<std::int32_t>::min(), 1).has_value());
    // Extreme but representable components do not crash, whatever they give.
    (void)utc.date(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                   std::numeric_limits<std::int32_t>::max());
    EXPECT_FALSE(utc.components(std::nan("")).has_value());
    EXPECT_FALSE(utc.components(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_FALSE(utc.start_of_day(1e300).has_value());
}

TEST(GregorianCalendar, DaylightSavingDaysEndAtTheRealMidnight) {
    const auto ny = in_zone("America/New_York");
    struct Case {
        const char* name;
        std::int64_t d;
        int month;
        double start;
        double length;
    };
    // 1772946000 is midnight EST, and 23 * 3600 = 82800 seconds later, at 1773028800, it is
    // midnight EDT. Adding a fixed 86400 would land at 01:00 on March 9.
    const Case cases[] = {
        {"spring forward, 23 hours", 8, 3, 1772946000.0, 23 * 3600.0},
        {"fall back, 25 hours", 1, 11, 1793505600.0, 25 * 3600.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = ny.date(2026, c.month, c.d);
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(*start, c.start);
        // Start of day from any instant of the day, also after the change.
        EXPECT_EQ(ny.start_of_day(c.start + 3600.0 * 20), c.start);
        // The last second still belongs to the day, while start plus length is already the start
        // of the next one.
        EXPECT_EQ(ny.start_of_day(c.start + c.length - 1), c.start);
        EXPECT_EQ(ny.start_of_day(c.start + c.length), c.start + c.length);
        auto next = ny.adding_days(*start, 1);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(*next - *start, c.length);
        EXPECT_EQ(ny.adding_days(*next, -1), start);
    }
    // The same wall time a day later, across the change.
    auto noon = ny.adding_days(1772902800.0, 1);  // 2026-03-07 12:00 EST + 1 day
    EXPECT_EQ(noon, 1772985600.0);                // 2026-03-08 12:00 EDT
}

TEST(GregorianCalendar, AMissingMidnightStartsTheDayAtItsFirstInstant) {
    // Sao Paulo moved its clocks from 00:00 to 01:00 on 2018-11-04.
    const auto sp = in_zone("America/Sao_Paulo");
    // The hour from 00:00 does not exist on this date, so the requested midnight resolves to
    // 01:00, and 06:00 on the same day leads back to it.
    EXPECT_EQ(sp.date(2018, 11, 4), 1541300400.0);  // 01:00 -02
    EXPECT_EQ(sp.start_of_day(1541300400.0 + 5 * 3600), 1541300400.0);
    EXPECT_EQ(sp.adding_days(1541300400.0 - 23 * 3600, 1), 1541300400.0);  // from 2018-11-03 00:00
}

TEST(GregorianCalendar, ComponentsOfAnInstantInAZone) {
    // 2026-03-08 03:30 EDT (07:30 UTC), a Sunday.
    const double instant = 1772955000.0;
    // The last field is the weekday, counted from Sunday as 1.
    EXPECT_EQ(in_zone("America/New_York").components(instant), (DateComponents{2026, 3, 8, 3, 30, 0, 1}));
    EXPECT_EQ(in_zone("Asia/Seoul").components(instant), (DateComponents{2026, 3, 8, 16, 30, 0, 1}));
    EXPECT_EQ(GregorianCalendar::utc().components(instant), (DateComponents{2026, 3, 8, 7, 30, 0, 1}));
    // 2026-09-10 is a Thursday; one second before a day's start is the day before.
    EXPECT_EQ(in_zone("Asia/Seoul").components(1788966000.0), (DateComponents{2026, 9, 10, 0, 0, 0, 5}));
    EXPECT_EQ(in_zone("Asia/Seoul").components(1788966000.0 - 1),
              (DateComponents{2026, 9, 9, 23, 59, 59, 4}));
    // An instant before 1970 must round down to the previous day, not toward zero.
    EXPECT_EQ(GregorianCalendar::utc().components(-1.0), (DateComponents{1969, 12, 31, 23, 59, 59, 4}));
}

TEST(GregorianCalendar, UtcCivilCalendarForMonthGrids) {
    const auto utc = GregorianCalendar::utc();
    struct Case {
        std::int64_t y, m;
        int days;
        int first_weekday;
    };
    // 2000 is a leap year because 400 divides it; 2100 is divisible by 100 but not by 400, so its
    // February keeps 28 days.
    const Case cases[] = {
        {2026, 2, 28, 1},  // February 2026 starts on a Sunday
        {2024, 2, 29, 5}, {2000, 2, 29, 3}, {2100, 2, 28, 2}, {2026, 9, 30, 3}, {2026, 12, 31, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m));
        auto first = utc.date(c.y, c.m, 1);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(utc.days_in_month(*first), c.days);
        EXPECT_EQ(utc.components(*first)->weekday, c.first_weekday);
        // Stepping days - 1 from the first must reach the last day, and one step more must wrap to
        // day 1, which confirms the length without days_in_month.
        auto last = utc.adding_days(*first, c.days - 1);
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(utc.components(*last)->day, c.days);
        EXPECT_EQ(utc.components(*utc.adding_days(*first, c.days))->day, 1);
    }
    EXPECT_FALSE(utc.adding_days(0.0, std::numeric_limits<std::int64_t>::max()).has_value());
}

}  // namespace
}  // namespace pb::foundation
