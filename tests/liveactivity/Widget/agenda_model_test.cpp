// The agenda's view model: admission, the month grid, the selected days,
// staleness, entry kinds and links, the derived labels and the sample.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Widget/PlumeboardAgendaModel.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;

// 2026-09-23 09:00 in Seoul, and an hour later.
constexpr double kGenerated = 1790121600.0;
// Still 23 September in Seoul, so the sample's day key matches the current day and its age is far
// below the staleness limit.
constexpr double kNow = 1790125200.0;

Snapshot sample(TimetableLocale locale = TimetableLocale::en) {
    return AgendaSampleData::snapshot(locale, kGenerated);
}

// Unwraps the adapter's optional for tests that expect a summary. A refusal becomes an exception
// naming the day key, which googletest reports as a failure. Tests that expect a refusal call the
// adapter directly instead.
AgendaWidgetSummary summarize(const Snapshot& snapshot, double now = kNow) {
    auto summary = AgendaSnapshotAdapter::summary(snapshot, now);
    if (!summary) throw std::runtime_error("no summary for " + snapshot.dayKey);
    return *summary;
}

// Builds a day with no entries and zero counts, for tests where just the key and the holiday name
// matter.
Snapshot::Agenda::Day agendaDay(std::string key, std::optional<std::string> holiday = std::nullopt) {
    return Snapshot::Agenda::Day::make(std::move(key), std::move(holiday), 0, 0, {});
}

std::vector<std::string> keys(const std::vector<AgendaWidgetDay>& days) {
    std::vector<std::string> out;
    for (const auto& d : days) out.push_back(d.key);
    return out;
}

// Returns a reference into summary.cells, so the summary must be a named object that outlives the
// use; a temporary would leave the reference dangling. A missing key throws, which keeps a
// mistyped date from passing unnoticed.
const AgendaGridCell& cell(const AgendaWidgetSummary& summary, std::string_view key) {
    for (const auto& c : summary.cells)
        if (c.key == key) return c;
    throw std::runtime_error("no cell " + std::string(key));
}

// ---- admission -----------------------------------------------------------------

TEST(AgendaAdapter, RefusesWhatCannotFeedTheAgenda) {
    // Each row damages a good sample in one way. The lambdas capture nothing, which is what lets
    // them convert to the plain function pointer. The day key rows show that pieces are filtered
    // before they are counted: "2026-09-23-x" loses its x and keeps three integers, while
    // "2026-09-23-1" has four and is refused.
    struct Case {
        const char* name;
        void (*change)(Snapshot&);
        bool admitted;
    } cases[] = {
        {"the sample", [](Snapshot&) {}, true},
        {"version 2", [](Snapshot& s) { s.version = 2; }, false},
        {"no agenda", [](Snapshot& s) { s.agenda.reset(); }, false},
        {"no calendar: still built", [](Snapshot& s) { s.calendar.reset(); }, true},
        {"month 13", [](Snapshot& s) { s.dayKey = "2026-13-01"; }, false},
        {"month 0", [](Snapshot& s) { s.dayKey = "2026-00-01"; }, false},
        {"two parts", [](Snapshot& s) { s.dayKey = "2026-09"; }, false},
        {"four parts", [](Snapshot& s) { s.dayKey = "2026-09-23-1"; }, false},
        {"a piece that is no integer is dropped", [](Snapshot& s) { s.dayKey = "2026-09-23-x"; }, true},
        {"empty pieces are dropped", [](Snapshot& s) { s.dayKey = "2026--09-23-"; }, true},
        {"empty", [](Snapshot& s) { s.dayKey = ""; }, false},
        {"a year the calendar cannot form", [](Snapshot& s) { s.dayKey = "99999999999-09-23"; }, false},
    };
    for (const auto& c : cases) {
        // A fresh sample per row keeps one row's change from reaching the next.
        Snapshot s = sample();
        c.change(s);
        EXPECT_EQ(AgendaSnapshotAdapter::summary(s, kNow).has_value(), c.admitted) << c.name;
    }
}

