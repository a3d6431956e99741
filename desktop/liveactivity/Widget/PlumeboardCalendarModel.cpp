/*
 * Turns a stored widget snapshot into the calendar widget's view model and supplies its colours,
 * labels and spoken texts. The adapter reads the snapshot's month section, then builds the grid,
 * the week strip, the upcoming days and the overdue day through one shared month context, so a
 * given day has the same counts and flags wherever it appears. Texts and colours are worked out
 * later from those records alone. The sample data takes the same path through the adapter, with a
 * fixed month and a caller-chosen stale flag.
 */
#include "liveactivity/Widget/PlumeboardCalendarModel.hpp"

#include <algorithm>
#include <array>

#include "core/numbers.hpp"
#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/widget_scaffolding.hpp"

namespace pb::liveactivity {

using MonthCalendar = PlumeboardWidgetSnapshot::MonthCalendar;

// ---- view model --------------------------------------------------------------

bool CalendarWidgetDay::hasItems() const {
    // Borrows the snapshot's own day type for the count, so the view model and the snapshot cannot
    // disagree on what counts as an item.
    return MonthCalendar::Day{key, open, done}.total() > 0;
}

bool CalendarWidgetDay::allDone() const {
    return MonthCalendar::Day{key, open, done}.allDone();
}

// The order of the tests decides: a past Saturday with 1 open item is white, while the same day
// with none open falls through to the Saturday colour at 0.7. Today's colour wins over the weekend
// colours.
ui::Color CalendarWidgetDay::numberColor() const {
    if (isPast && open >= 1) return ui::Color::white();
    if (isToday) return DashboardPalette::today;
    if (weekdayIndex == 6) return DashboardPalette::progress.opacity(open >= 1 ? 0.95 : 0.7);
    if (weekdayIndex == 0) return DashboardPalette::overdue.opacity(open >= 1 ? 0.95 : 0.7);
    if (open >= 1) return ui::Color::primary();
    return ui::Color::secondary();
}

CalendarWidgetCell CalendarWidgetCell::blank(std::int64_t index) {
    CalendarWidgetCell cell;
    cell.m_blank = index;
    return cell;
}

CalendarWidgetCell CalendarWidgetCell::dayCell(CalendarWidgetDay day) {
    CalendarWidgetCell cell;
    cell.m_day = std::move(day);
    return cell;
}

// Blanks have no key, so their running index keeps ids distinct within one grid: "blank-0",
// "blank-1" and so on.
std::string CalendarWidgetCell::id() const {
    if (m_day) return m_day->key;
    return "blank-" + std::to_string(m_blank);
}

namespace {

constexpr std::array<const char*, 12> kEnglishMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

}  // namespace

std::string CalendarWidgetSummary::monthLabel() const {
    if (locale == TimetableLocale::en) {
        // The clamp keeps the array index in range for a malformed month: 0 reads as January and
        // 13 as December. The Korean label needs no table and prints the number as it is.
        auto index = std::clamp<std::int64_t>(month, 1, 12) - 1;
        return kEnglishMonths[static_cast<std::size_t>(index)];
    }
    return std::to_string(month) + "월";
}

std::string CalendarWidgetSummary::monthTitle() const {
    if (locale == TimetableLocale::en) return monthLabel() + " " + std::to_string(year);
    return std::to_string(year) + "년 " + std::to_string(month) + "월";
}

const std::vector<std::string>& CalendarWidgetSummary::weekdaySymbols() const {
    // Both lists start on Sunday, matching weekdayIndex 0. The English letters repeat, so a symbol
    // cannot identify its column.
    static const std::vector<std::string> korean = {"일", "월", "화", "수", "목", "금", "토"};
    static const std::vector<std::string> english = {"S", "M", "T", "W", "T", "F", "S"};
    return locale == TimetableLocale::en ? english : korean;
}

// ---- texts ---------------------------------------------------------------------

std::string calendarDue(TimetableLocale locale, std::int64_t count) {
    if (locale == TimetableLocale::ko) return "마감 " + std::to_string(count);
    return std::to_string(count) + " due";
}

std::string calendarOverdue(TimetableLocale locale, std::int64_t count) {
    if (locale == TimetableLocale::ko) return "지남 " + std::to_string(count);
    return std::to_string(count) + " overdue";
}

std::string calendarDayLabel(TimetableLocale locale, const CalendarWidgetDay& day) {
    const bool korean = locale == TimetableLocale::ko;
    std::string label = std::to_string(day.number);
    if (korean) label += "일";
    if (!day.hasItems()) return label;
    // Tested before the count, so the number due is spoken only for a day that has items and is
    // not all done.
    if (day.allDone()) return label + (korean ? ", 모두 완료" : ", All done");
    return label + ", " + calendarDue(locale, day.open);
}

// The open count is spoken even at 0, the overdue part only from 1 up: "September deadlines, 6
// due, 1 overdue".
std::string calendarGridSpoken(TimetableLocale locale, std::string_view month, std::int64_t open,
                               std::int64_t overdue) {
    std::string text(month);
    if (locale == TimetableLocale::ko) {
        text += " 마감 달력, 남은 마감 " + std::to_string(open) + "개";
        if (overdue >= 1) text += ", 지남 " + std::to_string(overdue) + "개";
        return text;
    }
    text += " deadlines, " + std::to_string(open) + " due";
    if (overdue >= 1) text += ", " + std::to_string(overdue) + " overdue";
    return text;
}

// ---- snapshot to view model ----------------------------------------------------

namespace {

// What every day record of one month needs to know.
struct MonthContext {
    // Held by reference, as the key below is held as a view, so the context must not outlive the
    // snapshot and the section it was made from.
    const MonthCalendar& calendar;
    std::string_view todayKey;
    std::optional<std::int64_t> todayNumber;
    // Weekday of the 1st, with 0 for Sunday, clamped to 0...6 by summary(). With 2, day 22 gets (2
    // + 22 - 1) % 7 = 2, a Tuesday.
    std::int64_t firstWeekday;

