// The snapshot's four sections: reading and derived values.

#include <gtest/gtest.h>

#include <string>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/test_storage.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;
using testing::minimalSnapshot;

// Builds a minimal snapshot with generatedAtMs 1 and the given root members, and decodes it
// through fromJSON. A rejected text throws with the JSON in the message, so the test fails there
// and no caller dereferences an empty optional. The text is pasted in as it stands, so `members`
// must be well-formed JSON members.
Snapshot read(const std::string& members, int version = 1) {
    std::string json = minimalSnapshot(1, members);
    // The count 11 is the length of `"version":1`, so the replacement depends on minimalSnapshot
    // writing the version without white space. If that spelling were not found, replace would
    // throw std::out_of_range.
    if (version != 1) json.replace(json.find("\"version\":1"), 11, "\"version\":" + std::to_string(version));
    auto s = Snapshot::fromJSON(json);
    if (!s) throw std::runtime_error("snapshot rejected: " + json);
    return *s;
}

// One spotlight entry with its text members filled in, leaving state, due and inProgress to
// `rest`. A comma precedes `rest`, so it must hold at least one member, and the id is not escaped.
std::string spotlight(const std::string& id, const std::string& rest) {
    return R"({"id":")" + id + R"(","noteId":"n","taskId":"t","title":"T","noteTitle":"N",)" + rest + "}";
}

// ---- dashboard ------------------------------------------------------------------

TEST(DashboardSection, EmptyObjectTakesDefaults) {
    // An empty object still makes a section, equal to a default-constructed Dashboard; it is not
    // treated as absent.
    auto d = read(R"("dashboard":{})").dashboard;
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, Snapshot::Dashboard{});
    EXPECT_EQ(d->deepLink, "plumeboard://dashboard");
}

// A counter that does not read falls back to 0 by itself and leaves its neighbours alone. A whole
// number written as 2.0 reads as 2, while 1.5 and the string "8" do not read as integers.
TEST(DashboardSection, CountersStandAlone) {
    auto d =
        read(R"("dashboard":{"total":"8","completed":4,"completionRate":"x","overdue":2.0,"dueSoon":1.5})")
            .dashboard;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->total, 0);
    EXPECT_EQ(d->completed, 4);
    EXPECT_EQ(d->overdue, 2);
    EXPECT_EQ(d->dueSoon, 0);
    EXPECT_EQ(d->completionRate, 0.0);
    // With total back at 0 and completed at 4, remaining stops at 0 instead of giving -4, and
    // progress gives 0 instead of dividing by zero.
    EXPECT_EQ(d->remaining(), 0);
    EXPECT_EQ(d->progress(), 0.0);
    // The rate is a floating-point member, so a JSON integer must be accepted for it too.
    auto rate = read(R"("dashboard":{"completionRate":62})").dashboard;
    EXPECT_EQ(rate->completionRate, 62.0);
}

TEST(DashboardSection, ProgressAndWeekDelta) {
    Snapshot::Dashboard d;
    d.total = 8;
    d.completed = 2;
    EXPECT_DOUBLE_EQ(d.progress(), 0.25);
    // More completed than total, 3 of 2, is capped at 1.0 and does not give 1.5.
    d.total = 2;
    d.completed = 3;
    EXPECT_DOUBLE_EQ(d.progress(), 1.0);
    d.completedThisWeek = 2;
    d.completedLastWeek = 5;
    EXPECT_EQ(d.weekDelta(), -3);
    // INT64_MIN - 5 does not fit in 64 bits, and signed overflow is undefined behaviour in C++, so
    // the difference must stay at the lowest value.
    d.completedThisWeek = INT64_MIN;
    EXPECT_EQ(d.weekDelta(), INT64_MIN);
}