// ---- month grid ----------------------------------------------------------------

TEST(AgendaMonthGrid, MonthStartingOnSundayHasNoLeadingDays) {
    // 1 February 2026 is a Sunday and the month has 28 days, so it fills exactly four weeks. The
    // grid still has 42 cells, and the last 14 run from 1 to 14 March.
    auto grid = AgendaMonthGrid::make("2026-02-10", {}, {});
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->cells.size(), 42u);
    EXPECT_EQ(grid->cells[0].key, "2026-02-01");
    EXPECT_EQ(grid->cells[0].weekday, 0);
    EXPECT_TRUE(grid->cells[0].inMonth);
    EXPECT_EQ(grid->cells[27].key, "2026-02-28");
    EXPECT_EQ(grid->cells[28].key, "2026-03-01");
    EXPECT_FALSE(grid->cells[28].inMonth);
    EXPECT_EQ(grid->cells[41].key, "2026-03-14");
    // The 10th sits at index 9, and 9 / 7 gives week 1, counted from 0.
    EXPECT_EQ(grid->currentWeek, 1);
    EXPECT_TRUE(grid->cells[9].isToday);
    // The three checks around today pin the boundary: the day before is past, while today and the
    // day after are not.
    EXPECT_TRUE(grid->cells[8].isPast);
    EXPECT_FALSE(grid->cells[9].isPast);
    EXPECT_FALSE(grid->cells[10].isPast);
}

// The month that needs all six rows. 1 August 2026 is a Saturday, so six July days lead, the 31st
// lands at index 6 + 30 = 36, and 36 / 7 puts it in week 5, the last row.
TEST(AgendaMonthGrid, ThirtyOneDayMonthStartingOnSaturday) {
    auto grid = AgendaMonthGrid::make("2026-08-31", {}, {});
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->year, 2026);
    EXPECT_EQ(grid->month, 8);
    EXPECT_EQ(grid->cells[0].key, "2026-07-26");
    EXPECT_FALSE(grid->cells[5].inMonth);
    EXPECT_EQ(grid->cells[6].key, "2026-08-01");
    EXPECT_EQ(grid->cells[6].weekday, 6);
    EXPECT_EQ(grid->cells[36].key, "2026-08-31");
    EXPECT_TRUE(grid->cells[36].isToday);
    EXPECT_EQ(grid->cells[36].number, 31);
    EXPECT_EQ(grid->currentWeek, 5);
    // The five cells after the 31st belong to September. Comparing the first seven characters
    // checks the year and the zero-padded month together.
    for (int i = 37; i < 42; ++i) {
        EXPECT_FALSE(grid->cells[static_cast<std::size_t>(i)].inMonth) << i;
        EXPECT_EQ(grid->cells[static_cast<std::size_t>(i)].key.substr(0, 7), "2026-09") << i;
    }
    // Columns start on Sunday as 0, so the weekday of a cell follows from its index alone.
    for (int i = 0; i < 42; ++i) EXPECT_EQ(grid->cells[static_cast<std::size_t>(i)].weekday, i % 7) << i;
}

// Cell keys are zero-padded, so none of them equals "2026-9-23". The grid is still formed from the
// parsed numbers, but no cell is today and there is no current week.
TEST(AgendaMonthGrid, UnpaddedKeyBuildsAGridWithoutToday) {
    auto grid = AgendaMonthGrid::make("2026-9-23", {}, {});
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->month, 9);
    EXPECT_FALSE(grid->currentWeek);
    for (const auto& c : grid->cells) EXPECT_FALSE(c.isToday) << c.key;
    // Plain text order against the unpadded key: "2026-09-30" < "2026-9-23".
    EXPECT_TRUE(grid->cells[31].isPast);
    // 1 September 2026 is a Tuesday at index 2, which puts the 30th at 2 + 29 = 31. It counts as
    // past although it falls after the 23rd, because '0' sorts before '9' at the first character
    // that differs.
    EXPECT_EQ(grid->cells[31].key, "2026-09-30");
}

