// The calendar widget's adapter, sample month, day colours and texts.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Widget/PlumeboardCalendarModel.hpp"

namespace pb::liveactivity {
namespace {

using MonthCalendar = PlumeboardWidgetSnapshot::MonthCalendar;

// 2026-09-22 10:00 in Seoul, and the snapshot generated an hour earlier.
constexpr double kTen = 1790038800.0;
// The adapter tests measure age against kTen: 1790038800000 - 1790035200000 is 3600000 ms, so a
// snapshot built with this value is one hour old and well inside the staleness limit.
constexpr std::int64_t kGeneratedMs = 1790035200000;
// The largest signed 64-bit count. Adding even 1 to it overflows, which is undefined behaviour, so
// the label cases use it to catch code that sums open and done.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Builds a snapshot the adapter accepts: version 1, an hour old, with the Seoul day key that
// matches kTen. Passing another dayKey moves "today" without touching the clock, so such a
// snapshot also becomes stale.
PlumeboardWidgetSnapshot snapshotWith(MonthCalendar calendar, std::string dayKey = "2026-09-22") {
    PlumeboardWidgetSnapshot s;
    s.version = 1;
    s.generatedAtMs = kGeneratedMs;
    s.timezone = "Asia/Seoul";
    s.dayKey = std::move(dayKey);
    s.locale = "en";
    s.deepLink = "plumeboard://calendar?view=timegrid&day=2026-09-22";
    s.calendar = std::move(calendar);
    return s;
}

// The month key stays 2026-09 whatever shape is passed, so a case may claim 28 or 31 days for
// September. The adapter is expected to lay out the grid from these two numbers and not from the
// real calendar.
MonthCalendar month(std::int64_t firstWeekday, std::int64_t daysInMonth,
                    std::vector<MonthCalendar::Day> days = {}) {
    MonthCalendar c;
    c.monthKey = "2026-09";
    c.firstWeekday = firstWeekday;
    c.daysInMonth = daysInMonth;
    c.days = std::move(days);
    c.deepLink = "plumeboard://calendar?view=calendar&day=2026-09-22";
    return c;
}

// For snapshots that must be accepted. A refusal is recorded as a failure and the caller gets a
// default summary in place of an empty optional; tests that expect a refusal call the adapter
// directly.
CalendarWidgetSummary adapt(const PlumeboardWidgetSnapshot& s, double now = kTen) {
    auto summary = CalendarSnapshotAdapter::summary(s, now);
    EXPECT_TRUE(summary);
    return summary.value_or(CalendarWidgetSummary{});
}

// The day numbers of the strip, 0 for an empty slot.
std::vector<std::int64_t> weekNumbers(const CalendarWidgetSummary& s) {
    std::vector<std::int64_t> out;
    // Day numbers start at 1, so 0 cannot be confused with a real day in the expected lists.
    for (const auto& slot : s.week) out.push_back(slot ? slot->number : 0);
    return out;
}

// Keeps the order of the input, so comparing the result also checks the order in which the adapter
// lists the days.
std::vector<std::int64_t> numbers(const std::vector<CalendarWidgetDay>& days) {
    std::vector<std::int64_t> out;
    for (const auto& d : days) out.push_back(d.number);
    return out;
}

// Builds the expected day in September 2026. Weekdays count from Sunday as 0, so the default index
// 3 is a Wednesday and stays clear of the weekend colours.
CalendarWidgetDay dayRecord(std::int64_t number, std::int64_t open, std::int64_t done, bool isToday = false,
                            bool isPast = false, int weekdayIndex = 3) {
    char key[16];
    // The key needs two digits, so 5 gives "2026-09-05". That is ten characters and a terminator,
    // which fits the buffer; the cast makes the argument match %lld where int64_t is a plain long.
    std::snprintf(key, sizeof key, "2026-09-%02lld", static_cast<long long>(number));
    return {number, key, open, done, isToday, isPast, weekdayIndex};
}

// Runs each language fresh and stale: the flag must come back as passed and change nothing else
// that is checked here.
TEST(CalendarSample, EveryValueInBothLanguages) {
    struct Case {
        TimetableLocale locale;
        bool stale;
        const char* label;
        const char* title;
        const char* sunday;
        const char* tuesday;
    } cases[] = {
        {TimetableLocale::en, false, "September", "September 2026", "S", "T"},
        {TimetableLocale::en, true, "September", "September 2026", "S", "T"},
        {TimetableLocale::ko, false, "9월", "2026년 9월", "일", "화"},
        {TimetableLocale::ko, true, "9월", "2026년 9월", "일", "화"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto s = CalendarSampleData::summary(c.locale, c.stale);
        EXPECT_EQ(s.locale, c.locale);
        EXPECT_EQ(s.stale, c.stale);
        EXPECT_EQ(s.monthKey, "2026-09");
        EXPECT_EQ(s.year, 2026);
        EXPECT_EQ(s.month, 9);
        EXPECT_EQ(s.monthLabel(), c.label);
        EXPECT_EQ(s.monthTitle(), c.title);
        // Fatal on a wrong size, because the next two lines index into the list.
        ASSERT_EQ(s.weekdaySymbols().size(), 7u);
        EXPECT_EQ(s.weekdaySymbols()[0], c.sunday);
        EXPECT_EQ(s.weekdaySymbols()[2], c.tuesday);
        EXPECT_EQ(s.todayKey, "2026-09-22");
        ASSERT_TRUE(s.deepLink);
        EXPECT_EQ(s.deepLink->absoluteString, "plumeboard://calendar?view=calendar&day=2026-09-22");

        // 2 leading blanks, the 30 days, 3 trailing blanks.
        ASSERT_EQ(s.cells.size(), 35u);
        // Blank ids run on through the whole grid: the leading blanks take 0 and 1, and the
        // trailing ones carry on at 2 after the 30 days. Starting again at 0 would give two cells
        // the same id.
        EXPECT_EQ(s.cells[0].id(), "blank-0");
        EXPECT_EQ(s.cells[1].id(), "blank-1");
        EXPECT_EQ(s.cells[2].id(), "2026-09-01");
        EXPECT_EQ(s.cells[31].id(), "2026-09-30");
        EXPECT_EQ(s.cells[32].id(), "blank-2");
        EXPECT_EQ(s.cells[34].id(), "blank-4");
        // With two leading blanks, cell i holds day i - 1, and its column i % 7 is its weekday.
        // Cell 23 is therefore the 22nd in column 2, a Tuesday.
        for (std::size_t i = 2; i < 32; ++i) {
            const auto& day = *s.cells[i].day();
            EXPECT_EQ(day.number, static_cast<std::int64_t>(i - 1));
            EXPECT_EQ(day.weekdayIndex, static_cast<int>(i % 7));
            EXPECT_EQ(day.isPast, day.number < 22) << day.key;
            EXPECT_EQ(day.isToday, day.number == 22) << day.key;
        }
        EXPECT_EQ(*s.cells[23].day(), dayRecord(22, 3, 1, true, false, 2));
        // Done items alone put the 4th in neither the upcoming list nor the overdue count checked
        // below.
        EXPECT_EQ(*s.cells[5].day(), dayRecord(4, 0, 2, false, true, 5));
        EXPECT_EQ(*s.cells[11].day(), dayRecord(10, 1, 0, false, true, 4));

        // Today is in cell 23, so the strip is the grid row of cells 21 to 27, which hold the 20th
        // to the 26th.
        EXPECT_EQ(weekNumbers(s), (std::vector<std::int64_t>{20, 21, 22, 23, 24, 25, 26}));
        // Today itself belongs to the upcoming days while it has open items.
        EXPECT_EQ(s.upcoming, (std::vector<CalendarWidgetDay>{dayRecord(22, 3, 1, true, false, 2),
                                                              dayRecord(25, 2, 0, false, false, 5),
                                                              dayRecord(29, 1, 0, false, false, 2)}));
        EXPECT_EQ(s.overdue, 1);
        EXPECT_EQ(s.overdueDay, dayRecord(10, 1, 0, false, true, 4));
        // Adds up the open items from today on, 3 + 2 + 1. The overdue item of the 10th is left
        // out and appears only in the overdue count.
        EXPECT_EQ(s.openThisMonth, 6);
    }
}

TEST(CalendarSample, SnapshotMembers) {
    // The half second must survive the change to milliseconds: 1790035200.5 becomes 1790035200500.
    // Binary floating point holds .5 exactly, so the comparison needs no tolerance.
    auto en = CalendarSampleData::snapshot(TimetableLocale::en, 1790035200.5);
    EXPECT_EQ(en.generatedAtMs, 1790035200500);
    EXPECT_EQ(en.dateLabel, "Tue, Sep 22");
    EXPECT_EQ(en.locale, "en");
    EXPECT_EQ(en.timezone, "Asia/Seoul");
    EXPECT_EQ(en.deepLink, "plumeboard://calendar?view=timegrid&day=2026-09-22");
    EXPECT_FALSE(en.dashboard || en.todayNote || en.agenda);
    // With the clock at 0 the label still names September 22, so the sample's date is fixed and
    // does not follow the time passed in.
    auto ko = CalendarSampleData::snapshot(TimetableLocale::ko, 0);
    EXPECT_EQ(ko.dateLabel, "9월 22일 (화)");
    EXPECT_EQ(ko.locale, "ko");
    ASSERT_TRUE(ko.calendar);
    EXPECT_EQ(ko.calendar->days.size(), 6u);
}

// The cells are the leading blanks plus the days, rounded up to whole weeks. For 6 and 31 that is
// 37, rounded up to 42, leaving 6 + 5 = 11 blanks. First weekdays outside 0 to 6 are clamped, so
// -3 acts as 0 and 9 as 6.
TEST(CalendarAdapter, GridShapes) {
    struct Case {
        std::int64_t firstWeekday;
        std::int64_t daysInMonth;
        std::size_t cells;
        std::size_t leading;
        std::int64_t blanks;
        int firstColumn;
    } cases[] = {
        {0, 28, 28, 0, 0, 0},  {6, 31, 42, 6, 11, 6}, {2, 30, 35, 2, 5, 2},
        {-3, 28, 28, 0, 0, 0}, {9, 31, 42, 6, 11, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstWeekday) + "/" + std::to_string(c.daysInMonth));
        auto s = adapt(snapshotWith(month(c.firstWeekday, c.daysInMonth)));
        ASSERT_EQ(s.cells.size(), c.cells);
        // Counts the blanks met so far, which is also the index the next blank must carry.
        std::int64_t blank = 0;
        for (std::size_t i = 0; i < s.cells.size(); ++i) {
            const auto& cell = s.cells[i];
            if (cell.isBlank()) {
                EXPECT_EQ(cell.id(), "blank-" + std::to_string(blank));
                // The index is compared before it is advanced, so the id on the line above and
                // this check see the same value.
                EXPECT_EQ(cell.blankIndex(), blank++);
            } else {
                // The weekday must follow the column even for a clamped first weekday, or the
                // weekend colours would land in the wrong columns.
                EXPECT_EQ(cell.day()->weekdayIndex, static_cast<int>(i % 7));
            }
        }
        EXPECT_EQ(blank, c.blanks);
        // Checked first because a blank cell has no day to look into.
        ASSERT_FALSE(s.cells[c.leading].isBlank());
        EXPECT_EQ(s.cells[c.leading].day()->number, 1);
        EXPECT_EQ(s.cells[c.leading].day()->weekdayIndex, c.firstColumn);
    }
    // The first weekday clamps alike in the strip: today the 22nd.
    EXPECT_EQ(weekNumbers(adapt(snapshotWith(month(-3, 30)))),
              (std::vector<std::int64_t>{22, 23, 24, 25, 26, 27, 28}));
    // Clamped to 6, the 22nd falls in cell 27, the last of its row, so the strip reaches back to
    // the 16th. Clamped to 0 it falls in cell 21, the first of its row, and the strip runs on to
    // the 28th.
    EXPECT_EQ(weekNumbers(adapt(snapshotWith(month(9, 30)))),
              (std::vector<std::int64_t>{16, 17, 18, 19, 20, 21, 22}));
}

// The strip is the grid row that holds today, with empty slots where the row leaves the month. For
// 6 and 31 the 31st is in cell 36, so the row starts at cell 35 with the 30th and has five empty
// slots. When no cell is today, the first row is shown.
TEST(CalendarAdapter, WeekStrip) {
    struct Case {
        const char* name;
        std::int64_t firstWeekday;
        std::int64_t daysInMonth;
        std::string dayKey;
        std::vector<std::int64_t> week;
    } cases[] = {
        {"today on the 1st in column 3", 3, 30, "2026-09-01", {0, 0, 0, 1, 2, 3, 4}},
        {"today in the last row", 2, 30, "2026-09-29", {27, 28, 29, 30, 0, 0, 0}},
        {"today on the 31st, a Monday", 6, 31, "2026-09-31", {30, 31, 0, 0, 0, 0, 0}},
        {"another month's day", 2, 30, "2026-10-05", {0, 0, 1, 2, 3, 4, 5}},
        {"a day key that does not parse", 0, 30, "2026-09-xx", {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = adapt(snapshotWith(month(c.firstWeekday, c.daysInMonth), c.dayKey));
        EXPECT_EQ(weekNumbers(s), c.week);
    }
}

// The whole key is compared, not the day number: "2026-09-30" sorts before "2026-10-05", and
// "2026-09-03" after "2026-08-30". Comparing 3 with 30 alone would wrongly make September 3 past
// in the second case.
TEST(CalendarAdapter, AnotherMonthHasNoTodayAndComparesKeysAsText) {
    auto later = adapt(snapshotWith(month(2, 30, {{"2026-09-03", 2, 0}}), "2026-10-05"));
    auto earlier = adapt(snapshotWith(month(2, 30, {{"2026-09-03", 2, 0}}), "2026-08-30"));
    for (const auto& cell : later.cells) {
        // Blank cells carry no day, so they have neither flag to check.
        if (!cell.day()) continue;
        EXPECT_FALSE(cell.day()->isToday);
        EXPECT_TRUE(cell.day()->isPast);
    }
    for (const auto& cell : earlier.cells) {
        if (!cell.day()) continue;
        EXPECT_FALSE(cell.day()->isToday);
        EXPECT_FALSE(cell.day()->isPast);
    }
    // The count adds up open items, not days: one past day with 2 open gives 2.
    EXPECT_EQ(later.overdue, 2);
    EXPECT_EQ(later.overdueDay->number, 3);
    EXPECT_TRUE(later.upcoming.empty());
    // Seen from August the same day is still to come, so its items move from overdue to this
    // month's open ones.
    EXPECT_EQ(earlier.openThisMonth, 2);
    EXPECT_EQ(numbers(earlier.upcoming), (std::vector<std::int64_t>{3}));
}

TEST(CalendarAdapter, DaysAndCounts) {
    // A day listed twice: the first listing gives the counts, both count.
    auto twice = adapt(snapshotWith(month(2, 30,
                                          {{"2026-09-05", 2, 1},
                                           {"2026-09-05", 7, 7},
                                           {"2026-09-24", -4, -1},
                                           {"2026-09-24", 3, 0},
                                           {"2026-09-22", 1, 0}})));
    // The 5th is in cell 6, after two blanks and four days. It shows 2 open and 1 done from the
    // first listing, not the 7 and 7 of the second.
    EXPECT_EQ(*twice.cells[6].day(), dayRecord(5, 2, 1, false, true, 6));
    // Negative counts read as 0 and count as nothing.
    EXPECT_EQ(*twice.cells[25].day(), dayRecord(24, 0, 0, false, false, 4));
    // Both listings of the 5th count here, 2 + 7.
    EXPECT_EQ(twice.overdue, 9);
    // The 24th adds 0 for its -4 and then 3, and the 22nd adds 1. Without the clamp the -4 would
    // pull the total down to 0.
    EXPECT_EQ(twice.openThisMonth, 4);
    // Today's open items count from today on, never as overdue; the second
    // listing of the 24th qualifies and is rebuilt from the first listing.
    EXPECT_EQ(numbers(twice.upcoming), (std::vector<std::int64_t>{24, 22}));
    // The second listing, with 3 open, puts the 24th in the list, but the entry takes its counts
    // from the first, where -4 reads as 0. An upcoming day can therefore show no open items.
    EXPECT_EQ(twice.upcoming[0].open, 0);
    EXPECT_EQ(twice.overdueDay->open, 2);

    // More than five coming days: only the first five in snapshot order.
    auto many = adapt(snapshotWith(month(2, 30,
                                         {{"2026-09-30", 1, 0},
                                          {"2026-09-29", 1, 0},
                                          {"2026-09-28", 1, 0},
                                          {"2026-09-27", 1, 0},
                                          {"2026-09-26", 1, 0},
                                          {"2026-09-23", 1, 0}})));
    EXPECT_EQ(numbers(many.upcoming), (std::vector<std::int64_t>{30, 29, 28, 27, 26}));
    // The limit of five applies to the list only; the total still includes the 23rd, which was cut
    // off.
    EXPECT_EQ(many.openThisMonth, 6);

    // An unparsable day among the first five is dropped and not replaced;
    // so is a number outside the month.
    auto unparsable = adapt(snapshotWith(month(2, 30,
                                               {{"2026-09-2x", 1, 0},
                                                {"2026-09-99", 1, 0},
                                                {"2026-09-25", 1, 0},
                                                {"2026-09-26", 1, 0},
                                                {"2026-09-27", 1, 0},
                                                {"2026-09-28", 1, 0}})));
    // The five places go to 2x, 99, 25, 26 and 27 before the numbers are checked. Two of them then
    // fall away, and the 28th does not move up. As text, "2x" sorts after "22", so it counts as a
    // coming day.
    EXPECT_EQ(numbers(unparsable.upcoming), (std::vector<std::int64_t>{25, 26, 27}));

    // The first past element with open items decides the overdue day, even
    // when its number is bad; every past element still counts.
    auto badFirst =
        adapt(snapshotWith(month(2, 30, {{"2026-09-0x", 2, 0}, {"2026-09-03", 0, 4}, {"2026-09-05", 1, 0}})));
    // "2026-09-0x" sorts before today and has open items, so it is the one chosen; its number
    // cannot be read, and the search does not go on to the 5th.
    EXPECT_FALSE(badFirst.overdueDay);
    // The unreadable day adds its 2 and the 5th adds 1; the 3rd has nothing open.
    EXPECT_EQ(badFirst.overdue, 3);
    auto goodFirst = adapt(snapshotWith(month(2, 30, {{"2026-09-03", 0, 4}, {"2026-09-05", 1, 0}})));
    // The 3rd is past but has only done items, so it is passed over and the 5th is chosen.
    EXPECT_EQ(goodFirst.overdueDay, dayRecord(5, 1, 0, false, true, 6));
}

// Either condition is enough: an age above 36 hours, which is 129600000 ms, or a day key that is
// not today's. The limit itself is still fresh, and a snapshot only a minute old is stale when it
// was made for the day before.
TEST(CalendarAdapter, Staleness) {
    struct Case {
        const char* name;
        std::int64_t generatedAtMs;
        std::string dayKey;
        bool stale;
    } cases[] = {
        {"an hour old", kGeneratedMs, "2026-09-22", false},
        {"exactly 36 hours old", 1790038800000 - 129600000, "2026-09-22", false},
        {"a millisecond older", 1790038800000 - 129600001, "2026-09-22", true},
        {"generated in the future", 1790038800000 + 86400000, "2026-09-22", false},
        {"for the previous day", 1790038800000 - 60000, "2026-09-21", true},
        {"a day key that does not parse", kGeneratedMs, "2026-09-xx", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = snapshotWith(month(2, 30), c.dayKey);
        // Set after building because the helper always uses the one-hour-old time.
        s.generatedAtMs = c.generatedAtMs;
        EXPECT_EQ(adapt(s).stale, c.stale);
    }
}

TEST(CalendarAdapter, AdmissionLinksAndLabels) {
    auto s = snapshotWith(month(2, 30));
    // The snapshot is otherwise complete, so only the version can cause the refusal; the next step
    // restores it to test the missing calendar by itself.
    s.version = 2;
    EXPECT_FALSE(CalendarSnapshotAdapter::summary(s, kTen));
    s.version = 1;
    s.calendar.reset();
    EXPECT_FALSE(CalendarSnapshotAdapter::summary(s, kTen));

    auto badLink = month(2, 30);
    badLink.deepLink = "not a link";
    auto linked = adapt(snapshotWith(badLink));
    ASSERT_TRUE(linked.deepLink);
    // A link that cannot be used is replaced by one to the first day of the shown month, not to
    // the snapshot's day, which is the 22nd.
    EXPECT_EQ(linked.deepLink->absoluteString, "plumeboard://calendar?view=calendar&day=2026-09-01");

    // Locales by the tag's prefix; an unreadable month key gives year and
    // month 0.
    auto unreadable = month(2, 30);
    unreadable.monthKey = "soon";
    auto english = snapshotWith(unreadable, "soon-22");
    // Upper case and a region must not matter: the tag still selects English.
    english.locale = "EN-gb";
    auto en = adapt(english);
    EXPECT_EQ(en.locale, TimetableLocale::en);
    EXPECT_EQ(en.year, 0);
    EXPECT_EQ(en.month, 0);
    // English needs a month name, so month 0 is clamped to January. Korean prints the number and
    // keeps the 0, as checked below.
    EXPECT_EQ(en.monthLabel(), "January");
    EXPECT_EQ(en.monthTitle(), "January 0");
    auto korean = english;
    // French is neither of the two languages, and the adapter falls back to Korean.
    korean.locale = "fr";
    auto ko = adapt(korean);
    EXPECT_EQ(ko.locale, TimetableLocale::ko);
    EXPECT_EQ(ko.monthLabel(), "0월");
    EXPECT_EQ(ko.monthTitle(), "0년 0월");

    CalendarWidgetSummary december;
    december.locale = TimetableLocale::en;
    // The upper end is clamped as well, so a month beyond 12 cannot index past the last name.
    december.month = 99;
    EXPECT_EQ(december.monthLabel(), "December");
}

// The cases fix the order of the rules: today's colour wins over weekend and open items, a past
// day with open items is white even on a Saturday, and then comes the weekend colour, stronger
// with open items. Done items have no influence.
TEST(CalendarDay, NumberColor) {
    struct Case {
        const char* name;
        CalendarWidgetDay day;
        ui::Color color;
    } cases[] = {
        {"a past Saturday with open items", dayRecord(5, 2, 0, false, true, 6), ui::Color::white()},
        {"today on a Sunday", dayRecord(20, 1, 0, true, false, 0), DashboardPalette::today},
        {"today on a Saturday without items", dayRecord(26, 0, 0, true, false, 6), DashboardPalette::today},
        {"a Saturday with open items", dayRecord(26, 1, 0, false, false, 6),
         DashboardPalette::progress.opacity(0.95)},
        {"a Saturday without open items", dayRecord(26, 0, 3, false, false, 6),
         DashboardPalette::progress.opacity(0.7)},
        {"a past Saturday without open items", dayRecord(5, 0, 0, false, true, 6),
         DashboardPalette::progress.opacity(0.7)},
        {"a Sunday with open items", dayRecord(27, 4, 0, false, false, 0),
         DashboardPalette::overdue.opacity(0.95)},
        {"a Sunday without open items", dayRecord(27, 0, 0, false, false, 0),
         DashboardPalette::overdue.opacity(0.7)},
        {"a weekday with open items", dayRecord(23, 1, 0), ui::Color::primary()},
        {"a weekday without open items", dayRecord(23, 0, 5), ui::Color::secondary()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.day.numberColor(), c.color) << c.name;
}

// The number is written without digit grouping, and the English words stay the same for 1 and 2.
TEST(CalendarCopy, Counters) {
    struct Case {
        std::int64_t count;
        const char* koDue;
        const char* enDue;
        const char* koOverdue;
        const char* enOverdue;
    } cases[] = {
        {0, "마감 0", "0 due", "지남 0", "0 overdue"},
        {1, "마감 1", "1 due", "지남 1", "1 overdue"},
        {2, "마감 2", "2 due", "지남 2", "2 overdue"},
        {1234567, "마감 1234567", "1234567 due", "지남 1234567", "1234567 overdue"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calendarDue(TimetableLocale::ko, c.count), c.koDue);
        EXPECT_EQ(calendarDue(TimetableLocale::en, c.count), c.enDue);
        EXPECT_EQ(calendarOverdue(TimetableLocale::ko, c.count), c.koOverdue);
        EXPECT_EQ(calendarOverdue(TimetableLocale::en, c.count), c.enOverdue);
    }
}

// Open items decide first, so 3 open and 1 done reads as due. "All done" needs none open and at
// least one done, and a day without either shows only its number. Past days also say due, not
// overdue.
TEST(CalendarCopy, DayLabels) {
    struct Case {
        const char* name;
        CalendarWidgetDay day;
        const char* ko;
        const char* en;
    } cases[] = {
        {"no items", dayRecord(22, 0, 0), "22일", "22"},
        {"a past day with 2 open", dayRecord(5, 2, 0, false, true), "5일, 마감 2", "5, 2 due"},
        {"today, 0 open and 4 done", dayRecord(22, 0, 4, true), "22일, 모두 완료", "22, All done"},
        {"three open, one done", dayRecord(22, 3, 1, true), "22일, 마감 3", "22, 3 due"},
        // Counts at the limit must not overflow when the label tests them.
        {"open and done at the limit", dayRecord(9, kMax, kMax), "9일, 마감 9223372036854775807",
         "9, 9223372036854775807 due"},
        {"done at the limit", dayRecord(9, 0, kMax), "9일, 모두 완료", "9, All done"},
        {"open at the limit", dayRecord(9, kMax, 0), "9일, 마감 9223372036854775807",
         "9, 9223372036854775807 due"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calendarDayLabel(TimetableLocale::ko, c.day), c.ko) << c.name;
        EXPECT_EQ(calendarDayLabel(TimetableLocale::en, c.day), c.en) << c.name;
    }
    EXPECT_TRUE(dayRecord(9, 0, kMax).allDone());
    EXPECT_FALSE(dayRecord(9, kMax, kMax).allDone());
    // Testing open + done > 0 would overflow here, so each count has to be tested by itself.
    EXPECT_TRUE(dayRecord(9, kMax, kMax).hasItems());
}

// The due part is spoken even at 0, while the overdue part appears only above 0; -1 is therefore
// left out just like 0.
TEST(CalendarCopy, GridSpoken) {
    struct Case {
        std::int64_t open;
        std::int64_t overdue;
        const char* ko;
        const char* en;
    } cases[] = {
        {6, 1, "9월 마감 달력, 남은 마감 6개, 지남 1개", "September deadlines, 6 due, 1 overdue"},
        {6, 0, "9월 마감 달력, 남은 마감 6개", "September deadlines, 6 due"},
        {0, 3, "9월 마감 달력, 남은 마감 0개, 지남 3개", "September deadlines, 0 due, 3 overdue"},
        {2, -1, "9월 마감 달력, 남은 마감 2개", "September deadlines, 2 due"},
    };
    for (const auto& c : cases) {
        // The month's name is passed in already in the right language; the function adds only the
        // words around it.
        EXPECT_EQ(calendarGridSpoken(TimetableLocale::ko, "9월", c.open, c.overdue), c.ko);
        EXPECT_EQ(calendarGridSpoken(TimetableLocale::en, "September", c.open, c.overdue), c.en);
    }
}

}  // namespace
}  // namespace pb::liveactivity
