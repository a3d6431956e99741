// The desktop calendar window: its settings file, the switch, the window's
// placement and its move listener, and the tray toggle.

#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>

#include "core/files.hpp"
#include "platform/shell/headless/headless_menu.hpp"
#include "shell_fixture.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/desktop_widget.hpp"
#include "src/lib/tray.hpp"
#include "support/special_files.hpp"

namespace pb {
namespace {

namespace fs = std::filesystem;

TEST(WidgetPrefsFile, ReaderTable) {
    struct Row {
        const char* text;
        std::optional<WidgetPrefs> want;  // nullopt: unreadable
    };
    const Row rows[] = {
        {R"({"enabled":true,"x":null,"y":null})", WidgetPrefs{true, {}, {}}},
        {R"({"enabled":false,"x":10,"y":-20})", WidgetPrefs{false, 10, -20}},
        {R"({"enabled":true})", WidgetPrefs{true, {}, {}}},
        {R"( {"y":5,"enabled":true,"extra":[1,{"a":2}]} )", WidgetPrefs{true, {}, 5}},
        {R"({"enabled":true,"x":-2147483648,"y":2147483647})", WidgetPrefs{true, INT32_MIN, INT32_MAX}},
        {R"([true,1,2])", WidgetPrefs{true, 1, 2}},
        {R"([false,null,null])", WidgetPrefs{false, {}, {}}},
        {"\n{\"enabled\":true}\n", WidgetPrefs{true, {}, {}}},
        // Must fail: one bad input per line.
        {R"({"x":1,"y":2})", std::nullopt},
        {R"({"enabled":"true"})", std::nullopt},
        {R"({"enabled":null})", std::nullopt},
        {R"({"enabled":1})", std::nullopt},
        {R"({"enabled":true,"x":1.5})", std::nullopt},
        {R"({"enabled":true,"x":1.0})", std::nullopt},
        {R"({"enabled":true,"x":1e2})", std::nullopt},
        {R"({"enabled":true,"x":4294967296})", std::nullopt},
        {R"({"enabled":true,"x":2147483648})", std::nullopt},
        {R"({"enabled":true,"y":-2147483649})", std::nullopt},
        {R"({"enabled":true,"x":18446744073709551615})", std::nullopt},
        {R"({"enabled":true,"x":"1"})", std::nullopt},
        {R"({"enabled":true,"enabled":false})", std::nullopt},
        {R"({"enabled":true,"x":1,"x":2})", std::nullopt},
        {R"({"enabled":true} x)", std::nullopt},
        {R"({"enabled":true)", std::nullopt},
        {R"([true,1])", std::nullopt},
        {R"([true,1,2,3])", std::nullopt},
        {R"([1,1,2])", std::nullopt},
        {"true", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& r : rows) {
        auto got = parse_widget_prefs(r.text);
        EXPECT_EQ(got.ok(), r.want.has_value()) << r.text;
        if (got.ok() && r.want) {
            EXPECT_EQ(*got, *r.want) << r.text;
        }
    }
}

TEST(WidgetPrefsFile, WrittenForm) {
    EXPECT_EQ(widget_prefs_text({}), R"({"enabled":false,"x":null,"y":null})");
    EXPECT_EQ(widget_prefs_text({true, -5, 7}), R"({"enabled":true,"x":-5,"y":7})");
    EXPECT_EQ(widget_prefs_text({true, 3, {}}), R"({"enabled":true,"x":3,"y":null})");
}

TEST(WidgetPrefsFile, DefaultPosition) {
    struct Row {
        shell::Monitor monitor;
        shell::PhysicalPosition want;
    };
    const Row rows[] = {
        {{"a", {0, 0}, {2560, 1600}, 2.0}, {1272, 112}},
        {{"a", {0, 0}, {1920, 1080}, 1.0}, {1276, 56}},
        // Each product is cut on its own: t(930) + t(36) at 1.5.
        {{"a", {-1920, 100}, {1920, 1080}, 1.5}, {-1920 + 1920 - 930 - 36, 100 + 84}},
        {{"a", {0, 0}, {1000, 800}, 1.25}, {1000 - 775 - 30, 70}},
        {{"a", {0, 0}, {1000, 800}, std::nan("")}, {1000, 0}},
        {{"a", {2147483000, 2147483000}, {4294967295u, 1}, 1.0}, {INT32_MAX, 2147483056}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(default_widget_position(r.monitor), r.want) << r.monitor.scale_factor;
}

class DesktopWidgetTest : public testing::ShellTest {
protected:
    fs::path prefs_path() const { return data_dir / "desktop-widget.json"; }
    void write_prefs(const std::string& text) {
        fs::create_directories(data_dir);
        std::ofstream(prefs_path(), std::ios::binary) << text;
    }
    std::string prefs() {
        auto t = files::read_file(prefs_path());
        return t.ok() ? *t : "<none>";
    }
    std::vector<std::string> widget_records() {
        std::vector<std::string> out;
        for (const auto& r : backend.records())
            if (r.rfind(R"({"window":"widget")", 0) == 0) out.push_back(r);
        return out;
    }
    bool checked() {
        auto check = handle().try_state<TrayWidgetCheck>();
        return check && check->item && check->item->is_checked().value_or(false);
    }
};

TEST_F(DesktopWidgetTest, SwitchingOnWithoutAFileOpensAtTheDefaultPlace) {
    backend.set_monitors({shell::Monitor{"a", {0, 0}, {2560, 1600}, 2.0}});
    auto& app = start();
    EXPECT_FALSE(handle().window("widget"));
    EXPECT_FALSE(checked());
    backend.clear_records();
    app.tray_menu_event("tray_widget");
    EXPECT_EQ(prefs(), R"({"enabled":true,"x":null,"y":null})");
    EXPECT_EQ(
        widget_records(),
        (std::vector<std::string>{
            R"({"window":"widget","op":"create","url":"https://plumeboard.app/?widget=calendar","title":"Plumeboard 달력 위젯","visible":true})",
            R"({"window":"widget","op":"set_outer_position","x":1272,"y":112})",
            R"({"window":"widget","op":"set_always_below","below":true})",
        }));
    EXPECT_TRUE(checked());
    auto w = handle().window("widget");
    ASSERT_TRUE(w);
    EXPECT_EQ(*w->inner_size(), (shell::PhysicalSize{1240, 744}));
}

TEST_F(DesktopWidgetTest, PositionSurvivesMovesSwitchingAndRestarts) {
    auto& app = start();
    app.tray_menu_event("tray_widget");
    app.move_window("widget", {300, 40});
    EXPECT_EQ(prefs(), R"({"enabled":true,"x":300,"y":40})");
    app.move_window("widget", {310, 45});
    EXPECT_EQ(prefs(), R"({"enabled":true,"x":310,"y":45})");

    backend.clear_records();
    EXPECT_EQ(*bridge::desktop_widget_set_enabled(handle(), false), "null");
    EXPECT_EQ(prefs(), R"({"enabled":false,"x":310,"y":45})");
    EXPECT_EQ(widget_records(), (std::vector<std::string>{R"({"window":"widget","op":"destroy"})"}));
    EXPECT_FALSE(handle().window("widget"));
    EXPECT_FALSE(checked());

    // A restart with the switch on opens it at the saved place during setup.
    write_prefs(R"({"enabled":true,"x":310,"y":45})");
    backend.clear_records();
    start();
    const auto rec = widget_records();
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(
        rec[0],
        R"({"window":"widget","op":"create","url":"https://plumeboard.app/?widget=calendar","title":"Plumeboard 달력 위젯","x":310,"y":45,"visible":true})");
    EXPECT_EQ(rec.size(), 2u) << "no default placement over a saved one";
    EXPECT_TRUE(checked());
}

TEST_F(DesktopWidgetTest, SwitchingOnShowsAHiddenWindow) {
    auto& app = start();
    app.tray_menu_event("tray_widget");
    app.request_close("widget");
    ASSERT_TRUE(handle().window("widget"));
    EXPECT_EQ(prefs(), R"({"enabled":true,"x":null,"y":null})") << "a close keeps the switch";
    backend.clear_records();
    set_desktop_widget_enabled(handle(), true);
    EXPECT_EQ(widget_records(),
              (std::vector<std::string>{R"({"window":"widget","op":"show"})",
                                        R"({"window":"widget","op":"set_always_below","below":true})"}));
}

TEST_F(DesktopWidgetTest, AnXWithoutAYKeepsTheFrameworksPlace) {
    write_prefs(R"({"enabled":false,"x":5})");
    auto& app = start();
    backend.clear_records();
    app.tray_menu_event("tray_widget");
    const auto rec = widget_records();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[1], R"({"window":"widget","op":"set_always_below","below":true})");
    EXPECT_EQ(prefs(), R"({"enabled":true,"x":5,"y":null})");
}

TEST_F(DesktopWidgetTest, TrayToggleFollowsTheStoredSwitch) {
    auto& app = start();
    // The mark says on, the file says off: the toggle switches on.
    auto check = handle().try_state<TrayWidgetCheck>();
    ASSERT_TRUE(check->item->set_checked(true).ok());
    app.tray_menu_event("tray_widget");
    EXPECT_EQ(prefs(), R"({"enabled":true,"x":null,"y":null})");
    EXPECT_TRUE(checked());
    app.tray_menu_event("tray_widget");
    EXPECT_EQ(prefs(), R"({"enabled":false,"x":null,"y":null})");
    EXPECT_FALSE(checked());
    EXPECT_FALSE(handle().window("widget"));
}

TEST_F(DesktopWidgetTest, UnreadableFilesGiveTheDefaults) {
    start();
    for (const char* text :
         {R"({"enabled":true,"x":1.5})", R"({"enabled":true,"x":4294967296})", R"({"x":1})"}) {
        write_prefs(text);
        EXPECT_EQ(load_widget_prefs(handle()), WidgetPrefs{}) << text;
    }
}

TEST_F(DesktopWidgetTest, AMoveWhileTheFileIsUnreadableWritesTheSwitchOff) {
    auto& app = start();
    app.tray_menu_event("tray_widget");
    write_prefs("garbage");
    app.move_window("widget", {1, 2});
    EXPECT_EQ(prefs(), R"({"enabled":false,"x":1,"y":2})");
}

TEST_F(DesktopWidgetTest, ACreationFailureIsReportedAndTheSwitchStays) {
    auto& app = start();
    backend.fail("window.widget.create");
    ::testing::internal::CaptureStderr();
    app.tray_menu_event("tray_widget");
    // Other threads (the update pass) may write lines of their own meanwhile.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[plumeboard] desktop widget window failed: headless: window.widget.create failed\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(prefs(), R"({"enabled":true,"x":null,"y":null})");
    EXPECT_TRUE(checked());
}

TEST_F(DesktopWidgetTest, SetupGoesOnWhenTheCalendarWindowCannotBeCreated) {
    write_prefs(R"({"enabled":true,"x":null,"y":null})");
    backend.fail("window.widget.create");
    ::testing::internal::CaptureStderr();
    start();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[plumeboard] desktop widget window failed: headless: window.widget.create failed\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(handle().window("widget"));
    EXPECT_TRUE(checked());
}

TEST_F(DesktopWidgetTest, WithoutADataDirectoryNothingIsWritten) {
    auto& app = start();
    backend.fail("app_data_dir");
    app.tray_menu_event("tray_widget");
    EXPECT_TRUE(handle().window("widget")) << "the window opens all the same";
    EXPECT_FALSE(fs::exists(prefs_path()));
    // Every choice reads the same stored value and asks for the same state.
    app.tray_menu_event("tray_widget");
    EXPECT_TRUE(handle().window("widget"));
}

// A link or a special file at the name is replaced by the new file, never
// written through: the linked file keeps its bytes (the link is still read
// first), and a FIFO reads as no file and blocks nothing.
TEST_F(DesktopWidgetTest, ALinkOrSpecialFileAtThePrefsFileIsReplacedNeverWrittenThrough) {
    fs::create_directories(data_dir);
    const fs::path victim = data_dir / "elsewhere.json";
    std::ofstream(victim, std::ios::binary) << R"({"enabled":false,"x":5,"y":6})";
    fs::create_symlink(victim, prefs_path());
    auto& app = start();
    app.tray_menu_event("tray_widget");
    EXPECT_TRUE(handle().window("widget"));
    EXPECT_EQ(files::read_file(victim).value(), R"({"enabled":false,"x":5,"y":6})");
    EXPECT_FALSE(fs::is_symlink(prefs_path()));
    EXPECT_EQ(prefs(), R"({"enabled":true,"x":5,"y":6})") << "the link's target was read";

    app.tray_menu_event("tray_widget");
    for (const auto kind : {pb::testing::Special::fifo, pb::testing::Special::socket}) {
        SCOPED_TRACE(pb::testing::special_name(kind));
        ASSERT_TRUE(pb::testing::plant_special(prefs_path(), kind));
        EXPECT_EQ(load_widget_prefs(handle()), WidgetPrefs{});
        app.tray_menu_event("tray_widget");
        EXPECT_TRUE(handle().window("widget"));
        EXPECT_EQ(prefs(), R"({"enabled":true,"x":null,"y":null})");
        app.tray_menu_event("tray_widget");
        EXPECT_FALSE(handle().window("widget"));
    }
}

}  // namespace
}  // namespace pb
