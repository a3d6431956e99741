// The timetable's day model: the adapter from the stored snapshot and the
// queries the views ask of a day.

#include <gtest/gtest.h>

#include <limits>

#include "liveactivity/Widget/TimetableModel.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;

// The two ends of the 64-bit range. As minutes they make plain addition or subtraction overflow,
// which is undefined for signed integers, so the cases that use them check that the model
// saturates or only compares.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// 2026-09-10 10:20 in Seoul, and the start of that day.
constexpr double kTenTwenty = 1789003200.0;
// Midnight is 37,200 seconds before 10:20, so the two moments are 620 minutes apart. That is the
// minute the query and entry tests use.
constexpr double kSeoulStart = 1788966000.0;

// The texts are built from the id after it has been moved into the block, so they read b.id and
// not the emptied parameter. Distinct prefixes reveal a swapped field: "a" gives note "n-a" and
// task "t-a".
Snapshot::Block snapshotBlock(std::string id, std::int64_t start, std::int64_t end, bool done = false) {
    Snapshot::Block b;
    b.id = std::move(id);
    b.noteId = "n-" + b.id;
    b.taskId = "t-" + b.id;
    b.title = "title " + b.id;
    b.noteTitle = "note " + b.id;
    b.startMinute = start;
    b.endMinute = end;
    b.done = done;
    return b;
}

// A snapshot that counts as fresh at 10:20. It was generated at 9:00 in Seoul on the day its key
// names, 80 minutes earlier, so a test that wants a stale or rejected day changes just the field
// it is about.
Snapshot seoulSnapshot() {
    Snapshot s;
    s.version = 1;
    s.dayKey = "2026-09-10";
    s.timezone = "Asia/Seoul";
    s.generatedAtMs = 1788998400000;
    return s;
}

// Note, task and title stay at their defaults, because the query tests compare blocks by id alone.
TimetableWidgetBlock block(std::string id, std::int64_t start, std::int64_t end, bool done = false) {
    TimetableWidgetBlock b;
    b.id = std::move(id);
    b.startMinute = start;
    b.endMinute = end;
    b.done = done;
    return b;
}

// Keeps the order of the blocks, so one comparison checks both which blocks came back and how they
// are sorted.
std::vector<std::string> ids(const std::vector<TimetableWidgetBlock>& blocks) {
    std::vector<std::string> out;
    for (const auto& b : blocks) out.push_back(b.id);
    return out;
}

class TimetableAdapter : public ::testing::Test {
protected:
    // The snapshot's own zone decides the day; the device's must not matter.
    void SetUp() override { foundation::install_device_time_zone("America/New_York"); }
    // Clears the zone so that New York does not carry over into tests that run later in the same
    // process.
    void TearDown() override { foundation::install_device_time_zone(std::nullopt); }
};

// Blocks are ordered by start, then by end, and full ties keep their stored order. Here c
// (600-630) goes before a (600-690), while d and e, both 700-710, stay as they came. The negative
// start of f is neither dropped nor clamped.
TEST_F(TimetableAdapter, CopiesTheSnapshotAndSortsBlocksStably) {
    auto s = seoulSnapshot();
    s.dateLabel = "9월 10일 (수)";
    // Deliberately different from the six blocks below: the adapter must copy the stored counts,
    // not recount the lists.
    s.counts = {7, 1, 1, 330};
    s.blocks = {snapshotBlock("a", 600, 690), snapshotBlock("b", 540, 600, true),
                snapshotBlock("c", 600, 630), snapshotBlock("d", 700, 710),
                snapshotBlock("e", 700, 710), snapshotBlock("f", -5, 0)};
    // Only a carries the flags and the colour, so finding them at index 3 after sorting shows that
    // a block moves as a whole.
    s.blocks[0].inProgress = true;
    s.blocks[0].inherited = true;
    s.blocks[0].color = "#0ea5e9";
    // Unlike the blocks, unscheduled tasks are not sorted, so u2 stays ahead of u1. Done ones are
    // kept too; pendingUnscheduled filters them later.
    s.unscheduled = {{"u2", "n2", "t2", "later", true}, {"u1", "n1", "t1", "first", false}};
    s.deepLink = "plumeboard://calendar?view=timegrid&day=2026-09-10";

    auto day = TimetableSnapshotAdapter::day(s, kTenTwenty);
    ASSERT_TRUE(day);
    EXPECT_EQ(ids(day->blocks), (std::vector<std::string>{"f", "b", "c", "a", "d", "e"}));
    // The three flags are done, inProgress and inherited, in that order.
    const TimetableWidgetBlock expected{"a", "n-a", "t-a", "title a", "note a", 600,
                                        690, false, true,  true,      "#0ea5e9"};
    EXPECT_EQ(day->blocks[3], expected);
    EXPECT_TRUE(day->blocks[1].done);
    EXPECT_EQ(day->unscheduled, (std::vector<TimetableWidgetUnscheduled>{
                                    {"u2", "n2", "t2", "later", true}, {"u1", "n1", "t1", "first", false}}));
    EXPECT_EQ(day->dateLabel, "9월 10일 (수)");
    EXPECT_EQ(day->counts, (TimetableWidgetCounts{7, 1, 1, 330}));
    EXPECT_EQ(day->dayKey, "2026-09-10");
    ASSERT_TRUE(day->deepLink);
    EXPECT_EQ(day->deepLink->absoluteString, "plumeboard://calendar?view=timegrid&day=2026-09-10");
    // This also checks the zone. In New York the same instant is still 21:20 on September 9, so
    // judging the day by the device would mark the snapshot stale.
    EXPECT_FALSE(day->stale);
    EXPECT_EQ(day->blocks[3].taskLink().absoluteString, "plumeboard://task?note=n-a&task=t-a");
}

