// The view window's edges in a private X server, with and without a
// compositor (picom, started here): without one no shadow is drawn and the
// window's shape is its content's outline, so nothing outside it shows
// black; with one the transparency is real, the shadow shows and the
// compositor is asked to blur behind the areas the content asks for. The
// window follows the compositor coming and going.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/gtk/screen_capture.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/x11.hpp"

namespace pb::ui::gtk {
namespace {

using pb::testing::pump_until;
using pb::testing::Screenshot;
namespace x11 = pb::testing::x11;

constexpr std::uint32_t kWhite = 0xFFFFFF;
// The window, and the rounded outline its content fills (window points).
constexpr Rect kFrame{100, 100, 160, 160};
constexpr Rect kOutline{20, 20, 120, 120};
constexpr double kRadius = 18;

// How far the point lies outside the rounded outline (negative: inside).
double outside_by(double x, double y) {
    const double cx = kOutline.x + kOutline.width / 2, cy = kOutline.y + kOutline.height / 2;
    const double qx = std::abs(x - cx) - (kOutline.width / 2 - kRadius);
    const double qy = std::abs(y - cy) - (kOutline.height / 2 - kRadius);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - kRadius;
}

// A dark translucent rounded panel with a soft shadow, as the overlay's.
DrawList panel(Size) {
    BeginGroupCommand group;
    group.bounds = kOutline;
    group.shadow = ShadowSpec{Rgba{0, 0, 0, 0.6}, 10, 0, 2};
    return {group, FillCommand{Shape::rounded_rectangle(kRadius).path(kOutline), Rgba{0, 0, 0, 0.86}},
            EndGroupCommand{}};
}

bool composited() {
    return gdk_screen_is_composited(gdk_screen_get_default()) != FALSE;
}

class ViewWindowEdgesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    void SetUp() override {
        // A white desktop behind, so a black pixel is the window's.
        ViewWindowOptions plain;
        plain.background = Rgba{1, 1, 1, 1};
        m_below = std::make_unique<ViewWindow>(Size{400, 400}, plain, [](Size) { return DrawList{}; });
        m_below->move_to({20, 20});
        m_below->show();
        m_window = std::make_unique<ViewWindow>(kFrame.size(), ViewWindowOptions{}, panel);
        m_window->move_to({kFrame.x, kFrame.y});
        m_window->show();
        ASSERT_TRUE(pump_until("both windows painted", [&] {
            return m_below->paint_count() > 0 && m_window->paint_count() > 0 && m_window->x11_id();
        }));
    }

    std::uint64_t id() const { return *m_window->x11_id(); }

    // Waits until a paint after now has reached the server.
    ::testing::AssertionResult repainted() {
        const auto before = m_window->paint_count();
        m_window->queue_repaint();
        return pump_until("a paint", [&] { return m_window->paint_count() > before; });
    }

    std::string shot(const char* name) const {
        return (m_shots.path() / (std::string(name) + ".png")).string();
    }

