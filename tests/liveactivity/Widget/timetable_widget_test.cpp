// The timetable's provider: the timeline at block boundaries, its reload
// date, and the three requests against a stored snapshot.

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"
#include "liveactivity/Widget/TimetableWidget.hpp"
#include "macwidget/Sources/temp_home.hpp"

namespace pb::liveactivity {
namespace {

using Timeline = widgetkit::Timeline<TimetableWidgetEntry>;

// 2026-09-10 in Seoul: its start, 10:20 and the next midnight.
constexpr double kSeoulStart = 1788966000.0;
// 37200 s after kSeoulStart, which is minute 620 of the day. Block boundaries at or before minute
// 620 are already past in the cases that use it as now.
constexpr double kTenTwenty = 1789003200.0;
// 86400 s after the start, as this day has no clock change. A timeline for a day must not reload
// later than this.
constexpr double kSeoulMidnight = 1789052400.0;

// The lookup result is dereferenced without a check, so pass only zone names that the time zone
// data knows.
foundation::GregorianCalendar calendarIn(const char* zone) {
    return foundation::GregorianCalendar(*foundation::TimeZone::named(zone));
}

// Keeps the order of the entries, so comparing the result with a list checks order and duplicates
// as well as the times.
std::vector<double> datesOf(const Timeline& timeline) {
    std::vector<double> out;
    for (const auto& entry : timeline.entries) out.push_back(entry.date);
    return out;
}

// Counts elapsed minutes from the day's start, not wall clock time: minute 690 gives 1788966000 +
// 41400 = 1789007400, the first boundary written out as a literal in the second case below.
double at(double dayStart, std::int64_t minute) {
    return dayStart + static_cast<double>(minute) * 60;
}

// The id is built from the two minutes, so blocks with equal times also share an id, as the two
// 700 to 760 blocks below do. Nothing checks that the minutes are in order or inside the day,
// which lets the cases pass extreme values.
TimetableWidgetBlock block(std::int64_t start, std::int64_t end, bool done = false) {
    TimetableWidgetBlock b;
    b.id = std::to_string(start) + "-" + std::to_string(end);
    b.startMinute = start;
    b.endMinute = end;
    b.done = done;
    return b;
}

TimetableWidgetContent dayOf(std::vector<TimetableWidgetBlock> blocks) {
    TimetableWidgetDay day;
    day.blocks = std::move(blocks);
    return TimetableWidgetContent::ofDay(std::move(day));
}

TEST(TimetableTimeline, EntriesAtUnfinishedBoundariesBeforeMidnight) {
    const auto seoul = calendarIn("Asia/Seoul");
    const auto sample = TimetableSampleData::day(TimetableLocale::ko, false);
    std::vector<TimetableWidgetBlock> sixty;
    // Block i runs from 10 + 20i to 20 + 20i, so the sixty blocks give 120 distinct boundaries,
    // ten minutes apart from minute 10 to 1200. That is far more than one timeline takes.
    for (std::int64_t i = 0; i < 60; ++i) sixty.push_back(block(10 + 20 * i, 20 + 20 * i));
    std::vector<double> first47 = {kSeoulStart};
    // Minutes 10 to 470 in steps of 10 are 47 boundaries. With the entry at now in front, the
    // expected timeline has 48 entries.
    for (std::int64_t m = 10; m <= 470; m += 10) first47.push_back(at(kSeoulStart, m));

    struct Case {
        const char* name;
        TimetableWidgetContent content;
        double now;
        // The first date is now itself, followed by the start and end minutes of blocks not done,
        // ascending and without duplicates, strictly after now and strictly before the next
        // midnight. In the shared minutes case 650 is missing because its block is done, while 700
        // stays because an open block starts there.
        std::vector<double> dates;
        // For a day or the sample this is now + 1800 s or the next midnight, whichever is earlier:
        // at 23:50 midnight is 600 s away and wins. For needs app it is now + 900 s with no
        // midnight cap, so a request at 23:55 reloads at 00:10.
        double reload;
    } cases[] = {
        {"sample at 10:20",
         TimetableWidgetContent::sample(sample),
         kTenTwenty,
         {kTenTwenty, at(kSeoulStart, 690), at(kSeoulStart, 780), at(kSeoulStart, 840), at(kSeoulStart, 900),
          at(kSeoulStart, 960), at(kSeoulStart, 990), at(kSeoulStart, 1050)},
         kTenTwenty + 1800},
        {"the same day from the snapshot",
         TimetableWidgetContent::ofDay(sample),
         kTenTwenty,
         {kTenTwenty, 1789007400, 1789012800, 1789016400, 1789020000, 1789023600, 1789025400, 1789029000},
         1789005000},
        {"a boundary exactly at now is dropped",
         TimetableWidgetContent::ofDay(sample),
         at(kSeoulStart, 690),
         {at(kSeoulStart, 690), at(kSeoulStart, 780), at(kSeoulStart, 840), at(kSeoulStart, 900),
          at(kSeoulStart, 960), at(kSeoulStart, 990), at(kSeoulStart, 1050)},
         at(kSeoulStart, 690) + 1800},
        {"all done",
         dayOf({block(600, 700, true), block(800, 900, true)}),
         kTenTwenty,
         {kTenTwenty},
         kTenTwenty + 1800},
        {"no blocks", dayOf({}), kTenTwenty, {kTenTwenty}, kTenTwenty + 1800},
        {"23:50 reloads at midnight",
         TimetableWidgetContent::ofDay(sample),
         kSeoulMidnight - 600,
         {kSeoulMidnight - 600},
         kSeoulMidnight},
        {"0 and 1440 add nothing", dayOf({block(0, 1440)}), kTenTwenty, {kTenTwenty}, kTenTwenty + 1800},
        {"shared minutes fall together",
         dayOf({block(700, 760), block(700, 760), block(760, 800), block(650, 700, true)}),
         kTenTwenty,
         {kTenTwenty, at(kSeoulStart, 700), at(kSeoulStart, 760), at(kSeoulStart, 800)},
         kTenTwenty + 1800},
        {"minutes outside the day",
         dayOf({block(-100, 1500),
                block(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max())}),
         kTenTwenty,
         {kTenTwenty},
         kTenTwenty + 1800},
        {"sixty blocks: now and the 47 earliest", dayOf(sixty), kSeoulStart, first47, kSeoulStart + 1800},
        {"needs app",
         TimetableWidgetContent::needsApp(TimetableLocale::en),
         kTenTwenty,
         {kTenTwenty},
         kTenTwenty + 900},
        {"needs app past midnight",
         TimetableWidgetContent::needsApp(TimetableLocale::ko),
         kSeoulMidnight - 300,
         {kSeoulMidnight - 300},
         kSeoulMidnight + 600},
    };
    for (const auto& c : cases) {
        auto timeline = TimetableTimelineProvider::timeline(c.content, c.now, seoul);
        EXPECT_EQ(datesOf(timeline), c.dates) << c.name;
        EXPECT_EQ(timeline.policy, widgetkit::TimelineReloadPolicy::after(c.reload)) << c.name;
        for (const auto& entry : timeline.entries) {
            // The entries differ only in their date. Each carries the whole content, so what
            // changes at a boundary has to be worked out from the entry's date.
            EXPECT_EQ(entry.content, c.content) << c.name;
            EXPECT_FALSE(entry.redacted) << c.name;
        }
    }
}

TEST(TimetableTimeline, DaylightSavingDayPlacesMinutesByElapsedTime) {
    // 2026-03-08 in New York has 23 hours; minute 600 falls at 11:00 local.
    const auto newYork = calendarIn("America/New_York");
    // Midnight local time, still on standard time. The day is 82800 s long, so the next midnight
    // is not 86400 s away.
    constexpr double dayStart = 1772946000;
    auto timeline = TimetableTimelineProvider::timeline(dayOf({block(600, 700)}), dayStart + 60, newYork);
    // 1772982000 is dayStart + 600 * 60 and 1772988000 is dayStart + 700 * 60. The skipped hour
    // does not shift the boundaries.
    EXPECT_EQ(datesOf(timeline), (std::vector<double>{dayStart + 60, 1772982000, 1772988000}));
    // The entry stands 600 elapsed minutes into the day, but the clock has jumped from 2:00 to
    // 3:00, so nowMinute reads the wall clock and gives 11 * 60 = 660.
    EXPECT_EQ(timeline.entries[1].nowMinute(newYork), 660);
    // Late in the evening the reload is capped by the real next midnight.
    auto late = TimetableTimelineProvider::timeline(dayOf({}), dayStart + 82000, newYork);
    // now + 1800 would be dayStart + 83800, past the midnight at dayStart + 82800. A day assumed
    // to last 86400 s would miss this cap.
    EXPECT_EQ(late.policy, widgetkit::TimelineReloadPolicy::after(dayStart + 82800));
}

TEST(TimetableTimeline, AtTheCalendarsBound) {
    // The day starts within the calendar's range, but the next day does not:
    // the next midnight is now + 86400 s.
    const auto kiritimati = calendarIn("Pacific/Kiritimati");
    // 85100 s into the local day, or 23:38:20. These values are whole numbers below 2^53, so a
    // double holds them exactly and the equality checks are reliable.
    constexpr double now = 99999999999500;
    ASSERT_EQ(kiritimati.start_of_day(now), 99999999914400);
    auto timeline = TimetableTimelineProvider::timeline(dayOf({block(1430, 1440)}), now, kiritimati);
    // The boundaries are the day's start + 85800 and + 86400. Minute 1440 gets an entry here,
    // unlike in the Seoul case, because the substitute midnight at now + 86400 lies after it.
    EXPECT_EQ(datesOf(timeline), (std::vector<double>{now, 100000000000200, 100000000000800}));
    EXPECT_EQ(timeline.policy, widgetkit::TimelineReloadPolicy::after(100000000001300));

    // No start of day at all: the entry at now alone.
    constexpr double beyond = 2e14;
    auto outside = TimetableTimelineProvider::timeline(dayOf({block(600, 700)}), beyond, kiritimati);
    EXPECT_EQ(datesOf(outside), (std::vector<double>{beyond}));
    // With no day to cap it, the reload keeps the usual half hour.
    EXPECT_EQ(outside.policy, widgetkit::TimelineReloadPolicy::after(beyond + 1800));
}

// The provider's requests against a storage root of its own.
class TimetableProvider : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need it. A failed assertion leaves only this helper,
    // and the calling test runs on. A second call replaces the earlier snapshot.
    void store(const std::string& text) {
        const auto group = home.group(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID);
        std::filesystem::create_directories(group);
        ASSERT_TRUE(files::replace_atomically(group / "timetable-widget-v1.json", text).ok());
    }
    // The receipt is looked up through a different group constant than the one store uses. Any
    // read failure gives nullopt, which is how a test sees that no receipt was written.
    std::optional<std::string> receipt() {
        auto bytes = files::read_file(home.group(app_identity::app_group_id) / "widget-render-v1.json");
        if (!bytes.ok()) return std::nullopt;
        return *bytes;
    }
    // The arguments go into the JSON unescaped, so they must not contain quotes or backslashes.
    // The single open block from 700 to 760 lies after 10:20 and adds two boundaries to a timeline
    // requested then.
    static std::string snapshot(int version, const std::string& locale, const std::string& deepLink) {
        return R"({"version":)" + std::to_string(version) +
               R"(,"generatedAtMs":1788998400000,"dayKey":"2026-09-10","timezone":"Asia/Seoul","locale":")" +
               locale +
               R"(","blocks":[{"id":"b","noteId":"n","taskId":"t","title":"x","noteTitle":"y","startMinute":700,"endMinute":760,"done":false,"inProgress":false,"inherited":false}],"deepLink":")" +
               deepLink + R"("})";
    }

    TimetableTimelineProvider provider;
    macwidget::testing::TempHome home;
};

