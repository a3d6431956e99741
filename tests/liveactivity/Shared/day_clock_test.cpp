// The snapshot's day clock: day start, minutes of the day, staleness and
// the block queries.

#include <gtest/gtest.h>

#include <cmath>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "platform/foundation/calendar.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;

// Sets the version, the day and the zone, which is what the clock needs; the other members keep
// their defaults.
Snapshot day(std::string dayKey, std::string timezone) {
    Snapshot s;
    s.version = 1;
    s.dayKey = std::move(dayKey);
    s.timezone = std::move(timezone);
    return s;
}

// The id is made from the minutes, so block(540, 600) is "540-600" and a query's result can be
// named in an expectation. Two blocks with equal minutes would share an id.
Snapshot::Block block(std::int64_t start, std::int64_t end, bool done = false) {
    Snapshot::Block b;
    b.id = std::to_string(start) + "-" + std::to_string(end);
    b.startMinute = start;
    b.endMinute = end;
    b.done = done;
    return b;
}

class DayClock : public ::testing::Test {
protected:
    // A fixed device zone, so fallbacks do not depend on the machine.
    void SetUp() override { foundation::install_device_time_zone("America/New_York"); }
    // The installed zone is process-wide, so it is taken out again after each test and New York
    // does not carry over into other tests.
    void TearDown() override { foundation::install_device_time_zone(std::nullopt); }
};

// Seoul is nine hours ahead of UTC, so this instant is midnight at the start of 2026-09-10 there.
constexpr double kSeoulStart = 1788966000.0;  // 2026-09-09 15:00:00 UTC

