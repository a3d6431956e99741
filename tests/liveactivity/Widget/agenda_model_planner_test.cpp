// The agenda planner: which days appear and how many of their entries, in
// lines of a fixed height.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "liveactivity/Widget/PlumeboardAgendaModel.hpp"

namespace pb::liveactivity {
namespace {

// Describes one input day. entries is how many items makeDays creates, while total is the count
// the day claims, so the two can differ: {6, 7} makes six items for a stated seven, and the
// seventh can only turn up as hidden.
struct DaySpec {
    std::int64_t entries = 0;
    std::int64_t total = 0;
    bool holiday = false;
};

// Turns the specs into input days whose offset is their index. The keys run on from 2026-09-23
// without any calendar arithmetic, so a plan of more than eight days would get keys such as
// 2026-09-31. They must stay unique, because the table test finds its way back from a section to
// its day by key.
std::vector<AgendaWidgetDay> makeDays(const std::vector<DaySpec>& plan) {
    std::vector<AgendaWidgetDay> days;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        AgendaWidgetDay day;
        day.key = "2026-09-" + std::to_string(23 + i);
        day.offset = static_cast<int>(i);
        day.total = plan[i].total;
        if (plan[i].holiday) day.holiday = "Chuseok";
        for (std::int64_t e = 0; e < plan[i].entries; ++e) {
            AgendaWidgetItem item;
            item.id = day.key + "/" + std::to_string(e);
            day.items.push_back(item);
        }
        days.push_back(day);
    }
    return days;
}

// The sample agenda's shape: today with 6 entries of 7, a holiday with 1,
// two holidays without entries, an empty day, 3 entries, 1 entry.
const std::vector<DaySpec> kSampleWeek = {{6, 7, false}, {1, 1, true},  {0, 0, true}, {0, 0, true},
                                          {0, 0, false}, {3, 3, false}, {1, 1, false}};

// Condenses one planned section for comparison. The day is held as an index, so an expected row
// reads directly against the spec list, and a skipped day shows as a gap in the indices.
struct Shown {
    std::size_t day;  // index into the input days
    std::size_t shown;
    std::int64_t hidden;
    bool operator==(const Shown&) const = default;
};

// googletest finds this operator by argument-dependent lookup and uses it to print both vectors
// readably when a plan differs.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{day " << s.day << ", shown " << s.shown << ", hidden " << s.hidden << "}";
}

// One row of the table. The four numbers after days are passed to plan in this same order, so
// swapping two of them in a row still compiles but tests something else.
struct PlanCase {
    const char* name;
    std::vector<DaySpec> days;
    std::int64_t budget;
    std::int64_t alwaysShow;
    std::int64_t minLaterDays;
    std::int64_t maxLaterDays;
    std::vector<Shown> expected;
    std::int64_t lines;  // headers plus shown entries
};

// Makes googletest show the case name as the parameter instead of dumping the bytes of the struct.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTable, ChoosesDaysAndEntries) {
    const PlanCase& c = GetParam();
    auto days = makeDays(c.days);
    auto sections = AgendaPlanner::plan(days, c.budget, c.alwaysShow, c.minLaterDays, c.maxLaterDays);
    std::vector<Shown> got;
    std::int64_t lines = 0;
    for (const auto& section : sections) {
        std::size_t index = 0;
        while (index < days.size() && days[index].key != section.day.key) ++index;
        // Must stop the test here, since an unknown key leaves index at days.size() and the lines
        // below would read past the end.
        ASSERT_LT(index, days.size());
        EXPECT_EQ(section.day, days[index]) << "the day is kept whole";
        // The shown entries are the first ones of the day, in order.
        ASSERT_LE(section.items.size(), days[index].items.size());
        for (std::size_t i = 0; i < section.items.size(); ++i)
            EXPECT_EQ(section.items[i], days[index].items[i]);
        got.push_back({index, section.items.size(), section.hidden});
        // A section costs one line for its header plus one per shown entry. For budget 10 of the
        // sample week that is (1 + 6) + (1 + 1) + (1 + 0) = 10.
        lines += 1 + static_cast<std::int64_t>(section.items.size());
    }
    // The vector comparison also fixes the order of the sections, not just which days were chosen.
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(lines, c.lines);
}

