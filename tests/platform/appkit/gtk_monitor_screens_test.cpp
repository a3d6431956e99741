// The screens made from the desktop's monitors: global points y up from the
// bottom of the primary, the primary first, scales, work areas, names and
// built-in panels; a monitor added or removed gives the new list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/gtk/monitor_screens.hpp"

namespace pb::appkit::gtk {
namespace {

// Takes both rects in desktop coordinates, y down from the top. The model comes before the
// connector, two strings that are easy to swap.
MonitorFacts monitor(Rect geometry, Rect workarea, int scale, std::string model, std::string connector,
                     bool primary) {
    MonitorFacts m;
    m.geometry = geometry;
    m.workarea = workarea;
    m.scale_factor = scale;
    m.model = std::move(model);
    m.connector = std::move(connector);
    m.primary = primary;
    return m;
}

// What one screen should come out as, in global points with y up. The id is the monitor's 1-based
// place in the input list, so it does not follow the primary when that moves to the front.
struct Expected {
    Rect frame;
    Rect visible;
    double scale;
    std::string name;
    std::uint32_t id;
    bool builtin;
};

// The monitors are in the order the desktop lists them, the screens in the order they should come
// back, primary first.
struct Case {
    const char* what;
    std::vector<MonitorFacts> monitors;
    std::vector<Expected> screens;
};

TEST(GtkMonitorScreens, MapsMonitorsToGlobalPointsYUpFromThePrimary) {
    // A screen's y is the primary's bottom edge less the monitor's own, both measured downwards:
    // the external monitor beside the laptop panel gets (200 + 800) - (0 + 1080) = -80. Its x is
    // taken from the primary's left edge. Work areas turn over the same way, so the bottom dock's
    // 40 points lift the visible frame to y 40, while a top panel only shortens it. An empty model
    // gives way to the connector as the name, then to "Display 1"; with no connector, the model
    // "eDP-1" still marks a built-in panel.
    const std::vector<Case> cases = {
        {"one monitor with a top panel of 27",
         {monitor({0, 0, 1440, 900}, {0, 27, 1440, 873}, 1, "", "", true)},
         {{{0, 0, 1440, 900}, {0, 0, 1440, 873}, 1, "Display 1", 1, false}}},
        {"a laptop panel at scale 2 with a bottom dock, an external monitor to its right, higher up",
         {monitor({0, 200, 1280, 800}, {0, 200, 1280, 760}, 2, "eDP-1", "", true),
          monitor({1280, 0, 1920, 1080}, {1280, 0, 1920, 1080}, 1, "Office Monitor 24", "DP-2", false)},
         {{{0, 0, 1280, 800}, {0, 40, 1280, 760}, 2, "eDP-1", 1, true},
          {{1280, -80, 1920, 1080}, {1280, -80, 1920, 1080}, 1, "Office Monitor 24", 2, false}}},
        {"the primary listed second, a screen to its left and one below it",
         {monitor({-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1080}, 1, "", "HDMI-A-1", false),
          monitor({0, 0, 2560, 1440}, {0, 32, 2560, 1408}, 2, "Built-in", "LVDS-1", true),
          monitor({0, 1440, 1024, 768}, {0, 1440, 1024, 768}, 1, "", "DSI-1", false)},
         {{{0, 0, 2560, 1440}, {0, 0, 2560, 1408}, 2, "Built-in", 2, true},
          {{-1920, 360, 1920, 1080}, {-1920, 360, 1920, 1080}, 1, "HDMI-A-1", 1, false},
          {{0, -768, 1024, 768}, {0, -768, 1024, 768}, 1, "DSI-1", 3, true}}},
        {"no primary: the first leads; a work area off its monitor falls back to the monitor; scale 0",
         {monitor({100, 50, 800, 600}, {5000, 5000, 10, 10}, 0, "Proj", "VGA-1", false)},
         {{{0, 0, 800, 600}, {0, 0, 800, 600}, 1, "Proj", 1, false}}},
        {"a work area reaching past its monitor is cut to it",
         {monitor({0, 0, 1000, 700}, {-50, 20, 2000, 2000}, 1, "A", "", true)},
         {{{0, 0, 1000, 700}, {0, 0, 1000, 680}, 1, "A", 1, false}}},
        {"no monitors", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto screens = screens_from_monitors(c.monitors);
        // Fatal, since the loop below indexes both lists by the same i.
        ASSERT_EQ(screens.size(), c.screens.size());
        for (std::size_t i = 0; i < screens.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& want = c.screens[i];
            EXPECT_EQ(screens[i].frame, want.frame);
            EXPECT_EQ(screens[i].visible_frame, want.visible);
            EXPECT_EQ(screens[i].backing_scale, want.scale);
            EXPECT_EQ(screens[i].name, want.name);
            EXPECT_EQ(screens[i].display_id, want.id);
            EXPECT_EQ(screens[i].builtin, want.builtin);
        }
    }
}

TEST(GtkMonitorScreens, AMonitorAddedAndRemovedChangesTheListAndKeepsThePrimaryFirst) {
    std::vector<MonitorFacts> monitors = {monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1, "A", "", true)};
    ASSERT_EQ(screens_from_monitors(monitors).size(), 1u);

    monitors.push_back(monitor({-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}, 2, "B", "", false));
    auto screens = screens_from_monitors(monitors);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].name, "A");
    // The tops are level, so the shorter monitor's bottom is 1080 - 1024 = 56 above the primary's.
    EXPECT_EQ(screens[1].frame, (Rect{-1280, 56, 1280, 1024}));
    EXPECT_EQ(screens[1].backing_scale, 2);