// Weekdays count from Sunday as 0. An empty number marks a key that must be refused, and the
// weekday in such a row is not looked at. Month 13 rolls over into January here, although the
// adapter refuses the same month in a snapshot's day key.
TEST(AgendaMonthGrid, DayParts) {
    struct Case {
        const char* key;
        std::optional<std::int64_t> number;
        int weekday;
    } cases[] = {
        {"2026-09-23", 23, 3},
        {"2026-09-27", 27, 0},
        {"2026-09-26", 26, 6},
        // Formed leniently: 31 February is 3 March, a Tuesday; the number
        // stays as written.
        {"2026-02-31", 31, 2},
        {"2026-13-01", 1, 5},  // 2027-01-01
        {"2026-9-3", 3, 4},
        {"2026-09", std::nullopt, 0},
        {"2026-09-23-1", std::nullopt, 0},
        {"x-y-z", std::nullopt, 0},
        {"99999999999-01-01", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto parts = AgendaMonthGrid::dayParts(c.key);
        // Compares presence first and stops on a mismatch, so the dereferences below have a value
        // on both sides. Refused keys that match leave through the continue.
        ASSERT_EQ(parts.has_value(), c.number.has_value()) << c.key;
        if (!parts) continue;
        EXPECT_EQ(parts->number, *c.number) << c.key;
        EXPECT_EQ(parts->weekday, c.weekday) << c.key;
    }
}

// ---- days ----------------------------------------------------------------------

TEST(AgendaAdapter, FirstListedDayIsOffsetZeroEvenWhenNotToday) {
    Snapshot s = sample();
    // Removes the entry for today, the 23rd. The 24th then gets offset 0, which shows that the
    // offset is a position among the listed days and not a distance from today.
    s.agenda->days.erase(s.agenda->days.begin());
    auto summary = summarize(s);
    ASSERT_FALSE(summary.days.empty());
    EXPECT_EQ(summary.days[0].key, "2026-09-24");
    EXPECT_EQ(summary.days[0].offset, 0);
}

// The 22nd is dropped before counting starts, so the window of seven is 23, 24, 25, 25-1, 26, 27
// and 28. The malformed "2026-09-25-1" uses up position 3 and is then left out, which is why six
// days remain and the offsets jump from 2 to 4. The 29th and later keys fall outside the window.
TEST(AgendaAdapter, OnlyTheFirstSevenFromTodayAreLookedAt) {
    Snapshot s = sample();
    s.agenda->days.clear();
    for (const char* key :
         {"2026-09-22", "2026-09-23", "2026-09-24", "2026-09-25", "2026-09-25-1", "2026-09-26", "2026-09-27",
          "2026-09-28", "2026-09-29", "2026-09-30", "2026-10-01"})
        s.agenda->days.push_back(agendaDay(key));
    auto summary = summarize(s);
    EXPECT_EQ(keys(summary.days), (std::vector<std::string>{"2026-09-23", "2026-09-24", "2026-09-25",
                                                            "2026-09-26", "2026-09-27", "2026-09-28"}));
    std::vector<int> offsets;
    for (const auto& d : summary.days) offsets.push_back(d.offset);
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 2, 4, 5, 6}));
}