// The version must match exactly. Older, newer and negative versions give no day at all, rather
// than a partly read one.
TEST_F(TimetableAdapter, OnlyVersionOne) {
    for (std::int64_t version : {std::int64_t{0}, std::int64_t{2}, std::int64_t{-1}, kMax}) {
        auto s = seoulSnapshot();
        s.version = version;
        EXPECT_FALSE(TimetableSnapshotAdapter::day(s, kTenTwenty)) << version;
    }
}

// Tags that begin with "en" count as English in either letter case and with either separator.
// Everything else tried falls back to Korean, including the empty tag and " en", which is not
// trimmed.
TEST_F(TimetableAdapter, LocaleAndDeepLink) {
    struct Case {
        std::string tag;
        TimetableLocale locale;
    } locales[] = {{"en", TimetableLocale::en},    {"EN-gb", TimetableLocale::en},
                   {"en_GB", TimetableLocale::en}, {"en-US", TimetableLocale::en},
                   {"ko-KR", TimetableLocale::ko}, {"", TimetableLocale::ko},
                   {"fr", TimetableLocale::ko},    {" en", TimetableLocale::ko}};
    for (const auto& c : locales) {
        auto s = seoulSnapshot();
        s.locale = c.tag;
        EXPECT_EQ(TimetableSnapshotAdapter::day(s, kTenTwenty)->locale, c.locale) << c.tag;
    }
    // An unusable link costs the day only its link, not its content. "%zz" fails because a percent
    // sign must be followed by two hex digits.
    for (std::string link : {"", "not a link", "plumeboard://calendar?view=%zz"}) {
        auto s = seoulSnapshot();
        s.deepLink = link;
        EXPECT_FALSE(TimetableSnapshotAdapter::day(s, kTenTwenty)->deepLink) << link;
    }
}

// A day is stale for either of two reasons: its age exceeds 36 hours (129,600,000 ms), or its key
// is not the date of the given moment in the snapshot's zone. The age limit itself is still fresh;
// one millisecond more is not.
TEST_F(TimetableAdapter, Staleness) {
    // Ages in milliseconds at a moment of the snapshot's day.
    constexpr std::int64_t nowMs = static_cast<std::int64_t>(kSeoulStart + 3600) * 1000;
    // One o'clock in the morning in Seoul. The age is counted back from here even in rows that ask
    // at another moment. At the next midnight a row with age 0 is therefore 23 hours old, and only
    // the change of day can make it stale.
    constexpr double now = kSeoulStart + 3600;
    struct Case {
        std::int64_t ageMs;
        std::string dayKey;
        double at;
        bool stale;
    } cases[] = {
        {129600000, "2026-09-10", now, false},
        {129600001, "2026-09-10", now, true},
        {129601000, "2026-09-10", now, true},
        {0, "2026-09-10", now, false},
        {-5000000, "2026-09-10", now, false},  // made "after" now: not stale by age
        {0, "2026-09-09", now, true},          // another day, however fresh
        {0, "2026-09-10", kSeoulStart - 1, true},
        {0, "2026-09-10", kSeoulStart + 86400, true},
        {0, "not a day", now, true},
    };
    for (const auto& c : cases) {
        auto s = seoulSnapshot();
        // A negative age puts the generation time after now: -5,000,000 ms is 5,000 seconds ahead.
        s.generatedAtMs = nowMs - c.ageMs;
        s.dayKey = c.dayKey;
        EXPECT_EQ(TimetableSnapshotAdapter::day(s, c.at)->stale, c.stale) << c.ageMs << " " << c.dayKey;
    }
}