    // The primary goes away: the one left is primary now and the origin moves.
    monitors.erase(monitors.begin());
    // B was made as a secondary monitor, so the flag has to be moved to it by hand. Its old x of
    // -1280 then becomes the origin.
    monitors[0].primary = true;
    screens = screens_from_monitors(monitors);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].name, "B");
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 1024}));
}

TEST(GtkMonitorScreens, ScreensHaveNoCameraHousing) {
    ScreenFacts f;
    f.frame = {0, 0, 1440, 900};
    f.visible_frame = {0, 0, 1440, 870};
    f.backing_scale = 2;
    f.name = "eDP-1";
    f.display_id = 3;
    f.builtin = true;
    const ScreenRef s = make_screen(f);
    EXPECT_EQ(s->frame(), f.frame);
    EXPECT_EQ(s->visible_frame(), f.visible_frame);
    EXPECT_EQ(s->backing_scale_factor(), 2);
    EXPECT_EQ(s->localized_name(), "eDP-1");
    // The facts carry nothing about insets or auxiliary areas, so the screen must answer with zero
    // insets and no areas, even for a built-in panel.
    EXPECT_EQ(s->safe_area_insets(), EdgeInsets{});
    EXPECT_FALSE(s->auxiliary_top_left_area());
    EXPECT_FALSE(s->auxiliary_top_right_area());
    const auto d = s->device_description();
    // Fatal, because at() below throws when the key is missing.
    ASSERT_EQ(d.count(std::string(kScreenNumberKey)), 1u);
    EXPECT_EQ(std::get<std::uint32_t>(d.at(std::string(kScreenNumberKey))), 3u);

    // The dash and the number after the connector type are both optional.
    for (const char* name : {"eDP-1", "eDP", "LVDS1", "DSI-2"})
        EXPECT_TRUE(is_builtin_connector(name)) << name;
    // The match is case-sensitive, and an empty name or a descriptive one such as "Built-in" does
    // not count as a connector.
    for (const char* name : {"HDMI-A-1", "DP-1", "", "edp-1", "VGA-1", "Built-in"})
        EXPECT_FALSE(is_builtin_connector(name)) << name;
}

}  // namespace
}  // namespace pb::appkit::gtk
