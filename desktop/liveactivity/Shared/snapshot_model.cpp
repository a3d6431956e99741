// Values derived from the snapshot's records. Differences and sums of document
// integers saturate: the document has no range checks, and no input may stop
// the extension.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "core/numbers.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "platform/foundation/calendar.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;

// part / total held to 0...1; 0 for a non-positive total.
double ratio(std::int64_t part, std::int64_t total) {
    // The guard also keeps zero out of the division below, so callers need no check of their own
    // for an empty list.
    if (total <= 0) return 0.0;
    double r = static_cast<double>(part) / static_cast<double>(total);
    // Neither count is checked in the document, so 7 of 5 gives 1.4 and is held to 1, while a
    // negative part is held to 0.
    return std::clamp(r, 0.0, 1.0);
}

// The subtraction saturates before the floor at 0 is applied, so even the extreme integers cannot
// overflow on the way. 540 minus 600 gives -60 and comes out as 0.
std::int64_t positiveDifference(std::int64_t a, std::int64_t b) {
    return std::max<std::int64_t>(num::saturating_sub(a, b), 0);
}

// Caps the size before the cast, so a huge container size cannot turn into a negative count.
std::int64_t count(std::size_t n) {
    return static_cast<std::int64_t>(std::min<std::size_t>(n, static_cast<std::size_t>(INT64_MAX)));
}

// Counts bytes, not characters, and returns a view into the caller's text. A shorter text comes
// back whole.
std::string_view firstChars(std::string_view s, std::size_t n) {
    return s.substr(0, std::min(n, s.size()));
}
// The min keeps the start offset from wrapping below zero, which would make substr throw. The last
// two bytes of "9" are therefore just "9".
std::string_view lastChars(std::string_view s, std::size_t n) {
    return s.substr(s.size() - std::min(n, s.size()));
}

// The version gate shared by the four summary accessors at the end. It returns a copy of the
// section, and callers cannot tell an unsupported version from an absent section, since both give
// none.
template <class T>
std::optional<T> ifSupported(const Snapshot& s, const std::optional<T>& section) {
    if (!s.isSupportedVersion()) return std::nullopt;
    return section;
}

}  // namespace

// ---- day records ------------------------------------------------------------

std::int64_t Snapshot::Block::durationMinutes() const {
    // A block that ends before it starts has a length of 0, not a negative one.
    return positiveDifference(endMinute, startMinute);
}

// The end is exclusive: a block from 540 to 600 contains 540 but not 600, so of two adjoining
// blocks only the later one claims the shared minute. A block whose end is not after its start
// contains nothing.
bool Snapshot::Block::contains(std::int64_t minute) const {
    return startMinute <= minute && minute < endMinute;
}

std::int64_t Snapshot::Counts::remaining() const {
    return positiveDifference(total, completed);
}

double Snapshot::Counts::progress() const {
    return ratio(completed, total);
}

// ---- dashboard --------------------------------------------------------------

std::int64_t Snapshot::Dashboard::Assignee::remaining() const {
    return positiveDifference(total, completed);
}

double Snapshot::Dashboard::Assignee::progress() const {
    return ratio(completed, total);
}

// Builds an item whose inProgress flag agrees with its state text: the flag is set when either the
// argument or the state says so.
Snapshot::Dashboard::Spotlight Snapshot::Dashboard::Spotlight::make(std::string id, std::string noteId,
                                                                    std::string taskId, std::string title,
                                                                    std::string noteTitle,
                                                                    std::optional<std::string> due,
                                                                    std::string state, bool inProgress) {
    Spotlight s;
    s.id = std::move(id);
    s.noteId = std::move(noteId);
    s.taskId = std::move(taskId);
    s.title = std::move(title);
    s.noteTitle = std::move(noteTitle);
    s.due = std::move(due);
    // Must come before the next line, which moves from the state argument and leaves its text
    // unspecified.
    s.inProgress = inProgress || state == "progress";
    s.state = std::move(state);
    return s;
}

// The texts are matched exactly, and an unknown one counts as soon, so a new or misspelt state
// still gets a label and a rank.
Snapshot::Dashboard::Spotlight::State Snapshot::Dashboard::Spotlight::kind() const {
    if (state == "overdue") return State::overdue;
    if (state == "today") return State::today;
    if (state == "progress") return State::progress;
    return State::soon;
}

std::int64_t Snapshot::Dashboard::remaining() const {
    return positiveDifference(total, completed);
}

double Snapshot::Dashboard::progress() const {
    return ratio(completed, total);
}

// Unlike remaining(), this keeps its sign: 3 completed this week after 5 last week gives -2.
std::int64_t Snapshot::Dashboard::weekDelta() const {
    return num::saturating_sub(completedThisWeek, completedLastWeek);
}

// Gives exactly historyDays values whatever the record's length. A short record is lined up with
// the end and zeros fill the front; a long one loses its first values.
std::vector<std::int64_t> Snapshot::Dashboard::history() const {
    std::vector<std::int64_t> out(historyDays, 0);
    std::size_t n = std::min(completedByDay.size(), historyDays);
    // Both ranges are counted back n places from their ends, which keeps the last recorded value
    // in the last slot.
    std::copy(completedByDay.end() - static_cast<std::ptrdiff_t>(n), completedByDay.end(),
              out.end() - static_cast<std::ptrdiff_t>(n));
    return out;
}