// The day of the queries: A 540-600 (done), B 600-690, C 780-840, D 900-960,
// E 990-1050.
TimetableWidgetDay queryDay() {
    // Built by hand, without the adapter, so the blocks must already be listed in ascending order.
    // The gap from 690 to 780 supplies the minutes at which nothing is current.
    TimetableWidgetDay day;
    day.blocks = {block("A", 540, 600, true), block("B", 600, 690), block("C", 780, 840),
                  block("D", 900, 960), block("E", 990, 1050)};
    return day;
}

// A block is current from its start up to, but not including, its end; next is the first undone
// block with a later start. The window takes undone blocks that have not ended, then fills free
// places with the latest of the others. At 700 with room for four, C, D and E are pending and B
// fills the gap, giving B, C, D, E in day order.
TEST(TimetableDay, CurrentNextAndWindow) {
    const auto day = queryDay();
    struct Case {
        std::int64_t at;
        std::optional<std::string> current;
        std::optional<std::string> next;
        std::size_t count;
        std::vector<std::string> window;
    } cases[] = {
        {620, "B", "C", 3, {"B", "C", "D"}},
        {620, "B", "C", 6, {"A", "B", "C", "D", "E"}},
        {620, "B", "C", 4, {"B", "C", "D", "E"}},
        {620, "B", "C", 5, {"A", "B", "C", "D", "E"}},
        {620, "B", "C", 0, {}},
        {700, std::nullopt, "C", 2, {"C", "D"}},
        {700, std::nullopt, "C", 5, {"A", "B", "C", "D", "E"}},
        {700, std::nullopt, "C", 4, {"B", "C", "D", "E"}},
        {1100, std::nullopt, std::nullopt, 2, {"D", "E"}},
        {1100, std::nullopt, std::nullopt, 9, {"A", "B", "C", "D", "E"}},
        {550, std::nullopt, "B", 1, {"B"}},  // the done block is never current
        {540, std::nullopt, "B", 2, {"B", "C"}},
        {599, std::nullopt, "B", 5, {"A", "B", "C", "D", "E"}},
        {600, "B", "C", 1, {"B"}},
        {690, std::nullopt, "C", 1, {"C"}},
        {kMin, std::nullopt, "B", 2, {"B", "C"}},
        {kMax, std::nullopt, std::nullopt, 1, {"E"}},
    };
    for (const auto& c : cases) {
        auto current = day.current(c.at);
        auto next = day.next(c.at);
        // Reduced to ids so that an absent block and a present one can be compared in a single
        // expectation.
        EXPECT_EQ(current ? std::optional(current->id) : std::nullopt, c.current) << c.at;
        EXPECT_EQ(next ? std::optional(next->id) : std::nullopt, c.next) << c.at;
        EXPECT_EQ(ids(day.window(c.at, c.count)), c.window) << c.at << " count " << c.count;
    }
}

// The list is in the order the adapter would leave it, with the shorter block ahead of the longer
// one. At 605 both undone blocks are running and the earlier in the list wins.
TEST(TimetableDay, NextPrefersTheShorterOfEqualStartsAndSkipsDoneBlocks) {
    TimetableWidgetDay day;
    day.blocks = {block("done", 600, 610, true), block("short", 600, 630), block("long", 600, 690)};
    EXPECT_EQ(day.next(500)->id, "short");
    EXPECT_EQ(day.current(605)->id, "short");
    EXPECT_EQ(ids(day.window(605, 1)), (std::vector<std::string>{"short"}));
    // A block that ends before it starts is never current, pending only
    // before its end.
    day.blocks = {block("backwards", 700, 650)};
    // No minute can be at or after 700 and also before 650.
    EXPECT_FALSE(day.current(680));
    EXPECT_EQ(ids(day.window(640, 1)), (std::vector<std::string>{"backwards"}));
    EXPECT_EQ(ids(day.window(660, 1)), (std::vector<std::string>{"backwards"}));  // from the finished part
}

// Filters out done tasks without changing the order of the rest.
TEST(TimetableDay, PendingUnscheduled) {
    TimetableWidgetDay day;
    day.unscheduled = {{"1", "", "", "a", false}, {"2", "", "", "b", true}, {"3", "", "", "c", false}};
    auto pending = day.pendingUnscheduled();
    // Asserted, not just expected, since the lines below index the result.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, "1");
    EXPECT_EQ(pending[1].id, "3");
}