TEST(AgendaAdapter, HolidaysAndOpenCounts) {
    Snapshot s = sample();
    // A past day is not listed among the days, but its holiday name still has to mark its cell in
    // the grid.
    s.agenda->days.insert(s.agenda->days.begin(), agendaDay("2026-09-22", "Yesterday's holiday"));
    // Here the holiday comes from holidayDays alone, since the day pushed next carries no name.
    s.agenda->holidayDays.push_back("2026-09-30");
    s.agenda->days.push_back(agendaDay("2026-09-30"));
    // The second field is the open count. A negative count reads as 0, and a repeated key replaces
    // the earlier one instead of adding to it or keeping the larger: 5 then 2 gives 2, and 4 then
    // -1 gives 0.
    s.calendar->days = {{"2026-09-01", -3, 0},
                        {"2026-09-02", 5, 0},
                        {"2026-09-02", 2, 0},
                        {"2026-09-03", 4, 0},
                        {"2026-09-03", -1, 0}};
    auto summary = summarize(s);
    EXPECT_TRUE(cell(summary, "2026-09-22").isHoliday);
    EXPECT_TRUE(cell(summary, "2026-09-22").isPast);
    EXPECT_EQ(summary.days[0].key, "2026-09-23");
    EXPECT_TRUE(cell(summary, "2026-09-30").isHoliday);
    EXPECT_TRUE(cell(summary, "2026-09-24").isHoliday);
    EXPECT_FALSE(cell(summary, "2026-09-23").isHoliday);
    // The sample already lists the 23rd to the 29th, so the added 30th is an eighth day and stays
    // out of the list, while its cell is still marked.
    EXPECT_EQ(summary.days.size(), 7u);
    EXPECT_EQ(cell(summary, "2026-09-01").open, 0);
    EXPECT_EQ(cell(summary, "2026-09-02").open, 2);  // the later listing wins
    EXPECT_EQ(cell(summary, "2026-09-03").open, 0);
    // A day the calendar doesn't mention has an open count of 0.
    EXPECT_EQ(cell(summary, "2026-09-23").open, 0);
}

// The grid's holiday mark and a day's holiday name have different sources: holidayDays is enough
// for the mark, but the name comes from the agenda day itself, which has none here.
TEST(AgendaAdapter, HolidayOnlyInHolidayDaysLeavesTheDayUnnamed) {
    Snapshot s = sample();
    s.agenda->days = {agendaDay("2026-09-23"), agendaDay("2026-09-24")};
    s.agenda->holidayDays = {"2026-09-24"};
    auto summary = summarize(s);
    EXPECT_TRUE(cell(summary, "2026-09-24").isHoliday);
    ASSERT_EQ(summary.days.size(), 2u);
    EXPECT_FALSE(summary.days[1].holiday);
}

// Two separate conditions make a summary stale. The age limit is 129600 s, or 36 hours, and must
// be exceeded: 1790125200000 - 129600000 = 1789995600000 is still fresh, and one millisecond
// earlier is stale. The last row is a minute old but carries the previous day's key.
TEST(AgendaAdapter, Staleness) {
    struct Case {
        const char* name;
        std::int64_t generatedAtMs;
        std::string dayKey;
        bool stale;
    } cases[] = {
        {"an hour old", 1790121600000, "2026-09-23", false},
        {"exactly 129600 s", 1789995600000, "2026-09-23", false},
        {"129600.001 s", 1789995599999, "2026-09-23", true},
        {"a minute old for yesterday", 1790125140000, "2026-09-22", true},
    };
    for (const auto& c : cases) {
        Snapshot s = sample();
        s.generatedAtMs = c.generatedAtMs;
        // Set independently of the generation time, so the rows that test the age keep today's key
        // and the day check can't decide them.
        s.dayKey = c.dayKey;
        EXPECT_EQ(summarize(s).stale, c.stale) << c.name;
    }
}

