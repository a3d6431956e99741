// plumeboard-widgets with a FIFO, a socket or a directory where its files
// belong: each reads as a missing file, at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "macwidget/Sources/widget_process.hpp"
#include "support/special_files.hpp"

namespace pb::macwidget {
namespace {

using testing::kWidgets;
using testing::runProgram;
using testing::TempHome;

constexpr const char* kNoon = "1789009200";  // 2026-09-10 12:00 in Seoul

TEST(SpecialFilesProcess, TheTimelineEndsAsWithoutTheFile) {
    const std::string team = std::string(liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID);
    const std::string plain = std::string(app_identity::app_group_id);
    const std::vector<std::string> places = {
        "groups/" + team + "/timetable-widget-v1.json",
        "groups/" + plain + "/timetable-widget-v1.json",
        "groups/" + team + "/widget-render-v1.json",
        "groups/" + plain + "/widget-render-v1.json",
        "defaults/" + team + ".json",
        "defaults/" + plain + ".json",
    };
    // Every place at once: each reader meets its special file, one after
    // another, in one run.
    for (const auto kind : pb::testing::all_specials()) {
        SCOPED_TRACE(pb::testing::special_name(kind));
        TempHome home;
        for (const auto& place : places)
            ASSERT_TRUE(pb::testing::plant_special(home.root / place, kind)) << place;

        auto snapshot = runProgram(home.root, kWidgets + " snapshot --now " + kNoon);
        EXPECT_EQ(snapshot.code, 0) << snapshot.err;
        EXPECT_EQ(snapshot.out, "{\"snapshot\":null}\n");
        auto r = runProgram(home.root, kWidgets + " timeline --kind agenda --now " + kNoon);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out,
                  R"({"kind":"app.plumeboard.desktop.widget.agenda","family":"systemMedium","entries":[)"
                  R"({"date":1789009200.0,"content":"needsApp","redacted":false}],)"
                  R"("reload":{"policy":"after","date":1789010100.0}})"
                  "\n");
    }
}

}  // namespace
}  // namespace pb::macwidget