// The mirror of history(): values are lined up with the start, zeros fill the tail, and values
// beyond forecastDays are dropped.
std::vector<std::int64_t> Snapshot::Dashboard::forecast() const {
    std::vector<std::int64_t> out(forecastDays, 0);
    std::size_t n = std::min(dueByDay.size(), forecastDays);
    std::copy(dueByDay.begin(), dueByDay.begin() + static_cast<std::ptrdiff_t>(n), out.begin());
    return out;
}

std::vector<Snapshot::Dashboard::Spotlight> Snapshot::Dashboard::orderedSpotlight() const {
    // The flag is tested before the state, so an overdue item that is in progress ranks -1, ahead
    // of other overdue items at 0. Rank 3 needs a progress state without the flag, which make()
    // does not produce.
    auto rank = [](const Spotlight& s) {
        if (s.inProgress) return -1;
        switch (s.kind()) {
            case Spotlight::State::overdue:
                return 0;
            case Spotlight::State::today:
                return 1;
            case Spotlight::State::soon:
                return 2;
            case Spotlight::State::progress:
                return 3;
        }
        return 2;
    };
    std::vector<Spotlight> out = spotlight;
    // The stable sort keeps items of equal rank in the snapshot's order, so the list does not
    // shuffle between redraws.
    std::stable_sort(out.begin(), out.end(), [&](const auto& l, const auto& r) { return rank(l) < rank(r); });
    return out;
}

std::string Snapshot::Dashboard::stateLabel(Spotlight::State state, bool korean) {
    switch (state) {
        case Spotlight::State::overdue:
            return korean ? "지남" : "Overdue";
        case Spotlight::State::today:
            return korean ? "오늘" : "Today";
        case Spotlight::State::soon:
            return korean ? "곧" : "Soon";
        case Spotlight::State::progress:
            return korean ? "진행 중" : "In progress";
    }
    // Reached only by a value outside the enumerators, and matches the fallback of kind().
    return korean ? "곧" : "Soon";
}

// ---- month calendar ---------------------------------------------------------

std::int64_t Snapshot::MonthCalendar::Day::total() const {
    // Each count is floored before the sum, so a negative one cannot cancel the other: open -2 and
    // done 3 give 3.
    return num::saturating_add(std::max<std::int64_t>(open, 0), std::max<std::int64_t>(done, 0));
}

// The total must be positive, so a day with no tasks does not count as finished.
bool Snapshot::MonthCalendar::Day::allDone() const {
    return total() > 0 && open == 0;
}

// Reads the last two bytes of the key, so "2024-02-17" gives 17; none when they are not a number.
std::optional<std::int64_t> Snapshot::MonthCalendar::Day::number() const {
    return num::parse_int64(lastChars(day, 2));
}

// For "2024-02" this gives 29. An unreadable key or a date the calendar refuses falls back to 31,
// the longest month, so that no real day is cut off.
std::int64_t Snapshot::MonthCalendar::inferredDaysInMonth(std::string_view monthKey) {
    auto year = num::parse_int64(firstChars(monthKey, 4));
    auto month = num::parse_int64(lastChars(monthKey, 2));
    if (!year || !month) return 31;
    auto calendar = foundation::GregorianCalendar::utc();
    auto first = calendar.date(*year, *month, 1);
    if (!first) return 31;
    return calendar.days_in_month(*first).value_or(31);
}

std::string Snapshot::MonthCalendar::defaultDeepLink(std::string_view monthKey) {
    std::string link = "plumeboard://calendar?view=calendar&day=";
    link += monthKey;
    link += "-01";
    return link;
}

namespace {
// dayKey() and gridCells() both use this bound, so each numbered cell has a key, and a wild day
// count in the document cannot make the grid grow without limit.
std::int64_t monthLength(std::int64_t daysInMonth) {
    return std::clamp<std::int64_t>(daysInMonth, 28, 31);
}
}  // namespace

// An unreadable year gives 0, and month() does the same, so callers can take 0 as unknown.
std::int64_t Snapshot::MonthCalendar::year() const {
    return num::parse_int64(firstChars(monthKey, 4)).value_or(0);
}

std::int64_t Snapshot::MonthCalendar::month() const {
    return num::parse_int64(lastChars(monthKey, 2)).value_or(0);
}

std::optional<std::int64_t> Snapshot::MonthCalendar::number(std::string_view key) const {
    // The length test comes first because the last test indexes the byte just after the month key.
    // With month "2024-02", "2024-02-19" gives 19 and "2024-03-19" gives none.
    if (key.size() < monthKey.size() + 1 || key.substr(0, monthKey.size()) != monthKey ||
        key[monthKey.size()] != '-')
        return std::nullopt;
    return num::parse_int64(lastChars(key, 2));
}

