// `plumeboard-widgets host` in a private X server, driven from outside as a
// person's desktop would drive it: the snapshot stored by the desktop
// program, the reload marker it touches, a click through XTest, a URL handler
// found through the XDG places of a temporary home, a fake appearance portal
// on the private bus, and screenshots for what is shown.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "platform/ui/gtk/screen_capture.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "support/child_process.hpp"
#include "support/fake_dbus/fake_dbus.hpp"
#include "support/temp_dir.hpp"
#include "support/x11.hpp"

namespace pb::testing {
// X's stacking order of the root window's children, bottom first.
std::vector<unsigned long> x_stacking_order();
}  // namespace pb::testing

namespace pb::widgetkit {
namespace {

using pb::testing::Screenshot;

// A sanitised host starting beside other tests on a loaded machine can take
// its time; the deadline only keeps a broken host from hanging the test.
constexpr std::chrono::milliseconds kHostDeadline{90'000};
static_assert(kHostDeadline < pb::testing::kReaperLimit, "a wait for the host ends below the runner's limit");

::testing::AssertionResult pump_until(std::string what, const std::function<bool()>& done) {
    return pb::testing::pump_until(std::move(what), done, kHostDeadline);
}

// 2026-09-10 10:20 in Seoul.
constexpr double kTenTwenty = 1789003200;

std::string block(const std::string& id, const std::string& title, int start, int end) {
    return R"({"id":")" + id + R"(","noteId":"n-)" + id + R"(","taskId":"t-)" + id + R"(","title":")" +
           title + R"(","noteTitle":"Plan","startMinute":)" + std::to_string(start) + R"(,"endMinute":)" +
           std::to_string(end) + R"(,"done":false,"inProgress":false,"inherited":false})";
}

// A day in Seoul with three blocks; `generated` in milliseconds.
std::string snapshot(long long generated, const std::string& last_title) {
    return R"({"version":1,"generatedAtMs":)" + std::to_string(generated) +
           R"(,"timezone":"Asia/Seoul","dayKey":"2026-09-10","dateLabel":"Thu, Sep 10","locale":"en",)"
           R"("counts":{"total":3,"completed":0,"inProgress":0,"scheduledMinutes":180},"blocks":[)" +
           block("a", "Write report", 540, 620) + "," + block("b", "Review", 620, 660) + "," +
           block("c", last_title, 660, 720) +
           R"(],"unscheduled":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})";
}

// One running host, its report lines and its diagnostics, through the
// shared child helper.
class HostProcess {
public:
    // `tz`: the zone given in TZ; empty leaves TZ unset, so the host reads
    // the zone from its zone link.
    HostProcess(const std::filesystem::path& home, std::vector<std::string> args,
                std::string tz = "Asia/Seoul")
        : m_child(command(home, std::move(args), std::move(tz))) {}

    bool started() const { return m_child.started(); }
    const std::string& error() const { return m_child.error(); }

    // Ends the host (SIGTERM) and gives its exit code.
    int stop() {
        if (!m_child.exited()) m_child.signal(SIGTERM);
        return wait();
    }
    // Waits for the host to end by itself.
    int wait() { return m_child.wait().code; }
    bool exited() { return m_child.exited().has_value(); }
    int pid() const { return m_child.pid(); }

    std::vector<std::string> lines() const { return m_child.lines(); }
    std::string err() const { return m_child.err(); }
    std::vector<std::string> diagnostics() const {
        std::vector<std::string> out;
        for (const auto& l : m_child.err_lines())
            if (l.starts_with("plumeboard-widgets")) out.push_back(l);
        return out;
    }
    // The report lines that hold `member` (a JSON key, quoted).
    std::vector<std::string> with(const std::string& member) const {
        std::vector<std::string> out;
        for (const auto& l : lines())
            if (l.find("\"" + member + "\":") != std::string::npos) out.push_back(l);
        return out;
    }

private:
    static pb::testing::Command command(const std::filesystem::path& home, std::vector<std::string> args,
                                        std::string tz) {
        args.insert(args.begin(), "host");
        return {PB_WIDGETS_EXE,
                std::move(args),
                {{"PB_HOME", home.string()},
                 {"HOME", home.string()},
                 {"XDG_DATA_HOME", (home / "share").string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"TZ", tz.empty() ? std::nullopt : std::optional<std::string>(std::move(tz))},
                 {"LANG", "C"},
                 {"LANGUAGE", ""}}};
    }

