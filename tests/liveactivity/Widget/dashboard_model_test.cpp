// The dashboard's view model: the adapter, the derived links and titles, the
// sample, and the texts in both languages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "liveactivity/Widget/PlumeboardDashboardModel.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;
using State = DashboardSpotlightState;

// In seconds, while generatedAtMs below is in milliseconds: 1790035200 s and 1790035200000 ms are
// the same instant, so a default snapshot adapted at the default now has an age of zero.
constexpr double kNineOClock = 1790035200.0;  // 2026-09-22 09:00 in Seoul
constexpr auto ko = TimetableLocale::ko;
constexpr auto en = TimetableLocale::en;

// Pastes its arguments in without escaping, which lets a caller pass a section of the wrong JSON
// type such as "[]". An empty dashboard leaves the member out altogether, a different case from
// "{}". The snapshot's own deepLink points at the calendar, so it can be told from a dashboard
// link.
std::string snapshotJSON(const std::string& dashboard, const std::string& locale = "en",
                         long long generatedAtMs = 1790035200000, const std::string& dayKey = "2026-09-22",
                         int version = 1) {
    std::string s = R"({"version":)" + std::to_string(version) + R"(,"generatedAtMs":)" +
                    std::to_string(generatedAtMs) + R"(,"dayKey":")" + dayKey +
                    R"(","timezone":"Asia/Seoul","locale":")" + locale +
                    R"(","deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22")";
    if (!dashboard.empty()) s += R"(,"dashboard":)" + dashboard;
    return s + "}";
}

// Throws when the snapshot itself is refused, so a broken fixture fails with its JSON in the
// message. An empty result from adapt() then comes from the adapter alone.
Snapshot read(const std::string& json) {
    auto s = Snapshot::fromJSON(json);
    if (!s) throw std::runtime_error("snapshot rejected: " + json);
    return *s;
}

std::optional<DashboardWidgetSummary> adapt(const std::string& json, double now = kNineOClock) {
    return DashboardSnapshotAdapter::summary(read(json), now);
}

// One id gives the rest: "5" makes note n5, task t5 and title T5. extra is pasted right after the
// state, so it has to start with its own comma.
std::string entry(const std::string& id, const std::string& state, const std::string& extra = "") {
    return R"({"id":")" + id + R"(","noteId":"n)" + id + R"(","taskId":"t)" + id + R"(","title":"T)" + id +
           R"(","noteTitle":"N","state":")" + state + "\"" + extra + "}";
}

// ---- adapter ------------------------------------------------------------------

TEST(DashboardAdapter, NoSummaryWithoutVersionOneAndASection) {
    EXPECT_FALSE(adapt(snapshotJSON("{}", "en", 1790035200000, "2026-09-22", 2)));
    EXPECT_FALSE(adapt(snapshotJSON("")));
    // A section that does not decode is absent too.
    EXPECT_FALSE(adapt(snapshotJSON("[]")));
    // An object without members still counts as a section; missing members do not void the
    // summary.
    EXPECT_TRUE(adapt(snapshotJSON("{}")));
}

