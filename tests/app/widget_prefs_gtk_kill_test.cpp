// "desktop-widget.json" under kill -9 on the GTK desktop: the program on the
// demo page, its calendar window moved by another client (as a window manager
// or the user's drag moves it), killed while it stores the moves. The file is
// left whole, at a position it stored, and the next start reads it back.
// Twenty runs, in ten cases of two, each case in its own X session.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/widget_prefs_kills.hpp"
#include "support/child_process.hpp"
#include "support/kill_during_write.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"
#include "support/x11.hpp"

namespace pb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kCases = 10, kRunsPerCase = 2;
constexpr int kPositions = 800;
// What a run may take to open its calendar window (a sanitised program beside
// other GTK tests), and then to store a move.
constexpr auto kStartDeadline = 40'000ms;
constexpr auto kStoreDeadline = 8'000ms;

class WidgetPrefsGtkKill : public ::testing::TestWithParam<int> {};

TEST_P(WidgetPrefsGtkKill, AKilledRunLeavesTheFileWholeAtAStoredPosition) {
    static_assert(kRunsPerCase * (kStartDeadline + kStoreDeadline) < testing::kReaperLimit,
                  "the runs end before the limit");
    const testing::TempDir home("pb-widget-gtk-kill");
    const fs::path file = home.path() / "data" / "desktop-widget.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << testing::widget_prefs_at(0);
    testing::x11::OtherClients x;
    ASSERT_TRUE(x.connected());

    std::mt19937 random(static_cast<unsigned>(17 + GetParam()));
    std::uniform_int_distribution<int> more_moves(0, 300);
    for (int run = 0; run < kRunsPerCase; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string before = testing::read_file(file).value_or("");
        ASSERT_EQ(testing::torn_widget_prefs(before, kPositions), std::nullopt);
        testing::Child app({PB_DESKTOP_EXE, {"--demo-page"}, {{"PB_HOME", home.path().string()}}});
        ASSERT_TRUE(app.started()) << app.error();
        std::uint64_t calendar = 0;
        // Shown: the program maps it once its page has loaded, and stores
        // the moves of a window on screen.
        ASSERT_TRUE(testing::Wait("the calendar window shown").within(kStartDeadline).every(5ms).until([&] {
            if (calendar == 0) calendar = x.titled("Plumeboard 달력 위젯");
            return (calendar != 0 && x.viewable(calendar)) || app.exited().has_value();
        }));
        ASSERT_NE(calendar, 0u) << app.err();
        ASSERT_FALSE(app.exited().has_value()) << app.err();
        // Moves until the run has stored one of its own, then a random number
        // more, each waited for by the server, and the kill among them.
        int n = 0;
        const auto move = [&] {
            n = n % kPositions + 1;
            x.move(calendar, n, n);
        };
        ASSERT_TRUE(testing::Wait("a move stored").within(kStoreDeadline).every(0ms).until([&] {
            move();
            return testing::read_file(file).value_or(before) != before || app.exited().has_value();
        }));
        ASSERT_FALSE(app.exited().has_value()) << app.err();
        for (int i = more_moves(random); i > 0; --i) move();
        (void)app.kill();
        EXPECT_EQ(testing::torn_widget_prefs(testing::read_file(file), kPositions), std::nullopt);
    }
    EXPECT_LE(testing::entries_containing(file.parent_path(), ".tmp-").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sessions, WidgetPrefsGtkKill, ::testing::Range(0, kCases));

}  // namespace
}  // namespace pb