    pb::testing::Child m_child;
};

// A report line read back.
struct Line {
    json::Document doc;
    json::Element root() const { return doc.root(); }
    std::string text(const char* key) const {
        auto v = root()[key];
        return v.is_string() ? std::string(v.get_string().value()) : std::string();
    }
    double number(const char* key) const {
        auto v = root()[key];
        if (v.is_int64()) return static_cast<double>(v.get_int64().value());
        if (v.is_uint64()) return static_cast<double>(v.get_uint64().value());
        return v.is_double() ? v.get_double().value() : NAN;
    }
    std::vector<double> numbers(const char* key) const {
        std::vector<double> out;
        auto v = root()[key];
        if (!v.is_array()) return out;
        const json::Array items = v.get_array().value();
        for (auto e : items)
            out.push_back(e.is_double() ? e.get_double().value()
                                        : static_cast<double>(e.get_int64().value()));
        return out;
    }
};

Line parse(const std::string& text) {
    auto doc = json::Document::parse(text);
    EXPECT_TRUE(doc.ok()) << text;
    if (!doc.ok()) return Line{json::Document::parse("{}").value()};
    return Line{std::move(doc).value()};
}

struct Shown {
    std::string kind;
    ui::Rect frame;
    unsigned long window = 0;
};

std::vector<Shown> shown_windows(const HostProcess& host) {
    std::vector<Shown> out;
    for (const auto& l : host.with("shown")) {
        Line line = parse(l);
        auto f = line.numbers("frame");
        if (f.size() != 4) continue;
        out.push_back({line.text("shown"),
                       {f[0], f[1], f[2], f[3]},
                       static_cast<unsigned long>(line.number("window"))});
    }
    return out;
}

const char* kPortalXml = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

// The appearance portal as a desktop offers it: answers color-scheme.
class FakePortal final : public pb::testing::FakeBusService {
public:
    FakePortal()
        : FakeBusService("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kPortalXml) {}
    std::atomic<std::uint32_t> scheme{2};

    void change(std::uint32_t value) {
        scheme = value;
        emit("SettingChanged", g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                             g_variant_new_uint32(value)));
    }

protected:
    GVariant* on_call(const std::string&, const std::string& method, GVariant* parameters,
                      std::string& error_name) override {
        const gchar* ns = nullptr;
        const gchar* key = nullptr;
        if (method != "Read") {
            error_name = "org.freedesktop.DBus.Error.UnknownMethod";
            return nullptr;
        }
        g_variant_get(parameters, "(&s&s)", &ns, &key);
        if (g_strcmp0(ns, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
            error_name = "org.freedesktop.portal.Error.NotFound";
            return nullptr;
        }
        // As the portal answers Read: the value in a variant in a variant.
        return g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(scheme.load())));
    }
};

double luminance(std::uint32_t rgb) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

class GtkWidgetHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    void SetUp() override {
        std::filesystem::create_directories(home / "share/applications");
        std::filesystem::create_directories(home / "config");
        // A recording handler for the program's scheme, as the desktop finds it.
        const auto recorder = home / "record-url";
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (home / "opened.txt").string()
                                << "'\n";
        std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
        std::ofstream(home / "share/applications/pb-test-recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
            << " %u\nMimeType=x-scheme-handler/plumeboard;\nNoDisplay=true\n";
        std::ofstream(home / "config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/plumeboard=pb-test-recorder.desktop\n";
    }
    void store(const std::string& text) {
        const std::string input =
            R"({"id":1,"call":"widget_set_snapshot","args":{"snapshot":)" + text + "}}\n";
        const auto run = pb::testing::run_child(
            {PB_DESKTOP_EXE, {"--headless"}, {{"PB_HOME", home.string()}, {"TZ", "Asia/Seoul"}}}, input);
        ASSERT_TRUE(run.exit.ok()) << run.exit.describe() << "\n" << run.err;
        ASSERT_NE(run.out.find(R"({"id":1,"ok":{"ok":true)"), std::string::npos) << run.out << run.err;
    }

    void write_settings(const std::string& text) {
        std::filesystem::create_directories(home / "widgetkit");
        std::ofstream(home / "widgetkit/widgets.json") << text;
    }

    std::vector<std::string> opened() const {
        std::vector<std::string> out;
        std::ifstream in(home / "opened.txt");
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    std::string shot_path(const std::string& name) const { return (home / (name + ".png")).string(); }

    pb::testing::TempDir m_dir{"pb-gtk-host"};
    std::filesystem::path home = m_dir.path();
};

bool painted(const Screenshot& shot, const ui::Rect& r) {
    // Text and symbols in the top-left quarter: more than a flat fill.
    return shot.distinct_colours(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width / 2),
                                 static_cast<int>(r.height / 2)) >= 8;
}

TEST_F(GtkWidgetHostTest, ShowsFiveMediumWidgetsBelowANormalWindowEachPainted) {
    store(snapshot(1788998400000, "Plan tomorrow"));
    // A normal window over a corner of where the first widget goes.
    ui::gtk::ViewWindowOptions options;
    options.background = ui::Rgba{1, 1, 1, 1};
    ui::gtk::ViewWindow normal({150, 40}, options, [](ui::Size) { return ui::DrawList{}; });
    normal.move_to({1320, 500});
    normal.show();
    ASSERT_TRUE(pump_until("the normal window", [&] { return normal.paint_count() > 0 && normal.x11_id(); }));

    HostProcess host(home, {"--now", std::to_string(kTenTwenty + 600)});
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(pump_until("five widgets shown", [&] { return shown_windows(host).size() == 5; }));
    const auto shown = shown_windows(host);
    const std::vector<std::string> kinds = {"timetable", "dashboard", "calendar", "todaynote", "agenda"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(shown[i].kind.ends_with("." + kinds[i])) << shown[i].kind;
        EXPECT_EQ(shown[i].frame.size(), (ui::Size{364, 170})) << shown[i].kind;
    }
    // Right of the screen, below the desktop program's calendar window at its
    // default place (796, 56, 620 × 372), which no widget meets.
    EXPECT_EQ(shown[0].frame.max_x(), 1440 - 16);
    EXPECT_EQ(shown[0].frame.y, 56 + 372 + 16);
    for (const auto& w : shown) {
        const ui::Rect common = ui::intersect(w.frame, ui::Rect{796, 56, 620, 372});
        EXPECT_TRUE(common.width <= 0 || common.height <= 0) << w.kind;
    }

    // Below the normal window in X's stacking order, and so on screen.
    const auto order = pb::testing::x_stacking_order();
    const auto at = [&](unsigned long id) {
        return std::find(order.begin(), order.end(), id) - order.begin();
    };
    for (const auto& w : shown) EXPECT_LT(at(w.window), at(*normal.x11_id())) << w.kind;

    std::optional<Screenshot> shot;
    ASSERT_TRUE(pump_until("every widget painted", [&] {
        shot.emplace(Screenshot::take(shot_path("host_five_widgets")));
        for (const auto& w : shown)
            if (!painted(*shot, w.frame)) return false;
        return true;
    }));
    EXPECT_EQ(shot->pixels_unlike(1325, 505, 90, 30, 0xFFFFFF), 0) << "a widget covers the normal window";
    EXPECT_EQ(host.stop(), 0);
    EXPECT_TRUE(host.diagnostics().empty()) << host.diagnostics().front();
}

// Started by the session, the host shows nothing to a user who never used
// the program and ends at once with one line; once the program stored a
// snapshot, or the user wrote a widgets.json, it shows their widgets.
TEST_F(GtkWidgetHostTest, StartedByTheSessionItShowsNothingUntilTheUserHasWidgetData) {
    HostProcess fresh(home, {"--session"});
    ASSERT_TRUE(fresh.started()) << fresh.error();
    EXPECT_EQ(fresh.wait(), 0);
    EXPECT_TRUE(fresh.lines().empty()) << fresh.lines().front();
    ASSERT_EQ(fresh.diagnostics().size(), 1u);
    EXPECT_EQ(fresh.diagnostics()[0],
              "plumeboard-widgets host: nothing to show: Plumeboard has stored no snapshot for this user and "
              "there is no widgets.json");

    write_settings(R"([{"kind":"agenda"}])");
    HostProcess configured(home, {"--session", "--now", std::to_string(kTenTwenty)});
    ASSERT_TRUE(configured.started()) << configured.error();
    ASSERT_TRUE(pump_until("the configured widget", [&] { return shown_windows(configured).size() == 1; }));
    EXPECT_EQ(configured.stop(), 0);
    std::filesystem::remove(home / "widgetkit/widgets.json");

    store(snapshot(1788998400000, "Plan tomorrow"));
    HostProcess used(home, {"--session", "--now", std::to_string(kTenTwenty)});
    ASSERT_TRUE(used.started()) << used.error();
    ASSERT_TRUE(pump_until("five widgets shown", [&] { return shown_windows(used).size() == 5; }));
    EXPECT_EQ(used.stop(), 0);
    EXPECT_TRUE(used.diagnostics().empty()) << used.diagnostics().front();
}

TEST_F(GtkWidgetHostTest, ANewerSnapshotFromTheDesktopProgramReloadsEveryTimelineOnce) {
    store(snapshot(1788998400000, "Plan tomorrow"));
    HostProcess host(home, {"--now", std::to_string(kTenTwenty + 600)});
    ASSERT_TRUE(host.started()) << host.error();
    auto timetable_painted = [&](const std::string& needle) {
        for (const auto& l : host.with("painted"))
            if (l.find(".timetable\"") != std::string::npos && l.find(needle) != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(pump_until("the first timetable", [&] { return timetable_painted("\"timelines\":1"); }));
    ASSERT_TRUE(pump_until("five widgets shown", [&] { return shown_windows(host).size() == 5; }));

    store(snapshot(1789002000000, "Ship it"));
    ASSERT_TRUE(pump_until("the timetable repainted from the new timeline",
                           [&] { return timetable_painted("\"timelines\":2"); }));
    // Every widget asked for its new timeline.
    ASSERT_TRUE(pump_until("every widget on its second timeline", [&] {
        int n = 0;
        for (const auto& l : host.with("painted"))
            if (l.find("\"timelines\":2") != std::string::npos) ++n;
        return n >= 5;
    }));
    EXPECT_EQ(host.stop(), 0);
    // One store, one reload of all.
    EXPECT_EQ(host.with("reload").size(), 1u);
}

TEST_F(GtkWidgetHostTest, TheTimetableMovesToItsNextBlockOnTimeWithoutAReload) {
    store(snapshot(1788998400000, "Plan tomorrow"));
    write_settings(R"([{"kind":"timetable"}])");
    // Two seconds before the boundary between the first and second block.
    HostProcess host(home, {"--now", std::to_string(kTenTwenty - 2)});
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(pump_until("the entry at the boundary painted", [&] {
        for (const auto& l : host.with("painted"))
            if (parse(l).number("date") == kTenTwenty) return true;
        return false;
    }));
    EXPECT_EQ(host.stop(), 0);
    // The entry before the boundary first, then the boundary's, from the one
    // timeline asked for at start.
    const auto entries = host.with("entry");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_LT(parse(entries[0]).number("date"), kTenTwenty);
    EXPECT_EQ(parse(entries[1]).number("date"), kTenTwenty);
    for (const auto& l : host.with("painted")) EXPECT_NE(l.find("\"timelines\":1"), std::string::npos) << l;
    EXPECT_TRUE(host.with("reload").empty());
}

// The block a painted timetable shows as the one running now: the title
// after "Now", its times and what is left of it.
std::string current_block(const Line& painted) {
    std::vector<std::string> texts;
    auto v = painted.root()["texts"];
    if (!v.is_array()) return {};
    const json::Array items = v.get_array().value();
    for (auto e : items)
        if (e.is_string()) texts.emplace_back(e.get_string().value());
    for (std::size_t i = 0; i + 3 < texts.size(); ++i)
        if (texts[i] == "Now") return texts[i + 3];
    return {};
}

// The desktop's zone link pointed elsewhere, and the wall clock set an hour
// back, each move the timetable's current block at once: the host reloads
// every timeline from the new zone or clock, without a new snapshot.
TEST_F(GtkWidgetHostTest, TheTimetableFollowsAZoneChangeAndAClockSetAnHourBack) {
    struct Case {
        const char* name;
        const char* cause;
        const char* after_zone;  // the link's zone after the change
        double after_clock;      // the clock after the change
    };
    // 10:30 in Seoul is 9:30 in Shanghai; an hour back in Seoul is 9:30 too.
    const double start = kTenTwenty + 600;
    const std::vector<Case> cases = {
        {"zone", "zone", "Asia/Shanghai", 0},
        {"clock", "clock", "Asia/Seoul", start - 3600},
    };
    store(snapshot(1788998400000, "Plan tomorrow"));
    write_settings(R"([{"kind":"timetable"}])");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto link = home / "localtime";
        const auto clock = home / "clock";
        std::filesystem::remove(link);
        std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Seoul", link);
        std::ofstream(clock) << std::to_string(start);
        HostProcess host(home, {"--clock-file", clock.string(), "--zone-link", link.string()}, "");
        ASSERT_TRUE(host.started()) << host.error();
        auto painted_block = [&](const std::string& title) {
            for (const auto& l : host.with("painted"))
                if (current_block(parse(l)) == title) return true;
            return false;
        };
        ASSERT_TRUE(pump_until("Review painted as now", [&] { return painted_block("Review"); }));

        const auto changed = std::chrono::steady_clock::now();
        if (c.after_clock == 0) {
            const auto fresh = home / "localtime.new";
            std::filesystem::create_symlink(std::string("/usr/share/zoneinfo/") + c.after_zone, fresh);
            std::filesystem::rename(fresh, link);
        } else {
            // Written whole and put in place, as a clock is set in one step.
            std::ofstream(home / "clock.new") << std::to_string(c.after_clock);
            std::filesystem::rename(home / "clock.new", clock);
        }
        ASSERT_TRUE(pump_until("Write report painted as now", [&] { return painted_block("Write report"); }));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - changed).count();
        RecordProperty(std::string(c.name) + "_seconds", std::to_string(seconds));
        std::cout << c.name << ": the current block moved " << seconds << " s after the change\n";
        EXPECT_EQ(host.stop(), 0);
        // One reload, for the change's cause, and no other.
        const auto reloads = host.with("reload");
        ASSERT_EQ(reloads.size(), 1u);
        EXPECT_EQ(parse(reloads[0]).text("cause"), c.cause);
        EXPECT_TRUE(host.diagnostics().empty()) << host.diagnostics().front();
    }
}

TEST_F(GtkWidgetHostTest, AClickOpensTheRowsTaskLinkAndOnTheBackgroundTheWidgetURL) {
    store(snapshot(1788998400000, "Plan tomorrow"));
    // The large timetable links each row to its task.
    write_settings(R"([{"kind":"timetable","family":"large"}])");
    HostProcess host(home, {"--now", std::to_string(kTenTwenty + 600)});
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(pump_until("the timetable shown", [&] { return shown_windows(host).size() == 1; }));
    const ui::Rect frame = shown_windows(host)[0].frame;
    const Line line = parse(host.with("painted").back());
    const std::string widget_url = line.text("widgetURL");
    ASSERT_FALSE(widget_url.empty());

    struct Link {
        std::string url;
        ui::Rect frame;
    };
    std::vector<Link> links;
    const json::Array link_items = line.root()["links"].get_array().value();
    for (auto e : link_items) {
        std::vector<double> f;
        const json::Array numbers = e["frame"].get_array().value();
        for (auto n : numbers)
            f.push_back(n.is_double() ? n.get_double().value() : static_cast<double>(n.get_int64().value()));
        links.push_back({std::string(e["url"].get_string().value()), {f[0], f[1], f[2], f[3]}});
    }
    ASSERT_GE(links.size(), 2u) << "the rows' task links";

    auto click = [&](ui::Point p) {
        const auto run =
            pb::testing::run_child({"xdotool",
                                    {"mousemove", "--sync", std::to_string(static_cast<int>(frame.x + p.x)),
                                     std::to_string(static_cast<int>(frame.y + p.y)), "click", "1"}});
        ASSERT_TRUE(run.exit.ok()) << run.exit.describe() << "\n" << run.err;
    };
    // The second row: exactly its link.
    const Link& row = links[1];
    ASSERT_TRUE(row.url.starts_with("plumeboard://task?")) << row.url;
    click({row.frame.mid_x(), row.frame.mid_y()});
    ASSERT_TRUE(pump_until("the row's link handed over", [&] { return opened().size() == 1; }));
    EXPECT_EQ(opened(), std::vector<std::string>{row.url});

    // A point in no link: the widget's URL.
    const ui::Point background{frame.width - 30, frame.height - 10};
    for (const auto& l : links) ASSERT_FALSE(l.frame.contains(background)) << l.url;
    click(background);
    ASSERT_TRUE(pump_until("the widget URL handed over", [&] { return opened().size() == 2; }));
    EXPECT_EQ(opened().back(), widget_url);
    EXPECT_EQ(host.with("open").size(), 2u);
    EXPECT_EQ(host.stop(), 0);
}

// The day above whose own link and sections' links are the given texts, as
// a snapshot file that another program put into the container would hold
// them (the desktop program stores no such links).
std::string snapshot_with_links(const std::string& own, const std::string& dashboard,
                                const std::string& calendar, const std::string& note) {
    std::string text = snapshot(1788998400000, "Plan tomorrow");
    const std::string own_link = R"("deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-10"})";
    text.replace(
        text.rfind(own_link), own_link.size(),
        "\"deepLink\":" + json::string_literal(own) + R"(,"dashboard":{"total":3,"completed":1,"deepLink":)" +
            json::string_literal(dashboard) +
            R"(},"calendar":{"monthKey":"2026-09","days":[{"day":"2026-09-10","open":1}],"deepLink":)" +
            json::string_literal(calendar) +
            R"(},"todayNote":{"noteId":"n1","title":"Today","total":1,"done":0,"deepLink":)" +
            json::string_literal(note) + R"(,"items":[{"taskId":"t1","title":"Write"}]}})");
    return text;
}

// Every link under the pointer and every widget's URL that is not of the
// program's scheme is named on standard error and opened by no handler of
// the desktop, whichever scheme or type the desktop has one for; a link of
// the program's scheme clicked after them is handed to its handler.
TEST_F(GtkWidgetHostTest, AClickOpensOnlyLinksOfTheProgramsScheme) {
    // The recorder now stands for every handler the hostile links could reach.
    const char* types[] = {"x-scheme-handler/plumeboard", "x-scheme-handler/http",
                           "x-scheme-handler/https",      "x-scheme-handler/ssh",
                           "x-scheme-handler/mailto",     "x-scheme-handler/javascript",
                           "x-scheme-handler/file",       "text/plain",
                           "application/octet-stream",    "inode/directory"};
    std::string mime, defaults = "[Default Applications]\n";
    for (const char* t : types) {
        mime += std::string(t) + ";";
        defaults += std::string(t) + "=pb-test-recorder.desktop\n";
    }
    std::ofstream(home / "share/applications/pb-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << (home / "record-url").string()
        << " %u\nMimeType=" << mime << "\nNoDisplay=true\n";
    std::ofstream(home / "config/mimeapps.list") << defaults;
    std::ofstream(home / "note.txt") << "a text file\n";
    const std::string file_url = "file://" + (home / "note.txt").string();

    struct Case {
        std::string own, dashboard, calendar, note;
    };
    const Case cases[] = {
        {"mailto:someone@example.org", file_url, "http://example.org/x", "ssh://attacker@example.org/x"},
        {"--foo", "javascript:alert(1)", "https://example.org/", "-x"},
    };
    write_settings(R"([{"kind":"dashboard","family":"small"},{"kind":"calendar","family":"small"},)"
                   R"({"kind":"todaynote","family":"small"},{"kind":"timetable","family":"large"}])");
    store(snapshot(1788998400000, "Plan tomorrow"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        std::filesystem::remove(home / "opened.txt");
        // The stored file replaced, as another program could.
        int replaced = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home / "groups"))
            if (e.path().filename() == "timetable-widget-v1.json") {
                std::ofstream(e.path(), std::ios::trunc)
                    << snapshot_with_links(c.own, c.dashboard, c.calendar, c.note);
                ++replaced;
            }
        ASSERT_GT(replaced, 0);

        HostProcess host(home, {"--now", std::to_string(kTenTwenty + 600)});
        ASSERT_TRUE(host.started()) << host.error();
        ASSERT_TRUE(pump_until("four widgets shown", [&] { return shown_windows(host).size() == 4; }));
        ASSERT_TRUE(pump_until("four widgets painted", [&] { return host.with("painted").size() >= 4; }));
        const auto shown = shown_windows(host);

        auto click = [&](const ui::Rect& frame, ui::Point p) {
            const std::string command = "xdotool mousemove --sync " +
                                        std::to_string(static_cast<int>(frame.x + p.x)) + " " +
                                        std::to_string(static_cast<int>(frame.y + p.y)) + " click 1";
            ASSERT_EQ(std::system(command.c_str()), 0);
        };
        std::size_t refused = 0;
        std::string row_url;
        ui::Point row_point;
        ui::Rect timetable_frame;
        std::vector<std::string> hostile_seen;
        for (const auto& w : shown) {
            std::optional<Line> painted;
            for (const auto& l : host.with("painted"))
                if (parse(l).text("painted") == w.kind) painted = parse(l);
            ASSERT_TRUE(painted) << w.kind;
            std::vector<std::pair<std::string, ui::Rect>> links;
            const json::Array items = painted->root()["links"].get_array().value();
            for (auto e : items) {
                std::vector<double> f;
                const json::Array numbers = e["frame"].get_array().value();
                for (auto n : numbers)
                    f.push_back(n.is_double() ? n.get_double().value()
                                              : static_cast<double>(n.get_int64().value()));
                links.emplace_back(std::string(e["url"].get_string().value()),
                                   ui::Rect{f[0], f[1], f[2], f[3]});
            }
            for (const auto& [url, frame] : links) {
                if (url.starts_with("plumeboard://")) {
                    if (w.kind.ends_with(".timetable") && row_url.empty()) {
                        row_url = url;
                        row_point = {frame.mid_x(), frame.mid_y()};
                        timetable_frame = w.frame;
                    }
                    continue;
                }
                hostile_seen.push_back(url);
                click(w.frame, {frame.mid_x(), frame.mid_y()});
                ++refused;
            }
            const std::string widget_url = painted->text("widgetURL");
            if (widget_url.empty() || widget_url.starts_with("plumeboard://")) continue;
            hostile_seen.push_back(widget_url);
            // A point of the widget in none of its links.
            std::optional<ui::Point> background;
            for (double y = w.frame.height - 10; y > 10 && !background; y -= 7)
                for (double x = w.frame.width - 30; x > 20 && !background; x -= 11) {
                    bool inside = false;
                    for (const auto& l : links) inside = inside || l.second.contains({x, y});
                    if (!inside) background = ui::Point{x, y};
                }
            ASSERT_TRUE(background) << w.kind;
            click(w.frame, *background);
            ++refused;
        }
        // Each of the four hostile links shows as a widget's link.
        for (const auto* link : {&c.own, &c.dashboard, &c.calendar, &c.note})
            EXPECT_NE(std::find(hostile_seen.begin(), hostile_seen.end(), *link), hostile_seen.end())
                << *link;
        ASSERT_FALSE(row_url.empty()) << "the timetable's rows link their tasks";
        click(timetable_frame, row_point);

        // Every click answered, in order: a refusal or an open for each.
        auto refusals = [&] {
            std::size_t n = 0;
            for (const auto& l : host.diagnostics())
                n += l.find("not opened, not a plumeboard:// link: ") != std::string::npos;
            return n;
        };
        ASSERT_TRUE(pump_until("every click answered",
                               [&] { return refusals() + host.with("open").size() >= refused + 1; }));
        ASSERT_TRUE(pump_until("the row's link handed over", [&] {
            const auto o = opened();
            return std::find(o.begin(), o.end(), row_url) != o.end();
        }));
        EXPECT_EQ(opened(), std::vector<std::string>{row_url});
        const auto open_lines = host.with("open");
        ASSERT_EQ(open_lines.size(), 1u);
        EXPECT_EQ(parse(open_lines[0]).text("open"), row_url);
        EXPECT_EQ(host.stop(), 0);
        EXPECT_EQ(host.diagnostics().size(), refused);
        for (const auto& l : host.diagnostics())
            EXPECT_TRUE(l.starts_with("plumeboard-widgets host: not opened, not a plumeboard:// link: \""))
                << l;
    }
}

// Each way a desktop sets a dark scheme, switched on and off while the host
// runs: the appearance portal (GNOME, KDE), and the GTK theme's name alone as
// Xfce's settings daemon publishes it (no portal preference, no prefer-dark).
class GtkWidgetHostScheme : public GtkWidgetHostTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GtkWidgetHostScheme, SwitchingTheDesktopSchemeRepaintsTheWidgets) {
    const bool by_theme_name = GetParam();
    store(snapshot(1788998400000, "Plan tomorrow"));
    std::optional<FakePortal> portal;
    std::optional<pb::testing::x11::XSettingsManager> xsettings;
    std::function<void(bool dark)> set;
    if (by_theme_name) {
        // Two themes of the host's own data folder, each a CSS file of one
        // rule: GTK loads them in a moment, where a stock theme's whole CSS
        // takes the sanitizers minutes. The test's own GTK keeps its theme (a
        // setting the program sets outranks the settings daemon's).
        for (const char* theme : {"PbPlain", "PbPlain-dark"}) {
            const auto dir = home / "share" / "themes" / theme / "gtk-3.0";
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "gtk.css") << "* { color: #000; }\n";
        }
        g_object_set(gtk_settings_get_default(), "gtk-theme-name", "PbPlain", nullptr);
        xsettings.emplace();
        set = [&](bool dark) { xsettings->set("Net/ThemeName", dark ? "PbPlain-dark" : "PbPlain"); };
        set(false);
    } else {
        portal.emplace();
        ASSERT_TRUE(portal->start()) << portal->error();
        set = [&](bool dark) { portal->change(dark ? 1 : 2); };
    }
    HostProcess host(home, {"--now", std::to_string(kTenTwenty + 600)});
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(pump_until("five widgets shown", [&] { return shown_windows(host).size() == 5; }));
    const auto shown = shown_windows(host);
    // A point of each widget's background, away from its content.
    auto background = [](const Screenshot& shot, const ui::Rect& r) {
        return luminance(shot.rgb(static_cast<int>(r.max_x() - 12), static_cast<int>(r.max_y() - 12)));
    };
    auto painted = [&](bool dark) {
        return [&, dark] {
            auto shot = Screenshot::take(shot_path(dark ? "host_dark" : "host_light"));
            for (const auto& w : shown)
                if (dark ? background(shot, w.frame) > 0.3 : background(shot, w.frame) < 0.7) return false;
            return true;
        };
    };
    ASSERT_TRUE(pump_until("light widgets", painted(false)));
    set(true);
    ASSERT_TRUE(pump_until("dark widgets", painted(true)));
    int dark = 0;
    for (const auto& l : host.with("painted"))
        if (l.find("\"scheme\":\"dark\"") != std::string::npos) ++dark;
    EXPECT_EQ(dark, 5);
    set(false);
    ASSERT_TRUE(pump_until("light again", painted(false)));
    EXPECT_EQ(host.stop(), 0) << host.err();
}