// These rows copy kSampleWeek during dynamic initialisation, so that vector must stay defined
// above them. In the budget 3 row the two leading headers take two lines and the one left goes to
// the later day, giving {0, 0, 3} and {1, 1, 1}. In the budget 14 row day 4 is passed over, having
// neither a holiday nor a total, and day 5 gets the last three lines: a header and two of its
// three entries.
const PlanCase kPlanCases[] = {
    {"worked example, budget 10", kSampleWeek, 10, 2, 1, 3, {{0, 6, 1}, {1, 1, 0}, {2, 0, 0}}, 10},
    {"worked example, budget 14",
     kSampleWeek,
     14,
     2,
     1,
     3,
     {{0, 6, 1}, {1, 1, 0}, {2, 0, 0}, {3, 0, 0}, {5, 2, 1}},
     14},
    {"budget 1: the header alone, everything hidden", {{5, 5}}, 1, 2, 1, 3, {{0, 0, 5}}, 1},
    {"budget 2: one entry", {{5, 5}}, 2, 2, 1, 3, {{0, 1, 4}}, 2},
    {"budget 3: today yields its line to tomorrow", {{3, 3}, {2, 2}}, 3, 2, 1, 3, {{0, 0, 3}, {1, 1, 1}}, 3},
    {"alwaysShow 5 with two days: both lead, no candidates",
     {{2, 2}, {2, 2}},
     8,
     5,
     1,
     3,
     {{0, 2, 0}, {1, 2, 0}},
     6},
    {"alwaysShow 3 with budget 2: only two lead",
     {{0, 0}, {0, 0}, {0, 0}},
     2,
     3,
     0,
     0,
     {{0, 0, 0}, {1, 0, 0}},
     2},
    {"alwaysShow 0 acts as 1", {{1, 1}, {0, 0}}, 5, 0, 0, 0, {{0, 1, 0}}, 2},
    {"a holiday without entries is a candidate costing one line",
     {{0, 0}, {0, 0, true}, {0, 0}},
     5,
     1,
     1,
     3,
     {{0, 0, 0}, {1, 0, 0}},
     2},
    {"an empty day without a holiday never follows the leading days",
     {{0, 0}, {0, 0}},
     5,
     1,
     1,
     3,
     {{0, 0, 0}},
     1},
    {"total 2 without entries: a candidate of one line, all hidden",
     {{0, 0}, {0, 2}},
     5,
     1,
     1,
     3,
     {{0, 0, 0}, {1, 0, 2}},
     2},
    {"minLaterDays 3 with maxLaterDays 1: one later day, guaranteed",
     {{4, 4}, {1, 1}, {1, 1}},
     4,
     1,
     3,
     1,
     {{0, 1, 3}, {1, 1, 0}},
     4},
    {"maxLaterDays 0: no later days whatever the budget",
     {{1, 1}, {1, 1}, {1, 1}},
     20,
     1,
     1,
     0,
     {{0, 1, 0}},
     2},
    {"negative minLaterDays and maxLaterDays act as 0", {{1, 1}, {1, 1}}, 20, 1, -2, -1, {{0, 1, 0}}, 2},
    {"a guaranteed day that does not fit stops the guarantee and step 7",
     {{0, 0}, {2, 2}, {0, 0, true}},
     2,
     1,
     2,
     2,
     {{0, 0, 0}},
     1},
    {"a later day that does not fit stops step 7",
     {{1, 1}, {3, 3}, {0, 0, true}},
     3,
     1,
     0,
     3,
     {{0, 1, 0}},
     2},
    {"leading days over budget still appear without entries",
     {{2, 2}, {2, 2}, {2, 2}},
     3,
     3,
     0,
     0,
     {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}},
     3},
    {"hidden counts against the stated total", {{2, 9}}, 10, 1, 0, 0, {{0, 2, 7}}, 3},
    {"budget 0", {{1, 1}}, 0, 1, 0, 0, {}, 0},
    {"no days", {}, 10, 2, 1, 5, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Planner, PlanTable, ::testing::ValuesIn(kPlanCases));

// Subtracting one shown entry from the smallest int64 would overflow, so the expected hidden count
// there is 0. The largest total has room for the subtraction and must come out exact.
TEST(AgendaPlanner, HiddenSaturatesAtTheExtremeTotal) {
    auto days = makeDays(
        {{1, std::numeric_limits<std::int64_t>::min()}, {1, std::numeric_limits<std::int64_t>::max()}});
    // Both days lead, and their two headers and two entries need 4 of the 10 lines, so each shows
    // its single entry.
    auto sections = AgendaPlanner::plan(days, 10, 2, 0, 0);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].hidden, 0);
    EXPECT_EQ(sections[1].hidden, std::numeric_limits<std::int64_t>::max() - 1);
}

// The finite rows agree with half a unit of slack before rounding down: (14.5 + 0.5) / 15 is 1,
// while (14.4 + 0.5) / 15 stays below it. An infinite height gives 0, yet 1e300 / 1e-300, whose
// quotient overflows to infinity from finite inputs, saturates at the maximum.
TEST(AgendaPlanner, LineBudget) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double height;
        double rowHeight;
        std::int64_t lines;
    } cases[] = {
        {94.5, 15, 6},
        {89, 15, 5},
        {14.4, 15, 0},
        {14.5, 15, 1},
        {100, 0, 0},
        {100, -15, 0},
        {100, nan, 0},
        {nan, 15, 0},
        {inf, 15, 0},
        {-inf, 15, 0},
        {-100, 15, 0},
        // A quotient beyond int64 saturates instead of being undefined.
        {1e300, 15, std::numeric_limits<std::int64_t>::max()},
        {1e300, 1e-300, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgendaPlanner::lineBudget(c.height, c.rowHeight), c.lines)
            << c.height << " / " << c.rowHeight;
}

}  // namespace
}  // namespace pb::liveactivity