TEST_F(TimetableProvider, PlaceholderAndGallerySnapshotShowTheSample) {
    // Nothing is stored yet, so the installed en-US decides the placeholder's language. The time
    // given here comes back as the entry's date.
    home.install(kTenTwenty, {{"en-US"}, "en-US"});
    auto placeholder = provider.placeholder({});
    EXPECT_EQ(placeholder.date, kTenTwenty);
    EXPECT_TRUE(placeholder.redacted);
    EXPECT_EQ(placeholder.content,
              TimetableWidgetContent::sample(TimetableSampleData::day(TimetableLocale::en, false)));

    // The stored snapshot's tag decides the sample's language.
    store(snapshot(1, "ko-KR", ""));
    std::vector<TimetableWidgetEntry> answers;
    // isPreview selects the sample although a usable day is stored. The snapshot says ko-KR while
    // the installed language is en-US, so a Korean sample can only come from the tag.
    provider.getSnapshot(
        {.family = widgetkit::WidgetFamily::system_small, .displaySize = {}, .isPreview = true},
        [&](TimetableWidgetEntry e) { answers.push_back(std::move(e)); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].redacted);
    EXPECT_EQ(answers[0].content,
              TimetableWidgetContent::sample(TimetableSampleData::day(TimetableLocale::ko, false)));
    // With a default context the same stored snapshot is shown as the real day.
    provider.getSnapshot({}, [&](TimetableWidgetEntry e) { answers.push_back(std::move(e)); });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].contentCase(), "day");
    EXPECT_EQ(answers[1].date, kTenTwenty);
    // Snapshots leave no receipt.
    EXPECT_FALSE(receipt());
}