// The same list goes in as both members because the two are fitted from opposite ends. History has
// 14 values, pads in front and keeps the last ones; forecast has 7, pads behind and keeps the
// first ones. Twenty values thus give 7 to 20 and 1 to 7.
TEST(DashboardSection, HistoryAndForecastHaveFixedLengths) {
    using V = std::vector<std::int64_t>;
    struct Case {
        const char* list;
        V history;
        V forecast;
    } cases[] = {
        {"[]", V(14, 0), V(7, 0)},
        {"[1,2,3]", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, {1, 2, 3, 0, 0, 0, 0}},
        {R"([1,"x",2])", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}, {1, 2, 0, 0, 0, 0, 0}},
        {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]",
         {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         {1, 2, 3, 4, 5, 6, 7}},
        {"7", V(14, 0), V(7, 0)},
    };
    // An element that is not a number is dropped before the fitting, not turned into 0: [1,"x",2]
    // ends the history with 1, 2. A member that is no list at all counts as an empty one.
    for (const auto& c : cases) {
        auto d =
            read(std::string(R"("dashboard":{"completedByDay":)") + c.list + R"(,"dueByDay":)" + c.list + "}")
                .dashboard;
        ASSERT_TRUE(d) << c.list;
        EXPECT_EQ(d->history(), c.history) << c.list;
        EXPECT_EQ(d->forecast(), c.forecast) << c.list;
    }
    EXPECT_EQ(read(R"("dashboard":{})").dashboard->history(), V(14, 0));
}

// Spotlight entries are read strictly: a numeric due, a text inProgress or a missing state drops
// the whole entry, whereas a null due merely means none. Three of the six remain, in their stored
// order, so the indexes below start at "today".
TEST(DashboardSection, SpotlightReading) {
    auto d = read(std::string(R"("dashboard":{"spotlight":[)") +
                  spotlight("due-number", R"("state":"soon","due":5)") + "," +
                  spotlight("flag-text", R"("state":"soon","inProgress":"yes")") + "," +
                  spotlight("no-state", R"("due":"2026-09-10")") + "," +
                  spotlight("today", R"("state":"today","due":null)") + "," +
                  spotlight("progress", R"("state":"progress","inProgress":false)") + "," +
                  spotlight("later", R"("state":"later","due":"2026-09-12")") + "]}")
                 .dashboard;
    ASSERT_TRUE(d);
    ASSERT_EQ(d->spotlight.size(), 3u);
    const auto& today = d->spotlight[0];
    EXPECT_EQ(today.id, "today");
    EXPECT_FALSE(today.inProgress);
    EXPECT_FALSE(today.due);
    EXPECT_EQ(today.kind(), Snapshot::Dashboard::Spotlight::State::today);
    // The stored flag is false here, but the state "progress" makes the entry in progress anyway.
    EXPECT_TRUE(d->spotlight[1].inProgress);
    const auto& later = d->spotlight[2];
    // An unknown state keeps its stored text, and kind() treats it as soon, which also decides its
    // label.
    EXPECT_EQ(later.state, "later");
    EXPECT_EQ(later.kind(), Snapshot::Dashboard::Spotlight::State::soon);
    EXPECT_EQ(later.due, "2026-09-12");
    EXPECT_EQ(Snapshot::Dashboard::stateLabel(later.kind(), true), "곧");
    EXPECT_EQ(Snapshot::Dashboard::stateLabel(later.kind(), false), "Soon");
}

TEST(DashboardSection, StateLabels) {
    using State = Snapshot::Dashboard::Spotlight::State;
    struct Case {
        State state;
        const char* ko;
        const char* en;
    } cases[] = {{State::overdue, "지남", "Overdue"},
                 {State::today, "오늘", "Today"},
                 {State::soon, "곧", "Soon"},
                 {State::progress, "진행 중", "In progress"}};
    for (auto c : cases) {
        EXPECT_EQ(Snapshot::Dashboard::stateLabel(c.state, true), c.ko);
        EXPECT_EQ(Snapshot::Dashboard::stateLabel(c.state, false), c.en);
    }
}

// C is in progress by its flag although its state is today, and E by its state although its flag
// is false; both go ahead of the overdue B and D, and A, merely soon, comes last. B staying before
// D shows that equal ranks keep their stored order.
TEST(DashboardSection, OrderedSpotlightRanksInProgressFirstAndKeepsOrder) {
    using Spot = Snapshot::Dashboard::Spotlight;
    Snapshot::Dashboard d;
    d.spotlight = {Spot::make("A", "n", "t", "", "", std::nullopt, "soon", false),
                   Spot::make("B", "n", "t", "", "", std::nullopt, "overdue", false),
                   Spot::make("C", "n", "t", "", "", std::nullopt, "today", true),
                   Spot::make("D", "n", "t", "", "", std::nullopt, "overdue", false),
                   Spot::make("E", "n", "t", "", "", std::nullopt, "progress", false)};
    std::string order;
    for (const auto& s : d.orderedSpotlight()) order += s.id;
    EXPECT_EQ(order, "CEBDA");
}

