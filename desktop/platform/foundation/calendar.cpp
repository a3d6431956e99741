/*
 * Converts between instants and calendar fields through ICU, and works out which zone the device
 * is in. Calendar queries build a fresh ICU calendar from the stored zone id, so the state that
 * outlives a call here is the installed device zone. Instants go in through to_udate and come out
 * through from_udate, which switch between seconds and ICU's milliseconds and refuse values out of
 * range. The device lookup tries its sources in order, checks each candidate id against ICU and
 * ends at UTC.
 */
#include "platform/foundation/calendar.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <system_error>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "core/files.hpp"
#include "core/process_service.hpp"

namespace pb::foundation {

namespace {

constexpr std::string_view kUtc = "UTC";

// ICU's own range of dates is far wider than any caller needs; this bound
// keeps the conversion to milliseconds exact and finite.
constexpr double kMaxAbsSeconds = 1e14;

// ICU's calendar fields are 32-bit, so a wider value is refused here instead of wrapping:
// 2147483648 gives nothing.
std::optional<std::int32_t> to_int32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v);
}

std::optional<UDate> to_udate(double instant) {
    if (!std::isfinite(instant) || std::fabs(instant) > kMaxAbsSeconds) return std::nullopt;
    return instant * 1000.0;
}

// Fields that fit 32 bits can still name an instant past the bound: the year 4,000,000 lies about
// 1.26e14 seconds from 1970 and gives nothing.
std::optional<double> from_udate(UDate ms) {
    const double seconds = ms / 1000.0;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxAbsSeconds) return std::nullopt;
    return seconds;
}

// The longest id the time-zone database has is far below this; longer texts
// are not ids, and ICU takes lengths as 32-bit numbers.
constexpr std::size_t kMaxZoneIdBytes = 256;

icu::UnicodeString icu_text(std::string_view id) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())));
}

// ICU also builds zones from custom ids such as "GMT+9:00"; is_system is false for those, so they
// are refused. The length test comes first because icu_text narrows the size to 32 bits.
bool is_known_zone(std::string_view id) {
    if (id.empty() || id.size() > kMaxZoneIdBytes) return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool is_system = false;
    icu::TimeZone::getCanonicalID(icu_text(id), canonical, is_system, status);
    return U_SUCCESS(status) && is_system;
}

// Only ids that is_known_zone accepted reach here (TimeZone holds no other).
std::unique_ptr<icu::TimeZone> make_zone(const TimeZone& zone) {
    // For an id it does not know, createTimeZone gives a zone that behaves as GMT instead of
    // failing, so a bad id would go unnoticed here.
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu_text(zone.id())));
}

std::unique_ptr<icu::GregorianCalendar> make_calendar(const TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto cal =
        std::make_unique<icu::GregorianCalendar>(make_zone(zone).release(), status);  // adopts the zone
    if (U_FAILURE(status)) return nullptr;
    // The skipped-time option below takes effect only in a lenient calendar. With it, 02:30 on a
    // day whose clocks jump from 02:00 to 03:00 becomes 03:00.
    cal->setLenient(true);
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return cal;
}

// A calendar of `zone` set to `instant`; null when the instant is out of
// range or ICU refuses it.
std::unique_ptr<icu::GregorianCalendar> calendar_at(const TimeZone& zone, double instant) {
    auto ms = to_udate(instant);
    if (!ms) return nullptr;
    auto cal = make_calendar(zone);
    if (!cal) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(*ms, status);
    if (U_FAILURE(status)) return nullptr;
    return cal;
}

// The zone id named by a TZ value, a symlink target or a file path: the part
// after "zoneinfo/" when there is one.
std::string zone_id_from_path(std::string_view path) {
    constexpr std::string_view marker = "zoneinfo/";
    // The last marker counts: "/usr/share/zoneinfo/Asia/Seoul" gives "Asia/Seoul". Text without
    // the marker comes back whole, and the caller's is_known_zone check decides on it.
    if (auto at = path.rfind(marker); at != std::string_view::npos)
        return std::string(path.substr(at + marker.size()));
    return std::string(path);
}

std::string trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks gives "", which is_known_zone refuses.
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// The device zone installed by tests or the headless driver.
ProcessService<const std::string> g_installed_zone;

}  // namespace

// The id is kept as the caller spelled it, not in ICU's canonical form, so two aliases of one zone
// compare unequal.
std::optional<TimeZone> TimeZone::named(std::string_view id) {
    if (!is_known_zone(id)) return std::nullopt;
    return TimeZone(std::string(id));
}

TimeZone TimeZone::named_or_device(std::string_view id) {
    if (auto zone = named(id)) return *zone;
    return device();
}

TimeZone TimeZone::utc() {
    return TimeZone(std::string(kUtc));
}

TimeZone TimeZone::device() {
    // An installed id that ICU does not know gives UTC; the system's own settings are not
    // consulted while an override is in place.
    if (auto installed = g_installed_zone.shared()) {
        if (auto zone = named(*installed)) return *zone;
        return utc();
    }
    if (auto zone = named(device_time_zone_id(process_environment()))) return *zone;
    return utc();
}

