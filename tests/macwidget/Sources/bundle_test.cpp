// The widget bundle and the shared provider shape every widget follows.

#include <gtest/gtest.h>

#include <fstream>

#include "core/files.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Widget/PlumeboardCalendarModel.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteWidget.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"
#include "macwidget/Sources/PlumeboardMacWidgetBundle.hpp"
#include "macwidget/Sources/extension_main.hpp"
#include "macwidget/Sources/temp_home.hpp"

namespace pb::macwidget {
namespace {

using liveactivity::PlumeboardWidgetSnapshot;
using liveactivity::TimetableLocale;
using testing::TempHome;
using widgetkit::WidgetFamily;

// 2026-09-10 12:00 in Seoul.
constexpr double kNoon = 1789009200.0;
const foundation::DeviceLocale kKorean{{"ko-KR"}, "ko-KR"};
const foundation::DeviceLocale kEnglish{{"en-US"}, "en-US"};
// French stands for a device language the widgets have no texts in. The gallery tests expect
// English for it, so it checks the fallback and not a translation.
const foundation::DeviceLocale kFrench{{"fr-FR"}, "fr-FR"};

// Builds the smallest snapshot the tests need: header fields only, with no section for any widget.
// The day key is fixed at the day of kNoon, so a test moves the clock and not the day. The text
// ends with the closing brace of the object, and ReloadIsCappedByTheNextLocalMidnight relies on
// that to splice in a section. The locale goes in unescaped, so pass a plain language tag.
std::string snapshotText(int version, long long generatedAtMs, const std::string& locale = "ko") {
    return R"({"version":)" + std::to_string(version) + R"(,"generatedAtMs":)" +
           std::to_string(generatedAtMs) + R"(,"dayKey":"2026-09-10","timezone":"Asia/Seoul","locale":")" +
           locale + R"(","deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})";
}

// googletest builds a new fixture for each test, so each starts with its own TempHome and sees no
// snapshot or receipt from another test. A test has to call home.install with a clock and a device
// language before it asks a configuration for texts or timelines.
class BundleTest : public ::testing::Test {
protected:
    // The group folder is created first because a new home may not have it yet. A failed ASSERT
    // here leaves only this helper and the calling test runs on, so a storage failure can be
    // followed by further failures in the test body.
    void storeFile(std::string_view group, const std::string& text) {
        std::filesystem::create_directories(home.group(group));
        ASSERT_TRUE(files::replace_atomically(home.group(group) / "timetable-widget-v1.json", text).ok());
    }
    // An unreadable or absent receipt becomes nullopt. That lets one helper serve both the tests
    // that compare the exact text and the one that expects no receipt at all.
    std::optional<std::string> receipt(std::string_view group) {
        auto bytes = files::read_file(home.group(group) / "widget-render-v1.json");
        if (!bytes.ok()) return std::nullopt;
        return *bytes;
    }
    // Builds the bundle anew on each call, so the result belongs to the device language and clock
    // installed last. The index is the bundle order checked below: 0 timetable, 1 dashboard, 2
    // calendar, 3 today's note, 4 agenda. A change in that order shifts the widget that the other
    // tests talk about.
    widgetkit::StaticConfiguration configuration(std::size_t index) {
        return PlumeboardMacWidgetBundle().body().at(index);
    }

