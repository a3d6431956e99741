// The command bridge end to end: plumeboard-desktop --headless in a fresh
// PB_HOME, talked to line by line, with the files it leaves checked on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/loopback_proxy.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace pb {
namespace {

namespace fs = std::filesystem;

// One plumeboard-desktop --headless process in a fresh PB_HOME, talked to
// through the shared child-process helper: every wait has a deadline, and a
// process that does not end in time is killed.
class Desktop {
public:
    explicit Desktop(const std::string& name, std::map<std::string, std::optional<std::string>> env = {})
        : m_dir(m_temp.path() / ("bridge-" + name)) {
        fs::create_directories(home());
        env["PB_HOME"] = home().string();
        m_child = std::make_unique<testing::Child>(
            testing::Command{PB_DESKTOP_EXE, {"--headless"}, std::move(env)});
    }

    bool started() const { return m_child->started(); }
    fs::path home() const { return m_dir / "home"; }

    void send(const std::string& line) { (void)m_child->send(line); }

    // Reads output until a line satisfies `match`; nothing when the time is
    // over or the output ends first.
    std::optional<std::string> wait_for(const std::function<bool(const std::string&)>& match) {
        return m_child->wait_for(match);
    }
    std::optional<std::string> wait_for_line(const std::string& line) { return m_child->wait_for_line(line); }

    // Closes the input, reads the rest of the output and returns the exit
    // code (-1 when the process had to be killed).
    int finish() { return m_child->finish().code; }

    std::vector<std::string> lines() const { return m_child->lines(); }
    std::string err() const { return m_child->err(); }

private:
    testing::TempDir m_temp;  // outlives the process
    fs::path m_dir;
    std::unique_ptr<testing::Child> m_child;
};

std::string call(int id, const std::string& command, const std::string& args = "{}") {
    return "{\"id\":" + std::to_string(id) + ",\"call\":" + json::string_literal(command) +
           ",\"args\":" + args + "}";
}

// The text under `key` in a defaults suite file, or "<missing>".
std::string defaults_value(const fs::path& suite_file, const std::string& key) {
    auto doc = json::Document::parse(pb::testing::file_text(suite_file));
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

    const auto lines = app.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         R"({"id":1,"ok":{"ok":true,"bytes":)" + std::to_string(sorted.size()) + "}}"),
              1)
        << app.err();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), R"({"exit":0})");
    for (const char* group : kGroups) {
        EXPECT_EQ(pb::testing::file_text(app.home() / "groups" / group / "timetable-widget-v1.json"), sorted)
            << group;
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
        const auto lines = app.lines();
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
                               {"no_proxy", std::nullopt},
                               {"NO_PROXY", std::nullopt}});
    ASSERT_TRUE(app.started());
    app.send(call(1, "get_app_zoom"));
    EXPECT_TRUE(app.wait_for_line(R"({"id":1,"ok":1.0})")) << app.err();
    app.send(R"({"wait":1.0})");
    EXPECT_EQ(app.finish(), 0) << app.err();
    // The program has ended: whatever it sent is queued before the marker.
    ASSERT_TRUE(proxy.settle());
    EXPECT_TRUE(proxy.requests().empty()) << proxy.requests().front();
    EXPECT_EQ(app.err().find("[plumeboard] update"), std::string::npos) << app.err();
    EXPECT_EQ(app.err().find("updater unavailable"), std::string::npos) << app.err();
}

}  // namespace
}  // namespace pb
