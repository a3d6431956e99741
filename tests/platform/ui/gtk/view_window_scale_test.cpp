// The view window on a monitor of scale 2 (GDK_SCALE=2, set before GTK
// starts): the window is twice its size in points, and the draw list is
// painted at device pixels, so a half-point line is one sharp pixel rather
// than a blurred point scaled up.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "platform/ui/gtk/screen_capture.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "support/temp_dir.hpp"

namespace pb::ui::gtk {
namespace {

Path rect_path(Rect r) {
    Path p;
    p.move_to({r.x, r.y})
        .line_to({r.max_x(), r.y})
        .line_to({r.max_x(), r.max_y()})
        .line_to({r.x, r.max_y()})
        .close();
    return p;
}

TEST(ViewWindowScale, PaintsAtTheMonitorsScale) {
    ::setenv("GDK_SCALE", "2", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ViewWindowOptions options;
    options.background = Rgba{1, 1, 1, 1};
    ViewWindow window({60, 40}, options, [](Size) {
        return DrawList{FillCommand{rect_path({0, 0, 30, 40}), Rgba{1, 0, 0, 1}},
                        FillCommand{rect_path({40, 0, 0.5, 40}), Rgba{0, 0, 1, 1}}};
    });
    // Points: (50, 50) is pixel (100, 100).
    window.move_to({50, 50});
    window.show();
    ASSERT_TRUE(pb::testing::pump_until("the window painted",
                                        [&] { return window.paint_count() > 0 && window.x11_id(); }));
    EXPECT_EQ(window.scale_factor(), 2);
    const pb::testing::TempDir shots;
    auto shot = pb::testing::Screenshot::take(shots.path() / "view_window_scale.png");
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.pixels_unlike(100, 100, 60, 80, 0xFF0000), 0);
    EXPECT_EQ(shot.pixels_unlike(160, 100, 20, 80, 0xFFFFFF), 0);
    EXPECT_EQ(shot.pixels_unlike(180, 100, 1, 80, 0x0000FF), 0)
        << "the half-point line is not one sharp pixel";
    EXPECT_EQ(shot.pixels_unlike(181, 100, 39, 80, 0xFFFFFF), 0);
    EXPECT_EQ(shot.pixels_unlike(220, 100, 4, 80, 0x000000), 0) << "the window is wider than 120 pixels";
}

}  // namespace
}  // namespace pb::ui::gtk
