// The calendar's timeline provider against a temporary app-group container:
// which content each request gives, the receipt and the reload date.

#include <gtest/gtest.h>

#include <string>

#include "core/files.hpp"
#include "liveactivity/Widget/PlumeboardCalendarWidget.hpp"
#include "macwidget/Sources/temp_home.hpp"

namespace pb::liveactivity {
namespace {

using macwidget::testing::TempHome;
using widgetkit::TimelineReloadPolicy;

// 2026-09-22 in Seoul: 10:00, 23:45 and 23:50; the next midnight.
constexpr double kTen = 1790038800.0;
// From here the usual 30 minutes would end at 00:15, past midnight, so this time shows whether the
// reload is capped.
constexpr double kQuarterToMidnight = 1790088300.0;
// Fifteen minutes later is 00:05 on the next day, which shows that the shorter retry is not capped
// at midnight.
constexpr double kTenToMidnight = 1790088600.0;
constexpr double kMidnight = 1790089200.0;

const foundation::DeviceLocale kEnglish{{"en-US"}, "en-US"};
// Neither Korean nor English, so it reveals which language is used when the device's own is not
// supported.
const foundation::DeviceLocale kFrench{{"fr-FR"}, "fr-FR"};

// The 10th is past and the 22nd is today at kTen, so one item is overdue and 3 are open this
// month. The 10th leaves out "done", which the reader must accept.
const char* kSection = R"("calendar":{"monthKey":"2026-09","firstWeekday":2,"daysInMonth":30,)"
                       R"("deepLink":"plumeboard://calendar?view=calendar&day=2026-09-22","days":[)"
                       R"({"day":"2026-09-10","open":1},{"day":"2026-09-22","open":3,"done":1}]})";

// Writes the stored form of the snapshot. Another version or a missing calendar gives text that
// can still be read but not shown, which is what the needsApp cases rely on.
std::string snapshotJSON(const std::string& locale, bool withCalendar, int version = 1) {
    std::string s =
        R"({"version":)" + std::to_string(version) +
        R"(,"generatedAtMs":1790035200000,"timezone":"Asia/Seoul","dayKey":"2026-09-22","locale":")" +
        locale + R"(","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22")";
    if (withCalendar) s += std::string(",") + kSection;
    return s + "}";
}

class CalendarProviderTest : public ::testing::Test {
protected:
    // Returns void because a fatal gtest assertion can only be used in such a function. A failure
    // here leaves this helper but does not by itself stop the calling test.
    void store(const std::string& text) {
        auto dir = home.group(app_identity::team_app_group_id);
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(files::replace_atomically(dir / "timetable-widget-v1.json", text).ok());
    }
    // An unreadable or absent receipt gives an empty optional, so a test can also assert that none
    // was written.
    std::optional<std::string> receipt() {
        auto bytes = files::read_file(home.group(app_identity::team_app_group_id) / "widget-render-v1.json");
        if (!bytes.ok()) return std::nullopt;
        return *bytes;
    }
    // Collects the answers in a list so that a missing or a repeated callback shows up in the
    // count. The provider must answer before getTimeline returns.
    widgetkit::Timeline<CalendarWidgetEntry> timeline() {
        std::vector<widgetkit::Timeline<CalendarWidgetEntry>> answers;
        provider.getTimeline(
            {}, [&](widgetkit::Timeline<CalendarWidgetEntry> t) { answers.push_back(std::move(t)); });
        EXPECT_EQ(answers.size(), 1u);
        // With no answer, at() throws and the test fails, where plain indexing would be undefined.
        return answers.at(0);
    }
    // The preview flag separates the widget gallery from a real request: true must give the
    // sample, false the stored month.
    CalendarWidgetEntry snapshot(bool preview) {
        std::vector<CalendarWidgetEntry> answers;
        provider.getSnapshot({widgetkit::WidgetFamily::system_medium, {364, 170}, preview},
                             [&](CalendarWidgetEntry e) { answers.push_back(std::move(e)); });
        EXPECT_EQ(answers.size(), 1u);
        return answers.at(0);
    }

