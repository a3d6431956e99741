// The command bridge end to end: plumeboard-desktop --headless in a fresh
// PB_HOME, talked to line by line, with the files it leaves checked on disk.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/loopback_proxy.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace pb {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One plumeboard-desktop --headless process with pipes on its standard input
// and output; standard error goes to a file. Every wait has a deadline, and
// a process that does not end in time is killed.
class Desktop {
public:
    explicit Desktop(const std::string& name, std::map<std::string, std::string> env = {}) {
        m_dir = m_temp.path() / ("bridge-" + name);
        fs::create_directories(home());
        env["PB_HOME"] = home().string();

        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string v(*e);
            if (!env.count(v.substr(0, v.find('=')))) vars.push_back(v);
        }
        for (const auto& [k, v] : env)
            if (!v.empty()) vars.push_back(k + "=" + v);  // an empty value unsets
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);

        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string err = (m_dir / "err.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        char arg0[] = "plumeboard-desktop";
        char arg1[] = "--headless";
        char* argv[] = {arg0, arg1, nullptr};
        if (::posix_spawn(&m_pid, PB_DESKTOP_EXE, &actions, nullptr, argv, envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Desktop() {
        close_input();
        (void)finish(1s);
        if (m_out >= 0) ::close(m_out);
    }

    bool started() const { return m_pid > 0; }
    fs::path home() const { return m_dir / "home"; }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (m_in >= 0) (void)!::write(m_in, text.data(), text.size());
    }
    void close_input() {
        if (m_in >= 0) ::close(m_in);
        m_in = -1;
    }

    // Reads output until a line satisfies `match`; nothing when the time is
    // over or the output ends first.
    std::optional<std::string> wait_for(const std::function<bool(const std::string&)>& match,
                                        std::chrono::milliseconds limit = 20s) {
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            if (match(m_lines[i])) return m_lines[i];
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline && m_out >= 0) {
            const std::size_t before = m_lines.size();
            if (!read_some(10)) break;
            for (std::size_t i = before; i < m_lines.size(); ++i)
                if (match(m_lines[i])) return m_lines[i];
        }
        return std::nullopt;
    }
    std::optional<std::string> wait_for_line(const std::string& line) {
        return wait_for([&](const std::string& l) { return l == line; });
    }

    // Closes the input, reads the rest of the output and returns the exit
    // code (-1 when the process had to be killed).
    int finish(std::chrono::milliseconds limit = 30s) {
        close_input();
        if (m_pid <= 0) return m_code;
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline && m_out >= 0 && read_some(10)) {
        }
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                m_pid = -1;
                return m_code = -1;
            }
            std::this_thread::sleep_for(2ms);
        }
        m_pid = -1;
        return m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::vector<std::string>& lines() const { return m_lines; }
    std::string err() const {
        std::ifstream in(m_dir / "err.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    // False at the end of the output.
    bool read_some(int timeout_ms) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return true;
        char buf[4096];
        const auto n = ::read(m_out, buf, sizeof buf);
        if (n <= 0) {
            ::close(m_out);
            m_out = -1;
            return false;
        }
        m_partial.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = m_partial.find('\n')) != std::string::npos;) {
            m_lines.push_back(m_partial.substr(0, nl));
            m_partial.erase(0, nl + 1);
        }
        return true;
    }

    testing::TempDir m_temp;  // outlives the process: the destructor's body ends it
    fs::path m_dir;
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_code = -1;
    std::string m_partial;
    std::vector<std::string> m_lines;
};

std::string call(int id, const std::string& command, const std::string& args = "{}") {
    return "{\"id\":" + std::to_string(id) + ",\"call\":" + json::string_literal(command) +
           ",\"args\":" + args + "}";
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text under `key` in a defaults suite file, or "<missing>".
std::string defaults_value(const fs::path& suite_file, const std::string& key) {
    auto doc = json::Document::parse(read_text(suite_file));
    if (!doc.ok()) return "<missing>";
    auto v = doc->root()[key];
    if (v.error() || !v.value_unsafe().is_string()) return "<missing>";
    return std::string(std::string_view(v.value_unsafe().get_string().value_unsafe()));
}

const char* const kGroups[] = {"PB4DESK7Q2.group.app.plumeboard.desktop", "group.app.plumeboard.desktop"};

TEST(BridgeEndToEnd, WidgetSnapshotLandsSortedInBothContainersAndSuites) {
    // Keys out of order at two levels, Korean text, and the call as the last
    // line: its answer must still come before the exit.
    const std::string snapshot =
        R"({"version":1,"generatedAtMs":1765843200000,"dayKey":"2026-12-16",)"
        R"("deepLink":"plumeboard://calendar?view=timegrid","blocks":[{"title":"수학","start":2,"end":3}]})";
    const std::string sorted =
        R"({"blocks":[{"end":3,"start":2,"title":"수학"}],"dayKey":"2026-12-16",)"
        R"("deepLink":"plumeboard://calendar?view=timegrid","generatedAtMs":1765843200000,"version":1})";
    Desktop app("widget-snapshot");
    ASSERT_TRUE(app.started());
    app.send(call(1, "widget_set_snapshot", R"({"snapshot":)" + snapshot + "}"));
    EXPECT_EQ(app.finish(), 0) << app.err();

    const auto& lines = app.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         R"({"id":1,"ok":{"ok":true,"bytes":)" + std::to_string(sorted.size()) + "}}"),
              1)
        << app.err();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), R"({"exit":0})");
    for (const char* group : kGroups) {
        EXPECT_EQ(read_text(app.home() / "groups" / group / "timetable-widget-v1.json"), sorted) << group;
        EXPECT_EQ(
            defaults_value(app.home() / "defaults" / (std::string(group) + ".json"), "pb.timetableWidget.v1"),
            sorted)
            << group;
    }
}