std::optional<double> TimeZone::offset_at(double instant) const {
    auto ms = to_udate(instant);
    if (!ms) return std::nullopt;
    auto tz = make_zone(*this);
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the time passed is UTC, not local wall time. Both results are
    // milliseconds: New York in summer has raw -18000000 and dst 3600000, which gives -14400
    // seconds.
    tz->getOffset(*ms, false, raw, dst, status);
    if (U_FAILURE(status)) return std::nullopt;
    return (static_cast<double>(raw) + static_cast<double>(dst)) / 1000.0;
}

std::string device_time_zone_id(const EnvLookup& env, const std::filesystem::path& localtime,
                                const std::filesystem::path& timezone_file) {
    // A TZ value that names no known zone does not end the search; the system files are tried
    // next.
    if (auto tz = env("TZ"); tz && !tz->empty()) {
        std::string_view value = *tz;
        if (value.front() == ':') value.remove_prefix(1);
        std::string id = zone_id_from_path(value);
        if (is_known_zone(id)) return id;
    }
    std::error_code ec;
    // The link's own text is enough, so a relative target such as
    // "../usr/share/zoneinfo/Europe/Paris" works too. A localtime that is a plain file names no
    // zone and is passed over.
    if (std::filesystem::is_symlink(localtime, ec)) {
        auto target = std::filesystem::read_symlink(localtime, ec);
        if (!ec) {
            std::string id = zone_id_from_path(target.generic_string());
            if (is_known_zone(id)) return id;
        }
    }
    if (auto text = files::read_file(timezone_file, 4096); text.ok()) {
        std::string id = trim(*text);
        if (is_known_zone(id)) return id;
    }
    return std::string(kUtc);
}

void install_device_time_zone(std::optional<std::string> id) {
    g_installed_zone.set(id ? std::make_shared<const std::string>(std::move(*id)) : nullptr);
}

std::optional<double> GregorianCalendar::date(std::int64_t year, std::int64_t month, std::int64_t day) const {
    auto y = to_int32(year);
    auto m = to_int32(month);
    auto d = to_int32(day);
    if (!y || !m || !d) return std::nullopt;
    auto cal = make_calendar(m_zone);
    if (!cal) return std::nullopt;
    // A new ICU calendar holds the current time, and the set below leaves the milliseconds alone;
    // without clear() they would leak into the result.
    cal->clear();
    // ICU months count from 0; the lenient calendar rolls any month over.
    // Subtracting one cannot overflow: the month fits 32 bits and is widened.
    const std::int64_t zero_based = static_cast<std::int64_t>(*m) - 1;
    // Fails for one month only, the lowest 32-bit value, which has no room for the subtraction.
    auto m0 = to_int32(zero_based);
    if (!m0) return std::nullopt;
    // Month 13 of 2024 arrives as 12 and rolls to January 2025; 30 February 2023 becomes 2 March.
    cal->set(*y, *m0, *d, 0, 0, 0);
    UErrorCode status = U_ZERO_ERROR;
    UDate ms = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return from_udate(ms);
}

std::optional<DateComponents> GregorianCalendar::components(double instant) const {
    auto cal = calendar_at(m_zone, instant);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    DateComponents c;
    // ICU calls do nothing once status holds a failure, so the single check after the last field
    // covers all of them.
    const int32_t era = cal->get(UCAL_ERA, status);
    const int32_t year = cal->get(UCAL_YEAR, status);
    // ICU counts BC years upwards from 1. Here 1 BC becomes 0 and 2 BC becomes -1, the numbering
    // that date() takes back.
    c.year = era == icu::GregorianCalendar::BC ? 1 - static_cast<std::int64_t>(year) : year;
    c.month = static_cast<std::int64_t>(cal->get(UCAL_MONTH, status)) + 1;
    c.day = cal->get(UCAL_DATE, status);
    c.hour = cal->get(UCAL_HOUR_OF_DAY, status);
    c.minute = cal->get(UCAL_MINUTE, status);
    c.second = cal->get(UCAL_SECOND, status);
    c.weekday = cal->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return std::nullopt;
    return c;
}

// Goes through the fields and back through date(), so a midnight that a clock change skips is
// resolved by the calendar's wall-time options.
std::optional<double> GregorianCalendar::start_of_day(double instant) const {
    auto c = components(instant);
    if (!c) return std::nullopt;
    return date(c->year, c->month, c->day);
}

std::optional<double> GregorianCalendar::adding_days(double instant, std::int64_t days) const {
    auto n = to_int32(days);
    if (!n) return std::nullopt;
    auto cal = calendar_at(m_zone, instant);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Adding to the date field keeps the wall time, where adding 86400 seconds per day would not:
    // from noon to noon across a spring change is 82800 seconds.
    cal->add(UCAL_DATE, *n, status);
    UDate out = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return from_udate(out);
}

std::optional<int> GregorianCalendar::days_in_month(double instant) const {
    auto cal = calendar_at(m_zone, instant);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The actual maximum depends on the month the calendar is set to: 29 for an instant in
    // February 2024, 28 a year earlier.
    const int32_t days = cal->getActualMaximum(UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

}  // namespace pb::foundation