// An assignee without a name is dropped, while a null total only becomes 0. The first one kept
// therefore has 2 completed of 0, and its progress must be 0.0 without a division.
TEST(DashboardSection, Assignees) {
    auto d = read(R"("dashboard":{"assignees":[{"total":3},{"name":"민지","total":null,"completed":2},)"
                  R"({"name":"Jo","total":4,"completed":1}]})")
                 .dashboard;
    ASSERT_TRUE(d);
    ASSERT_EQ(d->assignees.size(), 2u);
    EXPECT_EQ(d->assignees[0].total, 0);
    EXPECT_EQ(d->assignees[0].progress(), 0.0);
    EXPECT_EQ(d->assignees[1].remaining(), 3);
    EXPECT_DOUBLE_EQ(d->assignees[1].progress(), 0.25);
}

// The sections of a version 2 snapshot are still decoded, but the summary methods return nothing
// for it. Code that reads the members directly bypasses that version check.
TEST(Sections, SummariesOnlyForTheSupportedVersion) {
    // The least each section needs to be read: the calendar a monthKey, the note a noteId, the
    // other two nothing.
    const std::string sections =
        R"("dashboard":{},"calendar":{"monthKey":"2026-09"},"todayNote":{"noteId":"n"},"agenda":{})";
    auto v1 = read(sections);
    EXPECT_TRUE(v1.dashboardSummary() && v1.calendarSummary() && v1.todayNoteSummary() && v1.agendaSummary());
    auto v2 = read(sections, 2);
    EXPECT_TRUE(v2.dashboard && v2.calendar && v2.todayNote && v2.agenda);
    EXPECT_FALSE(v2.dashboardSummary());
    EXPECT_FALSE(v2.calendarSummary());
    EXPECT_FALSE(v2.todayNoteSummary());
    EXPECT_FALSE(v2.agendaSummary());
}

// ---- month calendar ---------------------------------------------------------------

TEST(MonthCalendarSection, ReadingAndDefaults) {
    // A day without its key is dropped, while a bad open count only becomes 0 and leaves done at
    // 4. The month length and the link's day, the first of the month, are derived from monthKey
    // when the snapshot does not state them.
    auto c = read(R"("calendar":{"monthKey":"2026-09","days":[{"day":"2026-09-02","open":2},{"open":1},)"
                  R"({"day":"2026-09-03","open":"x","done":4}]})")
                 .calendar;
    ASSERT_TRUE(c);
    EXPECT_EQ(c->firstWeekday, 0);
    EXPECT_EQ(c->daysInMonth, 30);
    EXPECT_EQ(c->deepLink, "plumeboard://calendar?view=calendar&day=2026-09-01");
    ASSERT_EQ(c->days.size(), 2u);
    EXPECT_EQ(c->days[1], (Snapshot::MonthCalendar::Day{"2026-09-03", 0, 4}));
    // Without a text monthKey there is no calendar section at all, whatever else is present.
    EXPECT_FALSE(read(R"("calendar":{"firstWeekday":1})").calendar);
    EXPECT_FALSE(read(R"("calendar":{"monthKey":7})").calendar);
    // A stated length is kept as read, even beyond 31; it is gridCells that limits it.
    EXPECT_EQ(read(R"("calendar":{"monthKey":"2026-09","daysInMonth":35})").calendar->daysInMonth, 35);
}

