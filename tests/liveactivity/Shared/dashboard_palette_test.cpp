// The dashboard palette, the backdrop and the two entry-view modifiers.

#include <gtest/gtest.h>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "platform/ui/dump.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/ui/widget_container.hpp"

namespace pb::liveactivity {
namespace {

// Builds the widget the way a host would, with the view inside widget_container, and lays it out
// at 170 by 170. The measurer is a local, fixed one, so the tests bring their own text sizes.
// fullFills compares against the same 170 by 170 rectangle, so the two sizes must change together.
ui::LayoutResult layOut(const ui::View& view, ui::ColorScheme scheme) {
    ui::Environment environment;
    environment.color_scheme = scheme;
    ui::FixedAdvanceMeasurer measurer;
    return ui::layout(ui::widget_container(view), {170, 170}, environment, measurer);
}

// The colours of the Color nodes that fill the whole widget.
std::vector<std::string> fullFills(const ui::LayoutResult& result) {
    std::vector<std::string> out;
    for (const auto* node : result.root.find_all("Color")) {
        // The frame must match exactly, so a Color that is inset or smaller is left out and an
        // empty list means that nothing paints the whole widget.
        if (node->frame == ui::Rect{0, 0, 170, 170}) out.push_back(node->attribute("color"));
    }
    return out;
}

// The six tints in the table expect one value for both schemes, for example overdue at 0.847,
// 0.141, 0.145 in light and dark alike. The labels are built from system colours instead, and
// sectionLabel must resolve differently in each scheme.
TEST(DashboardPalette, FixedTintsAndAdaptiveLabels) {
    struct Case {
        ui::Color color;
        ui::Rgba light;
        ui::Rgba dark;
    } cases[] = {
        {DashboardPalette::overdue, {0.847, 0.141, 0.145, 1}, {0.847, 0.141, 0.145, 1}},
        {DashboardPalette::today, {0.098, 0.569, 0.596, 1}, {0.098, 0.569, 0.596, 1}},
        {DashboardPalette::soon, {0.925, 0.651, 0.075, 1}, {0.925, 0.651, 0.075, 1}},
        {DashboardPalette::progress, {0.373, 0.553, 0.78, 1}, {0.373, 0.553, 0.78, 1}},
        {DashboardPalette::done, {0.392, 0.478, 0.275, 1}, {0.392, 0.478, 0.275, 1}},
        {DashboardPalette::live, {0.486, 0.835, 0.431, 1}, {0.486, 0.835, 0.431, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.color.resolve(ui::ColorScheme::light), c.light);
        EXPECT_EQ(c.color.resolve(ui::ColorScheme::dark), c.dark);
    }
    // Compared as unresolved colours, so the base colour and its opacity both have to match, not
    // just the result in one scheme.
    EXPECT_EQ(DashboardPalette::quiet, ui::Color::secondary().opacity(0.38));
    EXPECT_EQ(DashboardPalette::sectionLabel, ui::Color::primary().opacity(0.62));
    EXPECT_NE(DashboardPalette::sectionLabel.resolve(ui::ColorScheme::light),
              DashboardPalette::sectionLabel.resolve(ui::ColorScheme::dark));
}

// The same modifier takes two paths, chosen by the system version. The first half relies on the
// version being 14 or later; the second half switches to 13 and lays the view out directly.
TEST(DashboardPalette, BackgroundFollowsTheSchemeAndTheSystem) {
    const ui::View content = ui::Text("x");
    // From macOS 14: the backdrop is the container background, no padding.
    auto light = layOut(dashboardWidgetBackground(content, false), ui::ColorScheme::light);
    auto dark = layOut(dashboardWidgetBackground(content, false), ui::ColorScheme::dark);
    EXPECT_EQ(fullFills(light), (std::vector<std::string>{ui::to_hex({0.965, 0.961, 0.953, 1})}));
    EXPECT_EQ(fullFills(dark), (std::vector<std::string>{ui::to_hex({0.094, 0.094, 0.106, 1})}));
    auto accessory = layOut(dashboardWidgetBackground(content, true), ui::ColorScheme::dark);
    // On the later path an accessory widget still gets one full-size Color, but with alpha 0, so
    // it paints nothing.
    EXPECT_EQ(fullFills(accessory), (std::vector<std::string>{ui::to_hex({0, 0, 0, 0})}));

    // Earlier systems: content that fills the widget is inset by 14 points
    // over the backdrop; accessory widgets are unchanged. Laid out without the
    // host's container, which adds the later systems' content margins.
    const ui::View filling = ui::Text("x").frame({.max_width = ui::infinity, .max_height = ui::infinity});
    // The version is shared by the whole process, so a destructor puts it back even when the
    // ASSERT below leaves the test early. It sets 14.0, not the value found before.
    struct OlderSystem {
        OlderSystem() { ui::set_os_version_for_testing({13, 0}); }
        ~OlderSystem() { ui::set_os_version_for_testing({14, 0}); }
    } olderSystem;
    auto older = dashboardWidgetBackground(filling, false);
    // On this path the backdrop is part of the view itself, so no container background may be
    // found.
    EXPECT_FALSE(ui::find_container_background(older));
    ui::Environment darkScheme;
    darkScheme.color_scheme = ui::ColorScheme::dark;
    ui::FixedAdvanceMeasurer measurer;
    auto olderLaidOut = ui::layout(older, {170, 170}, darkScheme, measurer);
    EXPECT_EQ(fullFills(olderLaidOut), (std::vector<std::string>{ui::to_hex({0.094, 0.094, 0.106, 1})}));
    auto frames = olderLaidOut.root.find_all("frame");
    ASSERT_EQ(frames.size(), 1u);
    // An inset of 14 on both sides leaves 170 - 2 * 14 = 142 for the filling content.
    EXPECT_EQ(frames[0]->frame, (ui::Rect{14, 14, 142, 142}));
    auto accessoryOlder = dashboardWidgetBackground(filling, true);
    EXPECT_FALSE(ui::find_container_background(accessoryOlder));
    // Unlike the later path, not even a transparent Color is added here.
    EXPECT_TRUE(ui::layout(accessoryOlder, {170, 170}, darkScheme, measurer).root.find_all("Color").empty());
}

TEST(DashboardPalette, PlaceholderRedaction) {
    const ui::View content = ui::Text("secret");
    auto redacted = layOut(widgetPlaceholderRedaction(content, true), ui::ColorScheme::light);
    auto plain = layOut(widgetPlaceholderRedaction(content, false), ui::ColorScheme::light);
    // Redacted content must still draw something, so hiding the text altogether would fail; the
    // dump must then differ from the plain one.
    EXPECT_NE(redacted.draws.size(), 0u);
    EXPECT_NE(ui::dump(redacted.root), ui::dump(plain.root));
}

}  // namespace
}  // namespace pb::liveactivity
