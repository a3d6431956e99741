// Both GTK programs on an X server of their own that goes away under them:
// one line on standard error naming the display, the exit path (the tray's
// folder removed) and status 1. And a folder of the tray that a killed run
// left behind, removed by the next start. The programs run as processes, with
// the temporary folder and the home inside the test's own folder, beside the
// tray host and notification server of the demo session on this session bus.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace pb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Child;
using testing::Command;
using testing::file_text;

// A sanitised program starting a web process on a loaded machine takes its
// time; the deadline only keeps a broken run from hanging the test.
constexpr auto kStartDeadline = 120'000ms;

std::vector<fs::path> tray_folders(const fs::path& tmp) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tmp, ec))
        if (entry.path().filename().string().starts_with("pb-tray-")) out.push_back(entry.path());
    return out;
}

std::vector<std::string> lines_with(const std::string& text, const std::string& needle) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
}

class DisplayLost : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"tmp", "home"}) fs::create_directories(m_dir.path() / dir);
        // The tray's host and the notification server, until their input closes.
        m_services.emplace(Command{PB_BUS_SERVICES, {}});
        ASSERT_TRUE(m_services->started()) << m_services->error();
        ASSERT_TRUE(m_services->wait_for(
            [](const std::string& line) { return line.find("ready") != std::string::npos; }, kStartDeadline))
            << m_services->err();
    }
    void TearDown() override {
        if (m_services) m_services->finish(10'000ms);
        if (m_xvfb) {
            m_xvfb->signal(SIGTERM);
            m_xvfb->wait(10'000ms);
        }
    }

    fs::path tmp() const { return m_dir.path() / "tmp"; }

    // An X server of the test's own; its display name (":N").
    std::string start_x() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return {};
        m_xvfb.emplace(Command{PB_TEST_SOURCE_DIR "/support/xvfb",
                               {"-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                               {},
                               true,
                               {},
                               {fds[1]}});
        ::close(fds[1]);
        // The number, once the server listens; nothing when it ends first.
        std::string number;
        const auto until = std::chrono::steady_clock::now() + kStartDeadline;
        for (char c = 0; c != '\n';) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
                ::read(fds[0], &c, 1) != 1) {
                number.clear();
                break;
            }
            if (c != '\n') number.push_back(c);
        }
        ::close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }

    Command program(std::string exe, std::vector<std::string> args, const std::string& display) const {
        return {std::move(exe),
                std::move(args),
                {{"DISPLAY", display},
                 {"GDK_BACKEND", "x11"},
                 {"TMPDIR", tmp().string()},
                 {"PB_HOME", (m_dir.path() / "home").string()}}};
    }

    std::unique_ptr<Child> start_desktop(const std::string& display) {
        return std::make_unique<Child>(program(PB_DESKTOP_EXE, {"--demo-page"}, display));
    }

    testing::TempDir m_dir{"pb-display-lost"};
    std::optional<Child> m_services;
    std::optional<Child> m_xvfb;
};

// The one line each program writes, its status and what it leaves.
TEST_F(DisplayLost, EachProgramSaysSoOnceAndEndsWithStatusOneLeavingNoTrayFolder) {
    struct Case {
        const char* name;
        const char* exe;
        std::vector<std::string> args;
        const char* ready_text;  // on standard output; nullptr: once its tray is up
        const char* prefix;
    };
    const std::vector<Case> cases = {
        {"desktop", PB_DESKTOP_EXE, {"--demo-page"}, nullptr, "plumeboard-desktop: "},
        {"host", PB_WIDGETS_EXE, {"host"}, "\"shown\"", "plumeboard-widgets: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string display = start_x();
        ASSERT_FALSE(display.empty()) << m_xvfb->err();
        Child run(program(c.exe, c.args, display));
        ASSERT_TRUE(run.started()) << run.error();
        ASSERT_TRUE(testing::Wait("the program ready").within(kStartDeadline).every(20ms).until([&] {
            const bool ready = c.ready_text ? run.out().find(c.ready_text) != std::string::npos
                                            : !tray_folders(tmp()).empty();
            return ready || run.exited().has_value();
        }));
        ASSERT_FALSE(run.exited().has_value()) << run.err();

        m_xvfb->signal(SIGTERM);
        ASSERT_FALSE(m_xvfb->wait(30'000ms).killed);
        m_xvfb.reset();
        const testing::Exit exit = run.wait(60'000ms);
        ASSERT_FALSE(exit.killed) << "the program did not end";
        ASSERT_TRUE(exit.exited) << "ended by " << exit.describe();
        EXPECT_EQ(exit.code, 1);
        const std::string err = run.err();
        // A sanitizer's report ends the program with status 1 too.
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            EXPECT_EQ(err.find(report), std::string::npos) << err;
        const auto said = lines_with(err, "lost the connection to the display");
        ASSERT_EQ(said.size(), 1u) << err;
        EXPECT_EQ(said[0], c.prefix + std::string("lost the connection to the display ") + display);
        for (const auto& left : tray_folders(tmp()))
            ADD_FAILURE() << "left " << left << " owner " << file_text(left / "owner") << " pid " << run.pid()
                          << "\n"
                          << err;
        if (std::string(c.name) == "host") {
            EXPECT_NE(run.out().find("{\"exit\":1}"), std::string::npos);
        }
    }
}

// A run killed outright leaves its tray folder; the next start removes it
// and keeps its own.
TEST_F(DisplayLost, AStartAfterAKilledRunRemovesThatRunsTrayFolder) {
    const std::string display = start_x();
    ASSERT_FALSE(display.empty()) << m_xvfb->err();
    std::vector<fs::path> left;
    {
        auto first = start_desktop(display);
        // Killed once its folder names it: a run killed before that is not
        // known to have ended.
        ASSERT_TRUE(
            testing::Wait("the first run's named tray folder").within(kStartDeadline).every(20ms).until([&] {
                const auto folders = tray_folders(tmp());
                return (folders.size() == 1 && file_text(folders[0] / "owner").ends_with('\n')) ||
                       first->exited().has_value();
            }));
        first->signal(SIGKILL);
        ASSERT_FALSE(first->wait(30'000ms).killed);
        left = tray_folders(tmp());
        ASSERT_EQ(left.size(), 1u);
    }
    // A folder that is not a run's (no owner named in it) stays.
    fs::create_directories(tmp() / "pb-tray-other");

    auto second = start_desktop(display);
    ASSERT_TRUE(
        testing::Wait("the killed run's folder removed").within(kStartDeadline).every(20ms).until([&] {
            return !fs::exists(left[0]) || second->exited().has_value();
        }));
    EXPECT_FALSE(fs::exists(left[0]));
    ASSERT_TRUE(testing::Wait("the second run's tray folder").within(kStartDeadline).every(20ms).until([&] {
        return tray_folders(tmp()).size() == 2 || second->exited().has_value();
    }));
    EXPECT_TRUE(fs::exists(tmp() / "pb-tray-other"));
    second->signal(SIGTERM);
    const testing::Exit exit = second->wait(60'000ms);
    EXPECT_TRUE(exit.ok()) << exit.describe();
    // Its own folder goes with the run.
    EXPECT_EQ(tray_folders(tmp()), std::vector<fs::path>{tmp() / "pb-tray-other"});
}

}  // namespace
}  // namespace pb
