// A bottom-layer surface dragged with sway's own pointer (a device on its
// seat): it follows the pointer while the button is held, each place it
// reports is the one the compositor has, and it stays once the button is up.
// Runs inside tests/support/sway_session with PB_WL_POINTER_EXE (CTest's
// layer_shell_drag.sway); skipped elsewhere.

#include <gdk/gdkwayland.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/gtk/layer_shell_placement.hpp"
#include "support/child_process.hpp"
#include "support/gtk_run.hpp"
#include "support/sway_pointer.hpp"

namespace pb {
namespace {

using testing::sway::pointer;

struct Seen {
    std::vector<ui::Point> reported;
    int presses = 0;
    // Where the pointer last came over the surface, in it.
    ui::Point at;
    int entered = 0;
};

TEST(BottomLayerDrag, FollowsTheHeldPointerAndStaysWhenTheButtonIsUp) {
    if (!testing::sway::here()) GTEST_SKIP() << "runs inside tests/support/sway_session";
    gdk_set_allowed_backends("wayland");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ASSERT_TRUE(GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()));

    Seen seen;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_size_request(window, 200, 150);
    // Painted and given the pointer's events on its own window.
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                         cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
                         cairo_paint(cr);
                         return TRUE;
                     }),
                     nullptr);
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK);
    // The page's part: a press starts the drag.
    g_signal_connect(window, "button-press-event",
                     G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) -> gboolean {
                         auto* s = static_cast<Seen*>(data);
                         ++s->presses;
                         ui::gtk::drag_on_bottom_layer(
                             GTK_WINDOW(w), [s](ui::Point origin) { s->reported.push_back(origin); });
                         return FALSE;
                     }),
                     &seen);
    g_signal_connect(window, "enter-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent* event, gpointer data) -> gboolean {
                         auto* s = static_cast<Seen*>(data);
                         ++s->entered;
                         s->at = (ui::Point{event->crossing.x, event->crossing.y});
                         return FALSE;
                     }),
                     &seen);
    ui::gtk::place_on_bottom_layer(GTK_WINDOW(window), {300, 200}, "pb-test");
    ASSERT_TRUE(ui::gtk::is_on_bottom_layer(GTK_WINDOW(window)));
    gtk_widget_show_all(window);

    const auto origin = [&] { return ui::gtk::bottom_layer_origin(GTK_WINDOW(window)); };
    testing::GtkRun<> run;
    EXPECT_TRUE(run.run({
        run.until("the surface mapped", [&] { return gtk_widget_get_mapped(window) != FALSE; }),
        // To about (350, 250), 50 px into the surface, from the screen's
        // corner (sway keeps the pointer's fraction of a pixel).
        run.act([&] {
            pointer({"move", "3000", "3000"});
            pointer({"move", std::to_string(350 - 1439), std::to_string(250 - 899)});
        }),
        run.until("the pointer over the surface", [&] { return seen.entered > 0; }),
        run.act([&] { pointer({"press"}); }),
        run.until("the press", [&] { return seen.presses > 0; }),
        // In steps of 8 while the loop is held: the motion waits in the
        // queue, relative to the place the surface had.
        run.act([&] {
            pointer({"move", "96", "48"});
        }),
        run.until("the surface taken along",
                  [&] {
                      return !seen.reported.empty() && seen.reported.back().x >= 390 &&
                             seen.reported.back() == origin();
                  }),
        run.act([&] {
            for (std::size_t i = 1; i < seen.reported.size(); ++i) {
                EXPECT_GE(seen.reported[i].x, seen.reported[i - 1].x);
                EXPECT_GE(seen.reported[i].y, seen.reported[i - 1].y);
            }
            pointer({"release"});
            // Moved as the pointer was (sway keeps its fraction of a pixel).
            EXPECT_NEAR(origin().x, 300 + 96, 2);
            EXPECT_NEAR(origin().y, 200 + 48, 2);
            pointer({"move", "3000", "3000"});
        }),
        // Let go (the pointer off to the corner): it moves no more, and the compositor
        // shows it where it says it is.
        run.until("the surface on screen where it is",
                  [&] {
                      const auto shot = testing::run_child(
                          {"sh",
                           {"-c",
                            "grim - | convert - -crop 1440x700+0+0 +repage -fuzz 2% -format '%@' info:"}});
                      const ui::Point at = origin();
                      return shot.out == "200x150+" + std::to_string(static_cast<int>(at.x)) + "+" +
                                             std::to_string(static_cast<int>(at.y));
                  }),
        run.act([&] {
            ASSERT_FALSE(seen.reported.empty());
            EXPECT_EQ(origin(), seen.reported.back());
        }),
    }));
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace pb
