#pragma once
// The agenda widget's model: a Sunday-first month grid beside the agenda of
// the coming days. This header holds its view model, the adapter that builds
// it from the stored snapshot, the built-in sample, the planner that fits
// days into the list's height, and the timeline entry.
//
// The grid and the day list do their date arithmetic in the UTC Gregorian
// calendar on purpose: the day keys are calendar dates, and the snapshot's
// own time zone plays no part in which weekday a date falls on.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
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

struct AgendaWidgetItem {
    enum class Kind { block, task, routine };

    std::string id;
    Kind kind = Kind::task;
    std::string title;
    std::optional<std::int64_t> startMinute;
    std::optional<std::int64_t> endMinute;
    bool done = false;
    std::optional<std::string> colorHex;
    std::optional<WidgetURL> link;

    // "%d:%02d" of the start minute clamped to 0...1440; none without one.
    std::optional<std::string> timeLabel() const;

    bool operator==(const AgendaWidgetItem&) const = default;
};

struct AgendaWidgetDay {
    std::string key;
    std::int64_t number = 0;
    int weekday = 0;  // 0 = Sunday ... 6 = Saturday
    int offset = 0;   // position among the days selected from today on
    std::optional<std::string> holiday;
    std::vector<AgendaWidgetItem> items;
    std::int64_t total = 0;
    std::int64_t overdue = 0;

    bool operator==(const AgendaWidgetDay&) const = default;
};

struct AgendaGridCell {
    std::string key;
    std::int64_t number = 0;
    int weekday = 0;
    bool inMonth = false;
    bool isToday = false;
    bool isPast = false;
    bool isHoliday = false;
    std::int64_t open = 0;

    // The colour of the day number: white for today, else red for holidays
    // and Sundays, blue for Saturdays, primary otherwise, faded outside the
    // month.
    ui::Color numberColor() const;

    bool operator==(const AgendaGridCell&) const = default;
};

struct AgendaWidgetSummary {
    TimetableLocale locale = TimetableLocale::ko;
    std::string todayKey;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::vector<AgendaGridCell> cells;
    std::optional<int> currentWeek;
    std::vector<AgendaWidgetDay> days;
    bool stale = false;

    // The cells in weeks of seven; the last week holds the rest.
    std::vector<std::vector<AgendaGridCell>> rows() const;
    std::string monthLabel() const;
    std::string yearLabel() const;
    // The seven column titles, Sunday first.
    const std::vector<std::string>& weekdaySymbols() const;

    bool operator==(const AgendaWidgetSummary&) const = default;
};

// ---- snapshot to view model ----------------------------------------------------

struct AgendaMonthGrid {
    struct Grid {
        std::int64_t year = 0;
        std::int64_t month = 0;
        std::vector<AgendaGridCell> cells;
        std::optional<int> currentWeek;
    };
    struct DayParts {
        std::int64_t number = 0;
        int weekday = 0;
    };

    static constexpr int cellCount = 42;

    // The 42 days from the Sunday on or before the 1st of today's month;
    // none when the key is not three integers with a month of 1...12, or
    // the calendar cannot form the dates.
    static std::optional<Grid> make(std::string_view todayKey,
                                    const std::map<std::string, std::int64_t>& open,
                                    const std::set<std::string>& holidays);
    // The day number as written and the weekday of the (leniently formed)
    // date; none when the key is not three integers.
    static std::optional<DayParts> dayParts(std::string_view key);
};

struct AgendaSnapshotAdapter {
    static constexpr std::size_t maxDays = 7;

    // None for another version, a snapshot without an agenda, or a day key
    // the grid cannot be made from.
    static std::optional<AgendaWidgetSummary> summary(const PlumeboardWidgetSnapshot& snapshot, double now);
};

struct AgendaSampleData {
    static PlumeboardWidgetSnapshot snapshot(TimetableLocale locale, double generatedAt);
    // The sample through the adapter, never stale.
    static AgendaWidgetSummary summary(TimetableLocale locale);
};

// ---- planner -------------------------------------------------------------------

struct AgendaSection {
    AgendaWidgetDay day;
    std::vector<AgendaWidgetItem> items;  // the first entries of the day
    std::int64_t hidden = 0;              // the day's total minus the shown entries

    bool operator==(const AgendaSection&) const = default;
};

// Fits days into a list of lines: a header line per shown day, one more per
// shown entry. The leading days always appear; later days only when they
// hold something or a holiday.
struct AgendaPlanner {
    static std::int64_t lineBudget(double height, double rowHeight);
    static std::vector<AgendaSection> plan(const std::vector<AgendaWidgetDay>& days, std::int64_t lineBudget,
                                           std::int64_t alwaysShow, std::int64_t minLaterDays,
                                           std::int64_t maxLaterDays);
};

// ---- timeline entry ------------------------------------------------------------

using AgendaWidgetContent = WidgetContent<AgendaWidgetSummary>;
using AgendaWidgetEntry = WidgetEntry<AgendaWidgetContent>;

}  // namespace pb::liveactivity