// The February rows cover the leap year rule: 2024 divides by 4, 2000 by 400, and 2100 by 100 but
// not by 400, so it has 28 days. A key that cannot be read as a month gives 31.
TEST(MonthCalendarSection, InferredDaysInMonth) {
    struct Case {
        const char* key;
        std::int64_t days;
    } cases[] = {{"2026-02", 28}, {"2024-02", 29}, {"2000-02", 29}, {"2100-02", 28}, {"2026-04", 30},
                 {"2026-12", 31}, {"2026-01", 31}, {"abcd-ef", 31}, {"", 31}};
    for (auto c : cases) EXPECT_EQ(Snapshot::MonthCalendar::inferredDaysInMonth(c.key), c.days) << c.key;
    // Out-of-range months roll over; any length the operations accept will do.
    for (const char* key : {"2026-13", "2026-00", "9999999999-99", "-2147483648-01"}) {
        auto days = Snapshot::MonthCalendar::inferredDaysInMonth(key);
        EXPECT_GE(days, 28) << key;
        EXPECT_LE(days, 31) << key;
    }
}

// The grid is the blanks before the first of the month, then the day numbers, filled up to whole
// weeks: 2 blanks and 30 days make 32 cells, so 35. The weekday is held to 0 to 6 and the length
// to 28 to 31, so weekday 9 gives 6 blanks, and 6 + 30 needs 42 cells.
TEST(MonthCalendarSection, GridCells) {
    auto cells = [](std::int64_t firstWeekday, std::int64_t days) {
        Snapshot::MonthCalendar c;
        c.monthKey = "2026-09";
        c.firstWeekday = firstWeekday;
        c.daysInMonth = days;
        return c.gridCells();
    };
    struct Case {
        std::int64_t firstWeekday, days;
        std::size_t leading, count, last;
    } cases[] = {
        {2, 30, 2, 35, 30},  {6, 31, 6, 42, 31}, {0, 28, 0, 28, 28}, {9, 30, 6, 42, 30},
        {-2, 30, 0, 35, 30}, {0, 35, 0, 35, 31}, {0, 20, 0, 28, 28},
    };
    for (auto c : cases) {
        auto g = cells(c.firstWeekday, c.days);
        EXPECT_EQ(g.size(), c.count) << c.firstWeekday << "/" << c.days;
        EXPECT_LE(g.size(), Snapshot::MonthCalendar::maxDays);
        std::size_t leading = 0;
        while (leading < g.size() && !g[leading]) ++leading;
        EXPECT_EQ(leading, c.leading) << c.firstWeekday;
        // Stops the test if the grid held nothing but blanks, since the next line would then index
        // past its end.
        ASSERT_LT(leading, g.size());
        EXPECT_EQ(g[leading], 1);
        std::int64_t last = 0;
        // Ends with the value of the last cell that holds a number, passing over blanks that fill
        // the final week.
        for (const auto& cell : g)
            if (cell) last = *cell;
        EXPECT_EQ(static_cast<std::size_t>(last), c.last);
    }
}

TEST(MonthCalendarSection, KeysAndNumbers) {
    Snapshot::MonthCalendar c;
    c.monthKey = "2026-09";
    c.daysInMonth = 30;
    // Two entries for the same day: day(5) must return the first, with open 1.
    c.days = {{"2026-09-05", 1, 0}, {"2026-09-05", 2, 0}};
    EXPECT_EQ(c.dayKey(5), "2026-09-05");
    EXPECT_EQ(c.dayKey(30), "2026-09-30");
    // The range for dayKey is 1 to daysInMonth, so 31 has no key in this 30-day month even though
    // two digits could be written for it.
    EXPECT_FALSE(c.dayKey(31));
    EXPECT_FALSE(c.dayKey(0));
    EXPECT_EQ(c.number("2026-09-07"), 7);
    // number() takes only full day keys of this calendar's own month; another month, a missing day
    // part or a day that is not digits gives none.
    EXPECT_FALSE(c.number("2026-10-07"));
    EXPECT_FALSE(c.number("2026-09"));
    EXPECT_EQ(c.number("2026-09-xx"), std::nullopt);
    EXPECT_EQ(c.day(5)->open, 1);
    EXPECT_FALSE(c.day(6));
    EXPECT_EQ(c.year(), 2026);
    EXPECT_EQ(c.month(), 9);
    // As long as a real month key but without digits, so year and month both fall back to 0.
    c.monthKey = "year-mo";
    EXPECT_EQ(c.year(), 0);
    EXPECT_EQ(c.month(), 0);
}