    // Declared before the provider, so it is built first and destroyed last.
    TempHome home;
    CalendarTimelineProvider provider;
};

TEST_F(CalendarProviderTest, TimelineOfAStoredMonth) {
    // The device is French while the stored tag is "en", so the English summary below can only
    // come from the snapshot.
    home.install(kTen, kFrench);
    store(snapshotJSON("en", true));
    auto t = timeline();
    ASSERT_EQ(t.entries.size(), 1u);
    const auto& entry = t.entries[0];
    EXPECT_EQ(entry.contentCase(), "summary");
    EXPECT_EQ(entry.date, kTen);
    EXPECT_FALSE(entry.redacted);
    ASSERT_TRUE(entry.content.summary());
    EXPECT_EQ(entry.content.summary()->locale, TimetableLocale::en);
    // Only today's 3 count; the open item of the 10th is overdue.
    EXPECT_EQ(entry.content.summary()->openThisMonth, 3);
    EXPECT_FALSE(entry.content.summary()->stale);
    EXPECT_EQ(t.policy, TimelineReloadPolicy::after(kTen + 1800));
    // The time is the installed clock in milliseconds, kTen * 1000, not the time the snapshot was
    // generated.
    EXPECT_EQ(receipt(),
              R"({"kind":"app.plumeboard.desktop.widget.calendar","at":1790038800000,"loaded":true})");
}