    TempHome home;
};

TEST_F(BundleTest, FiveConfigurationsInBundleOrder) {
    home.install(kNoon, kEnglish);
    auto body = PlumeboardMacWidgetBundle().body();
    struct Expected {
        const char* kind;
        const char* en;
        std::vector<WidgetFamily> families;
    } expected[] = {
        {"app.plumeboard.desktop.widget.timetable",
         "Today's timetable",
         {WidgetFamily::system_small, WidgetFamily::system_medium, WidgetFamily::system_large}},
        {"app.plumeboard.desktop.widget.dashboard",
         "Work dashboard",
         {WidgetFamily::system_small, WidgetFamily::system_medium, WidgetFamily::system_large}},
        {"app.plumeboard.desktop.widget.calendar",
         "Due calendar",
         {WidgetFamily::system_small, WidgetFamily::system_medium, WidgetFamily::system_large}},
        {"app.plumeboard.desktop.widget.todaynote",
         "Today's note",
         {WidgetFamily::system_small, WidgetFamily::system_medium, WidgetFamily::system_large}},
        {"app.plumeboard.desktop.widget.agenda",
         "At a glance",
         {WidgetFamily::system_medium, WidgetFamily::system_large}},
    };
    // The sizes have to match before the loop, because it indexes both lists with the same
    // counter.
    ASSERT_EQ(body.size(), std::size(expected));
    for (std::size_t i = 0; i < body.size(); ++i) {
        EXPECT_EQ(body[i].kind(), expected[i].kind);
        EXPECT_EQ(body[i].displayName(), expected[i].en);
        EXPECT_EQ(body[i].families(), expected[i].families) << expected[i].kind;
    }
    // Ties the kind strings held by the shared snapshot type to the widgets at these positions, so
    // that the two places that spell a kind cannot drift apart.
    EXPECT_EQ(body[0].kind(), PlumeboardWidgetSnapshot::widgetKind);
    EXPECT_EQ(body[3].kind(), PlumeboardWidgetSnapshot::TodayNote::widgetKind);
}

TEST_F(BundleTest, GalleryTextsFollowThePreferredLanguageNotTheSnapshot) {
    // The stored snapshot is English while the first device is Korean. If the gallery took its
    // language from the snapshot, the Korean case would fail.
    storeFile(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID, snapshotText(1, 1, "en"));
    struct Case {
        foundation::DeviceLocale device;
        const char* name;
        const char* description;
    } cases[] = {
        {kKorean, "오늘 노트", "오늘 날짜 노트에 적은 항목을 그대로 봐요. 누르면 노트가 열려요."},
        {kEnglish, "Today's note", "Your daily note's items, as written. Tap to open the note."},
        {kFrench, "Today's note", "Your daily note's items, as written. Tap to open the note."},
    };
    for (const auto& c : cases) {
        home.install(kNoon, c.device);
        // The configuration is fetched after the install inside the loop, so its texts are those
        // of the device just set.
        auto todayNote = configuration(3);
        EXPECT_EQ(todayNote.displayName(), c.name);
        EXPECT_EQ(todayNote.descriptionText(), c.description);
    }
    home.install(kNoon, kKorean);
    EXPECT_EQ(configuration(4).displayName(), "한눈에 보기");
    EXPECT_EQ(configuration(4).descriptionText(), "달력과 오늘·내일 일정을 한 칸에");
}

TEST_F(BundleTest, TimelineWithoutASnapshotAsksToOpenTheApp) {
    home.install(kNoon, kEnglish);
    auto timetable = configuration(0);
    auto timeline = timetable.provider().timeline({WidgetFamily::system_medium, {364, 170}, false});
    ASSERT_TRUE(timeline.ok());
    // Stops the test before entries[0] is read from an empty list.
    ASSERT_EQ(timeline->entries.size(), 1u);
    const auto& entry = timeline->entries[0];
    EXPECT_EQ(entry.content, "needsApp");
    EXPECT_EQ(entry.date, kNoon);
    EXPECT_FALSE(entry.redacted);
    // The entry carries its typed value in a std::any. The cast throws if the provider stored
    // another type, which googletest reports as a failure, so this line checks the type as well as
    // the content.
    EXPECT_EQ(std::any_cast<liveactivity::TimetableWidgetEntry>(entry.value).content,
              liveactivity::TimetableWidgetContent::needsApp(TimetableLocale::en));
    // With nothing to show, the next try comes after 900 seconds, half the 1800 used once a stored
    // snapshot is drawn.
    EXPECT_EQ(timeline->policy, widgetkit::TimelineReloadPolicy::after(kNoon + 900));
    const std::string expectedReceipt =
        R"({"kind":"app.plumeboard.desktop.widget.timetable","at":1789009200000,"loaded":false})";
    // The receipt goes to both app groups with the same text. Its time is in milliseconds, so
    // 1789009200 seconds becomes 1789009200000, and loaded is false because no snapshot was found.
    EXPECT_EQ(receipt(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID), expectedReceipt);
    EXPECT_EQ(receipt(app_identity::app_group_id), expectedReceipt);
}

TEST_F(BundleTest, TimelineOfAStoredSnapshot) {
    home.install(kNoon, kKorean);
    // Only the plain group gets the file here, while other tests use the team group, so this also
    // covers finding a snapshot in the second place. The device is Korean and the snapshot
    // English, and the expected value below is English.
    storeFile(app_identity::app_group_id, snapshotText(1, 1789000000000, "en"));
    auto todayNote = configuration(3);
    auto timeline = todayNote.provider().timeline({});
    ASSERT_TRUE(timeline.ok());
    const auto& entry = timeline->entries.at(0);
    // A version-1 snapshot without a note section: the missing-note view.
    EXPECT_EQ(entry.content, "noNote");
    auto value = std::any_cast<liveactivity::TodayNoteWidgetEntry>(entry.value);
    EXPECT_EQ(value.content,
              liveactivity::TodayNoteWidgetContent::noNote(TimetableLocale::en, "2026-09-10", false));
    EXPECT_EQ(timeline->policy, widgetkit::TimelineReloadPolicy::after(kNoon + 1800));
    // The loaded flag tells whether a snapshot was read, not whether the widget had something to
    // draw: it is true here although the content is noNote.
    EXPECT_NE(receipt(app_identity::app_group_id)->find(R"("loaded":true)"), std::string::npos);
    // The same file is enough for the timetable, which shows a day even when the snapshot lists no
    // blocks.
    EXPECT_EQ(configuration(0).provider().timeline({})->entries.at(0).content, "day");
}

TEST_F(BundleTest, ReloadIsCappedByTheNextLocalMidnight) {
    constexpr double tenToMidnight = 1789052400.0 - 600;  // 2026-09-10 23:50 in Seoul
    home.install(tenToMidnight, kKorean);
    // The dashboard needs its section to show a summary rather than ask for the app.
    std::string text = snapshotText(1, 1789000000000);
    // Inserts before the last character, the closing brace, so the text ends in "dashboard":{}}
    // and stays valid JSON. An empty section is enough to turn needsApp into summary.
    text.insert(text.size() - 1, R"(,"dashboard":{})");
    storeFile(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID, text);
    auto timeline = configuration(1).provider().timeline({});
    ASSERT_EQ(timeline->entries.size(), 1u);
    EXPECT_EQ(timeline->entries[0].content, "summary");
    ASSERT_TRUE(timeline.ok());
    // The usual 1800 seconds from 23:50 would end at 00:20 of the next day. Midnight comes first,
    // 600 seconds away, so it is the reload time.
    EXPECT_EQ(timeline->policy, widgetkit::TimelineReloadPolicy::after(1789052400.0));
}

TEST_F(BundleTest, AnotherVersionLoadsButShowsNeedsApp) {
    home.install(kNoon, kEnglish);
    // Version 2 is stored in Korean on an English device, so the language found below can only
    // come from the stored tag, although the rest of the snapshot is not shown.
    storeFile(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID,
              snapshotText(2, 1789000000000, "ko"));
    auto timeline = configuration(2).provider().timeline({});
    ASSERT_TRUE(timeline.ok());
    EXPECT_EQ(timeline->entries.at(0).content, "needsApp");
    // The stored tag still decides the needs-app language.
    EXPECT_EQ(std::any_cast<liveactivity::CalendarWidgetEntry>(timeline->entries[0].value).content.locale(),
              TimetableLocale::ko);
    EXPECT_NE(receipt(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID)->find(R"("loaded":true)"),
              std::string::npos);
}

TEST_F(BundleTest, PlaceholderAndGallerySnapshots) {
    home.install(kNoon, kFrench);
    storeFile(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID,
              snapshotText(1, 1789000000000, "en"));
    auto agenda = configuration(4);
    // The last value of the context is false here, yet the placeholder still uses sample content.
    // The snapshot calls below differ only in that value: true gives the sample and false gives
    // the stored state.
    auto placeholder = agenda.provider().placeholder({WidgetFamily::system_medium, {364, 170}, false});
    EXPECT_TRUE(placeholder.redacted);
    EXPECT_EQ(placeholder.content, "sample");
    auto gallery = agenda.provider().snapshot({WidgetFamily::system_medium, {364, 170}, true});
    ASSERT_TRUE(gallery.ok());
    EXPECT_EQ(gallery->content, "sample");
    EXPECT_FALSE(gallery->redacted);
    auto current = agenda.provider().snapshot({WidgetFamily::system_medium, {364, 170}, false});
    // The stored snapshot has no agenda section, so the agenda asks for the app.
    EXPECT_EQ(current->content, "needsApp");
    // Only the timeline request leaves a receipt.
    EXPECT_FALSE(receipt(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID));
}

TEST_F(BundleTest, SnapshotReport) {
    home.install(kNoon, kEnglish);
    // Checked before anything is stored, because the report must be a plain null and not an object
    // with empty fields.
    EXPECT_EQ(snapshotReport(kNoon), R"({"snapshot":null})");
    storeFile(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID, snapshotText(1, 1789000000000));
    EXPECT_EQ(
        snapshotReport(kNoon),
        R"({"snapshot":{"source":"file:PB4DESK7Q2.group.app.plumeboard.desktop","version":1,)"
        R"("generatedAtMs":1789000000000,"dayKey":"2026-09-10","isStale":false,"isForDay":true,"stale":false}})");
    // The next day: still young enough, but outside the snapshot's day.
    auto nextDay = snapshotReport(kNoon + 86400);
    // At this time the snapshot is 86400 + 9200 = 95600 seconds old, below the 129600 seconds (36
    // hours) probed next. So isStale stays false, and stale turns true through the day alone.
    EXPECT_NE(nextDay.find(R"("isStale":false,"isForDay":false,"stale":true)"), std::string::npos) << nextDay;
    // One millisecond past 36 hours after generation, which is 1789000000 in seconds. The value
    // sits just over the limit to pin it down, so a longer limit would fail here.
    auto old = snapshotReport(1789000000.0 + 129600.001);
    EXPECT_NE(old.find(R"("isStale":true)"), std::string::npos) << old;
}

}  // namespace
}  // namespace pb::macwidget