// The 22nd is the reference day. Upcoming leaves it out because nothing is open on it, and the
// limit of 3 cuts off the 30th. Overdue counts the 20th alone, and open sums the reference day
// onwards: 0 + 2 + 1 + 4 + 1 = 8.
TEST(MonthCalendarSection, UpcomingAndCounts) {
    Snapshot::MonthCalendar c;
    c.monthKey = "2026-09";
    c.days = {{"2026-09-20", 1, 0}, {"2026-09-22", 0, 0}, {"2026-09-23", 2, 0},
              {"2026-09-25", 1, 0}, {"2026-09-28", 4, 0}, {"2026-09-30", 1, 0}};
    std::vector<std::string> keys;
    for (const auto& d : c.upcoming("2026-09-22", 3)) keys.push_back(d.day);
    EXPECT_EQ(keys, (std::vector<std::string>{"2026-09-23", "2026-09-25", "2026-09-28"}));
    EXPECT_TRUE(c.upcoming("2026-09-22", 0).empty());
    EXPECT_EQ(c.overdueCount("2026-09-22"), 1);
    EXPECT_EQ(c.openCount("2026-09-22"), 8);
    // A negative count must not offset real ones: overdue stays 1 instead of falling to 0. The
    // second entry would push the sum of 8 past the 64-bit range, so the sum stops at INT64_MAX.
    c.days.push_back({"2026-09-01", -1, 0});
    c.days.push_back({"2026-10-01", INT64_MAX, 0});
    EXPECT_EQ(c.overdueCount("2026-09-22"), 1);
    EXPECT_EQ(c.openCount("2026-09-22"), INT64_MAX);
}

// A negative open count adds nothing to the total, yet it also keeps the day from being all done:
// -1 open and 3 done give a total of 3 and false. All done needs open to be exactly 0 and
// something done. INT64_MAX + 5 stays at INT64_MAX.
TEST(MonthCalendarSection, DayTotals) {
    struct Case {
        std::int64_t open, done, total;
        bool allDone;
    } cases[] = {{-1, 0, 0, false},
                 {0, 2, 2, true},
                 {0, 0, 0, false},
                 {-1, 3, 3, false},
                 {INT64_MAX, 5, INT64_MAX, false}};
    for (auto c : cases) {
        Snapshot::MonthCalendar::Day d{"2026-09-01", c.open, c.done};
        EXPECT_EQ(d.total(), c.total) << c.open << "/" << c.done;
        EXPECT_EQ(d.allDone(), c.allDone) << c.open << "/" << c.done;
    }
    EXPECT_EQ((Snapshot::MonthCalendar::Day{"2026-09-07", 0, 0}).number(), 7);
    EXPECT_FALSE((Snapshot::MonthCalendar::Day{"2026-09-x", 0, 0}).number());
}

// ---- today note ---------------------------------------------------------------------

TEST(TodayNoteSection, ReadingAndTotals) {
    // The item without a title is dropped, and a done that is not a boolean reads as false. With
    // no totals stored, they are counted from the items kept: 2 in total, 1 done.
    auto n = read(R"("todayNote":{"noteId":"n1","title":3,"items":[{"taskId":"a","title":"A","done":true},)"
                  R"({"taskId":"b"},{"taskId":"c","title":"C","done":"yes"}]})")
                 .todayNote;
    ASSERT_TRUE(n);
    EXPECT_EQ(n->title, "");
    ASSERT_EQ(n->items.size(), 2u);
    EXPECT_EQ(n->total, 2);
    EXPECT_EQ(n->done, 1);
    EXPECT_FALSE(n->items[1].done);
    EXPECT_FALSE(n->items[1].inProgress);
    EXPECT_EQ(n->deepLink, "plumeboard://note?id=n1");

    // Each total falls back separately. The stated 30 is kept although one item is listed, while
    // the unreadable done is counted from the items.
    auto stated =
        read(
            R"("todayNote":{"noteId":"n1","total":30,"done":"x","items":[{"taskId":"a","title":"A","done":true}]})")
            .todayNote;
    EXPECT_EQ(stated->total, 30);
    EXPECT_EQ(stated->done, 1);
    EXPECT_FALSE(read(R"("todayNote":{"title":"x"})").todayNote);
}

