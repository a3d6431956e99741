// Every widget in every family it offers, in both schemes and both
// languages, on the demo day (golden/demo-day-*.json, written by
// scripts/demo-snapshot at 2026-09-22 10:00 in Seoul): the first timeline
// entry laid out by the host with the fixed-advance measurer, as the dump
// of golden/<kind>-<family>-<scheme>-<language>.dump.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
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
#include "platform/widgetkit/headless/widget_host.hpp"
#include "platform/widgetkit/widget_family.hpp"
#include "support/golden.hpp"

namespace pb::liveactivity {
namespace {

constexpr double kDemoNow = 1790038800.0;

std::string demoDay(const std::string& language) {
    std::ifstream in(
        std::string(PB_TEST_SOURCE_DIR) + "/liveactivity/Widget/golden/demo-day-" + language + ".json",
        std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WidgetGolden, EveryWidgetFamilySchemeAndLanguageOfTheDemoDay) {
    const widgetkit::WidgetHost host({TimetableWidget().body(), PlumeboardTodayNoteWidget().body(),
                                      PlumeboardAgendaWidget().body(), PlumeboardCalendarWidget().body(),
                                      PlumeboardDashboardWidget().body()});
    std::set<std::string> compared;
    for (const std::string language : {"ko", "en"}) {
        const std::string snapshot = demoDay(language);
        ASSERT_FALSE(snapshot.empty()) << language;
        macwidget::testing::TempHome home;
        home.install(kDemoNow, language == "ko" ? foundation::DeviceLocale{{"ko-KR"}, "ko-KR"}
                                                : foundation::DeviceLocale{{"en-US"}, "en-US"});
        testing::storeSnapshot(home, snapshot);
        for (const auto& configuration : host.configurations()) {
            const std::string kind = configuration.kind().substr(configuration.kind().rfind('.') + 1);
            for (const widgetkit::WidgetFamily family : configuration.families()) {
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
                    EXPECT_TRUE(pb::testing::matches_golden("liveactivity/Widget/golden/" + name + ".dump",
                                                            ui::dump(laid_out)));
                    compared.insert(name + ".dump");
                }
            }
        }
    }
    // No golden file is left over from a family or widget that went.
    std::set<std::string> files;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(PB_TEST_SOURCE_DIR) + "/liveactivity/Widget/golden"))
        if (e.path().extension() == ".dump") files.insert(e.path().filename().string());
    if (std::getenv("PB_UPDATE_GOLDEN") == nullptr) {
        EXPECT_EQ(files, compared);
    }
}

}  // namespace
}  // namespace pb::liveactivity
