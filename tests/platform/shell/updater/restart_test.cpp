#include "platform/shell/updater/restart.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

namespace pb::shell::updater {
namespace {

// In a child process: the restart asks the main thread to exit, and the exit
// executes the new program, whose exit code the process then ends with.
TEST(ProcessRestarter, ExecutesTheProgramWhenTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::promise<void> exit_requested;
            auto restarter = ProcessRestarter::create([&] { exit_requested.set_value(); }, "/bin/sh",
                                                      {"sh", "-c", "echo new program started >&2; exit 7"});
            std::thread([&] {
                restarter->restart();
                std::_Exit(1);  // restart() must never return
            }).detach();
            if (exit_requested.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "new program started");
}

}  // namespace
}  // namespace pb::shell::updater