TEST(BridgeEndToEnd, RunningCallsAnswerOnceBeforeTheExit) {
    const std::string snapshot = R"({"snapshot":{"version":1,"dayKey":"2026-12-16","blocks":[],)"
                                 R"("deepLink":"plumeboard://calendar"}})";
    struct Row {
        const char* name;
        std::vector<std::string> input;
        std::map<int, std::string> answers;  // id -> the whole answer line
    };
    const Row rows[] = {
        {"end-of-input",
         {call(1, "widget_set_snapshot", snapshot), call(2, "widget_clear_snapshot")},
         {{1, R"({"id":1,"ok":{"ok":true,"bytes":82}})"}, {2, R"({"id":2,"ok":null})"}}},
        {"exit-line",
         {call(1, "widget_set_snapshot", snapshot), R"({"run":"exit"})", call(2, "get_app_zoom")},
         {{1, R"({"id":1,"ok":{"ok":true,"bytes":82}})"}}},
        // No fix ever comes: the native request's own time-out answers, on
        // virtual time, for both requests at once.
        {"location-without-fix",
         {R"({"location":null})", call(1, "desktop_location"), call(2, "desktop_location")},
         {{1, R"({"id":1,"err":"timeout"})"}, {2, R"({"id":2,"err":"timeout"})"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Desktop app(row.name);
        ASSERT_TRUE(app.started());
        for (const auto& l : row.input) app.send(l);
        EXPECT_EQ(app.finish(), 0) << app.err();
        const auto& lines = app.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), R"({"exit":0})");
        int answers = 0;
        for (const auto& l : lines) answers += l.rfind("{\"id\":", 0) == 0;
        EXPECT_EQ(answers, static_cast<int>(row.answers.size())) << "one answer per call read";
        for (const auto& [id, answer] : row.answers)
            EXPECT_EQ(std::count(lines.begin(), lines.end(), answer), 1) << answer << "\n" << app.err();
        EXPECT_EQ(app.err().find("still running"), std::string::npos) << app.err();
    }
}

TEST(BridgeEndToEnd, ScriptedLocationIsAnsweredRounded) {
    Desktop app("location");
    ASSERT_TRUE(app.started());
    app.send(R"({"location":{"lat":37.566,"lon":126.974}})");
    app.send(call(1, "desktop_location"));
    // The location services answer on the main queue, which runs while the
    // driver handles lines.
    app.send(R"({"wait":2})");
    EXPECT_TRUE(app.wait_for_line(R"({"id":1,"ok":{"lat":37.57,"lon":126.97}})")) << app.err();
    app.send(R"({"location":{"lat":-0.004,"lon":127}})");
    app.send(call(2, "desktop_location"));
    app.send(R"({"wait":2})");
    EXPECT_TRUE(app.wait_for_line(R"({"id":2,"ok":{"lat":-0.0,"lon":127.0}})")) << app.err();
    app.send(R"({"location":{"lat":1}})");
    EXPECT_EQ(app.finish(), 0);
    EXPECT_NE(app.err().find("[headless] bad input line: location needs lat and lon"), std::string::npos)
        << app.err();
}

TEST(BridgeEndToEnd, NotificationsReachTheNotificationCentre) {
    Desktop app("notify");
    ASSERT_TRUE(app.started());
    app.send(
        call(1, "desktop_notify", R"({"title":"검토 요청","body":"노트를 확인해 주세요","tag":"review-7"})"));
    EXPECT_TRUE(app.wait_for_line(R"({"id":1,"ok":null})")) << app.err();
    EXPECT_TRUE(app.wait_for_line(
        R"({"notification":{"id":"review-7","title":"검토 요청","body":"노트를 확인해 주세요"}})"))
        << app.err();

    // The tray's test item, whatever the permission answer.
    app.send(R"({"tray":"tray_test"})");
    EXPECT_TRUE(app.wait_for_line(
        R"({"notification":{"id":"pb-test","title":"Plumeboard","body":"알림이 잘 도착했어요. 이제 검토 요청과 아침 요약도 여기로 옵니다."}})"))
        << app.err();
    EXPECT_EQ(app.finish(), 0) << app.err();
}

TEST(BridgeEndToEnd, HeadlessRunMakesNoNetworkRequest) {
    // Every proxy variable points at a loopback listener: a request that
    // honours them shows up there instead of leaving the machine.
    testing::LoopbackProxy proxy;
    ASSERT_GT(proxy.port(), 0);
    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
    Desktop app("no-network", {{"https_proxy", address},
                               {"HTTPS_PROXY", address},
                               {"http_proxy", address},
                               {"ALL_PROXY", address},
                               {"all_proxy", address},
                               {"no_proxy", ""},
                               {"NO_PROXY", ""}});
    ASSERT_TRUE(app.started());
    app.send(call(1, "get_app_zoom"));
    EXPECT_TRUE(app.wait_for_line(R"({"id":1,"ok":1.0})")) << app.err();
    app.send(R"({"wait":1.0})");
    EXPECT_EQ(app.finish(), 0) << app.err();
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(proxy.requests().empty()) << proxy.requests().front();
    EXPECT_EQ(app.err().find("[plumeboard] update"), std::string::npos) << app.err();
    EXPECT_EQ(app.err().find("updater unavailable"), std::string::npos) << app.err();
}

}  // namespace
}  // namespace pb
