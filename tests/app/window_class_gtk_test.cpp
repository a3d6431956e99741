// The windows and the desktop entry agree: the main and the calendar
// window's WM_CLASS, read from the X server, is the name of the entry that
// scripts/install-desktop-entry writes and its StartupWMClass, so docks and
// task switchers find the entry (and its icon) for them.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop_entry_text.hpp"
#include "config/app_origins.hpp"
#include "gtk_desktop.hpp"
#include "src/lib/desktop_widget.hpp"
#include "support/child_process.hpp"
#include "support/fake_dbus/fake_dbus.hpp"
#include "support/files.hpp"
#include "support/gtk_run.hpp"
#include "support/temp_dir.hpp"
#include "support/web_processes.hpp"
#include "support/x11.hpp"

namespace pb::app {
namespace {

namespace fs = std::filesystem;
using shell::gtk::GtkApp;
using Next = testing::GtkRun<GtkApp>::Next;
using Step = testing::GtkRun<GtkApp>::Step;

using pb::testing::entry_value;
using pb::testing::file_text;

// Our top-level window with this title, once it is mapped (the calendar
// window maps once its page has loaded).
GtkWindow* toplevel_titled(const std::string& title) {
    GtkWindow* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
        if (t != nullptr && title == t && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            found = GTK_WINDOW(l->data);
    }
    g_list_free(toplevels);
    return found;
}

class WindowClass : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_watcher.start()) << m_watcher.error();
        ASSERT_TRUE(m_notifications.start()) << m_notifications.error();
        ::setenv("PB_HOME", m_home.c_str(), 1);
    }
    void TearDown() override { testing::remove_home_after_web_processes(m_home); }

    testing::FakeStatusNotifierWatcher m_watcher;
    testing::FakeNotificationServer m_notifications;
    testing::TempDir m_temp{"pb-window-class"};
    fs::path m_home = m_temp.path() / "home";
    GtkApp* m_app = nullptr;
};

TEST_F(WindowClass, TheMainAndTheCalendarWindowCarryTheEntrysName) {
    // The entry as a user installs it for the built program.
    const fs::path data_home = m_temp.path() / "data";
    const fs::path config_home = m_temp.path() / "config";
    fs::create_directories(config_home);
    const char* path = g_getenv("PATH");
    const auto installed = testing::run_child(
        {(fs::path(PB_TEST_SOURCE_DIR) / ".." / "scripts" / "install-desktop-entry").string(),
         {PB_DESKTOP_EXE},
         {{"XDG_DATA_HOME", data_home.string()},
          {"XDG_CONFIG_HOME", config_home.string()},
          {"HOME", m_temp.path().string()},
          {"PATH", path ? path : "/usr/bin:/bin"}},
         false});
    ASSERT_TRUE(installed.exit.ok()) << installed.err;
    const std::string name(config::kBundleIdentifier);
    const fs::path entry_file = data_home / "applications" / (name + ".desktop");
    const std::string entry = file_text(entry_file);
    ASSERT_FALSE(entry.empty()) << entry_file;

    std::vector<testing::x11::WmClass> seen;
    testing::GtkRun<GtkApp> runner([this] {
        if (m_app) m_app->handle().exit(0);
    });
    auto until_shown = [&seen](const std::string& title) -> Step {
        return [&seen, title](GtkApp&, Next next) {
            testing::gtk_poll(
                title, [title] { return toplevel_titled(title) != nullptr; },
                [&seen, title, next] {
                    seen.push_back(testing::x11::wm_class(toplevel_titled(title)));
                    next();
                });
        };
    };
    const std::vector<Step> steps = {
        until_shown("Plumeboard"),
        [](GtkApp& app, Next next) {
            save_widget_prefs(app.handle(), WidgetPrefs{.enabled = true, .x = 300, .y = 200});
            open_desktop_widget_window(app.handle());
            next();
        },
        until_shown("Plumeboard 달력 위젯"),
    };

    GtkDesktopOptions o;
    o.args = {"plumeboard-desktop"};
    o.demo_page = true;
    o.launcher = [](const std::string&) -> Status { return {}; };
    o.on_started = [this, &runner](GtkApp& app) {
        m_app = &app;
        runner.arm();
    };
    o.on_demo_ready = [this, &steps, &runner](std::vector<std::string>) { runner.start(steps, *m_app); };
    EXPECT_EQ(run_gtk_desktop(std::move(o)), 0);
    runner.disarm();

    // The entry is found by its file's name and by its StartupWMClass.
    EXPECT_EQ(entry_value(entry, "StartupWMClass"), name);
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& c : seen) {
        EXPECT_EQ(c.instance, name);
        EXPECT_EQ(c.klass, name);
    }
}

}  // namespace
}  // namespace pb::app