INSTANTIATE_TEST_SUITE_P(Ways, GtkWidgetHostScheme, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "ThemeName" : "Portal"; });

struct ListCase {
    const char* name;
    const char* settings;
    std::vector<std::string> kinds;  // the suffixes shown
    std::size_t diagnostics;
};

TEST_F(GtkWidgetHostTest, TheSettingsFileChoosesTheWidgets) {
    const std::vector<ListCase> cases = {
        {"a bad entry among good ones",
         R"([{"kind":"dashboard","family":"small"},{"kind":"nope"},{"kind":"timetable"}])",
         {"dashboard", "timetable"},
         1},
        {"an empty list", "[]", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_settings(c.settings);
        HostProcess host(home, {});
        ASSERT_TRUE(host.started()) << host.error();
        if (c.kinds.empty()) {
            ASSERT_TRUE(pump_until("the host ends by itself", [&] { return host.exited(); }));
            EXPECT_EQ(host.wait(), 0);
            EXPECT_TRUE(host.with("shown").empty());
            EXPECT_TRUE(host.with("painted").empty());
        } else {
            ASSERT_TRUE(pump_until("the widgets shown",
                                   [&] { return shown_windows(host).size() == c.kinds.size(); }));
            EXPECT_EQ(host.stop(), 0);
            const auto shown = shown_windows(host);
            ASSERT_EQ(shown.size(), c.kinds.size());
            for (std::size_t i = 0; i < shown.size(); ++i)
                EXPECT_TRUE(shown[i].kind.ends_with("." + c.kinds[i]));
        }
        const auto lines = host.diagnostics();
        EXPECT_EQ(lines.size(), c.diagnostics);
        if (c.diagnostics == 1) {
            EXPECT_NE(lines[0].find("entry 2 skipped"), std::string::npos) << lines[0];
        }
    }
}

// The day above in `locale`, with a today-note section of three items of
// which one is done and one being worked on.
std::string snapshot_in(const std::string& locale) {
    std::string text = snapshot(1788998400000, "Plan tomorrow");
    text.replace(text.find(R"("locale":"en")"), 13, R"("locale":")" + locale + "\"");
    text.replace(text.rfind('}'), 1,
                 R"(,"todayNote":{"noteId":"n1","title":"Today","total":3,"done":1,)"
                 R"("items":[{"taskId":"t1","title":"Write","inProgress":true},)"
                 R"({"taskId":"t2","title":"Call","done":true},{"taskId":"t3","title":"Read"}]}})");
    return text;
}