    std::unique_ptr<ViewWindow> m_below;
    std::unique_ptr<ViewWindow> m_window;
    pb::testing::TempDir m_shots;
};

// Without a compositor: every pixel clearly outside the outline shows the
// desktop behind (neither black nor shadow), every pixel clearly inside the
// panel, and the shape is the rounded outline, not the window's rectangle.
void expect_cut_to_the_outline(const Screenshot& s, const std::vector<x11::ShapeRect>& shape) {
    int black_outside = 0, light_inside = 0;
    for (int y = 0; y < static_cast<int>(kFrame.height); ++y)
        for (int x = 0; x < static_cast<int>(kFrame.width); ++x) {
            const double d = outside_by(x + 0.5, y + 0.5);
            const std::uint32_t c = s.rgb(static_cast<int>(kFrame.x) + x, static_cast<int>(kFrame.y) + y);
            if (d > 1.5 && c != kWhite) ++black_outside;
            if (d < -1.5 && (c >> 16) > 0x40) ++light_inside;
        }
    EXPECT_EQ(black_outside, 0);
    EXPECT_EQ(light_inside, 0);
    EXPECT_TRUE(x11::in_shape(shape, 80, 80));
    EXPECT_TRUE(x11::in_shape(shape, 80, 21));
    EXPECT_FALSE(x11::in_shape(shape, 0, 0));
    EXPECT_FALSE(x11::in_shape(shape, 80, 142));  // where the shadow would fall
    EXPECT_FALSE(x11::in_shape(shape, 22, 22));   // the rounded corner
}

TEST_F(ViewWindowEdgesTest, WithoutACompositorTheShapeIsTheOutlineAndNoShadowShows) {
    ASSERT_FALSE(composited());
    EXPECT_FALSE(m_window->blurs_behind());
    const auto shape = x11::bounding_shape(id());
    ASSERT_TRUE(shape);
    auto s = Screenshot::take(shot("edges-bare"));
    ASSERT_TRUE(s.ok());
    expect_cut_to_the_outline(s, *shape);
    // Nothing to blur without a compositor.
    m_window->set_blur_behind({kOutline});
    ASSERT_TRUE(repainted());
    EXPECT_FALSE(x11::cardinal_property(id(), "_KDE_NET_WM_BLUR_BEHIND_REGION"));
}

TEST_F(ViewWindowEdgesTest, TheEdgesFollowACompositorComingAndGoing) {
    m_window->set_blur_behind({kOutline});
    ASSERT_TRUE(repainted());
    ASSERT_TRUE(x11::bounding_shape(id()));

    // picom with its defaults (no shadows or fading of its own), XRender
    // drawing, as on a machine without GL.
    const std::string config = (m_shots.path() / "picom.conf").string();
    std::ofstream(config).flush();
    pb::testing::Child picom({"picom", {"--backend", "xrender", "--config", config}});
    ASSERT_TRUE(picom.started()) << picom.error();
    ASSERT_TRUE(pump_until("the compositor running", composited));
    ASSERT_TRUE(pump_until("the shape removed", [&] { return !x11::bounding_shape(id()); }));
    // It blurs behind the painted part of the area; picom does not say it
    // does, so the window does not count on it.
    EXPECT_FALSE(m_window->blurs_behind());
    ASSERT_TRUE(pump_until("the blur asked for", [&] {
        return x11::cardinal_property(id(), "_KDE_NET_WM_BLUR_BEHIND_REGION").has_value();
    }));
    const auto blur = *x11::cardinal_property(id(), "_KDE_NET_WM_BLUR_BEHIND_REGION");
    ASSERT_EQ(blur.size() % 4, 0u);
    ASSERT_FALSE(blur.empty());
    std::vector<x11::ShapeRect> blurred;
    for (std::size_t i = 0; i + 3 < blur.size(); i += 4)
        blurred.push_back({static_cast<int>(blur[i]), static_cast<int>(blur[i + 1]),
                           static_cast<int>(blur[i + 2]), static_cast<int>(blur[i + 3])});
    EXPECT_TRUE(x11::in_shape(blurred, 80, 80));
    EXPECT_FALSE(x11::in_shape(blurred, 22, 22));
    EXPECT_FALSE(x11::in_shape(blurred, 80, 142));
    // The soft shadow shows under the panel, blended with the desktop, once
    // the compositor draws the window.
    ASSERT_TRUE(repainted());
    const int corner_x = static_cast<int>(kFrame.x) + 2, corner_y = static_cast<int>(kFrame.y) + 2;
    std::optional<Screenshot> composed;
    EXPECT_TRUE(pump_until("the window composited over the desktop", [&] {
        composed.emplace(Screenshot::take(shot("edges-composited")));
        return composed->ok() && composed->rgb(corner_x, corner_y) == kWhite;
    }));
    ASSERT_TRUE(composed && composed->ok());
    const std::uint32_t shadow =
        composed->rgb(static_cast<int>(kFrame.x) + 80, static_cast<int>(kFrame.y) + 143);
    EXPECT_NE(shadow, kWhite);
    EXPECT_GT(shadow >> 16, 0x60u);
    // The panel blends: the desktop shows a little through its 0.86.
    const std::uint32_t inside =
        composed->rgb(static_cast<int>(kFrame.x) + 80, static_cast<int>(kFrame.y) + 80);
    EXPECT_GT(inside >> 16, 0x10u);
    EXPECT_LT(inside >> 16, 0x60u);

    picom.signal(SIGTERM);
    EXPECT_FALSE(picom.wait(pb::testing::kChildStopDeadline).killed);
    ASSERT_TRUE(pump_until("the compositor gone", [] { return !composited(); }));
    ASSERT_TRUE(pump_until("the shape back", [&] { return x11::bounding_shape(id()).has_value(); }));
    ASSERT_TRUE(pump_until("the blur request removed",
                           [&] { return !x11::cardinal_property(id(), "_KDE_NET_WM_BLUR_BEHIND_REGION"); }));
    auto s = Screenshot::take(shot("edges-bare-again"));
    ASSERT_TRUE(s.ok());
    expect_cut_to_the_outline(s, *x11::bounding_shape(id()));
}

}  // namespace
}  // namespace pb::ui::gtk