// With a summary the reload comes after 30 minutes or at the next midnight, whichever is earlier,
// because the day key goes out of date then. Without one it comes after 15 minutes, even across
// midnight.
TEST_F(CalendarProviderTest, ReloadTimes) {
    struct Case {
        const char* name;
        double now;
        bool stored;
        const char* content;
        double reload;
    } cases[] = {
        {"10:00 reloads at 10:30", kTen, true, "summary", kTen + 1800},
        {"23:45 reloads at midnight", kQuarterToMidnight, true, "summary", kMidnight},
        {"23:50 without a snapshot reloads at 00:05", kTenToMidnight, false, "needsApp",
         kTenToMidnight + 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own container and clock, so a snapshot stored by one case cannot turn
        // up in the next.
        TempHome fresh;
        fresh.install(c.now, kEnglish);
        if (c.stored) {
            auto dir = fresh.group(app_identity::team_app_group_id);
            std::filesystem::create_directories(dir);
            ASSERT_TRUE(
                files::replace_atomically(dir / "timetable-widget-v1.json", snapshotJSON("ko", true)).ok());
        }
        CalendarTimelineProvider own;
        std::vector<widgetkit::Timeline<CalendarWidgetEntry>> answers;
        own.getTimeline({},
                        [&](widgetkit::Timeline<CalendarWidgetEntry> t) { answers.push_back(std::move(t)); });
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_EQ(answers[0].entries.size(), 1u);
        EXPECT_EQ(answers[0].entries[0].contentCase(), c.content);
        EXPECT_EQ(answers[0].policy, TimelineReloadPolicy::after(c.reload));
    }
}

// "loaded" tells whether a snapshot could be read, not whether it could be shown. Even one of
// another version still supplies its language tag, hence English on a French device.
TEST_F(CalendarProviderTest, UnusableSnapshotsAskForTheAppButCountAsLoaded) {
    struct Case {
        const char* name;
        std::string text;
        const char* receipt;
    } cases[] = {
        {"nothing stored", "", R"("loaded":false)"},
        {"another version", snapshotJSON("en", true, 2), R"("loaded":true)"},
        {"no calendar section", snapshotJSON("en", false), R"("loaded":true)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome fresh;
        fresh.install(kTen, kFrench);
        if (!c.text.empty()) {
            auto dir = fresh.group(app_identity::team_app_group_id);
            std::filesystem::create_directories(dir);
            ASSERT_TRUE(files::replace_atomically(dir / "timetable-widget-v1.json", c.text).ok());
        }
        CalendarTimelineProvider own;
        std::vector<widgetkit::Timeline<CalendarWidgetEntry>> answers;
        own.getTimeline({},
                        [&](widgetkit::Timeline<CalendarWidgetEntry> t) { answers.push_back(std::move(t)); });
        ASSERT_EQ(answers.size(), 1u);
        const auto& entry = answers[0].entries.at(0);
        EXPECT_EQ(entry.contentCase(), "needsApp");
        EXPECT_FALSE(entry.content.summary());
        // The stored tag decides the language; without one, French gives ko.
        EXPECT_EQ(entry.content.locale(), c.text.empty() ? TimetableLocale::ko : TimetableLocale::en);
        // The short retry of 15 minutes applies to all three cases, so the widget soon picks up a
        // snapshot the app writes.
        EXPECT_EQ(answers[0].policy, TimelineReloadPolicy::after(kTen + 900));
        auto bytes = files::read_file(fresh.group(app_identity::team_app_group_id) / "widget-render-v1.json");
        ASSERT_TRUE(bytes.ok());
        // Only the last field is compared, with its closing brace; kind and time are covered by
        // the full comparison in the stored-month test.
        EXPECT_NE(bytes->find(c.receipt), std::string::npos) << *bytes;
    }
}

TEST_F(CalendarProviderTest, PlaceholderAndSnapshots) {
    // Device and stored tag differ on purpose: Korean texts below prove that the stored tag wins
    // over the English device.
    home.install(kTen, kEnglish);
    store(snapshotJSON("ko", true));
    // Placeholder and gallery show the sample month in the device's language
    // (the stored tag), only the placeholder redacted.
    auto placeholder = provider.placeholder({});
    EXPECT_EQ(placeholder.contentCase(), "sample");
    EXPECT_TRUE(placeholder.redacted);
    EXPECT_EQ(placeholder.date, kTen);
    ASSERT_TRUE(placeholder.content.summary());
    EXPECT_EQ(*placeholder.content.summary(), CalendarSampleData::summary(TimetableLocale::ko, false));

    auto gallery = snapshot(true);
    EXPECT_EQ(gallery.contentCase(), "sample");
    EXPECT_FALSE(gallery.redacted);
    // The sample has three upcoming days and the stored month only one, so the size tells them
    // apart.
    EXPECT_EQ(gallery.content.summary()->upcoming.size(), 3u);

    auto current = snapshot(false);
    EXPECT_EQ(current.contentCase(), "summary");
    EXPECT_FALSE(current.redacted);
    // The sample would give 6 here, so 3 proves that the stored month was read.
    EXPECT_EQ(current.content.summary()->openThisMonth, 3);
    // Only the timeline request leaves a receipt.
    EXPECT_FALSE(receipt());
}

// Name and description follow the device and not the stored tag: a Korean device gets Korean
// although the snapshot says "en". French falls back to English here, whereas the widget's content
// falls back to Korean.
TEST_F(CalendarProviderTest, Configuration) {
    struct Case {
        foundation::DeviceLocale device;
        const char* name;
        const char* description;
    } cases[] = {
        {{{"ko-KR"}, "ko-KR"},
         "마감 달력",
         "이번 달 날짜마다 마감이 몇 개인지 달력으로 봐요. 날짜를 누르면 그날 캘린더가 열려요."},
        {kEnglish, "Due calendar",
         "See how many tasks are due on each day this month. Tap a day to open it in the calendar."},
        {kFrench, "Due calendar",
         "See how many tasks are due on each day this month. Tap a day to open it in the calendar."},
    };
    store(snapshotJSON("en", true));
    for (const auto& c : cases) {
        // Installing again replaces the device's language, so the body has to be built after it in
        // each round.
        home.install(kTen, c.device);
        auto body = PlumeboardCalendarWidget().body();
        EXPECT_EQ(body.kind(), "app.plumeboard.desktop.widget.calendar");
        EXPECT_EQ(body.displayName(), c.name);
        EXPECT_EQ(body.descriptionText(), c.description);
        EXPECT_EQ(body.families(),
                  (std::vector<widgetkit::WidgetFamily>{widgetkit::WidgetFamily::system_small,
                                                        widgetkit::WidgetFamily::system_medium,
                                                        widgetkit::WidgetFamily::system_large}));
    }
}

}  // namespace
}  // namespace pb::liveactivity
