#include "platform/shell/updater/restart.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/temp_dir.hpp"

namespace pb::shell::updater {
namespace {

// In a child process: the restart asks the main thread to exit, and the
// process's end executes the new program, whose exit code the process then
// ends with. A process that ends through std::_Exit runs no exit handlers and
// executes the pending restart itself.
TEST(ProcessRestarter, ExecutesTheProgramWhenTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool quick_exit : {false, true}) {
        SCOPED_TRACE(quick_exit ? "std::_Exit" : "std::exit");
        EXPECT_EXIT(
            {
                std::promise<void> exit_requested;
                auto restarter =
                    ProcessRestarter::create([&] { exit_requested.set_value(); }, "/bin/sh",
                                             {"sh", "-c", "echo new program started >&2; exit 7"});
                std::thread([&] {
                    restarter->restart();
                    std::_Exit(1);  // restart() must never return
                }).detach();
                if (exit_requested.get_future().wait_for(std::chrono::seconds(10)) !=
                    std::future_status::ready)
                    std::_Exit(2);
                if (quick_exit) {
                    exec_pending_restart();
                    std::_Exit(0);
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(7), "new program started");
    }
}

// Nothing happens when no restart was requested, whether or not a restarter
// exists: the call returns and the process goes on to end as it would.
TEST(ProcessRestarter, NoPendingRestartReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool with_restarter : {false, true}) {
        SCOPED_TRACE(with_restarter ? "a restarter that was never asked" : "no restarter");
        EXPECT_EXIT(
            {
                std::unique_ptr<ProcessRestarter> restarter;
                if (with_restarter)
                    restarter = ProcessRestarter::create(
                        [] {}, "/bin/sh", {"sh", "-c", "echo new program started >&2; exit 7"});
                exec_pending_restart();
                std::fputs("returned", stderr);
                // The exit handler finds nothing to execute either.
                std::exit(5);
            },
            ::testing::ExitedWithCode(5), "^returned$");
    }
}

// Output still buffered at exit reaches its file before the new program runs.
TEST(ProcessRestarter, FlushesBufferedOutputFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe death test runs this body again in a new process, which
    // takes the file's name from the environment it inherits.
    const char* given = std::getenv("PB_RESTART_FLUSH_FILE");
    std::optional<pb::testing::TempDir> dir;
    if (!given) dir.emplace("pb-restart-flush");
    const std::string path = given ? std::string(given) : (dir->path() / "flushed").string();
    ::setenv("PB_RESTART_FLUSH_FILE", path.c_str(), 1);
    EXPECT_EXIT(
        {
            std::FILE* out = std::fopen(path.c_str(), "w");
            if (!out) std::_Exit(3);
            std::fputs("buffered line", out);
            std::promise<void> exit_requested;
            auto restarter = ProcessRestarter::create([&] { exit_requested.set_value(); }, "/bin/sh",
                                                      {"sh", "-c", "cat \"$0\" >&2; exit 7", path});
            std::thread([&] { restarter->restart(); }).detach();
            if (exit_requested.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "buffered line");
    ::unsetenv("PB_RESTART_FLUSH_FILE");
}

}  // namespace
}  // namespace pb::shell::updater
