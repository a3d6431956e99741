#pragma once
// The due-date calendar widget: how many open items fall due on each day of
// the snapshot's month, the week around today, the next due days and the
// first overdue day. This header holds its view model, the adapter that builds
// it from the stored snapshot, the built-in sample month, the widget's texts
// and the timeline entry.
//
// Day keys are compared as plain text throughout, as the snapshot's own
// operations do: on well-formed keys that is calendar order, and a key from
// another month still sorts consistently.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Shared/widget_content.hpp"
#include "liveactivity/Shared/widget_url.hpp"
#include "platform/ui/color.hpp"

namespace pb::liveactivity {

// ---- view model --------------------------------------------------------------

struct CalendarWidgetDay {
    std::int64_t number = 0;
    std::string key;
    std::int64_t open = 0;  // never negative
    std::int64_t done = 0;  // never negative
    bool isToday = false;
    bool isPast = false;
    int weekdayIndex = 0;  // grid column, 0 = Sunday ... 6 = Saturday

    const std::string& id() const { return key; }
    // Both counts zero: nothing is due that day.
    bool hasItems() const;
    // Nothing open and something done; the core's rule for a listed day, so
    // counts at the integer limit cannot overflow.
    bool allDone() const;
    // White on the overdue disc, the today colour, weekend tints, primary for
    // a day with open items, secondary otherwise.
    ui::Color numberColor() const;

    bool operator==(const CalendarWidgetDay&) const = default;
};

class CalendarWidgetCell {
public:
    static CalendarWidgetCell blank(std::int64_t index);
    static CalendarWidgetCell dayCell(CalendarWidgetDay day);

    bool isBlank() const { return !m_day.has_value(); }
    // The running number of a blank cell (0 for a day).
    std::int64_t blankIndex() const { return m_blank; }
    const std::optional<CalendarWidgetDay>& day() const { return m_day; }
    // "blank-<n>" or the day's key.
    std::string id() const;

    bool operator==(const CalendarWidgetCell&) const = default;

private:
    std::int64_t m_blank = 0;
    std::optional<CalendarWidgetDay> m_day;
};

struct CalendarWidgetSummary {
    TimetableLocale locale = TimetableLocale::ko;
    std::string monthKey;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::vector<CalendarWidgetCell> cells;
    std::vector<std::optional<CalendarWidgetDay>> week;  // always seven slots
    std::vector<CalendarWidgetDay> upcoming;             // at most five
    std::int64_t overdue = 0;
    std::int64_t openThisMonth = 0;
    std::string todayKey;
    std::optional<WidgetURL> deepLink;
    bool stale = false;
    std::optional<CalendarWidgetDay> overdueDay;

    // "September" / "9월"; the month index is clamped to the twelve names.
    std::string monthLabel() const;
    // "September 2026" / "2026년 9월".
    std::string monthTitle() const;
    // Seven column titles, Sunday first.
    const std::vector<std::string>& weekdaySymbols() const;

    bool operator==(const CalendarWidgetSummary&) const = default;
};

// ---- texts ---------------------------------------------------------------------

// "마감 n" / "1 due", "n due".
std::string calendarDue(TimetableLocale locale, std::int64_t count);
// "지남 n" / "1 overdue", "n overdue".
std::string calendarOverdue(TimetableLocale locale, std::int64_t count);
// "22일, 마감 3" / "22, 3 due"; ", 모두 완료" / ", All done" when nothing is
// open; the bare number when the day has no items.
std::string calendarDayLabel(TimetableLocale locale, const CalendarWidgetDay& day);
// "9월 마감 달력, 남은 마감 6개, 지남 1개" / "September deadlines, 6 due, 1 overdue",
// the overdue part only when overdue is at least 1.
std::string calendarGridSpoken(TimetableLocale locale, std::string_view month, std::int64_t open,
                               std::int64_t overdue);

// ---- snapshot to view model ----------------------------------------------------

struct CalendarSnapshotAdapter {
    static constexpr std::size_t upcomingLimit = 5;

    // None for another version or a snapshot without a calendar section.
    static std::optional<CalendarWidgetSummary> summary(const PlumeboardWidgetSnapshot& snapshot, double now);
};

struct CalendarSampleData {
    // September 2026 with six listed days, today the 22nd.
    static PlumeboardWidgetSnapshot snapshot(TimetableLocale locale, double generatedAt);
    // The sample through the adapter at the current time, `stale` replaced
    // by the argument (the adapter would mark it stale on every other day).
    static CalendarWidgetSummary summary(TimetableLocale locale, bool stale);
};

// ---- timeline entry ------------------------------------------------------------

using CalendarWidgetContent = WidgetContent<CalendarWidgetSummary>;
using CalendarWidgetEntry = WidgetEntry<CalendarWidgetContent>;

}  // namespace pb::liveactivity
