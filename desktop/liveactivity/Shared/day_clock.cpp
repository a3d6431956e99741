// The snapshot's day clock: where "dayKey" starts in "timezone" and which
// minute of that day an instant falls on.
//
// The day is always 86400 seconds from its start; days of 23 or 25 hours are
// not taken into account, so after a clock change minutes count elapsed time,
// not the wall clock. The start is the lenient Gregorian midnight of the three
// integers of the key, handed to the calendar unchecked (month 13 rolls into
// the next year); a midnight that the zone skips starts the day at its first
// instant.

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/numbers.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "platform/foundation/calendar.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;

// The integers of the key's "-"-separated pieces; empty pieces and pieces
// that are not integers are left out.
std::vector<std::int64_t> keyIntegers(std::string_view key) {
    std::vector<std::int64_t> out;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('-', start);
        if (end == std::string_view::npos) end = key.size();
        std::string_view piece = key.substr(start, end - start);
        if (!piece.empty()) {
            if (auto n = num::parse_int64(piece)) out.push_back(*n);
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

bool Snapshot::isStale(double now) const {
    return now - generatedAt() > staleInterval;
}

std::string Snapshot::timeZoneID() const {
    return foundation::TimeZone::named_or_device(timezone).id();
}

std::optional<double> Snapshot::dayStart() const {
    auto parts = keyIntegers(dayKey);
    if (parts.size() != 3) return std::nullopt;
    foundation::GregorianCalendar gregorian(foundation::TimeZone::named_or_device(timezone));
    return gregorian.date(parts[0], parts[1], parts[2]);
}

std::optional<std::int64_t> Snapshot::minute(double at) const {
    auto start = dayStart();
    if (!start) return std::nullopt;
    double s = at - *start;
    if (!(s >= 0.0 && s < 86400.0)) return std::nullopt;
    return static_cast<std::int64_t>(s / 60.0);
}

std::vector<Snapshot::Block> Snapshot::blocksAt(std::int64_t atMinute) const {
    std::vector<Block> out;
    for (const auto& b : blocks) {
        if (b.startMinute <= atMinute && atMinute < b.endMinute) out.push_back(b);
    }
    return out;
}

std::optional<Snapshot::Block> Snapshot::nextBlock(std::int64_t afterMinute, bool includeDone) const {
    for (const auto& b : blocks) {
        if (b.startMinute > afterMinute && (includeDone || !b.done)) return b;
    }
    return std::nullopt;
}

std::optional<Snapshot::Block> Snapshot::currentOrNextBlock(std::int64_t atMinute) const {
    for (const auto& b : blocks) {
        if (b.startMinute <= atMinute && atMinute < b.endMinute && !b.done) return b;
    }
    return nextBlock(atMinute, false);
}

std::int64_t Snapshot::remainingMinutes(std::int64_t afterMinute) const {
    std::int64_t sum = 0;
    for (const auto& b : blocks) {
        if (b.done) continue;
        std::int64_t left = num::saturating_sub(b.endMinute, std::max(afterMinute, b.startMinute));
        if (left >= 1) sum = num::saturating_add(sum, left);
    }
    return sum;
}

std::vector<std::int64_t> Snapshot::timelineMinutes() const {
    std::set<std::int64_t> minutes;
    for (const auto& b : blocks) {
        minutes.insert(b.startMinute);
        minutes.insert(b.endMinute);
    }
    return {minutes.begin(), minutes.end()};
}

std::string Snapshot::minuteLabel(std::int64_t minute) {
    std::int64_t c = std::clamp<std::int64_t>(minute, 0, 1440);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(c / 60), static_cast<int>(c % 60));
    return text;
}

}  // namespace pb::liveactivity