// How long one reading of the windows may take: a reader waits on the host's
// answers, slow on a loaded machine, and is started again at the next poll.
constexpr std::chrono::milliseconds kReadDeadline{9'000};
static_assert(kHostDeadline + kReadDeadline < pb::testing::kReaperLimit,
              "a wait for the windows' trees, its last reading included, ends below the runner's limit");

// The windows' trees as the AT-SPI reader prints them (see
// tests/support/atspi_probe.cpp), one reader per window side by side. This
// process's loop runs on meanwhile, so it answers whatever a reader asks of it
// (it is on the accessibility bus too). A reader still running at
// kReadDeadline is killed and its window reads as empty.
std::map<std::string, std::string> read_windows(int pid, const std::vector<std::string>& titles) {
    std::vector<std::unique_ptr<pb::testing::Child>> readers;
    for (const auto& t : titles)
        readers.push_back(std::make_unique<pb::testing::Child>(
            pb::testing::Command{PB_ATSPI_PROBE, {"dump", std::to_string(pid), t}}));
    (void)pb::testing::pump_until(
        "the readers' end",
        [&] {
            return std::all_of(readers.begin(), readers.end(),
                               [](const auto& r) { return !r->started() || r->exited().has_value(); });
        },
        kReadDeadline);
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Kills a reader that has not ended.
        const auto exit = readers[i]->wait(std::chrono::milliseconds(0));
        out[titles[i]] = exit.ok() ? readers[i]->out() : "";
    }
    return out;
}

