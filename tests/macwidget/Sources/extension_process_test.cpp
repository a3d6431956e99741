// plumeboard-widgets as a program: the host's commands against a storage
// root, and a snapshot stored by plumeboard-desktop's headless driver.

#include <gtest/gtest.h>

#include <fstream>

#include "core/files.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "macwidget/Sources/widget_process.hpp"

namespace pb::macwidget {
namespace {

using testing::kWidgets;
using testing::runProgram;
using testing::TempHome;

constexpr const char* kNoon = "1789009200";  // 2026-09-10 12:00 in Seoul

TEST(ExtensionProcess, ListsTheFiveWidgetsInBundleOrder) {
    TempHome home;
    auto r = runProgram(home.root, kWidgets + " list");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> kinds;
    std::size_t at = 0;
    while ((at = r.out.find("\"kind\":\"app.plumeboard.desktop.widget.", at)) != std::string::npos) {
        at += std::string("\"kind\":\"app.plumeboard.desktop.widget.").size();
        kinds.push_back(r.out.substr(at, r.out.find('"', at) - at));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"timetable", "dashboard", "calendar", "todaynote", "agenda"}));
}

TEST(ExtensionProcess, WithoutASnapshotTheAppMustBeOpened) {
    TempHome home;
    auto snapshot = runProgram(home.root, kWidgets + " snapshot --now " + kNoon);
    EXPECT_EQ(snapshot.code, 0) << snapshot.err;
    EXPECT_EQ(snapshot.out, "{\"snapshot\":null}\n");
    auto r = runProgram(home.root, kWidgets + " timeline --kind agenda --now " + kNoon);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        R"({"kind":"app.plumeboard.desktop.widget.agenda","family":"systemMedium","entries":[)"
        R"({"date":1789009200.0,"content":"needsApp","redacted":false}],"reload":{"policy":"after","date":1789010100.0}})"
        "\n");
}

TEST(ExtensionProcess, ReadsTheDefaultsCopyAndRenders) {
    TempHome home;
    // The text under the defaults key of the plain group's suite, as the
    // desktop program's store keeps it.
    home.install(0, {{"en-US"}, "en-US"});
    auto suite = home.defaults->suite(app_identity::app_group_id);
    ASSERT_TRUE(suite);
    ASSERT_TRUE(suite
                    ->set_string("pb.timetableWidget.v1",
                                 R"({"version":1,"generatedAtMs":1789000000000,"dayKey":"2026-09-10",)"
                                 R"("deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})")
                    .ok());
    TempHome::uninstall();
    auto snapshot = runProgram(home.root, kWidgets + " snapshot --now " + kNoon);
    EXPECT_EQ(snapshot.code, 0) << snapshot.err;
    EXPECT_NE(snapshot.out.find(R"("source":"defaults:group.app.plumeboard.desktop")"), std::string::npos)
        << snapshot.out;
    EXPECT_NE(snapshot.out.find(R"("stale":false)"), std::string::npos) << snapshot.out;

    auto png = home.root / "calendar.png";
    auto dump = home.root / "calendar.json";
    auto r =
        runProgram(home.root, kWidgets + " render --kind calendar --family large --scheme dark --now " +
                                  kNoon + " --out '" + png.string() + "' --dump '" + dump.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(R"("content":"summary")"), std::string::npos);
    auto bytes = files::read_file(png);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
    auto tree = files::read_file(dump);
    ASSERT_TRUE(tree.ok());
    // The dark backdrop fills the 364x382 large widget.
    EXPECT_NE(tree->find(R"("frame":[0.0,0.0,364.0,382.0])"), std::string::npos);
    EXPECT_NE(tree->find("#18181bff"), std::string::npos);
}

#ifdef PB_DESKTOP_EXE
// The desktop program stores the snapshot; the extension finds it current.
// Only a missing executable skips: a desktop program that does not store the
// snapshot fails the test.
TEST(ExtensionProcess, FindsWhatTheDesktopProgramStored) {
    if (!std::filesystem::exists(PB_DESKTOP_EXE)) GTEST_SKIP() << "plumeboard-desktop is not built";
    TempHome home;
    const std::string snapshot =
        R"({"version":1,"generatedAtMs":1789000000000,"dayKey":"2026-09-10","timezone":"Asia/Seoul",)"
        R"("blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})";
    auto stored = runProgram(home.root, std::string(PB_DESKTOP_EXE) + " --headless",
                             R"({"id":1,"call":"widget_set_snapshot","args":{"snapshot":)" + snapshot +
                                 "}}\n" + R"({"wait":1})" + "\n");
    ASSERT_EQ(stored.code, 0) << stored.err;
    ASSERT_NE(stored.out.find(R"({"id":1,"ok":{"ok":true,"bytes":)"), std::string::npos)
        << stored.out << stored.err;
    auto r = runProgram(home.root, kWidgets + " snapshot --now " + kNoon);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(R"("source":"file:PB4DESK7Q2.group.app.plumeboard.desktop")"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(R"("generatedAtMs":1789000000000)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("stale":false)"), std::string::npos) << r.out;
    auto timeline = runProgram(home.root, kWidgets + " timeline --kind timetable --now " + kNoon);
    EXPECT_EQ(timeline.code, 0) << timeline.err;
    EXPECT_NE(timeline.out.find(R"("content":"day")"), std::string::npos) << timeline.out;
}
#endif

}  // namespace
}  // namespace pb::macwidget