// The reader sets no cap on the list, so all 13 items must arrive.
TEST(TodayNoteSection, KeepsEveryItem) {
    std::string items;
    for (int i = 0; i < 13; ++i)
        items += (i ? "," : "") + std::string(R"({"taskId":"t)") + std::to_string(i) + R"(","title":"x"})";
    auto n = read(R"("todayNote":{"noteId":"n","items":[)" + items + "]}").todayNote;
    EXPECT_EQ(n->items.size(), 13u);
}

// Done may exceed total in stored data: 3 - 5 gives 0 remaining, and a total of 0 gives progress
// 0.0.
TEST(TodayNoteSection, RemainingAndProgress) {
    Snapshot::TodayNote n;
    n.total = 3;
    n.done = 5;
    EXPECT_EQ(n.remaining(), 0);
    n.total = 0;
    EXPECT_EQ(n.progress(), 0.0);
    n.total = 4;
    n.done = 3;
    EXPECT_DOUBLE_EQ(n.progress(), 0.75);
}

// ---- agenda -------------------------------------------------------------------------

TEST(AgendaSection, DaysAreSortedStably) {
    // Days are sorted by key, and the two entries for the 22nd keep their stored order, so day()
    // finds the one with total 1. The entry without a key is dropped. holidayDays loses its
    // non-text element but is not sorted.
    auto a =
        read(R"("agenda":{"days":[{"day":"2026-09-24"},{"day":"2026-09-22","total":1},{"day":"2026-09-23"},)"
             R"({"day":"2026-09-22","total":2},{"total":5}],"holidayDays":["2026-09-24",5,"2026-09-22"]})")
            .agenda;
    ASSERT_TRUE(a);
    std::vector<std::string> keys;
    for (const auto& d : a->days) keys.push_back(d.day);
    EXPECT_EQ(keys, (std::vector<std::string>{"2026-09-22", "2026-09-22", "2026-09-23", "2026-09-24"}));
    EXPECT_EQ(a->days[0].total, 1);
    EXPECT_EQ(a->day("2026-09-22")->total, 1);
    EXPECT_FALSE(a->day("2026-09-30"));
    EXPECT_EQ(a->holidayDays, (std::vector<std::string>{"2026-09-24", "2026-09-22"}));
    EXPECT_FALSE(read(R"("agenda":[])").agenda);
}

// An empty or non-text holiday reads as none. The total is never below the number of items kept,
// so d3's stated 1 becomes 3 with nothing hidden, while d4 hides 5 - 3 = 2. A negative overdue
// reads as 0.
TEST(AgendaSection, DayMembers) {
    auto a =
        read(
            R"("agenda":{"days":[)"
            R"({"day":"d1","holiday":"","total":0},)"
            R"({"day":"d2","holiday":"추석"},)"
            R"({"day":"d3","total":1,"overdue":-2,"items":[{"id":"a","title":"A"},{"id":"b","title":"B"},{"id":"c","title":"C"},{"id":"x"}]},)"
            R"({"day":"d4","total":5,"holiday":7,"items":[{"id":"a","title":"A"},{"id":"b","title":"B"},{"id":"c","title":"C"}]}]})")
            .agenda;
    ASSERT_TRUE(a);
    ASSERT_EQ(a->days.size(), 4u);
    EXPECT_FALSE(a->days[0].holiday);
    EXPECT_FALSE(a->days[0].hasContent());
    EXPECT_EQ(a->days[1].holiday, "추석");
    EXPECT_TRUE(a->days[1].hasContent());
    EXPECT_EQ(a->days[2].total, 3);
    EXPECT_EQ(a->days[2].hiddenCount(), 0);
    EXPECT_EQ(a->days[2].overdue, 0);
    EXPECT_EQ(a->days[3].hiddenCount(), 2);
    EXPECT_FALSE(a->days[3].holiday);

    // make() fills in a missing total from the items but does not clean its other arguments as
    // reading does: overdue stays -1, and an empty holiday remains present and counts as content.
    auto built = Snapshot::Agenda::Day::make("d", std::nullopt, std::nullopt, -1, {Snapshot::Agenda::Item{}});
    EXPECT_EQ(built.total, 1);
    EXPECT_EQ(built.overdue, -1);
    EXPECT_EQ(Snapshot::Agenda::Day::make("d", "", 0, 0, {}).hasContent(), true);
}

// A missing or non-text kind becomes "task"; an unknown text is kept but acts as a task. The
// minutes are taken as a pair or not at all, and must satisfy 0 <= start < end <= 1440, so an item
// may end exactly at midnight but not at 1441.
TEST(AgendaSection, ItemKindsAndTimedPairs) {
    struct Case {
        const char* members;
        const char* kind;
        Snapshot::Agenda::Item::Kind itemKind;
        std::optional<std::int64_t> start, end;
    } cases[] = {
        {"", "task", Snapshot::Agenda::Item::Kind::task, {}, {}},
        {R"(,"kind":7)", "task", Snapshot::Agenda::Item::Kind::task, {}, {}},
        {R"(,"kind":"meeting")", "meeting", Snapshot::Agenda::Item::Kind::task, {}, {}},
        {R"(,"kind":"block","startMinute":600,"endMinute":660)", "block", Snapshot::Agenda::Item::Kind::block,
         600, 660},
        {R"(,"kind":"routine","startMinute":660,"endMinute":600)",
         "routine",
         Snapshot::Agenda::Item::Kind::routine,
         {},
         {}},
        {R"(,"startMinute":600,"endMinute":1440)", "task", Snapshot::Agenda::Item::Kind::task, 600, 1440},
        // An end that is not after the start makes no time.
        {R"(,"startMinute":600,"endMinute":600)", "task", Snapshot::Agenda::Item::Kind::task, {}, {}},
        {R"(,"startMinute":0,"endMinute":0)", "task", Snapshot::Agenda::Item::Kind::task, {}, {}},
        {R"(,"startMinute":600,"endMinute":1441)", "task", Snapshot::Agenda::Item::Kind::task, {}, {}},
        {R"(,"startMinute":600)", "task", Snapshot::Agenda::Item::Kind::task, {}, {}},
        {R"(,"startMinute":"600","endMinute":660)", "task", Snapshot::Agenda::Item::Kind::task, {}, {}},
        {R"(,"startMinute":-1,"endMinute":660)", "task", Snapshot::Agenda::Item::Kind::task, {}, {}},
        {R"(,"startMinute":0,"endMinute":1)", "task", Snapshot::Agenda::Item::Kind::task, 0, 1},
    };
    for (const auto& c : cases) {
        // The members are appended right after the title, which is why each non-empty one in the
        // table begins with a comma.
        auto a = read(std::string(R"("agenda":{"days":[{"day":"d","items":[{"id":"i","title":"T")") +
                      c.members + "}]}]}")
                     .agenda;
        // A bad kind or time costs the item only that member; the item itself must still be there.
        ASSERT_EQ(a->days.at(0).items.size(), 1u) << c.members;
        const auto& item = a->days[0].items[0];
        EXPECT_EQ(item.kind, c.kind) << c.members;
        EXPECT_EQ(item.itemKind(), c.itemKind) << c.members;
        EXPECT_EQ(item.startMinute, c.start) << c.members;
        EXPECT_EQ(item.endMinute, c.end) << c.members;
        EXPECT_EQ(item.isTimed(), c.start.has_value()) << c.members;
    }
}

// Unlike a spotlight entry, an agenda item survives optional members of the wrong type: noteId and
// color become none, and a done of 1 is not a boolean, so it reads as false. A missing id still
// drops the item.
TEST(AgendaSection, ItemOptionalMembersAreLenient) {
    auto a =
        read(R"("agenda":{"days":[{"day":"d","items":[)"
             R"({"id":"i","title":"T","noteId":5,"taskId":"t","done":1,"color":false},)"
             R"({"id":"j","title":"U","noteId":"n","done":true,"color":"#0ea5e9"},{"title":"no id"}]}]})")
            .agenda;
    const auto& items = a->days.at(0).items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].noteId);
    EXPECT_EQ(items[0].taskId, "t");
    EXPECT_FALSE(items[0].done);
    EXPECT_FALSE(items[0].color);
    EXPECT_TRUE(items[1].done);
    EXPECT_EQ(items[1].color, "#0ea5e9");
}

}  // namespace
}  // namespace pb::liveactivity
