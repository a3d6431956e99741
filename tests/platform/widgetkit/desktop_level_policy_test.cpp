// The widgets' window-manager policy on a view window in a private X
// server, read back from the window's properties.

#include "platform/widgetkit/gtk/desktop_level_policy.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/gtk/screen_capture.hpp"
#include "support/x11.hpp"

namespace pb::widgetkit::gtk {
namespace {

using pb::testing::pump_until;
using ui::DrawList;
using ui::Rgba;
using ui::Size;
using ui::gtk::ViewWindow;
using ui::gtk::ViewWindowOptions;
using ui::gtk::WindowLevel;

class DesktopLevelPolicyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
};

// How a widget's desktop-level window is typed for the window manager, read before
// each time it is shown: a desktop window, except under KWin (which
// composites those as opaque), where it is a normal one. Kept below, on
// every workspace and out of the taskbar and pager either way. One window
// through the cases, hidden between them, as a window manager replaced
// meanwhile would find it.
TEST_F(DesktopLevelPolicyTest, AWidgetWindowIsTypedForTheWindowManagerEachTimeItIsShown) {
    struct Case {
        const char* wm;  // the name the window manager gives itself; none without one
        const char* type;
    };
    const Case cases[] = {
        {nullptr, "_NET_WM_WINDOW_TYPE_DESKTOP"}, {"Openbox", "_NET_WM_WINDOW_TYPE_DESKTOP"},
        {"KWin", "_NET_WM_WINDOW_TYPE_NORMAL"},   {"GNOME Shell", "_NET_WM_WINDOW_TYPE_DESKTOP"},
        {nullptr, "_NET_WM_WINDOW_TYPE_DESKTOP"},
    };
    ViewWindowOptions options;
    options.level = WindowLevel::desktop;
    options.background = Rgba{1, 0, 0, 1};
    options.policy = desktop_level_policy();
    auto w =
        std::make_unique<ViewWindow>(Size{100, 100}, std::move(options), [](Size) { return DrawList{}; });
    w->move_to({40, 40});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wm ? c.wm : "no window manager");
        std::optional<testing::x11::WindowManagerCheck> wm;
        if (c.wm) wm.emplace(c.wm);
        w->show();
        ASSERT_TRUE(
            pump_until("the window mapped", [&] { return testing::x11::read(w->gtk_window()).mapped; }));
        const std::uint64_t id = *w->x11_id();
        EXPECT_EQ(testing::x11::atom_property(id, "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{c.type});
        const auto state = testing::x11::atom_property(id, "_NET_WM_STATE");
        for (const char* held : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER"})
            EXPECT_NE(std::find(state.begin(), state.end(), held), state.end()) << held;
        w->hide();
        ASSERT_TRUE(
            pump_until("the window unmapped", [&] { return !testing::x11::read(w->gtk_window()).mapped; }));
    }
}

}  // namespace
}  // namespace pb::widgetkit::gtk
