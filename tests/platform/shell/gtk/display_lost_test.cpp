// Both GTK programs on an X server of their own that goes away under them:
// one line on standard error naming the display, the exit path (the tray's
// folder removed) and status 1. And a folder of the tray that a killed run
// left behind, removed by the next start. The programs run as processes, with
// the temporary folder and the home inside the test's own folder, beside the
// tray host and notification server of the demo session on this session bus.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/wait.hpp"

extern char** environ;

namespace pb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A sanitised program starting a web process on a loaded machine takes its
// time; the deadline only keeps a broken run from hanging the test.
constexpr auto kStartDeadline = 120'000ms;

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// A process with its output in files and the environment given.
class Child {
public:
    Child(std::vector<std::string> argv, const std::vector<std::string>& env, const fs::path& out,
          const fs::path& err, int stdin_fd = -1, int extra_fd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
        if (extra_fd >= 0) posix_spawn_file_actions_adddup2(&actions, extra_fd, 3);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<std::string> envs = env;
        std::vector<char*> envp;
        for (auto& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);
        m_started = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (m_started && !m_status) {
            ::kill(m_pid, SIGKILL);
            wait_for(10'000ms);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_started; }
    pid_t pid() const { return m_pid; }
    void signal(int sig) const { ::kill(m_pid, sig); }

    // The wait status once the process has ended within `deadline`.
    std::optional<int> wait_for(std::chrono::milliseconds deadline) {
        if (m_status || !m_started) return m_status;
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (true) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = status;
                break;
            }
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(10ms);
        }
        return m_status;
    }

private:
    pid_t m_pid = 0;
    bool m_started = false;
    std::optional<int> m_status;
};

std::vector<std::string> with(std::vector<std::string> env, const std::vector<std::string>& more) {
    for (const auto& m : more) {
        const auto name = m.substr(0, m.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
        env.push_back(m);
    }
    return env;
}

std::vector<std::string> current_environment() {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) out.emplace_back(*e);
    return out;
}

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
        for (const char* dir : {"tmp", "home", "logs"}) fs::create_directories(m_dir.path() / dir);
        // The tray's host and the notification server, until their input closes.
        int in[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        m_services_in = in[1];
        m_services.emplace(std::vector<std::string>{PB_BUS_SERVICES}, current_environment(),
                           log("services.out"), log("services.err"), in[0]);
        ::close(in[0]);
        ASSERT_TRUE(m_services->started());
        ASSERT_TRUE(testing::Wait("the bus services").within(kStartDeadline).every(20ms).until([&] {
            return read_text(log("services.out")).find("ready") != std::string::npos;
        }));
    }
    void TearDown() override {
        if (m_services_in >= 0) ::close(m_services_in);
        if (m_services) m_services->wait_for(10'000ms);
        if (m_xvfb) {
            m_xvfb->signal(SIGTERM);
            m_xvfb->wait_for(10'000ms);
        }
    }

    fs::path log(const std::string& name) const { return m_dir.path() / "logs" / name; }
    fs::path tmp() const { return m_dir.path() / "tmp"; }

    // An X server of the test's own; its display name (":N").
    std::string start_x() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return {};
        m_xvfb.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                                                "1024x768x24", "-nolisten", "tcp"},
                       current_environment(), log("xvfb.out"), log("xvfb.err"), -1, fds[1]);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        ::close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }

    std::vector<std::string> program_environment(const std::string& display) const {
        return with(current_environment(),
                    {"DISPLAY=" + display, "GDK_BACKEND=x11", "TMPDIR=" + tmp().string(),
                     "PB_HOME=" + (m_dir.path() / "home").string()});
    }

    std::unique_ptr<Child> start_desktop(const std::string& display, const std::string& name) {
        auto child =
            std::make_unique<Child>(std::vector<std::string>{PB_DESKTOP_EXE, "--demo-page"},
                                    program_environment(display), log(name + ".out"), log(name + ".err"));
        return child;
    }

    testing::TempDir m_dir{"pb-display-lost"};
    int m_services_in = -1;
    std::optional<Child> m_services;
    std::optional<Child> m_xvfb;
};

