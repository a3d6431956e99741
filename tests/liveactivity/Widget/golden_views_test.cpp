// Every widget in every family it offers, in both schemes and both
// languages, on the demo day (golden/demo-day-*.json, written by
// scripts/demo-snapshot at 2026-09-22 10:00 in Seoul): the first timeline
// entry laid out by the host with the fixed-advance measurer, as the dump
// of golden/<kind>-<family>-<scheme>-<language>.dump; and every other
// content case, in golden/cases/.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "liveactivity/Widget/PlumeboardAgendaWidget.hpp"
#include "liveactivity/Widget/PlumeboardCalendarWidget.hpp"
#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteWidget.hpp"
#include "liveactivity/Widget/TimetableWidget.hpp"
#include "liveactivity/Widget/provider_fixture.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "platform/ui/dump.hpp"
#include "platform/widgetkit/widget_family.hpp"
#include "platform/widgetkit/widget_host.hpp"
#include "support/files.hpp"
#include "support/golden.hpp"

namespace pb::liveactivity {
namespace {

// Feeds whole-day JSON snapshots through the widget host and compares the laid-out entries with
// golden dumps. A temporary home is installed with the clock at 10:00 and the device locale of the
// language under test, the snapshot is stored, and the host is asked for a timeline per widget and
// family. Entries are then laid out in light and dark. The name of each dump compared is collected
// too, and at the end that set must equal the .dump files on disk, so a golden that is no longer
// reached fails just as a changed one does.
constexpr double kDemoNow = 1790038800.0;

std::string demoDay(const std::string& language) {
    return pb::testing::file_text(std::string(PB_TEST_SOURCE_DIR) + "/liveactivity/Widget/golden/demo-day-" +
                                  language + ".json");
}

TEST(WidgetGolden, EveryWidgetFamilySchemeAndLanguageOfTheDemoDay) {
    const widgetkit::WidgetHost host({TimetableWidget().body(), PlumeboardTodayNoteWidget().body(),
                                      PlumeboardAgendaWidget().body(), PlumeboardCalendarWidget().body(),
                                      PlumeboardDashboardWidget().body()});
    std::set<std::string> compared;
    for (const std::string language : {"ko", "en"}) {
        const std::string snapshot = demoDay(language);
        // Stops here on an empty demo day, which would otherwise be stored and show up only as a
        // mismatch in one dump after another.
        ASSERT_FALSE(snapshot.empty()) << language;
        // The home lasts for one language pass, so the Korean snapshot does not carry over into
        // the English one.
        macwidget::testing::TempHome home;
        home.install(kDemoNow, language == "ko" ? foundation::DeviceLocale{{"ko-KR"}, "ko-KR"}
                                                : foundation::DeviceLocale{{"en-US"}, "en-US"});
        testing::storeSnapshot(home, snapshot);
        for (const auto& configuration : host.configurations()) {
            // Keeps what follows the last dot: app.plumeboard.desktop.widget.dashboard becomes
            // dashboard. Without a dot, rfind returns npos, npos + 1 wraps to 0, and the whole
            // kind is kept.
            const std::string kind = configuration.kind().substr(configuration.kind().rfind('.') + 1);
            for (const widgetkit::WidgetFamily family : configuration.families()) {
                // One timeline serves both schemes, because the scheme enters only at layout. The
                // light and the dark dump therefore show the same entry.
                const auto timeline = host.timeline(configuration, family);
                ASSERT_TRUE(timeline.ok()) << kind << ": " << timeline.error();
                ASSERT_FALSE(timeline->entries.empty()) << kind;
                for (const ui::ColorScheme scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
                    const std::string name = kind + "-" + std::string(widgetkit::family_name(family)) + "-" +
                                             (scheme == ui::ColorScheme::light ? "light" : "dark") + "-" +
                                             language;
                    ui::FixedAdvanceMeasurer measurer;
                    const auto laid_out = widgetkit::WidgetHost::layout_entry(
                        configuration, timeline->entries.front(), family, scheme, measurer);
                    // A mismatch must not end the test: the remaining dumps still have to be
                    // compared, and their names are needed for the check of the folder below.
                    EXPECT_TRUE(pb::testing::matches_golden("liveactivity/Widget/golden/" + name + ".dump",
                                                            ui::dump(laid_out)));
                    compared.insert(name + ".dump");
                }
            }
        }
    }
    // No golden file is left over from a family or widget that went.
    std::set<std::string> files;
    // The iterator does not descend into subfolders, so the dumps in cases/ are left to the other
    // test.
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(PB_TEST_SOURCE_DIR) + "/liveactivity/Widget/golden"))
        if (e.path().extension() == ".dump") files.insert(e.path().filename().string());
    // The check is skipped in an updating run, when the folder may still hold old dumps. This test
    // does not delete them; the next ordinary run reports them.
    if (!pb::testing::updating_goldens()) {
        EXPECT_EQ(files, compared);
    }
}