// A minute is the whole number of 60-second steps since the day's start, within the half-open
// range from 0 to 86400 seconds. So 59.999 is still minute 0 and 86399.999 is 1439. The case at
// -0.001 guards against rounding towards zero, which would turn the moment before midnight into
// minute 0.
TEST_F(DayClock, SeoulDayBoundaries) {
    auto s = day("2026-09-10", "Asia/Seoul");
    ASSERT_EQ(s.dayStart(), kSeoulStart);
    struct Case {
        double at;
        std::optional<std::int64_t> minute;
    } cases[] = {
        {kSeoulStart, 0},
        {kSeoulStart + 59.999, 0},
        {kSeoulStart + 60, 1},
        {kSeoulStart + 86399, 1439},
        {kSeoulStart + 86399.999, 1439},
        {kSeoulStart + 86400, std::nullopt},
        {kSeoulStart - 1, std::nullopt},
        {kSeoulStart - 0.001, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (auto c : cases) {
        // std::fixed prints the whole number of seconds on failure; the default format would
        // shorten it to six digits.
        EXPECT_EQ(s.minute(c.at), c.minute) << std::fixed << c.at;
        // isForDay has to agree with minute at each instant, NaN included.
        EXPECT_EQ(s.isForDay(c.at), c.minute.has_value()) << std::fixed << c.at;
    }
}

// The day is measured as 86400 elapsed seconds from local midnight, whatever the wall clock does,
// so minutes are not local clock readings on days when the clocks change.
TEST_F(DayClock, DaysOfTwentyThreeAndTwentyFiveHoursCountElapsedTime) {
    // Clocks move forward on 2026-03-08: the 86400 s reach 01:00 the next day.
    auto spring = day("2026-03-08", "America/New_York");
    constexpr double springStart = 1772946000.0, nextMidnight = 1773028800.0;
    ASSERT_EQ(spring.dayStart(), springStart);
    // The short day lasts 1773028800 - 1772946000 = 82800 seconds, and 82800 / 60 = 1380. The next
    // local day has begun, yet the snapshot still counts it as its own.
    EXPECT_EQ(spring.minute(nextMidnight), 1380);
    EXPECT_EQ(spring.minute(nextMidnight + 3599), 1439);
    EXPECT_EQ(spring.minute(nextMidnight + 3600), std::nullopt);

    // Clocks move back on 2026-11-01: the last local hour gives none.
    auto autumn = day("2026-11-01", "America/New_York");
    constexpr double autumnStart = 1793505600.0;
    ASSERT_EQ(autumn.dayStart(), autumnStart);
    EXPECT_EQ(autumn.minute(autumnStart + 86399), 1439);
    EXPECT_EQ(autumn.minute(autumnStart + 86400), std::nullopt);  // 23:00 local
}

// The cases fit one rule: pieces between hyphens that are not whole numbers are ignored, and
// exactly three numbers must remain. A fourth number therefore fails, while a trailing "x" does
// not. In "2026-09-10 " the space spoils the last piece, which leaves two. Month 13 is not refused
// but carried over into the next year.
TEST_F(DayClock, DayKeyParsing) {
    struct Case {
        const char* key;
        std::optional<double> start;
    } cases[] = {
        {"2026-09-10", kSeoulStart},     {"2026-9-10", kSeoulStart},    {"2026--09--10", kSeoulStart},
        {"-2026-09-10-", kSeoulStart},   {"2026-09-10-x", kSeoulStart}, {"2026-09-+10", kSeoulStart},
        {"2026-09-10-01", std::nullopt}, {"20260910", std::nullopt},    {"", std::nullopt},
        {"2026-09", std::nullopt},       {"2026-09-10 ", std::nullopt}, {"99999999999-01-01", std::nullopt},
        {"2026-13-01", 1798729200.0},  // rolls into 2027-01-01
    };
    for (auto c : cases) EXPECT_EQ(day(c.key, "Asia/Seoul").dayStart(), c.start) << c.key;
}

// timeZoneID names the zone really used, not the stored text, and it works even when the day key
// itself cannot be read.
TEST_F(DayClock, UnknownZonesFallBackToTheDevice) {
    auto ny = day("2026-03-08", "America/New_York").dayStart();
    for (const char* zone : {"Mars/Base", ""}) EXPECT_EQ(day("2026-03-08", zone).dayStart(), ny) << zone;
    EXPECT_EQ(day("d", "Mars/Base").timeZoneID(), "America/New_York");
    EXPECT_EQ(day("d", "Asia/Seoul").timeZoneID(), "Asia/Seoul");
}

// The limit is 129600 seconds, which is 36 hours, and an age of exactly that is still fresh.
TEST_F(DayClock, Staleness) {
    Snapshot s;
    s.generatedAtMs = 1500;
    EXPECT_DOUBLE_EQ(s.generatedAt(), 1.5);
    s.generatedAtMs = 1'788'966'000'000;
    double at = s.generatedAt();
    EXPECT_FALSE(s.isStale(at));
    EXPECT_FALSE(s.isStale(at + 129600));
    EXPECT_TRUE(s.isStale(at + 129600.001));
    EXPECT_FALSE(s.isStale(at - 1e6));  // produced in the future
    // The extreme age must count as very old and not wrap round to a time in the future.
    s.generatedAtMs = INT64_MIN;
    EXPECT_TRUE(s.isStale(0));
}

TEST_F(DayClock, BlockQueriesKeepStoredOrder) {
    Snapshot s;
    // The blocks are left unsorted on purpose. At 600 the first has just ended, since the end is
    // exclusive, and the other two come back as stored, although 590 starts before 600.
    s.blocks = {block(540, 600), block(600, 660), block(590, 620)};
    auto at600 = s.blocksAt(600);
    ASSERT_EQ(at600.size(), 2u);
    EXPECT_EQ(at600[0].id, "600-660");
    EXPECT_EQ(at600[1].id, "590-620");

    s.blocks = {block(700, 760), block(650, 700)};
    // The first match in stored order wins, not the earliest: 700 comes before 650 in the list.
    // The second argument tells whether done blocks count, which is why marking the first one done
    // moves the answer to 650.
    EXPECT_EQ(s.nextBlock(600, false)->id, "700-760");
    s.blocks[0].done = true;
    EXPECT_EQ(s.nextBlock(600, false)->id, "650-700");
    EXPECT_EQ(s.nextBlock(600, true)->id, "700-760");
    EXPECT_FALSE(s.nextBlock(800, true));
    // Strictly after: a block starting at the minute itself is not next.
    s.blocks = {block(700, 760), block(760, 800)};
    EXPECT_EQ(s.nextBlock(700, true)->id, "760-800");
    EXPECT_EQ(s.nextBlock(699, true)->id, "700-760");
    EXPECT_FALSE(s.nextBlock(760, true));

    // The done block covers minute 600 but is passed over as current, so the search goes on to the
    // next one.
    s.blocks = {block(540, 660, true), block(700, 760)};
    EXPECT_EQ(s.currentOrNextBlock(600)->id, "700-760");
    s.blocks = {block(540, 660), block(700, 760)};
    EXPECT_EQ(s.currentOrNextBlock(600)->id, "540-660");
    EXPECT_FALSE(s.currentOrNextBlock(800));
    // A done block at its own start: the next one after that minute.
    s.blocks = {block(700, 760, true), block(700, 720), block(760, 800)};
    // Of the two blocks starting at 700, only the one not done can be current. Once both are done,
    // the search for a later start reaches 760.
    EXPECT_EQ(s.currentOrNextBlock(700)->id, "700-720");
    s.blocks[1].done = true;
    EXPECT_EQ(s.currentOrNextBlock(700)->id, "760-800");
}

TEST_F(DayClock, RemainingAndTimelineMinutes) {
    Snapshot s;
    s.blocks = {block(540, 660), block(700, 760), block(800, 900, true)};
    // At 600 the first block has 660 - 600 = 60 minutes left and the second its full 60; the done
    // one adds nothing.
    EXPECT_EQ(s.remainingMinutes(600), 120);
    EXPECT_EQ(s.remainingMinutes(1440), 0);
    // Each difference and the running sum can pass the int64 range here, so the result must stop
    // at the maximum.
    s.blocks = {block(INT64_MIN, INT64_MAX), block(0, INT64_MAX)};
    EXPECT_EQ(s.remainingMinutes(INT64_MIN), INT64_MAX);

    s.blocks = {block(540, 600), block(600, 660), block(540, 570, true)};
    // Starts and ends of all blocks, done ones included, sorted and without repeats: 540 and 600
    // each occur twice in the input.
    EXPECT_EQ(s.timelineMinutes(), (std::vector<std::int64_t>{540, 570, 600, 660}));
}

// Minutes are held to the range 0 to 1440 before formatting, and 545 gives 9 * 60 + 5. The end of
// the day reads 24:00, so it cannot be confused with its start.
TEST_F(DayClock, MinuteLabels) {
    struct Case {
        std::int64_t minute;
        const char* label;
    } cases[] = {{545, "09:05"},  {-5, "00:00"},   {0, "00:00"},
                 {1439, "23:59"}, {1440, "24:00"}, {INT64_MAX, "24:00"}};
    for (auto c : cases) EXPECT_EQ(Snapshot::minuteLabel(c.minute), c.label) << c.minute;
}

}  // namespace
}  // namespace pb::liveactivity