// An entry links to its task when it has both a note id and a task id; an empty note id counts as
// missing. A routine links to the day even with both ids. The unknown kind "meeting" is taken as a
// task.
TEST(AgendaAdapter, EntryKindsAndLinks) {
    auto item = [](std::string kind, std::optional<std::string> note, std::optional<std::string> task) {
        Snapshot::Agenda::Item i;
        i.id = "i";
        i.kind = std::move(kind);
        i.noteId = std::move(note);
        i.taskId = std::move(task);
        return i;
    };
    Snapshot s = sample();
    s.agenda->days = {Snapshot::Agenda::Day::make(
        "2026-09-23", std::nullopt, std::nullopt, 0,
        {item("meeting", "n1", "t1"), item("block", "n 1", "t&1"), item("task", "", "t1"),
         item("task", "n1", std::nullopt), item("routine", "n1", "t1")})};
    auto summary = summarize(s);
    // A reference into the local summary, which has to stay alive for the rest of the test. at(0)
    // throws if the adapter dropped the day.
    const auto& items = summary.days.at(0).items;
    ASSERT_EQ(items.size(), 5u);
    const std::string dayLink = "plumeboard://calendar?view=timegrid&day=2026-09-23";
    struct Expected {
        AgendaWidgetItem::Kind kind;
        std::string link;
    } expected[] = {
        {AgendaWidgetItem::Kind::task, "plumeboard://task?note=n1&task=t1"},
        {AgendaWidgetItem::Kind::block, "plumeboard://task?note=n%201&task=t%261"},
        {AgendaWidgetItem::Kind::task, dayLink},
        {AgendaWidgetItem::Kind::task, dayLink},
        {AgendaWidgetItem::Kind::routine, dayLink},
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].kind, expected[i].kind) << i;
        // Must stop before the next line dereferences the link.
        ASSERT_TRUE(items[i].link) << i;
        EXPECT_EQ(items[i].link->absoluteString, expected[i].link) << i;
    }
}

// The match ignores case and accepts a region suffix, so "EN-us" is English. Other tags, the empty
// one included, fall back to Korean.
TEST(AgendaAdapter, Locale) {
    struct Case {
        const char* tag;
        TimetableLocale locale;
    } cases[] = {{"en", TimetableLocale::en},
                 {"EN-us", TimetableLocale::en},
                 {"fr", TimetableLocale::ko},
                 {"ko-KR", TimetableLocale::ko},
                 {"", TimetableLocale::ko}};
    for (const auto& c : cases) {
        Snapshot s = sample();
        s.locale = c.tag;
        EXPECT_EQ(summarize(s).locale, c.locale) << c.tag;
    }
}

// ---- derived -------------------------------------------------------------------

TEST(AgendaWidgetItem, TimeLabel) {
    // Minutes are held to the range 0 to 1440 before formatting, so -5 reads 0:00 and 1500 reads
    // 24:00. The hour is not padded but the minutes are: 605 is 10 * 60 + 5, shown as 10:05. No
    // start gives no label, which differs from a start of 0.
    struct Case {
        std::optional<std::int64_t> start;
        std::optional<std::string> label;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {-5, "0:00"},
        {1500, "24:00"},
        {605, "10:05"},
        {540, "9:00"},
        {1440, "24:00"},
        {845, "14:05"},
        {std::numeric_limits<std::int64_t>::min(), "0:00"},
    };
    for (const auto& c : cases) {
        AgendaWidgetItem item;
        item.startMinute = c.start;
        EXPECT_EQ(item.timeLabel(), c.label) << c.start.value_or(-1);
    }
}

// Months outside 1 to 12 take the nearest end, 0 giving Jan and 13 giving Dec. The smallest int64
// is there because subtracting 1 for an index before limiting the value would overflow.
TEST(AgendaWidgetSummary, MonthAndYearLabels) {
    struct Case {
        TimetableLocale locale;
        std::int64_t month;
        const char* monthLabel;
    } cases[] = {
        {TimetableLocale::en, 9, "Sep"},
        {TimetableLocale::ko, 9, "9월"},
        {TimetableLocale::en, 1, "Jan"},
        {TimetableLocale::en, 12, "Dec"},
        {TimetableLocale::en, 0, "Jan"},
        {TimetableLocale::en, 13, "Dec"},
        {TimetableLocale::en, std::numeric_limits<std::int64_t>::min(), "Jan"},
    };
    for (const auto& c : cases) {
        // A default summary with three fields set is enough, as the labels need neither cells nor
        // days.
        AgendaWidgetSummary s;
        s.locale = c.locale;
        s.month = c.month;
        s.year = 2026;
        EXPECT_EQ(s.monthLabel(), c.monthLabel) << c.month;
        EXPECT_EQ(s.yearLabel(), c.locale == TimetableLocale::ko ? "2026년" : "2026");
    }
}