// The one line each program writes, its status and what it leaves.
TEST_F(DisplayLost, EachProgramSaysSoOnceAndEndsWithStatusOneLeavingNoTrayFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        const char* ready_file;
        const char* ready_text;
        const char* prefix;
    };
    const std::vector<Case> cases = {
        // The desktop program is up once its tray is (below).
        {"desktop", {PB_DESKTOP_EXE, "--demo-page"}, nullptr, nullptr, "plumeboard-desktop: "},
        {"host", {PB_WIDGETS_EXE, "host"}, "host.out", "\"shown\"", "plumeboard-widgets: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string display = start_x();
        ASSERT_FALSE(display.empty());
        Child program(c.argv, program_environment(display), log(std::string(c.name) + ".out"),
                      log(std::string(c.name) + ".err"));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(testing::Wait("the program ready").within(kStartDeadline).every(20ms).until([&] {
            const bool ready = c.ready_file
                                   ? read_text(log(c.ready_file)).find(c.ready_text) != std::string::npos
                                   : !tray_folders(tmp()).empty();
            return ready || program.wait_for(0ms).has_value();
        }));
        ASSERT_FALSE(program.wait_for(0ms).has_value()) << read_text(log(std::string(c.name) + ".err"));

        m_xvfb->signal(SIGTERM);
        ASSERT_TRUE(m_xvfb->wait_for(30'000ms).has_value());
        m_xvfb.reset();
        const auto status = program.wait_for(60'000ms);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        const std::string err = read_text(log(std::string(c.name) + ".err"));
        // A sanitizer's report ends the program with status 1 too.
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            EXPECT_EQ(err.find(report), std::string::npos) << err;
        const auto said = lines_with(err, "lost the connection to the display");
        ASSERT_EQ(said.size(), 1u) << err;
        EXPECT_EQ(said[0], c.prefix + std::string("lost the connection to the display ") + display);
        for (const auto& left : tray_folders(tmp()))
            ADD_FAILURE() << "left " << left << " owner " << read_text(left / "owner") << " pid "
                          << program.pid() << "\n"
                          << err;
        if (std::string(c.name) == "host") {
            EXPECT_NE(read_text(log("host.out")).find("{\"exit\":1}"), std::string::npos);
        }
    }
}

// A run killed outright leaves its tray folder; the next start removes it
// and keeps its own.
TEST_F(DisplayLost, AStartAfterAKilledRunRemovesThatRunsTrayFolder) {
    const std::string display = start_x();
    ASSERT_FALSE(display.empty());
    std::vector<fs::path> left;
    {
        auto first = start_desktop(display, "first");
        // Killed once its folder names it: a run killed before that is not
        // known to have ended.
        ASSERT_TRUE(
            testing::Wait("the first run's named tray folder").within(kStartDeadline).every(20ms).until([&] {
                const auto folders = tray_folders(tmp());
                return (folders.size() == 1 && read_text(folders[0] / "owner").ends_with('\n')) ||
                       first->wait_for(0ms).has_value();
            }));
        first->signal(SIGKILL);
        ASSERT_TRUE(first->wait_for(30'000ms).has_value());
        left = tray_folders(tmp());
        ASSERT_EQ(left.size(), 1u);
    }
    // A folder that is not a run's (no owner named in it) stays.
    fs::create_directories(tmp() / "pb-tray-other");

    auto second = start_desktop(display, "second");
    ASSERT_TRUE(
        testing::Wait("the killed run's folder removed").within(kStartDeadline).every(20ms).until([&] {
            return !fs::exists(left[0]) || second->wait_for(0ms).has_value();
        }));
    EXPECT_FALSE(fs::exists(left[0]));
    ASSERT_TRUE(testing::Wait("the second run's tray folder").within(kStartDeadline).every(20ms).until([&] {
        return tray_folders(tmp()).size() == 2 || second->wait_for(0ms).has_value();
    }));
    EXPECT_TRUE(fs::exists(tmp() / "pb-tray-other"));
    second->signal(SIGTERM);
    const auto status = second->wait_for(60'000ms);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // Its own folder goes with the run.
    EXPECT_EQ(tray_folders(tmp()), std::vector<fs::path>{tmp() / "pb-tray-other"});
}

}  // namespace
}  // namespace pb