// The demo day as the program wrote it two days before now: every widget
// shows it as stale.
std::string staleDay(const std::string& language) {
    // Swaps the exact text of the timestamp for one 172800000 ms, or 48 hours, earlier and leaves
    // the rest, the day key included, as it was. If the demo file carries another time, or a space
    // after the colon, nothing matches, and the empty result trips the caller's ASSERT instead of
    // passing a fresh day off as stale.
    std::string text = demoDay(language);
    const std::string fresh = "\"generatedAtMs\":1790038800000";
    const auto at = text.find(fresh);
    if (at == std::string::npos) return {};
    return text.replace(at, fresh.size(), "\"generatedAtMs\":1789866000000");
}

// The demo day with nothing on it: no blocks or tasks, no note, three agenda
// days and a month without items, a dashboard of zeros.
std::string emptyDay(const std::string& language) {
    const std::string label = language == "ko" ? "9월 22일 (화)" : "Tue, Sep 22";
    // The sections are present but empty, unlike the needsApp case, where nothing is stored at
    // all. The zero arrays keep their full lengths, 14 days of completed tasks and 7 days of due
    // ones.
    return R"({"version":1,"generatedAtMs":1790038800000,"timezone":"Asia/Seoul","dayKey":"2026-09-22",)"
           R"("dateLabel":")" +
           label + R"(","locale":")" + language +
           R"(","counts":{"total":0,"completed":0,"inProgress":0,"scheduledMinutes":0},)"
           R"("blocks":[],"unscheduled":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22",)"
           R"("agenda":{"days":[{"day":"2026-09-22","total":0,"overdue":0,"items":[]},)"
           R"({"day":"2026-09-23","total":0,"overdue":0,"items":[]},)"
           R"({"day":"2026-09-24","total":0,"overdue":0,"items":[]}]},)"
           R"("calendar":{"monthKey":"2026-09","firstWeekday":2,"daysInMonth":30,"days":[],)"
           R"("deepLink":"plumeboard://calendar?view=calendar&day=2026-09-22"},)"
           R"("dashboard":{"total":0,"completed":0,"inProgress":0,"overdue":0,"dueToday":0,"dueSoon":0,)"
           R"("completedThisWeek":0,"completedLastWeek":0,"completionRate":0,)"
           R"("completedByDay":[0,0,0,0,0,0,0,0,0,0,0,0,0,0],"dueByDay":[0,0,0,0,0,0,0],)"
           R"("assignees":[],"spotlight":[],"deepLink":"plumeboard://dashboard"}})";
}