// The rows fix an order of precedence: today beats everything, then a holiday or Sunday, then
// Saturday, then the plain colour. A Saturday holiday therefore takes the overdue colour and not
// the progress one. Leaving the month keeps the hue and lowers the opacity to 0.28.
TEST(AgendaGridCell, NumberColor) {
    using ui::Color;
    struct Case {
        const char* name;
        int weekday;
        bool inMonth;
        bool isToday;
        bool isHoliday;
        Color color;
    } cases[] = {
        {"today on a Sunday holiday", 0, true, true, true, Color::white()},
        {"holiday midweek", 3, true, false, true, DashboardPalette::overdue.opacity(0.9)},
        {"Saturday holiday", 6, true, false, true, DashboardPalette::overdue.opacity(0.9)},
        {"Sunday", 0, true, false, false, DashboardPalette::overdue.opacity(0.9)},
        {"Saturday", 6, true, false, false, DashboardPalette::progress.opacity(0.9)},
        {"Wednesday", 3, true, false, false, Color::primary().opacity(0.86)},
        {"Sunday outside the month", 0, false, false, false, DashboardPalette::overdue.opacity(0.28)},
        {"Wednesday outside the month", 3, false, false, false, Color::primary().opacity(0.28)},
    };
    for (const auto& c : cases) {
        AgendaGridCell cell;
        cell.weekday = c.weekday;
        cell.inMonth = c.inMonth;
        cell.isToday = c.isToday;
        cell.isHoliday = c.isHoliday;
        EXPECT_EQ(cell.numberColor(), c.color) << c.name;
    }
}

// Sixteen cells split as 7 + 7 + 2. The last row stays short instead of being padded, and a
// summary without cells has no rows at all.
TEST(AgendaWidgetSummary, RowsCutIntoWeeks) {
    AgendaWidgetSummary s;
    s.cells.resize(16);
    auto rows = s.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 7u);
    EXPECT_EQ(rows[2].size(), 2u);
    EXPECT_TRUE(AgendaWidgetSummary{}.rows().empty());
}

// ---- sample --------------------------------------------------------------------

