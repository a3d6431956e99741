// `plumeboard-widgets host` as one of a user's session: one host at a time
// (a second one says so and ends, the claim goes with a host killed by
// SIGKILL), a host that ends with its session bus, and a position of the
// settings off every monitor moved inside.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/json/document.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/x11.hpp"

namespace pb::widgetkit {
namespace {

// A host starting beside other tests on a loaded machine can take its time.
constexpr std::chrono::milliseconds kHostDeadline = pb::testing::kChildRunDeadline;

class HostSessionTest : public ::testing::Test {
protected:
    // The X server is read through GDK's connection.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    void write_settings(const std::string& text) {
        std::filesystem::create_directories(home / "widgetkit");
        std::ofstream(home / "widgetkit/widgets.json") << text;
    }
    pb::testing::Command host() const {
        return {PB_WIDGETS_EXE,
                {"host"},
                {{"PB_HOME", home.string()},
                 {"HOME", home.string()},
                 {"XDG_DATA_HOME", (home / "share").string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"TZ", "Asia/Seoul"},
                 {"LANG", "C"}}};
    }
    // A host on the bus at `address` (a session bus of the test's own).
    pb::testing::Command host_on(const std::string& address) const {
        auto command = host();
        command.env["DBUS_SESSION_BUS_ADDRESS"] = address;
        // That bus has no accessibility bus to offer.
        command.env["NO_AT_BRIDGE"] = "1";
        return command;
    }

    pb::testing::TempDir m_dir{"pb-host-session"};
    std::filesystem::path home = m_dir.path();
};

bool is_shown(const std::string& line) {
    return line.find("\"shown\":") != std::string::npos;
}

std::vector<std::string> diagnostics(const pb::testing::Child& child) {
    std::vector<std::string> out;
    for (const auto& l : child.err_lines())
        if (l.starts_with("plumeboard-widgets")) out.push_back(l);
    return out;
}

TEST_F(HostSessionTest, ASecondHostSaysSoAndEndsAndAKilledHostLeavesNoClaimBehind) {
    write_settings(R"([{"kind":"timetable"}])");
    pb::testing::Child first(host());
    ASSERT_TRUE(first.started()) << first.error();
    ASSERT_TRUE(first.wait_for(is_shown, kHostDeadline)) << first.err();

    pb::testing::Child second(host());
    ASSERT_TRUE(second.started()) << second.error();
    const auto ended = second.wait();
    EXPECT_TRUE(ended.ok()) << ended.describe();
    const auto lines = diagnostics(second);
    ASSERT_EQ(lines.size(), 1u) << second.err();
    EXPECT_NE(lines[0].find("another widget host runs in this session"), std::string::npos) << lines[0];
    EXPECT_FALSE(second.find_line(is_shown).has_value()) << second.out();
    EXPECT_FALSE(first.exited().has_value()) << "the first host ended too";

    // SIGKILL gives the host no time to let go: the bus drops its name.
    first.signal(SIGKILL);
    (void)first.wait();
    pb::testing::Child third(host());
    ASSERT_TRUE(third.started()) << third.error();
    EXPECT_TRUE(third.wait_for(is_shown, kHostDeadline)) << third.err();
    EXPECT_TRUE(diagnostics(third).empty()) << third.err();
}

// A session bus of the test's own, which the test can end.
class PrivateBus {
public:
    explicit PrivateBus(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "bus.conf")
            << "<busconfig><type>session</type><listen>unix:dir=" << dir.string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
        m_daemon.emplace(
            pb::testing::Command{"dbus-daemon",
                                 {"--nofork", "--nopidfile", "--nosyslog",
                                  "--config-file=" + (dir / "bus.conf").string(), "--print-address=1"}});
        if (auto line = m_daemon->wait_for([](const std::string& l) { return !l.empty(); }))
            m_address = *line;
    }
    const std::string& address() const { return m_address; }
    void end() {
        m_daemon->signal(SIGTERM);
        (void)m_daemon->wait();
    }

private:
    std::optional<pb::testing::Child> m_daemon;
    std::string m_address;
};

