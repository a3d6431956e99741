// The widget container: background behind the default content margins, and
// the system version that product code branches on.

#include <gtest/gtest.h>

#include "platform/ui/layout.hpp"
#include "platform/ui/test_printers.hpp"
#include "platform/ui/widget_container.hpp"

namespace pb::ui {
namespace {

TEST(WidgetContainer, BackgroundFillsAndContentIsInsetByTheMargins) {
    FixedAdvanceMeasurer m;
    // The frame takes all the space offered and aligns its content top-leading, so the text's
    // origin shows the margins alone; centred, it would also depend on the text's size.
    const View content =
        Text("a")
            .font(Font::system(10))
            .frame({.max_width = infinity, .max_height = infinity, .alignment = Alignment::top_leading})
            .container_background(Color::srgb(0.094, 0.094, 0.106))
            .widget_url("plumeboard://dashboard");
    const LayoutResult r = layout(widget_container(content), {170, 170}, Environment{}, m);
    // Each channel is scaled to 255 and rounded: 0.094 gives 23.97, so 24 or hex 18, and 0.106
    // gives 27.03, so 27 or hex 1b.
    const LayoutNode* bg = r.root.find("Color", "color", "#18181bff");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->frame, (Rect{0, 0, 170, 170}));
    const LayoutNode* text = r.root.find("Text", "text", "a");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->frame, (Rect{14, 14, 5, 10}));
}

TEST(WidgetContainer, WithoutBackgroundOnlyTheMarginsApply) {
    FixedAdvanceMeasurer m;
    EXPECT_FALSE(find_container_background(Text("a")).has_value());
    // A container background inside a stack is not the widget's.
    EXPECT_FALSE(
        find_container_background(VStack({Text("a").container_background(Color::black())})).has_value());
    const LayoutResult r =
        layout(widget_container(Text("a").font(Font::system(10))), {100, 100}, Environment{}, m);
    // The text is the single draw; a background would add another.
    EXPECT_EQ(r.draws.size(), 1u);
}

TEST(WidgetContainer, BehavesAsMacOs14UnlessATestSaysOtherwise) {
    EXPECT_TRUE(os_version_at_least(14));
    EXPECT_FALSE(os_version_at_least(14, 1));
    // The version set here outlives this call, so the test puts 14.0 back at its end. The checks
    // between are EXPECT, not ASSERT, so a failed one still reaches that step.
    set_os_version_for_testing({13, 5});
    EXPECT_FALSE(os_version_at_least(14));
    EXPECT_TRUE(os_version_at_least(13, 5));
    set_os_version_for_testing({14, 0});
}

}  // namespace
}  // namespace pb::ui