TEST(AgendaSampleData, SummaryInBothLanguages) {
    for (auto locale : {TimetableLocale::en, TimetableLocale::ko}) {
        auto summary = AgendaSampleData::summary(locale);
        // Adds the language to any failure below, since both passes run the same checks.
        SCOPED_TRACE(rawValue(locale));
        EXPECT_EQ(summary.locale, locale);
        EXPECT_EQ(summary.todayKey, "2026-09-23");
        EXPECT_EQ(summary.year, 2026);
        EXPECT_EQ(summary.month, 9);
        EXPECT_FALSE(summary.stale);
        ASSERT_EQ(summary.cells.size(), 42u);
        EXPECT_EQ(summary.cells[0].key, "2026-08-30");
        // 1 September is at index 2, so the 23rd is at 2 + 22 = 24, and 24 / 7 gives week 3.
        EXPECT_TRUE(summary.cells[24].isToday);
        EXPECT_EQ(summary.currentWeek, 3);

        std::vector<std::int64_t> holidays;
        std::vector<std::int64_t> dots;
        for (const auto& c : summary.cells) {
            if (c.isHoliday) holidays.push_back(c.number);
            // Leaves out today and the days of neighbouring months, so the list below holds just
            // the other September days with open entries.
            if (c.open > 0 && !c.isToday && c.inMonth) dots.push_back(c.number);
        }
        EXPECT_EQ(holidays, (std::vector<std::int64_t>{24, 25, 26}));
        EXPECT_EQ(dots, (std::vector<std::int64_t>{10, 18, 24, 28, 29}));

        ASSERT_EQ(summary.days.size(), 7u);
        for (int i = 0; i < 7; ++i) {
            const auto& day = summary.days[static_cast<std::size_t>(i)];
            EXPECT_EQ(day.number, 23 + i);
            EXPECT_EQ(day.offset, i);
            // The 23rd is a Wednesday, 3, and the remainder wraps the week: the 27th gives (3 + 4)
            // % 7 = 0, a Sunday.
            EXPECT_EQ(day.weekday, (3 + i) % 7);
        }
        const auto& today = summary.days[0];
        // The total is one more than the six entries that follow, so the sample also exercises a
        // day with something hidden.
        EXPECT_EQ(today.total, 7);
        EXPECT_EQ(today.overdue, 2);
        ASSERT_EQ(today.items.size(), 6u);
        EXPECT_EQ(today.items[1].id, "b1");
        EXPECT_TRUE(today.items[1].done);
        EXPECT_EQ(today.items[1].link->absoluteString, "plumeboard://task?note=n1&task=t1");
        // This entry is a routine, so its link opens the day and not a task.
        EXPECT_EQ(today.items[0].link->absoluteString, "plumeboard://calendar?view=timegrid&day=2026-09-23");
        EXPECT_EQ(today.items[0].kind, AgendaWidgetItem::Kind::routine);
        EXPECT_EQ(today.items[4].startMinute, std::nullopt);
        EXPECT_EQ(today.items[2].colorHex, "#d97706");
        EXPECT_EQ(summary.days[1].holiday, locale == TimetableLocale::ko ? "추석 연휴" : "Chuseok");
        EXPECT_EQ(summary.days[2].holiday, locale == TimetableLocale::ko ? "추석" : "Chuseok");
        EXPECT_EQ(summary.days[4].holiday, std::nullopt);
        EXPECT_EQ(today.items[2].title,
                  locale == TimetableLocale::ko ? "랩 미팅 — 데이터 공유" : "Lab meeting");
        EXPECT_EQ(summary.days[5].items.size(), 3u);
    }
}

TEST(AgendaSampleData, SnapshotFields) {
    // The fraction tells truncation from rounding: the time is 1790121600999.9 ms, and the
    // expected value ends in 999, not in 1000.
    auto s = AgendaSampleData::snapshot(TimetableLocale::ko, 1790121600.9999);
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.generatedAtMs, 1790121600999);
    EXPECT_EQ(s.timezone, "Asia/Seoul");
    EXPECT_EQ(s.dateLabel, "9월 23일 (수)");
    EXPECT_EQ(s.locale, "ko");
    // Generated at time 0 the label still names 23 September, so the sample's date is fixed and
    // doesn't follow the time passed in.
    EXPECT_EQ(AgendaSampleData::snapshot(TimetableLocale::en, 0).dateLabel, "Wed, Sep 23");
    ASSERT_TRUE(s.calendar);
    EXPECT_EQ(s.calendar->days.size(), 7u);
    EXPECT_EQ(s.calendar->firstWeekday, 2);
    ASSERT_TRUE(s.agenda);
    EXPECT_EQ(s.agenda->days.size(), 7u);
    EXPECT_FALSE(s.dashboard);
    EXPECT_FALSE(s.todayNote);
    // A stale sample is still shown fresh.
    auto old = AgendaSnapshotAdapter::summary(AgendaSampleData::snapshot(TimetableLocale::en, 0), kNow);
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->stale);
}

}  // namespace
}  // namespace pb::liveactivity