// Every content case of every widget in every family, scheme and language:
// the placeholder (the sample, redacted), the gallery's sample, the
// invitation to open the app (no snapshot stored), the demo day when stale
// and when empty, and each later entry of the demo day's timeline (named by
// its local time), as golden/cases/<kind>-<family>-<case>-<scheme>-<language>.dump.
// One case per widget, so each stays well within the test limit.
class WidgetGoldenCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WidgetGoldenCases, EveryContentCase) {
    const widgetkit::WidgetHost host({TimetableWidget().body(), PlumeboardTodayNoteWidget().body(),
                                      PlumeboardAgendaWidget().body(), PlumeboardCalendarWidget().body(),
                                      PlumeboardDashboardWidget().body()});
    // The parameters come from a range written by hand at the end of the file, so the index is
    // checked before it is used. The configuration below is a reference into host, which has to
    // outlive it.
    ASSERT_LT(GetParam(), host.configurations().size());
    const widgetkit::StaticConfiguration& configuration = host.configurations()[GetParam()];
    const std::string widget = configuration.kind().substr(configuration.kind().rfind('.') + 1);
    const std::string folder = "liveactivity/Widget/golden/cases/";
    std::set<std::string> compared;
    // Lays one entry out in both schemes and records the names. The insert must succeed: two
    // entries with the same name would be held against a single golden file.
    const auto compare = [&](widgetkit::WidgetFamily family, const widgetkit::HostEntry& entry,
                             const std::string& name_case, const std::string& language) {
        for (const ui::ColorScheme scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            const std::string name = widget + "-" + std::string(widgetkit::family_name(family)) + "-" +
                                     name_case + "-" + (scheme == ui::ColorScheme::light ? "light" : "dark") +
                                     "-" + language + ".dump";
            ui::FixedAdvanceMeasurer measurer;
            const auto laid_out =
                widgetkit::WidgetHost::layout_entry(configuration, entry, family, scheme, measurer);
            EXPECT_TRUE(pb::testing::matches_golden(folder + name, ui::dump(laid_out)));
            EXPECT_TRUE(compared.insert(name).second) << name << " twice";
        }
    };
    for (const std::string language : {"ko", "en"}) {
        SCOPED_TRACE(language);
        const auto locale = language == "ko" ? foundation::DeviceLocale{{"ko-KR"}, "ko-KR"}
                                             : foundation::DeviceLocale{{"en-US"}, "en-US"};
        // No snapshot and an empty one are different things here. nullopt skips the store below,
        // while an empty string, such as staleDay returns when it finds no timestamp, fails the
        // ASSERT.
        const struct {
            const char* name;
            std::optional<std::string> snapshot;  // none: nothing stored
            bool laterEntries;
        } days[] = {
            {"needsApp", std::nullopt, false},
            {"stale", staleDay(language), false},
            {"empty", emptyDay(language), false},
            {"demo", demoDay(language), true},
        };
        for (const auto& day : days) {
            SCOPED_TRACE(day.name);
            macwidget::testing::TempHome home;
            home.install(kDemoNow, locale);
            if (day.snapshot) {
                ASSERT_FALSE(day.snapshot->empty());
                testing::storeSnapshot(home, *day.snapshot);
            }
            for (const widgetkit::WidgetFamily family : configuration.families()) {
                const widgetkit::TimelineProviderContext context{family, widgetkit::family_size(family),
                                                                 true};
                // The placeholder and the sample are taken only on the pass with nothing stored,
                // where the language can come from the device locale alone. Taking them for the
                // other days as well would repeat their names and fail the duplicate check in
                // compare.
                if (!day.snapshot) {
                    compare(family, configuration.provider().placeholder(context), "placeholder", language);
                    const auto sample = configuration.provider().snapshot(context);
                    ASSERT_TRUE(sample.ok()) << sample.error();
                    compare(family, *sample, "sample", language);
                }
                const auto timeline = host.timeline(configuration, family);
                ASSERT_TRUE(timeline.ok()) << timeline.error();
                ASSERT_FALSE(timeline->entries.empty());
                if (!day.laterEntries) {
                    compare(family, timeline->entries.front(), day.name, language);
                    continue;
                }
                // Starts at 1, because entry 0 of the demo day is what the other test compares. A
                // timeline with a single entry adds no dump here.
                for (std::size_t i = 1; i < timeline->entries.size(); ++i) {
                    // Minutes since local midnight, counted from 10:00, which is 600. An entry at
                    // 12:30 lies 9000 seconds on, so 600 + 150 = 750 and the name is later-1230.
                    // The next midnight gives 1440, where % 24 turns hour 24 into 0 and the name
                    // is later-0000. Entries exactly a day apart would share a name, which compare
                    // reports.
                    const auto minute = static_cast<long>(600 + (timeline->entries[i].date - kDemoNow) / 60);
                    char at[16];
                    std::snprintf(at, sizeof at, "%02ld%02ld", minute / 60 % 24, minute % 60);
                    compare(family, timeline->entries[i], std::string("later-") + at, language);
                }
            }
        }
    }
    std::set<std::string> files;
    // Only this widget's dumps count, since those of the other widgets belong to other runs of the
    // same test. The hyphen keeps out a widget whose name merely begins with this one's.
    for (const auto& e : std::filesystem::directory_iterator(std::string(PB_TEST_SOURCE_DIR) + "/" + folder))
        if (e.path().extension() == ".dump" && e.path().filename().string().starts_with(widget + "-"))
            files.insert(e.path().filename().string());
    if (!pb::testing::updating_goldens()) {
        EXPECT_EQ(files, compared);
    }
}

// The end of the range is excluded, so the runs are 0 to 4, one for each of the five widgets in
// the host's list. A sixth widget needs a higher end, or its cases do not run; an end beyond the
// list fails the ASSERT_LT.
INSTANTIATE_TEST_SUITE_P(EveryWidget, WidgetGoldenCases, ::testing::Range(std::size_t{0}, std::size_t{5}));

}  // namespace
}  // namespace pb::liveactivity