TEST_F(TimetableProvider, TimelineWritesTheReceiptAndAdaptsTheDay) {
    home.install(kTenTwenty, {{"ko-KR"}, "ko-KR"});
    struct Case {
        std::optional<std::string> stored;
        std::string contentCase;
        // Tells whether a snapshot was read, not whether it could be used: version 2 is loaded yet
        // still ends as needsApp.
        bool loaded;
        std::size_t entries;
        // Written as if now were kTenTwenty; the check below shifts it to the time of the request.
        double reload;
    } cases[] = {
        {std::nullopt, "needsApp", false, 1, kTenTwenty + 900},
        {snapshot(2, "en", ""), "needsApp", true, 1, kTenTwenty + 900},
        {snapshot(1, "en", "plumeboard://calendar?view=timegrid&day=2026-09-10"), "day", true, 3,
         kTenTwenty + 1800},
    };
    double now = kTenTwenty;
    for (const auto& c : cases) {
        // A minute apart, so that each request writes its receipt.
        now += 60;
        home.install(now, {{"ko-KR"}, "ko-KR"});
        // The stored file outlives its case, so the case without a snapshot has to come first.
        if (c.stored) store(*c.stored);
        std::vector<Timeline> answers;
        provider.getTimeline({}, [&](Timeline t) { answers.push_back(std::move(t)); });
        // The answer must have arrived by the time getTimeline returns. The assertion also guards
        // the index below.
        ASSERT_EQ(answers.size(), 1u);
        const auto& timeline = answers[0];
        ASSERT_EQ(timeline.entries.size(), c.entries) << c.contentCase;
        EXPECT_EQ(timeline.entries[0].contentCase(), c.contentCase);
        EXPECT_EQ(timeline.entries[0].date, now);
        EXPECT_EQ(timeline.policy, widgetkit::TimelineReloadPolicy::after(c.reload - kTenTwenty + now));
        // The receipt's time is in milliseconds. The cast comes first because std::to_string on a
        // double would add decimals.
        EXPECT_EQ(receipt(), R"({"kind":"app.plumeboard.desktop.widget.timetable","at":)" +
                                 std::to_string(static_cast<std::int64_t>(now) * 1000) + R"(,"loaded":)" +
                                 (c.loaded ? "true" : "false") + "}");
    }
    // The needs-app language of a version 2 snapshot is still its tag's.
    store(snapshot(2, "en", ""));
    std::vector<Timeline> answers;
    provider.getTimeline({}, [&](Timeline t) { answers.push_back(std::move(t)); });
    // The installed language is ko-KR, so English here can only come from the stored tag.
    EXPECT_EQ(answers.at(0).entries.at(0).content, TimetableWidgetContent::needsApp(TimetableLocale::en));
}

}  // namespace
}  // namespace pb::liveactivity