    // Gives none for a number the month has no key for, so callers may pass numbers outside the
    // month without checking first.
    std::optional<CalendarWidgetDay> day(std::int64_t n) const {
        auto key = calendar.dayKey(n);
        if (!key) return std::nullopt;
        CalendarWidgetDay out;
        out.number = n;
        out.key = std::move(*key);
        if (auto listed = calendar.day(n)) {
            // Negative counts from the snapshot are raised to 0 before any colour or label sees
            // them.
            out.open = std::max<std::int64_t>(listed->open, 0);
            out.done = std::max<std::int64_t>(listed->done, 0);
        }
        out.isToday = todayNumber && *todayNumber == n;
        // Comparing text is enough here because zero-padded year-month-day keys sort in date
        // order.
        out.isPast = std::string_view(out.key) < todayKey;
        // dayKey() gave a key, so n lies in 1...31 and the sum cannot overflow.
        out.weekdayIndex = static_cast<int>((firstWeekday + n - 1) % 7);
        return out;
    }
};

}  // namespace

std::optional<CalendarWidgetSummary> CalendarSnapshotAdapter::summary(
    const PlumeboardWidgetSnapshot& snapshot, double now) {
    auto section = snapshot.calendarSummary();
    if (!section) return std::nullopt;
    const MonthCalendar& calendar = *section;
    const std::string& todayKey = snapshot.dayKey;
    const MonthContext month{calendar, todayKey, calendar.number(todayKey),
                             std::clamp<std::int64_t>(calendar.firstWeekday, 0, 6)};

    CalendarWidgetSummary out;
    out.locale = timetableLocaleForTag(snapshot.locale);
    out.monthKey = calendar.monthKey;
    out.year = calendar.year();
    out.month = calendar.month();
    out.todayKey = todayKey;

    out.cells.reserve(MonthCalendar::maxDays);
    std::int64_t blanks = 0;
    for (const auto& entry : calendar.gridCells()) {
        // An entry without a usable day still takes up a cell, which keeps the days after it in
        // their weekday columns.
        std::optional<CalendarWidgetDay> day = entry && *entry >= 1 ? month.day(*entry) : std::nullopt;
        if (day)
            out.cells.push_back(CalendarWidgetCell::dayCell(std::move(*day)));
        else
            out.cells.push_back(CalendarWidgetCell::blank(blanks++));
    }

    // The strip is the grid row of the anchor. The anchor is a two-digit
    // number at most, so the arithmetic stays small; the remainder keeps the
    // dividend's sign, which only matters for a malformed today key.
    const std::int64_t anchor = month.todayNumber.value_or(1);
    // With today the 22nd and the 1st on weekday 2, start is 22 - 23 % 7 = 20, so the strip runs
    // from the 20th to the 26th. Without a number for today the anchor is 1, and start becomes 1 -
    // 2 = -1.
    const std::int64_t start = anchor - (month.firstWeekday + anchor - 1) % 7;
    out.week.reserve(7);
    // Always seven slots: days outside the month stay as empty entries, so a slot's position is
    // still its weekday.
    for (std::int64_t i = 0; i < 7; ++i) out.week.push_back(month.day(start + i));

    // The limit applies before the drops: a nearer day further down the list
    // is never considered.
    for (const auto& listed : calendar.upcoming(todayKey, upcomingLimit)) {
        auto n = listed.number();
        if (!n) continue;
        if (auto day = month.day(*n)) out.upcoming.push_back(std::move(*day));
    }

    for (const auto& listed : calendar.days) {
        // Passes over days that are not before today or have nothing open, then stops at the first
        // match in list order. In the sample the 4th has 0 open, so the 10th is chosen.
        if (!(std::string_view(listed.day) < todayKey) || listed.open < 1) continue;
        if (auto n = listed.number()) out.overdueDay = month.day(*n);
        break;
    }

    out.overdue = calendar.overdueCount(todayKey);
    out.openThisMonth = calendar.openCount(todayKey);
    out.deepLink = calendar.deepLinkURL();
    // A snapshot also counts as stale when it yields no minute for the current time.
    out.stale = snapshot.isStale(now) || !snapshot.minute(now);
    return out;
}

// Only the generation time follows the argument; the dates are fixed. The day key, date label,
// month key, first weekday and month length describe the same month and must be changed together.
PlumeboardWidgetSnapshot CalendarSampleData::snapshot(TimetableLocale locale, double generatedAt) {
    const bool korean = locale == TimetableLocale::ko;
    PlumeboardWidgetSnapshot s;
    s.version = PlumeboardWidgetSnapshot::currentVersion;
    // Seconds become whole milliseconds, with the fraction dropped and out-of-range values held at
    // the integer's limits.
    s.generatedAtMs = num::saturating_trunc<std::int64_t>(generatedAt * 1000.0);
    s.timezone = "Asia/Seoul";
    s.dayKey = "2026-09-22";
    s.dateLabel = korean ? "9월 22일 (화)" : "Tue, Sep 22";
    s.locale = korean ? "ko" : "en";
    s.deepLink = "plumeboard://calendar?view=timegrid&day=2026-09-22";

    MonthCalendar calendar;
    calendar.monthKey = "2026-09";
    calendar.firstWeekday = 2;
    calendar.daysInMonth = 30;
    calendar.deepLink = "plumeboard://calendar?view=calendar&day=2026-09-22";
    // Each row is key, open, done. The rows cover finished past days, one past day still open,
    // today with both counts, and two later days.
    calendar.days = {
        {"2026-09-04", 0, 2}, {"2026-09-10", 1, 0}, {"2026-09-16", 0, 1},
        {"2026-09-22", 3, 1}, {"2026-09-25", 2, 0}, {"2026-09-29", 1, 0},
    };
    s.calendar = std::move(calendar);
    return s;
}

CalendarWidgetSummary CalendarSampleData::summary(TimetableLocale locale, bool stale) {
    const double now = currentDate();
    // The sample always carries a version 1 calendar section.
    CalendarWidgetSummary out = *CalendarSnapshotAdapter::summary(snapshot(locale, now), now);
    // Overrides the adapter's own result, so the caller can show either state from the same data.
    out.stale = stale;
    return out;
}

}  // namespace pb::liveactivity