// The span covers the blocks and the current minute, or 540-1080 when there are no blocks; -1
// means no current minute. A short span is widened to 240 minutes around its middle and only then
// clamped to 0-1440. So 600-630 has its middle at 615 and becomes 495-735, while 0-30 would be
// -105 to 135 and ends as 0-135. The upper end stays at least one above the lower, hence
// 1440-1441, which keeps the length usable as a divisor.
TEST(TimetableDay, RailSpan) {
    struct Case {
        std::vector<TimetableWidgetBlock> blocks;
        std::int64_t now;
        TimetableMinuteSpan span;
    } cases[] = {
        {{}, 600, {540, 1080}},
        {{}, 300, {300, 1080}},
        {{}, -1, {540, 1080}},
        {{}, 1200, {540, 1200}},
        {{block("x", 600, 630)}, 610, {495, 735}},
        {{block("x", 0, 30)}, 10, {0, 135}},
        {{block("x", 1400, 1430)}, 1410, {1295, 1440}},
        {{block("x", 540, 600, true), block("y", 1070, 1080), block("z", 1079, 1080)}, 810, {540, 1080}},
        // Done blocks count; now outside the day widens the span, clamped.
        {{block("x", 600, 700, true)}, 2000, {600, 1440}},
        {{block("x", -300, 100)}, -1, {0, 100}},
        {{block("x", 1500, 1600)}, -1, {1430, 1440}},
        {{block("x", 2000, 2100)}, 0, {0, 1440}},
        {{block("x", 1600, 1700)}, 1800, {1440, 1441}},
        // Bad input: minutes near the limits saturate instead of overflowing.
        {{block("x", kMin, kMax)}, 600, {0, 1440}},
        {{block("x", kMax, kMax)}, -1, {1440, 1441}},
        {{block("x", kMin, kMin)}, -1, {0, 1}},
        {{block("x", kMax, kMin)}, kMax, {1440, 1441}},
        {{block("x", kMin + 1, kMin + 1)}, 5, {0, 5}},
    };
    for (const auto& c : cases) {
        TimetableWidgetDay day;
        day.blocks = c.blocks;
        auto span = day.railSpan(c.now);
        EXPECT_EQ(span, c.span) << c.now << " -> " << span.lower << "..." << span.upper;
    }
}

// The minute comes from the calendar passed in, with seconds cut off: 59.9 seconds past 10:20 is
// still 620. A date the calendar cannot split gives 0, the same value as midnight.
TEST(TimetableEntry, NowMinuteInTheDeviceCalendar) {
    const foundation::GregorianCalendar seoul(*foundation::TimeZone::named("Asia/Seoul"));
    struct Case {
        double date;
        std::int64_t minute;
    } cases[] = {
        {kTenTwenty, 620},        {kSeoulStart, 0}, {kSeoulStart + 86399, 1439},
        {kTenTwenty + 59.9, 620}, {1e15, 0},  // beyond the calendar's range: no components
    };
    for (const auto& c : cases) {
        // The content plays no part in the minute, so the simplest one will do.
        TimetableWidgetEntry entry{c.date, TimetableWidgetContent::needsApp(TimetableLocale::ko), false};
        EXPECT_EQ(entry.nowMinute(seoul), c.minute) << std::fixed << c.date;
    }
}

// Equality takes in both the case and what it carries. The same day wrapped as a real day and as a
// sample compares unequal, and so do two days that differ only in staleness.
TEST(TimetableContent, CasesCompareByValue) {
    TimetableWidgetDay a;
    a.dayKey = "2026-09-10";
    TimetableWidgetDay b = a;
    b.stale = true;
    EXPECT_EQ(TimetableWidgetContent::ofDay(a), TimetableWidgetContent::ofDay(a));
    EXPECT_NE(TimetableWidgetContent::ofDay(a), TimetableWidgetContent::ofDay(b));
    EXPECT_NE(TimetableWidgetContent::ofDay(a), TimetableWidgetContent::sample(a));
    EXPECT_NE(TimetableWidgetContent::needsApp(TimetableLocale::ko),
              TimetableWidgetContent::needsApp(TimetableLocale::en));
    EXPECT_EQ(TimetableWidgetContent::sample(a).caseName(), "sample");
    EXPECT_EQ(TimetableWidgetContent::ofDay(a).caseName(), "day");
    EXPECT_EQ(TimetableWidgetContent::needsApp(TimetableLocale::en).caseName(), "needsApp");
    EXPECT_EQ(TimetableWidgetContent::needsApp(TimetableLocale::en).locale(), TimetableLocale::en);
    // Without a day the pointer is null, so callers must test it before use.
    EXPECT_EQ(TimetableWidgetContent::needsApp(TimetableLocale::en).shownDay(), nullptr);
}

}  // namespace
}  // namespace pb::liveactivity
