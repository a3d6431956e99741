// `plumeboard-widgets host` in a private X server, driven from outside as a
// person's desktop would drive it: the snapshot stored by the desktop
// program, the reload marker it touches, a click through XTest, a URL handler
// found through the XDG places of a temporary home, a fake appearance portal
// on the private bus, and screenshots for what is shown.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json/document.hpp"
#include "platform/ui/gtk/screen_capture.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "support/child_process.hpp"
#include "support/fake_dbus/fake_dbus.hpp"
#include "support/temp_dir.hpp"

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
    HostProcess(const std::filesystem::path& home, std::vector<std::string> args)
        : m_child(command(home, std::move(args))) {}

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

    std::vector<std::string> lines() const { return m_child.lines(); }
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
    static pb::testing::Command command(const std::filesystem::path& home, std::vector<std::string> args) {
        args.insert(args.begin(), "host");
        return {PB_WIDGETS_EXE,
                std::move(args),
                {{"PB_HOME", home.string()},
                 {"HOME", home.string()},
                 {"XDG_DATA_HOME", (home / "share").string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"TZ", "Asia/Seoul"},
                 {"LANG", "C"},
                 {"LANGUAGE", ""},
                 {"LSAN_OPTIONS", "suppressions=" PB_TEST_SOURCE_DIR "/lsan.supp"}}};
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
        const auto run =
            pb::testing::run_child({PB_DESKTOP_EXE,
                                    {"--headless"},
                                    {{"PB_HOME", home.string()},
                                     {"LSAN_OPTIONS", "suppressions=" PB_TEST_SOURCE_DIR "/lsan.supp"},
                                     {"TZ", "Asia/Seoul"}}},
                                   input);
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
    normal.move_to({1320, 130});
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
    EXPECT_EQ(shown[0].frame.max_x(), 1440 - 16);
    EXPECT_EQ(shown[0].frame.y, 16);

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
    EXPECT_EQ(shot->pixels_unlike(1325, 135, 90, 30, 0xFFFFFF), 0) << "a widget covers the normal window";
    EXPECT_EQ(host.stop(), 0);
    EXPECT_TRUE(host.diagnostics().empty()) << host.diagnostics().front();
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

TEST_F(GtkWidgetHostTest, SwitchingTheDesktopSchemeRepaintsDark) {
    store(snapshot(1788998400000, "Plan tomorrow"));
    FakePortal portal;
    ASSERT_TRUE(portal.start()) << portal.error();
    HostProcess host(home, {"--now", std::to_string(kTenTwenty + 600)});
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(pump_until("five widgets shown", [&] { return shown_windows(host).size() == 5; }));
    const auto shown = shown_windows(host);
    // A point of each widget's background, away from its content.
    auto background = [](const Screenshot& shot, const ui::Rect& r) {
        return luminance(shot.rgb(static_cast<int>(r.max_x() - 12), static_cast<int>(r.max_y() - 12)));
    };
    ASSERT_TRUE(pump_until("light widgets", [&] {
        auto shot = Screenshot::take(shot_path("host_light"));
        for (const auto& w : shown)
            if (background(shot, w.frame) < 0.7) return false;
        return true;
    }));

    portal.change(1);
    ASSERT_TRUE(pump_until("dark widgets", [&] {
        auto shot = Screenshot::take(shot_path("host_dark"));
        for (const auto& w : shown)
            if (background(shot, w.frame) > 0.3) return false;
        return true;
    }));
    int dark = 0;
    for (const auto& l : host.with("painted"))
        if (l.find("\"scheme\":\"dark\"") != std::string::npos) ++dark;
    EXPECT_EQ(dark, 5);
    EXPECT_EQ(host.stop(), 0);
}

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

}  // namespace
}  // namespace pb::widgetkit