// Pads to two digits because day() compares whole key texts: 7 in "2024-02" becomes "2024-02-07".
std::optional<std::string> Snapshot::MonthCalendar::dayKey(std::int64_t n) const {
    if (n < 1 || n > monthLength(daysInMonth)) return std::nullopt;
    std::string key = monthKey;
    key += '-';
    if (n < 10) key += '0';
    key += std::to_string(n);
    return key;
}

// None means either a number outside the month or a day without a record. If a key occurs twice,
// the first record wins.
std::optional<Snapshot::MonthCalendar::Day> Snapshot::MonthCalendar::day(std::int64_t n) const {
    auto key = dayKey(n);
    if (!key) return std::nullopt;
    for (const auto& d : days) {
        if (d.day == *key) return d;
    }
    return std::nullopt;
}

// Blanks for the days before the first, then the day numbers, then blanks up to whole weeks. A
// firstWeekday of 3 with 30 days makes 33 cells, padded to 35.
std::vector<std::optional<std::int64_t>> Snapshot::MonthCalendar::gridCells() const {
    std::vector<std::optional<std::int64_t>> cells;
    auto leading = std::clamp<std::int64_t>(firstWeekday, 0, 6);
    cells.assign(static_cast<std::size_t>(leading), std::nullopt);
    for (std::int64_t n = 1; n <= monthLength(daysInMonth); ++n) cells.emplace_back(n);
    while (cells.size() % 7 != 0) cells.emplace_back(std::nullopt);
    return cells;
}

// Keys are compared as text, which matches date order only for zero-padded keys that start with
// the year. Results keep the order of the records and are not sorted, so the limit takes the first
// matches in that order.
std::vector<Snapshot::MonthCalendar::Day> Snapshot::MonthCalendar::upcoming(std::string_view from,
                                                                            std::size_t limit) const {
    std::vector<Day> out;
    for (const auto& d : days) {
        if (out.size() >= limit) break;
        if (!(std::string_view(d.day) < from) && d.open > 0) out.push_back(d);
    }
    return out;
}

// The given day itself is excluded here and included by openCount(), so calling both with one key
// splits the open tasks without counting a day twice.
std::int64_t Snapshot::MonthCalendar::overdueCount(std::string_view before) const {
    std::int64_t sum = 0;
    for (const auto& d : days) {
        if (std::string_view(d.day) < before)
            sum = num::saturating_add(sum, std::max<std::int64_t>(d.open, 0));
    }
    return sum;
}

std::int64_t Snapshot::MonthCalendar::openCount(std::string_view from) const {
    std::int64_t sum = 0;
    for (const auto& d : days) {
        if (!(std::string_view(d.day) < from))
            sum = num::saturating_add(sum, std::max<std::int64_t>(d.open, 0));
    }
    return sum;
}

// ---- today note ---------------------------------------------------------------

std::int64_t Snapshot::TodayNote::remaining() const {
    return positiveDifference(total, done);
}

double Snapshot::TodayNote::progress() const {
    return ratio(done, total);
}

// ---- agenda -------------------------------------------------------------------

Snapshot::Agenda::Item::Kind Snapshot::Agenda::Item::itemKind() const {
    // An unknown kind is shown as a task.
    if (kind == "block") return Kind::block;
    if (kind == "routine") return Kind::routine;
    return Kind::task;
}

Snapshot::Agenda::Day Snapshot::Agenda::Day::make(std::string day, std::optional<std::string> holiday,
                                                  std::optional<std::int64_t> total, std::int64_t overdue,
                                                  std::vector<Item> items) {
    Day d;
    d.day = std::move(day);
    d.holiday = std::move(holiday);
    // The total is never below the number of listed items: no total with 3 items gives 3, and 2
    // with 5 items gives 5. This must run before items is moved from below.
    d.total = std::max(total.value_or(count(items.size())), count(items.size()));
    d.overdue = overdue;
    d.items = std::move(items);
    return d;
}

// The items counted in the total but not listed: a total of 8 with 5 items gives 3.
std::int64_t Snapshot::Agenda::Day::hiddenCount() const {
    return positiveDifference(total, count(items.size()));
}

// A holiday counts even on a day without items, while overdue tasks alone do not.
bool Snapshot::Agenda::Day::hasContent() const {
    return total > 0 || holiday.has_value();
}

std::optional<Snapshot::Agenda::Day> Snapshot::Agenda::day(std::string_view key) const {
    for (const auto& d : days) {
        if (d.day == key) return d;
    }
    return std::nullopt;
}

// ---- the root -----------------------------------------------------------------

std::optional<Snapshot::Dashboard> Snapshot::dashboardSummary() const {
    return ifSupported(*this, dashboard);
}
std::optional<Snapshot::MonthCalendar> Snapshot::calendarSummary() const {
    return ifSupported(*this, calendar);
}
std::optional<Snapshot::TodayNote> Snapshot::todayNoteSummary() const {
    return ifSupported(*this, todayNote);
}
std::optional<Snapshot::Agenda> Snapshot::agendaSummary() const {
    return ifSupported(*this, agenda);
}

}  // namespace pb::liveactivity