// The quoted names of a dump's lines with this role.
std::vector<std::string> names_of(const std::string& dump, const std::string& role) {
    std::vector<std::string> out;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, role.size() + 2, role + " \"") != 0) continue;
        const auto open = start + role.size() + 2;
        out.push_back(line.substr(open, line.find('"', open) - open));
    }
    return out;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Read through AT-SPI as a screen reader reads the desktop: each widget
// window holds the widget's elements with the texts the widgets speak, in
// both languages; a stale day says so in words.
TEST_F(GtkWidgetHostTest, AScreenReaderReadsEachWidgetsElements) {
    write_settings(R"([{"kind":"timetable","family":"large"},{"kind":"dashboard","family":"small"},)"
                   R"({"kind":"calendar","family":"small"},{"kind":"todaynote","family":"small"},)"
                   R"({"kind":"agenda"}])");
    const std::vector<std::string> titles = {"Today's timetable", "Work dashboard", "Due calendar",
                                             "Today's note", "At a glance"};
    struct Case {
        std::string locale;
        double now;                                                 // seconds
        std::vector<std::pair<std::string, std::string>> expected;  // window title, element name
        std::vector<std::string> absent;                            // names in no window
    };
    const double next_day = kTenTwenty + 86400 + 600;
    const Case cases[] = {
        {"en",
         kTenTwenty + 600,
         {{"Today's timetable", "Day 8:30–12:30, now 10:30"},
          {"Today's timetable", "9:00–10:20, Write report"},
          {"Today's timetable", "10:20–11:00, Review"},
          {"Today's note", "1 of 3 done"},
          {"Today's note", "Working on: Write"}},
         {"Out of date, as of 9/10"}},
        {"ko",
         kTenTwenty + 600,
         {{"Today's timetable", "하루 8:30–12:30, 지금 10:30"},
          {"Today's timetable", "10:20–11:00, Review"},
          {"Today's note", "3개 중 1개 완료"},
          {"Today's note", "지금 하는 일: Write"}},
         {"오래된 정보, 9/10 기준"}},
        {"en",
         next_day,
         {{"Today's timetable", "Out of date, as of 9/10"}, {"Today's note", "Out of date, as of 9/10"}},
         {}},
        {"ko",
         next_day,
         {{"Today's timetable", "오래된 정보, 9/10 기준"}, {"Today's note", "오래된 정보, 9/10 기준"}},
         {}},
    };
    store(snapshot(1788998400000, "Plan tomorrow"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + " at " + std::to_string(c.now));
        for (const auto& e : std::filesystem::recursive_directory_iterator(home / "groups"))
            if (e.path().filename() == "timetable-widget-v1.json")
                std::ofstream(e.path(), std::ios::trunc) << snapshot_in(c.locale);
        HostProcess host(home, {"--now", std::to_string(c.now)});
        ASSERT_TRUE(host.started()) << host.error();
        ASSERT_TRUE(pump_until("five widgets shown", [&] { return shown_windows(host).size() == 5; }));
        const int pid = host.pid();
        std::map<std::string, std::string> read;
        // Read again until every window holds what the case expects: the
        // tree comes with the window's first paint.
        const bool complete = pump_until("the widgets' elements", [&] {
            read = read_windows(pid, titles);
            for (const auto& [title, name] : c.expected)
                if (!holds(names_of(read[title], "label"), name) &&
                    !holds(names_of(read[title], "link"), name))
                    return false;
            for (const auto& t : titles)
                if (read[t].find('\n') == read[t].rfind('\n')) return false;  // the frame alone
            return true;
        });
        std::string all;
        for (const auto& t : titles) all += read[t];
        // The next case would wait as long again, past the runner's limit.
        ASSERT_TRUE(complete) << all;
        for (const auto& name : c.absent) EXPECT_EQ(all.find("\"" + name + "\""), std::string::npos) << name;
        // A widget whose whole face is one link: one link element, named after
        // the widget, holding the rest.
        for (const auto& t : titles) {
            const auto links = names_of(read[t], "link");
            EXPECT_FALSE(links.empty()) << read[t];
            if (!links.empty()) {
                EXPECT_EQ(links.front(), t) << read[t];
            }
        }
        // No symbol of a hidden mark or of a row's state says anything.
        for (const char* symbol : {"checkmark", "circle", "circle.lefthalf.filled"})
            EXPECT_EQ(all.find(std::string("\"") + symbol + "\""), std::string::npos) << symbol;
        EXPECT_EQ(host.stop(), 0);
    }
}

}  // namespace
}  // namespace pb::widgetkit