TEST_F(HostSessionTest, AHostEndsWithItsSessionBusSoTheNextSessionsHostIsTheOnlyOne) {
    // No settings: the five default widgets.
    auto shown_all = [](pb::testing::Child& child) {
        std::size_t shown = 0;
        return child
            .wait_for([&](const std::string& l) { return is_shown(l) && ++shown == 5; }, kHostDeadline)
            .has_value();
    };
    PrivateBus first_bus(home / "bus1");
    ASSERT_FALSE(first_bus.address().empty());
    pb::testing::Child first(host_on(first_bus.address()));
    ASSERT_TRUE(first.started()) << first.error();
    ASSERT_TRUE(shown_all(first)) << first.err();

    first_bus.end();
    const auto ended = first.wait();
    EXPECT_TRUE(ended.ok()) << ended.describe();
    EXPECT_EQ(diagnostics(first),
              std::vector<std::string>{"plumeboard-widgets host: the session bus closed; the host ends"})
        << first.err();

    PrivateBus second_bus(home / "bus2");
    ASSERT_FALSE(second_bus.address().empty());
    pb::testing::Child second(host_on(second_bus.address()));
    ASSERT_TRUE(second.started()) << second.error();
    ASSERT_TRUE(shown_all(second)) << second.err();
    EXPECT_TRUE(diagnostics(second).empty()) << second.err();
    second.signal(SIGTERM);
    EXPECT_TRUE(second.wait().ok());
    second_bus.end();
}

TEST_F(HostSessionTest, APositionOffEveryMonitorIsMovedIntoTheNearestWithOneLine) {
    // gtk_session's one monitor is 1440×900 with no panel: the work area is
    // the whole screen.
    write_settings(R"([{"kind":"timetable","position":{"x":5000,"y":40}},)"
                   R"({"kind":"dashboard","position":{"x":40,"y":300}}])");
    pb::testing::Child child(host());
    ASSERT_TRUE(child.started()) << child.error();
    std::vector<std::string> shown;
    ASSERT_TRUE(child.wait_for(
        [&](const std::string& l) {
            if (is_shown(l)) shown.push_back(l);
            return shown.size() == 2;
        },
        kHostDeadline))
        << child.err();

    const auto lines = diagnostics(child);
    ASSERT_EQ(lines.size(), 1u) << child.err();
    EXPECT_NE(
        lines[0].find("timetable at (5000, 40) lies off every monitor's work area; moved to (1076, 40)"),
        std::string::npos)
        << lines[0];

    struct Expected {
        std::string kind;
        int x, y;
    };
    for (const Expected& e : {Expected{"timetable", 1076, 40}, Expected{"dashboard", 40, 300}}) {
        SCOPED_TRACE(e.kind);
        std::optional<std::string> line;
        for (const auto& l : shown)
            if (l.find("." + e.kind + "\"") != std::string::npos) line = l;
        ASSERT_TRUE(line);
        auto doc = json::Document::parse(*line);
        ASSERT_TRUE(doc.ok()) << *line;
        const auto frame = doc->root()["frame"].get_array().value();
        std::vector<double> f;
        for (auto v : frame)
            f.push_back(v.is_double() ? v.get_double().value() : double(v.get_int64().value()));
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[0], e.x);
        EXPECT_EQ(f[1], e.y);
        // Where the X server has the window: the frame with its shadow margin.
        const auto id = doc->root()["window"].get_uint64().value();
        const auto info = pb::testing::x11::info(id);
        EXPECT_TRUE(info.mapped);
        EXPECT_EQ(info.x, e.x - 8);
        EXPECT_EQ(info.y, e.y - 8);
    }
    child.signal(SIGTERM);
    EXPECT_TRUE(child.wait().ok());
}

}  // namespace
}  // namespace pb::widgetkit
