// "desktop-widget.json" under kill -9: the headless program killed while it
// stores the calendar window's moves leaves the file whole, at a position it
// stored, never empty or torn; the next run reads it back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "app/widget_prefs_kills.hpp"
#include "support/child_process.hpp"
#include "support/kill_during_write.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace pb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A hundred runs in ten cases, each run a start (about 2 s of a core,
// sanitised) and a kill: a case stays well below its limit on a busy machine.
constexpr int kCases = 10, kRunsPerCase = 10;
// Moves sent per run at most: more than a run gets through before its kill.
constexpr int kMovesPerRun = 200'000;

class WidgetPrefsKill : public ::testing::TestWithParam<int> {};

TEST_P(WidgetPrefsKill, AKilledHeadlessRunLeavesTheFileWholeAtAStoredPosition) {
    const testing::TempDir home("pb-widget-kill");
    const fs::path file = home.path() / "data" / "desktop-widget.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << testing::widget_prefs_at(0);

    std::mt19937 random(static_cast<unsigned>(11 + GetParam()));
    int torn = 0, moved_runs = 0;
    std::string torn_example;
    for (int run = 0; run < kRunsPerCase; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string before = testing::read_file(file).value_or("");
        testing::Child app({PB_DESKTOP_EXE, {"--headless"}, {{"PB_HOME", home.path().string()}}});
        ASSERT_TRUE(app.started()) << app.error();
        // The calendar window opens at start (the file has it on); the moves
        // stream in until the kill ends the input.
        std::atomic<bool> stop{false};
        std::thread feeder([&] {
            for (int i = 1; i <= kMovesPerRun && !stop; ++i) {
                const int n = (i % 1000) + 1;
                if (!app.send(R"({"move":"widget","x":)" + std::to_string(n) + R"(,"y":)" +
                              std::to_string(n) + "}"))
                    break;
            }
        });
        // Kill at a random moment once the run has stored a move of its own.
        const bool stored = testing::Wait("a move stored").within(20'000ms).until([&] {
            return testing::read_file(file).value_or(before) != before || app.exited().has_value();
        });
        if (stored && !app.exited()) ++moved_runs;
        testing::let_a_random_moment_pass(random, std::chrono::microseconds(2000));
        (void)app.kill();
        stop = true;
        feeder.join();  // its next line meets the closed pipe
        if (auto seen = testing::torn_widget_prefs(testing::read_file(file), 1000)) {
            if (torn++ == 0) torn_example = *seen;
            std::ofstream(file, std::ios::binary | std::ios::trunc) << testing::widget_prefs_at(0);
        }
    }
    EXPECT_EQ(torn, 0) << "first seen: " << torn_example;
    EXPECT_EQ(moved_runs, kRunsPerCase) << "runs killed while storing moves";
    // The temporaries of the killed runs go with the next store.
    EXPECT_LE(testing::entries_containing(file.parent_path(), ".tmp-").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Runs, WidgetPrefsKill, ::testing::Range(0, kCases));

}  // namespace
}  // namespace pb