TEST(DashboardAdapter, CopiesCountersAndChartsUnchanged) {
    auto s = adapt(snapshotJSON(
        R"({"total":26,"completed":13,"inProgress":3,"overdue":2,"dueToday":3,"dueSoon":7,)"
        R"("completedThisWeek":8,"completedLastWeek":5,"completionRate":12.5,)"
        R"("completedByDay":[9,1,0,2,1,3,0,1,2,1,0,2,1,1,3],"dueByDay":[3,1],)"
        R"("assignees":[{"name":"Jiwoo","total":14,"completed":9},{"name":"","total":4,"completed":1}]})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->total, 26);
    EXPECT_EQ(s->completed, 13);
    EXPECT_EQ(s->inProgress, 3);
    EXPECT_EQ(s->overdue, 2);
    EXPECT_EQ(s->dueToday, 3);
    EXPECT_EQ(s->dueSoon, 7);
    EXPECT_EQ(s->completedThisWeek, 8);
    EXPECT_EQ(s->completedLastWeek, 5);
    // A percentage already: never multiplied.
    EXPECT_EQ(s->completionRate, 12.5);
    // Fifteen values go in and fourteen come out: the leading 9 is dropped. Trimming at the front
    // keeps today's count in the last place, where the spoken text reads it.
    EXPECT_EQ(s->history, (std::vector<std::int64_t>{1, 0, 2, 1, 3, 0, 1, 2, 1, 0, 2, 1, 1, 3}));
    // The forecast has today first, so the short list [3,1] is filled with zeros at the end, up to
    // seven days.
    EXPECT_EQ(s->forecast, (std::vector<std::int64_t>{3, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s->assignees, (std::vector<DashboardWidgetAssignee>{{"Jiwoo", 14, 9}, {"", 4, 1}}));
    EXPECT_EQ(s->dayKey, "2026-09-22");
    EXPECT_FALSE(s->stale);
    // The section names no link, so the default is used and not the calendar link that the
    // snapshot carries.
    EXPECT_EQ(s->deepLink, (WidgetURL{"plumeboard://dashboard"}));
}

// In-progress entries come first, then overdue, today and soon; entries 1, 2 and 4 all count as
// soon and keep their input order. State words match by exact case, so "Overdue" becomes soon, as
// does the unknown "later". The state "progress" sets the in-progress flag by itself (entry 6),
// while entry 5 gets it from its own member and stays today. The entry with just an id is dropped
// without costing the others.
TEST(DashboardAdapter, SpotlightInDisplayOrderWithStatesMappedExactly) {
    auto s = adapt(snapshotJSON(R"({"spotlight":[)" + entry("1", "soon") + "," + entry("2", "Overdue") + "," +
                                entry("3", "overdue") + "," + entry("4", "later") + "," +
                                entry("5", "today", R"(,"inProgress":true)") + "," + entry("6", "progress") +
                                "," + entry("7", "today") + R"(,{"id":"broken"}]})"));
    ASSERT_TRUE(s);
    struct Expected {
        const char* id;
        State state;
        bool inProgress;
    } expected[] = {
        {"5", State::today, true},  {"6", State::progress, true}, {"3", State::overdue, false},
        {"7", State::today, false}, {"1", State::soon, false},    {"2", State::soon, false},
        {"4", State::soon, false},
    };
    ASSERT_EQ(s->spotlight.size(), std::size(expected));
    for (std::size_t i = 0; i < s->spotlight.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->spotlight[i].id, expected[i].id);
        EXPECT_EQ(s->spotlight[i].state, expected[i].state);
        EXPECT_EQ(s->spotlight[i].inProgress, expected[i].inProgress);
    }
    EXPECT_EQ(s->spotlight[0].noteId, "n5");
    EXPECT_EQ(s->spotlight[0].taskId, "t5");
    EXPECT_EQ(s->spotlight[0].title, "T5");
    EXPECT_EQ(s->spotlight[0].noteTitle, "N");
    EXPECT_FALSE(s->spotlight[0].due);
}

// "EN-us" is English, so neither case nor region matters. The other tags that are not Korean, the
// empty one included, still give Korean.
TEST(DashboardAdapter, LocaleTags) {
    struct Case {
        const char* tag;
        TimetableLocale locale;
    } cases[] = {{"EN-us", en}, {"en", en}, {"ko-KR", ko}, {"ja", ko}, {"", ko}};
    for (const auto& c : cases) {
        auto s = adapt(snapshotJSON("{}", c.tag));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->locale, c.locale) << c.tag;
    }
}

// A summary is stale when it is older than 36 hours or its day key is not the current day. 36 ×
// 3600 × 1000 is 129600000 ms, and that age itself still counts as fresh. A snapshot from the
// future is not stale for its age; there the day key decides.
TEST(DashboardAdapter, Staleness) {
    struct Case {
        long long generatedAtMs;
        const char* dayKey;
        bool stale;
        const char* what;
    } cases[] = {
        {1790035200000 - 129600000, "2026-09-22", false, "exactly 36 hours old"},
        {1790035200000 - 129600001, "2026-09-22", true, "36 hours and a millisecond old"},
        {1790035200000 - 60000, "2026-09-21", true, "a minute old, for yesterday"},
        {1790035200000 + 86400000, "2026-09-22", false, "generated in the future, for today"},
        {1790035200000 + 86400000, "2026-09-23", true, "generated in the future, for tomorrow"},
        {1790035200000, "2026-9-x", true, "a day key that does not parse"},
    };
    for (const auto& c : cases) {
        auto s = adapt(snapshotJSON("{}", "en", c.generatedAtMs, c.dayKey));
        ASSERT_TRUE(s) << c.what;
        EXPECT_EQ(s->stale, c.stale) << c.what;
        EXPECT_EQ(s->dayKey, c.dayKey);
    }
}

// A usable link keeps its query. Text that is no link, an empty string and a number each fall back
// to the default, and the summary is still produced.
TEST(DashboardAdapter, DeepLinks) {
    struct Case {
        const char* member;
        const char* url;
    } cases[] = {
        {R"("deepLink":"plumeboard://dashboard?range=week")", "plumeboard://dashboard?range=week"},
        {R"("deepLink":"not a link")", "plumeboard://dashboard"},
        {R"("deepLink":"")", "plumeboard://dashboard"},
        {R"("deepLink":7)", "plumeboard://dashboard"},
    };
    for (const auto& c : cases) {
        auto s = adapt(snapshotJSON(std::string("{") + c.member + "}"));
        ASSERT_TRUE(s) << c.member;
        EXPECT_EQ(s->deepLink, (WidgetURL{c.url})) << c.member;
    }
}

// ---- derived values -------------------------------------------------------------

DashboardWidgetSpotlight spot(std::string id, State state, bool inProgress) {
    // Filled by position: id, noteId, taskId, title, noteTitle, due, state, inProgress. Swapping
    // two string fields in the struct would still compile and mix up the values here.
    return {id, "n" + id, "t" + id, "T" + id, "", std::nullopt, state, inProgress};
}

// workingTitle() needs both a positive counter and a flagged entry; workingLink() looks at the
// entries alone. Of the two flagged entries the first, entry 2, is taken. A counter of -4 counts
// as none.
TEST(DashboardSummary, WorkingTitleNeedsTheCounterButTheLinkDoesNot) {
    DashboardWidgetSummary s;
    s.deepLink = WidgetURL{"plumeboard://dashboard"};
    s.spotlight = {spot("1", State::overdue, false), spot("2", State::today, true),
                   spot("3", State::soon, true)};
    s.inProgress = 0;
    EXPECT_FALSE(s.workingTitle());
    EXPECT_EQ(s.workingLink(), (WidgetURL{"plumeboard://task?note=n2&task=t2"}));
    s.inProgress = 1;
    EXPECT_EQ(s.workingTitle(), "T2");
    s.inProgress = -4;
    EXPECT_FALSE(s.workingTitle());
    EXPECT_EQ(s.overdueLink(), (WidgetURL{"plumeboard://task?note=n1&task=t1"}));
}

// Both links fall back to the deep link when no entry matches, and are empty when that is unset
// too. The working title has no such fallback.
TEST(DashboardSummary, LinksWithoutMatchingEntriesFallBackToTheDeepLink) {
    DashboardWidgetSummary s;
    s.inProgress = 3;
    s.deepLink = WidgetURL{"plumeboard://dashboard?x=1"};
    EXPECT_EQ(s.overdueLink(), s.deepLink);
    EXPECT_EQ(s.workingLink(), s.deepLink);
    EXPECT_FALSE(s.workingTitle());
    // "progress" as a state is not the in-progress flag.
    s.spotlight = {spot("1", State::progress, false), spot("2", State::today, false)};
    EXPECT_EQ(s.overdueLink(), s.deepLink);
    EXPECT_EQ(s.workingLink(), s.deepLink);
    EXPECT_FALSE(s.workingTitle());
    s.deepLink.reset();
    EXPECT_FALSE(s.overdueLink());
    EXPECT_FALSE(s.workingLink());
}

// Empty ids still give a link with both parameters. A bare & in a note id would end that parameter
// early, so it is written %26; a space becomes %20, not +.
TEST(DashboardSummary, TaskLinksKeepEmptyIdsAndEncodeOthers) {
    DashboardWidgetSpotlight item;
    EXPECT_EQ(item.taskLink(), (WidgetURL{"plumeboard://task?note=&task="}));
    item.noteId = "a&b";
    item.taskId = "c d";
    EXPECT_EQ(item.taskLink(), (WidgetURL{"plumeboard://task?note=a%26b&task=c%20d"}));
}

// The subtraction saturates before remaining() floors at zero: kMax - kMin would overflow and
// stays at kMax, while kMin - kMax stops at kMin and then becomes 0. ringProgress() is 0 for a
// total of zero or less, so nothing is divided by zero, and is held between 0 and 1: 7 of 5 gives
// 1, not 1.4.
TEST(DashboardSummary, CountsSaturateAndFloor) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t total, completed;
        std::int64_t remaining;
        double progress;
    } cases[] = {
        {26, 13, 13, 0.5}, {5, 7, 0, 1.0},          {0, 0, 0, 0.0},
        {-3, 2, 0, 0.0},   {kMax, kMin, kMax, 0.0}, {kMin, kMax, 0, 0.0},
    };
    for (const auto& c : cases) {
        DashboardWidgetSummary s;
        s.total = c.total;
        s.completed = c.completed;
        EXPECT_EQ(s.remaining(), c.remaining) << c.total << " " << c.completed;
        EXPECT_DOUBLE_EQ(s.ringProgress(), c.progress) << c.total << " " << c.completed;
    }
    DashboardWidgetSummary s;
    s.completedThisWeek = kMin;
    s.completedLastWeek = 1;
    // The delta saturates as well but is not floored, since a worse week has to come out negative.
    EXPECT_EQ(s.weekDelta(), kMin);
    s.completedThisWeek = kMax;
    s.completedLastWeek = -1;
    EXPECT_EQ(s.weekDelta(), kMax);
    EXPECT_DOUBLE_EQ((DashboardWidgetAssignee{"", 10, 12}.fraction()), 1.0);
    EXPECT_DOUBLE_EQ((DashboardWidgetAssignee{"", 0, 0}.fraction()), 0.0);
    EXPECT_DOUBLE_EQ((DashboardWidgetAssignee{"", 8, 3}.fraction()), 0.375);
}

// ---- sample ---------------------------------------------------------------------

TEST(DashboardSample, IsTheFixedDashboardInEitherLanguage) {
    auto s = DashboardSampleData::summary(en, false);
    EXPECT_EQ(s.locale, en);
    EXPECT_EQ(s.total, 26);
    EXPECT_EQ(s.completed, 13);
    EXPECT_EQ(s.remaining(), 13);
    EXPECT_EQ(s.completionRate, 50.0);
    EXPECT_EQ(s.weekDelta(), 3);
    EXPECT_EQ(s.history.size(), 14u);
    EXPECT_EQ(s.forecast.size(), 7u);
    EXPECT_EQ(s.deepLink, (WidgetURL{"plumeboard://dashboard"}));
    EXPECT_EQ(s.dayKey, "2026-09-22");
    ASSERT_EQ(s.spotlight.size(), 4u);
    EXPECT_EQ(s.spotlight[3].state, State::progress);
    // No entry is in progress, so there is no working line.
    EXPECT_FALSE(s.workingTitle());
    EXPECT_EQ(s.spotlight[3].title, "Summarize PCR results");
    EXPECT_EQ(DashboardSampleData::summary(ko, false).spotlight[3].title, "PCR 결과 정리");
    EXPECT_TRUE(DashboardSampleData::summary(ko, true).stale);
    ASSERT_EQ(s.assignees.size(), 3u);
    EXPECT_EQ(s.assignees, DashboardSampleData::summary(ko, false).assignees);
    EXPECT_EQ(s.assignees[2].name, "");
}

// ---- texts ----------------------------------------------------------------------

TEST(DashboardCopyText, WeekDelta) {
    // Zero has a phrase of its own, a gain carries a plus, and a loss uses the minus sign U+2212,
    // not a hyphen. The smallest 64-bit value is here because its magnitude does not fit the type,
    // so the text cannot be made by negating the delta.
    struct Case {
        std::int64_t delta;
        const char* ko;
        const char* en;
    } cases[] = {
        {0, "지난주와 같음", "Same as last week"},
        {3, "지난주 대비 +3", "+3 vs last week"},
        {-2, "지난주 대비 \u22122", "\u22122 vs last week"},
        {std::numeric_limits<std::int64_t>::min(), "지난주 대비 \u22129223372036854775808",
         "\u22129223372036854775808 vs last week"},
        {std::numeric_limits<std::int64_t>::max(), "지난주 대비 +9223372036854775807",
         "+9223372036854775807 vs last week"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(weekDelta(ko, c.delta), c.ko);
        EXPECT_EQ(weekDelta(en, c.delta), c.en);
    }
}

TEST(DashboardCopyText, ChartsSpoken) {
    const std::vector<std::int64_t> sampleHistory = DashboardSampleData::summary(en, false).history;
    const std::vector<std::int64_t> sampleForecast = DashboardSampleData::summary(en, false).forecast;
    // Today is the last value of the history but the first of the forecast. An empty list is
    // spoken as zeros, so neither end may be read unchecked.
    EXPECT_EQ(historySpoken(en, {}), "0 completed in 14 days, 0 today");
    EXPECT_EQ(historySpoken(ko, {}), "14일 동안 0개 완료, 오늘 0개");
    EXPECT_EQ(historySpoken(en, sampleHistory), "18 completed in 14 days, 3 today");
    EXPECT_EQ(historySpoken(ko, sampleHistory), "14일 동안 18개 완료, 오늘 3개");
    EXPECT_EQ(forecastSpoken(en, sampleForecast), "7 due in 7 days, 3 today");
    EXPECT_EQ(forecastSpoken(ko, sampleForecast), "7일 안에 7개 마감, 오늘 3개");
    EXPECT_EQ(forecastSpoken(en, {}), "0 due in 7 days, 0 today");
    // Sums saturate instead of wrapping.
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // Saturation happens at each step: kMax + kMax stays at kMax, then -1 gives
    // 9223372036854775806. Clamping the true total once at the end would give kMax.
    EXPECT_EQ(forecastSpoken(en, {kMax, kMax, -1}),
              "9223372036854775806 due in 7 days, " + std::to_string(kMax) + " today");
}

TEST(DashboardCopyText, CompletionSummary) {
    // The rate is spoken as passed, not worked out from 13 and 26. Halves round away from zero
    // (66.5 to 67, -0.5 to -1). NaN becomes 0, and values beyond the 64-bit range stop at its
    // ends, since converting them directly would be undefined behaviour.
    struct Case {
        double rate;
        const char* p;
    } cases[] = {
        {50.0, "50"},
        {66.5, "67"},
        {66.49, "66"},
        {-0.5, "-1"},
        {std::nan(""), "0"},
        {1e300, "9223372036854775807"},
        {-1e300, "-9223372036854775808"},
        {std::numeric_limits<double>::infinity(), "9223372036854775807"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(completionSummary(en, 13, 26, c.rate),
                  std::string("13 of 26 completed, ") + c.p + " percent");
        EXPECT_EQ(completionSummary(ko, 13, 26, c.rate),
                  std::string("전체 26개 중 13개 완료, ") + c.p + "퍼센트");
    }
}

TEST(DashboardCopyText, TwoRoundingRulesSideBySide) {
    // roundedRate() rounds halves away from zero, percentText() to the even neighbour: 12.5 gives
    // 13 but "12%", while 13.5 gives 14 both times. The text also keeps the sign, so -0.4 prints
    // "-0%" where the integer is 0. The small layout's ring follows the first rule, the medium and
    // large percentages the second.
    struct Case {
        double rate;
        std::int64_t halvesAway;
        const char* percent;
    } cases[] = {
        {12.5, 13, "12%"},   {13.5, 14, "14%"}, {99.5, 100, "100%"}, {12.4, 12, "12%"},
        {66.666, 67, "67%"}, {-0.4, 0, "-0%"},  {50.0, 50, "50%"},   {0.0, 0, "0%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundedRate(c.rate), c.halvesAway) << c.rate;
        EXPECT_EQ(percentText(c.rate), c.percent) << c.rate;
    }
    // Any double prints whole.
    auto huge = percentText(1e300);
    // 301 digits for 1e300 plus the percent sign; a detour through a 64-bit integer would lose
    // most of them.
    EXPECT_EQ(huge.size(), 302u);
    EXPECT_EQ(huge.substr(0, 2), "10");
    EXPECT_EQ(huge.back(), '%');
}

TEST(DashboardCopyText, LayoutTexts) {
    // The first number is the count passed in. The 7 in the phrase is fixed, as the Korean line
    // with a count of 4 shows.
    EXPECT_EQ(DashboardCopy::dueSoonCaption(en, 7), "7 \u00b7 Next 7 days");
    EXPECT_EQ(DashboardCopy::dueSoonCaption(ko, 4), "4 \u00b7 7일 안");
    EXPECT_EQ(DashboardCopy::needsApp(ko), "앱을 열어 업무 대시보드를 갱신하세요");
    EXPECT_EQ(DashboardCopy::needsApp(en), "Open the app to refresh the work dashboard");
    EXPECT_EQ(workingOn(en, "Summarize PCR results"), "Working on: Summarize PCR results");
}

}  // namespace
}  // namespace pb::liveactivity
